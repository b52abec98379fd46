/*
 * Drives the paging helper against a local HTTP server that can fail a chosen request. PagingOwner
 * plays a feature's controller: the helper calls its loader, which opens a load on the list state
 * and passes a fetch function to apply(), and apply() then fills the rows or reports the failure.
 * PagingFixture joins owner, server and a bridge that records error dialogs. first(), next() and
 * retry() give tasks that are run to their end, while goTo() and changePageSize() only start a
 * load, so the tests spin until its effect shows.
 */
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/request_scope.h"
#include "foundation/list/list_paging.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Rows numbered from (page - 1) * limit + 1; `of` rows in all (none: no count sent).
FixtureResponse pagingRows(const RecordedRequest& q, int of, bool sendCount)
{
    const int page = q.queryValue("page").toInt();
    const int limit = q.queryValue("limit").toInt();
    QJsonArray rows;
    // With 12 rows in all, page 3 at 5 a page gives ids 11 and 12, and a page past the end gives
    // an empty array.
    for (int id = (page - 1) * limit + 1; id <= std::min(page * limit, of); ++id)
        rows.append(id);
    QJsonObject body{{"success", true}, {"data", rows}};
    // The page count is rounded up: 12 rows at 5 a page give (12 + 4) / 5 = 3.
    if (sendCount)
        body.insert("total", of), body.insert("totalPages", (of + limit - 1) / limit);
    return FixtureResponse::json(200, body);
}

// Shows the list's state at the moment an error dialog opens.
class PagingBridge : public RecordingUiBridge {
public:
    // Borrowed from the owner, so it has to be set to null when the owner is deleted.
    PagedListState* state = nullptr;
    QList<bool> loadingAtError;
    QCoro::Task<void> showErrorDialog(QString message, QString title, Callback onPressed) override
    {
        // Noted before the base class is awaited, so it shows the flags as they were when the
        // message was raised.
        loadingAtError << (state && (state->isLoading() || state->isLoadingMore()));
        co_await RecordingUiBridge::showErrorDialog(message, title, onPressed);
    }
};

// A controller with one paged list of ids, as the features write one.
class PagingOwner : public QObject {
public:
    // The state is a child of the owner and dies with it. Since paging is built from state, state
    // has to be declared before it.
    explicit PagingOwner(HttpHelper* service) : http(*service), state(new PagedListState(5, this)), paging(state, "test")
    {
        paging.setLoader([this](bool append, int limit, int page) { return loadPage(append, limit, page); });
    }
    HttpHelper& http;
    PagedListState* state;
    ListPaging paging;
    QList<int> rows;
    int notified = 0;
    bool closed = false;
    // Used on both sides: the server leaves the count out of its answer, and the fetch leaves the
    // totals unset.
    bool countSent = true;
    bool showError = true;
    bool keepRows = false;
    bool recordShownText = false;

    QCoro::Task<void> loadPage(bool append, int limit, int page)
    {
        // Opened before the request is sent and handed to apply() later, which ties the answer to
        // this page, size and mode.
        auto load = state->begin(page, limit, append ? PagedListState::Mode::Append : PagedListState::Mode::Replace);
        // The fetch captures the service and plain values instead of this, because the owner may
        // be deleted while the request is under way.
        HttpHelper* service = &http;
        const bool withCount = countSent;
        std::function<QCoro::Task<FetchedPage<int>>()> fetch = [service, page, limit,
                                                                 withCount]() -> QCoro::Task<FetchedPage<int>> {
            const QueryParams query{{"page", page}, {"limit", limit}};
            const HttpResponse r = co_await service->get(QStringLiteral("/rows"), query);
            const QJsonObject json = ApiResponseHandler::handleApiResponse(r);
            FetchedPage<int> result;
            for (const QJsonValue& v : json.value("data").toArray())
                result.rows.append(v.toInt());
            // With totals left unset, the page count has to be worked out from the rows that
            // arrived.
            if (withCount) {
                PageTotals totals;
                totals.total = json.value("total").toInt();
                totals.totalPages = json.value("totalPages").toInt();
                result.totals = totals;
            }
            co_return result;
        };
        std::function<void()> notify = [this] { ++notified; };
        std::function<bool()> isClosed = [this] { return closed; };
        const ListPaging::Texts texts{"Error loading rows: ", "Failed to load rows.", "Failed to load rows: ", showError,
                                      keepRows, recordShownText};
        // Turns null when the owner is deleted. The rows pointer and the notify and isClosed
        // functions all reach into the owner, so they may be used only while this is set.
        QPointer<QObject> owner(this);
        co_await paging.apply<int>(owner, isClosed, texts, load, &rows, notify, fetch);
    }
};

// Member order matters: http needs the server's address, and the owner needs http.
struct PagingFixture {
    FixtureHttpServer server;
    HttpHelper http{server.baseUrl()};
    PagingBridge ui;
    // A plain pointer because one test deletes the owner halfway and sets this to null, which
    // makes the delete in the destructor harmless.
    PagingOwner* owner = new PagingOwner(&http);
    int of = 12;
    int failOn = 0; // this request number answers 500
    PagingFixture()
    {
        ui.state = owner->state;
        server.setFallback([this](const RecordedRequest& q) {
            // The count already includes the request being answered, so failOn = 2 breaks the
            // second request and 0 breaks none.
            if (server.requestCount() == failOn)
                return FixtureResponse::json(500, QByteArray(R"({"message":"Broken"})"));
            return pagingRows(q, of, !owner || owner->countSent);
        });
    }
    ~PagingFixture() { delete owner; }
    // Gives "page/limit" of a request counted from zero, whereas failOn counts from one.
    QString asked(int i) const
    {
        const RecordedRequest q = server.requests().at(i);
        return q.queryValue("page") + "/" + q.queryValue("limit");
    }
};

QList<int> pagingIds(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

} // namespace

TEST(ListPaging, PagerRequestsLoadTheirPageAtTheirSize)
{
    for (const bool countSent : {true, false}) {
        SCOPED_TRACE(countSent ? "server count" : "no count");
        PagingFixture f;
        PagingOwner* o = f.owner;
        o->countSent = countSent;
        runTask(o->paging.first());
        EXPECT_EQ(o->rows, pagingIds(1, 5));
        // With the count, 12 rows make 3 pages. Without it, the 5 rows of page 1 fill the page, so
        // 1 + 1 = 2 pages are offered.
        EXPECT_EQ(o->state->totalPages(), countSent ? 3 : 2); // a full page offers one more
        o->paging.goTo(2);
        ASSERT_TRUE(spinUntil([o] { return o->state->page() == 2 && !o->state->isLoading(); }));
        EXPECT_EQ(o->rows, pagingIds(6, 10));
        runTask(o->paging.next());
        // next() appends, so rows 11 and 12 join those of page 2; page 1 is absent because goTo()
        // replaced it.
        EXPECT_EQ(o->rows, pagingIds(6, 12));
        EXPECT_EQ(o->state->page(), 3);
        // Without a count, page 3 brings 2 rows where 5 would fit, so no further page is offered
        // and the total is 2 * 5 + 2 = 12.
        EXPECT_EQ(o->state->totalPages(), 3);
        EXPECT_EQ(o->state->total(), 12); // without a count: the rows of the pages up to this one
        o->paging.changePageSize(10);
        EXPECT_EQ(o->state->pageSize(), 10); // shown at once
        // pageSize() has already changed, so limit() is what shows that the new load is in place.
        ASSERT_TRUE(spinUntil([o] { return o->state->limit() == 10 && !o->state->isLoading(); }));
        EXPECT_EQ(o->rows, pagingIds(1, 10));
        ASSERT_EQ(f.server.requestCount(), 4);
        EXPECT_EQ(f.asked(0), "1/5");
        EXPECT_EQ(f.asked(1), "2/5");
        EXPECT_EQ(f.asked(2), "3/5");
        EXPECT_EQ(f.asked(3), "1/10");
    }
}

TEST(ListPaging, TryAgainRepeatsAFailedLoadMoreWithoutDuplicatesElsePageOne)
{
    PagingFixture f;
    PagingOwner* o = f.owner;
    runTask(o->paging.first());
    f.failOn = 2;
    runTask(o->paging.next());
    // A failed load-more keeps the rows; its flags are down before its message shows.
    EXPECT_EQ(o->rows, pagingIds(1, 5));
    EXPECT_TRUE(o->paging.failedAppend());
    EXPECT_EQ(o->state->error(), "Exception: Broken"); // the printed failure
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Failed to load rows: Broken"});
    EXPECT_EQ(f.ui.loadingAtError, QList<bool>{false});
    runTask(o->paging.retry());
    // The third request repeats the page that failed, so rows 6 to 10 are added once.
    EXPECT_EQ(f.asked(2), "2/5");
    EXPECT_EQ(o->rows, pagingIds(1, 10));
    EXPECT_FALSE(o->paging.failedAppend());

    // A failed replacing load empties the rows; Try Again then asks for page 1.
    f.failOn = 4;
    o->paging.goTo(3);
    // goTo() gives no task to wait for, so the second dialog marks the end of the failed load.
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 2; }));
    EXPECT_TRUE(o->rows.isEmpty());
    EXPECT_EQ(f.ui.loadingAtError, (QList<bool>{false, false}));
    runTask(o->paging.retry());
    EXPECT_EQ(f.asked(4), "1/5");
    EXPECT_EQ(o->rows, pagingIds(1, 5));

    // Sign-out forgets a failed load-more.
    f.failOn = 6;
    runTask(o->paging.next());
    EXPECT_TRUE(o->paging.failedAppend());
    // Without this, the retry below would repeat page 2 as an append.
    o->paging.reset();
    runTask(o->paging.retry());
    EXPECT_EQ(f.asked(6), "1/5");
}

TEST(ListPaging, AnOvertakenAnswerIsDropped)
{
    PagingFixture f;
    PagingOwner* o = f.owner;
    f.server.setFallback([&f, o](const RecordedRequest& q) {
        FixtureResponse r = pagingRows(q, f.of, o->countSent);
        // Only page 1 is held back, so page 2 is answered first although it was asked for second.
        if (q.queryValue("page") == "1")
            r.delayMs = 300;
        return r;
    });
    auto slow = o->paging.first();
    // Makes sure page 1 has reached the server before page 2 is asked for.
    ASSERT_TRUE(f.server.waitForRequests(1));
    o->paging.goTo(2);
    ASSERT_TRUE(spinUntil([o] { return o->rows == pagingIds(6, 10); }));
    // Sees the slow load through to its end; without it the checks below could pass before the
    // late answer came.
    runTask(std::move(slow));
    EXPECT_EQ(o->rows, pagingIds(6, 10));
    EXPECT_EQ(o->state->page(), 2);
    EXPECT_FALSE(o->state->isLoading());
}

TEST(ListPaging, NothingIsAppliedOrShownForAClosedOrDeletedOwner)
{
    for (const bool deleteIt : {false, true}) {
        for (const bool fail : {false, true}) {
            SCOPED_TRACE(std::string(deleteIt ? "deleted" : "closed") + (fail ? ", failing" : ", answering"));
            PagingFixture f;
            PagingOwner* o = f.owner;
            if (fail)
                f.failOn = 1;
            // The owner goes away when the request arrives, while the load is still waiting for
            // its answer.
            QObject::connect(&f.server, &FixtureHttpServer::requestReceived, &f.server, [&f, deleteIt] {
                if (deleteIt) {
                    delete f.owner;
                    f.owner = nullptr;
                    // The state was deleted together with its parent, so the bridge must not look
                    // at it again.
                    f.ui.state = nullptr;
                } else {
                    f.owner->closed = true;
                }
            });
            runTask(o->paging.first());
            spinFor(20);
            EXPECT_EQ(f.ui.count("error"), 0);
            // After a deletion o points to a dead object, so only a closed owner can be examined.
            // Even then the loading flag has to come down.
            if (!deleteIt) {
                EXPECT_TRUE(o->rows.isEmpty());
                EXPECT_EQ(o->notified, 0);
                EXPECT_FALSE(o->state->isLoading());
                EXPECT_TRUE(o->state->error().isEmpty());
            }
        }
    }
}

TEST(ListPaging, AQuietListAndAnAbortedLoadShowNoMessage)
{
    PagingFixture f;
    PagingOwner* o = f.owner;
    o->showError = false;
    f.failOn = 1;
    runTask(o->paging.first());
    EXPECT_EQ(o->state->error(), "Exception: Broken"); // the printed failure
    o->showError = true;
    // The server leaves the request open, so the abort alone ends this load.
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::never(); });
    auto* scope = new RequestScope(&f.server);
    f.http.setScope(scope);
    // Queued, so the abort runs from the event loop and not inside the server's own signal.
    QObject::connect(&f.server, &FixtureHttpServer::requestReceived, scope, &RequestScope::abortAll, Qt::QueuedConnection);
    runTask(o->paging.first());
    EXPECT_FALSE(o->state->isLoading());
    spinFor(20);
    EXPECT_EQ(f.ui.count("error"), 0);
}

TEST(ListPaging, AListThatKeepsItsRowsRecordsTheShownText)
{
    PagingFixture f;
    PagingOwner* o = f.owner;
    o->keepRows = true;
    o->recordShownText = true;
    runTask(o->paging.first());
    // Kept for comparison: a failed load that leaves the rows alone must not notify again.
    const int notified = o->notified;
    f.failOn = 2;
    o->paging.goTo(2);
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(o->rows, pagingIds(1, 5));
    EXPECT_EQ(o->notified, notified);
    // Page 2 was asked for, but the page number stays with the rows still on show.
    EXPECT_EQ(o->state->page(), 1);
    // The bare text is stored here, where a list without recordShownText stores "Exception:
    // Broken".
    EXPECT_EQ(o->state->error(), "Broken");
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Failed to load rows: Broken"});
    EXPECT_FALSE(o->state->isLoading());
}
