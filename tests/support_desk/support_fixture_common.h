#pragma once

#include "foundation/async.h"
#include "foundation/list/paged_list_state.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

// What the agency's desk fixture and the portals' share: the answers of a
// list and of one ticket, the server with its recorded requests and the
// recording dialog bridge.
namespace supportfixture {

// `count` rows made by `make` for the ids from `from` on.
template <class Make>
QJsonArray numbered(int from, int count, Make make)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(make(from + i));
    return out;
}

// The sandbox's list form: data.data with data.pagination.
inline FixtureResponse listPage(const QJsonArray& rows, int page = 1, int total = -1, int limit = 5, int delayMs = 0)
{
    const QJsonObject pagination{{"page", page}, {"limit", limit}, {"total", total < 0 ? int(rows.size()) : total}};
    FixtureResponse r = FixtureResponse::json(
        200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", rows}, {"pagination", pagination}}}});
    r.delayMs = delayMs;
    return r;
}

inline FixtureResponse ticketAnswer(const QJsonObject& t, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", t}});
    r.delayMs = delayMs;
    return r;
}

struct DeskServer {
    FixtureHttpServer server;
    RecordingUiBridge ui;

    QList<RecordedRequest> requests(const QString& method, const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.method == method && r.path == path)
                out.append(r);
        return out;
    }
    // The controller once its opening load (on its ticket list `paging`) has been answered.
    template <class Controller>
    static Controller& settledOf(Controller& c, const PagedListState* paging)
    {
        EXPECT_TRUE(spinUntil([&] { return !paging->isBusy(); }));
        return c;
    }
};

} // namespace supportfixture
