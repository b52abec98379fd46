#pragma once

#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"
#include "foundation/list/paged_list.h"

#include <QJsonObject>

// A fixture list's page as its "id"s, with the answer's totals.
inline FetchedPage<int> pagedIds(const HttpResponse& response)
{
    const envelope::Page answer = envelope::page(ApiResponseHandler::handleApiResponse(response));
    FetchedPage<int> out;
    for (const QJsonObject& o : answer.items)
        out.rows.append(o.value("id").toInt());
    out.totals = PageTotals::of(answer);
    return out;
}

// A list over the fixture "id"s at `path` (tag "test"), sending its query's
// page, limit and, when set, "status".
template <class Query>
PagedList<int, Query>* statusIdsList(HttpHelper* http, QString path, QObject* owner)
{
    using List = PagedList<int, Query>;
    typename List::Fetch fetch = [http, path](Query q, int page, int limit) -> QCoro::Task<FetchedPage<int>> {
        QueryParams params{{"page", page}, {"limit", limit}};
        if (q.status)
            params.append({"status", *q.status});
        co_return pagedIds(co_await http->get(path, params));
    };
    typename List::Options options;
    options.tag = "test";
    return new List(options, fetch, owner);
}
