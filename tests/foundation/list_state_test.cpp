/*
 * Checks the bookkeeping behind lists and detail pages: which of several overlapping loads may
 * write its result, what page and total a list shows afterwards, and whether a record belongs to
 * the route. Many tests run coroutines against a local fixture server whose delays decide which
 * answer arrives last. The recurring path is to take a ticket or load, await the request, find out
 * whether it is still current, and only then store rows and settle the state. SearchList and
 * ItemDetails play the controllers that own such a state. The tests on totals, alphabetical groups
 * and the load-more counter need no server and check plain values.
 */
#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/http_helper.h"
#include "foundation/list/alphabetical_groups.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/followed_detail.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/load_more_pages.h"
#include "foundation/list/paged_list_state.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Rows of one page: {"rows": [...]} with `count` numbered rows.
FixtureResponse rowsAnswer(int count, int delayMs = 0, const QString& tag = {})
{
    // Ids start at 1 and the rows of an answer share one tag, so the row count and the first row's
    // tag are enough to tell which answer was applied.
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{"id", i + 1}, {"tag", tag}});
    FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"rows", rows}});
    // Holding one answer back is how a test makes an earlier request finish after a later one.
    r.delayMs = delayMs;
    return r;
}

QJsonArray rowsOf(const HttpResponse& r)
{
    // A body that is not JSON, or has no "rows", gives an empty array here and no error, so a
    // caller that cares must look at the status code first.
    return QJsonDocument::fromJson(r.body).object().value("rows").toArray();
}

// A list controller as later features write one: the kit's state, rows held
// here, the search sent with every load.
struct SearchList {
    HttpHelper http;
    PagedListState state{5};
    QString search;
    QJsonArray rows;
    QStringList applied; // the search each applied answer was for

    explicit SearchList(const QString& base) : http(base) {}

    QCoro::Task<void> loadOnce(LatestRequest::Ticket ticket)
    {
        // The ticket that run() hands in goes on to begin(), so the isCurrent() check after the
        // await also answers for this run: once a newer reload has been asked for, it is false.
        auto load = state.begin(1, state.limit(), PagedListState::Mode::Replace, ticket);
        // Copied before the await because `search` may change while the request is in flight;
        // `applied` has to record the value that was sent, not the one typed since.
        const QString asked = search;
        // Built before the await: GCC 12 trips over braced lists inside co_await.
        const QueryParams query{{"search", asked}, {"page", 1}, {"limit", load.limit()}};
        const HttpResponse r = co_await http.get("/rows", query);
        // Nothing may touch `rows` between the await and this check, or an overtaken answer would
        // replace newer rows.
        if (!load.isCurrent())
            co_return;
        rows = rowsOf(r);
        applied << asked;
        // The first number is the rows in this answer, the second the rows the list now holds.
        // They are equal here because the answer replaces the list.
        state.succeedCountless(load, int(rows.size()), int(rows.size()));
    }
    // The lambda reads nothing itself: loadOnce picks up `search` when each run starts, so a
    // reload folded into a running one needs no value of its own and the follow-up run sends the
    // latest text.
    QCoro::Task<void> reload()
    {
        co_await state.latest().run([this](LatestRequest::Ticket t) { return loadOnce(t); });
    }
};
}

TEST(LatestRequest, AnOlderAnswerArrivingLastIsDropped)
{
    FixtureHttpServer server;
    server.on("GET", "/slow", rowsAnswer(1, 400, "slow"));
    server.on("GET", "/fast", rowsAnswer(2, 0, "fast"));
    HttpHelper http(server.baseUrl());
    LatestRequest latest;
    QStringList applied;
    // The path is taken by value because the coroutine outlives the call's temporary argument. The
    // lambda itself must stay alive as well, since its captures live in it and not in the
    // coroutine frame.
    auto load = [&](QString path) -> QCoro::Task<void> {
        // Taken before the await, so the order in which loads were asked for decides the winner,
        // not the order in which answers arrive.
        auto ticket = latest.begin();
        const HttpResponse r = co_await http.get(path);
        if (!ticket.isCurrent())
            co_return;
        applied << rowsOf(r).first().toObject().value("tag").toString();
    };
    // QCoro tasks start running when called, so this load has its ticket and its request under way
    // before the next line takes the newer ticket.
    auto first = load("/slow");
    auto second = load("/fast");
    // The fast answer is drained first and the slow one about 400 ms later. Both requests must be
    // counted, which shows that the slow answer was dropped on arrival and not simply never asked
    // for.
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(applied, QStringList{"fast"});
}

TEST(LatestRequest, AwaitLatestAnswersOnlyTheNewestReadWithItsResultOrFailure)
{
    FixtureHttpServer server;
    server.on("GET", "/slow", rowsAnswer(1, 400, "slow"));
    server.on("GET", "/fast", rowsAnswer(2, 0, "fast"));
    HttpHelper http(server.baseUrl());
    // Held by pointer so that the test can destroy it further down while a read is still waiting.
    auto latest = std::make_unique<LatestRequest>();
    auto read = [&](QString path) -> QCoro::Task<int> {
        const HttpResponse r = co_await http.get(path);
        co_return int(rowsOf(r).size());
    };
    auto slow = awaitLatest(latest->begin(), read("/slow"));
    // This begin() makes the ticket of `slow` stale although its request is still running; the two
    // rows of "/fast" become the value 2.
    const auto newest = runTask(awaitLatest(latest->begin(), read("/fast")));
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->value, 2);
    EXPECT_FALSE(newest->failure);
    // Overtaken while on its way: nothing to apply.
    EXPECT_FALSE(runTask(std::move(slow)).has_value());

    auto failing = []() -> QCoro::Task<int> {
        // The co_return after the throw is never reached but makes the lambda a coroutine, so the
        // exception is kept in the task and not thrown at the call.
        throw AppException(QStringLiteral("boom"));
        co_return 0;
    };
    // A failure of the newest read comes back as data: the outer optional is filled, `value` is
    // empty and `failure` holds the exception, so runTask does not throw here.
    const auto failed = runTask(awaitLatest(latest->begin(), failing()));
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->value.has_value());
    ASSERT_TRUE(failed->failure);
    EXPECT_EQ(ErrorUtils::getErrorMessage(failed->failure), "boom");

    // The owner went while the read was on its way: nothing to apply.
    auto orphan = awaitLatest(latest->begin(), read("/slow"));
    // The ticket held by the waiting task must be able to notice that its LatestRequest is gone;
    // the task then ends with an empty optional, just like an overtaken one.
    latest.reset();
    EXPECT_FALSE(runTask(std::move(orphan)).has_value());
}

TEST(LatestRequest, ChangesDuringALoadRunOneMoreLoadWithTheLatestValues)
{
    FixtureHttpServer server;
    server.on("GET", "/rows", [](const RecordedRequest& q) {
        // The row count equals the length of the search text, so "abc" gives 3 rows. Only "a" is
        // delayed, which leaves 300 ms for the changes below to fall inside the first load.
        return rowsAnswer(q.queryValue("search").size(), q.queryValue("search") == "a" ? 300 : 0, q.queryValue("search"));
    });
    SearchList list(server.baseUrl());
    list.search = "a";
    auto running = list.reload();
    // Without this wait the search could change before the server has seen the request for "a",
    // and the count of 1 further down would prove nothing.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(list.state.latest().isRunning());
    // Typed while the first load runs: nothing is sent now, one load follows.
    list.search = "ab";
    // A reload asked for while another runs returns at once and only marks a run as pending; that
    // is why runTask can finish here with the first request still open.
    runTask(list.reload());
    list.search = "abc";
    runTask(list.reload());
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(list.state.latest().hasPendingRun());
    // The first caller's task ends only after the follow-up run. Two changes were folded into one,
    // so the server sees 2 requests and not 3.
    runTask(std::move(running));
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests().at(1).queryValue("search"), "abc");
    EXPECT_EQ(list.applied, QStringList{"abc"}); // the answer for "a" answered old values
    EXPECT_EQ(list.rows.size(), 3);
    EXPECT_FALSE(list.state.latest().isRunning());
    EXPECT_FALSE(list.state.isLoading());
}

TEST(LatestRequest, OnlyTheLastRunsFailureReachesTheCaller)
{
    LatestRequest latest;
    int calls = 0;
    LatestRequest* self = &latest;
    // The first call asks for another run from inside itself and then fails with "boom 1". That
    // failure is superseded by the pending run, which calls this same lambda again, and only "boom
    // 2" leaves run().
    auto failing = [&](LatestRequest::Ticket) -> QCoro::Task<void> {
        ++calls;
        if (calls == 1)
            runTask(self->run([](LatestRequest::Ticket) -> QCoro::Task<void> { co_return; })); // folded in
        throw AppException(QStringLiteral("boom %1").arg(calls));
        co_return;
    };
    try {
        runTask(latest.run(failing));
        FAIL() << "the last run's failure must reach the caller";
    } catch (const AppException& e) {
        EXPECT_EQ(e.text(), "boom 2");
    }
    EXPECT_EQ(calls, 2);
}

TEST(LatestRequest, TicketsOfAGoneOwnerOrAnInvalidatedOneAreStale)
{
    // Declared outside the block so that it outlives its LatestRequest; asking a ticket must still
    // work after the owner has been destroyed.
    LatestRequest::Ticket kept;
    {
        LatestRequest latest;
        kept = latest.begin();
        EXPECT_TRUE(kept.isCurrent());
        latest.invalidate();
        EXPECT_FALSE(kept.isCurrent());
        // A fresh ticket is taken so that the check after the block is about the owner's end and
        // not about the earlier invalidate().
        kept = latest.begin();
    }
    EXPECT_FALSE(kept.isCurrent());
}

TEST(PagedListState, CountlessTotalsComeFromTheRows)
{
    // `returned` is the number of rows in this answer and `held` the number in the list
    // afterwards; they differ when a page is appended.
    struct Case {
        const char* name;
        int page, limit, returned, held;
        PagedListState::Mode mode;
        int totalPages, total;
        bool open; // the total is only the rows seen so far
    };
    // Without a count from the server, a full page means there may be another: 5 rows for limit 5
    // on page 1 give 2 pages and an open total. A short or empty page ends the list at its own
    // number: 3 of 5 on page 2 give 2 pages, and 5 + 3 held rows give a closed total of 8.
    const Case cases[] = {
        {"full first page offers a second", 1, 5, 5, 5, PagedListState::Mode::Replace, 2, 5, true},
        {"empty second page ends there", 2, 5, 0, 0, PagedListState::Mode::Replace, 2, 0, false},
        {"short appended page ends the list", 2, 5, 3, 8, PagedListState::Mode::Append, 2, 8, false},
        {"short first page is the only one", 1, 10, 4, 4, PagedListState::Mode::Replace, 1, 4, false},
    };
    for (const Case& c : cases) {
        // A new state for each case, so no page, limit or total carries over from the case before.
        PagedListState state(5);
        auto load = state.begin(c.page, c.limit, c.mode);
        ASSERT_TRUE(state.succeedCountless(load, c.returned, c.held)) << c.name;
        EXPECT_EQ(state.page(), c.page) << c.name;
        EXPECT_EQ(state.limit(), c.limit) << c.name;
        EXPECT_EQ(state.totalPages(), c.totalPages) << c.name;
        EXPECT_EQ(state.total(), c.total) << c.name;
        EXPECT_EQ(state.hasMore(), c.page < c.totalPages) << c.name;
        EXPECT_EQ(state.totalIsOpen(), c.open) << c.name;
    }
}

TEST(PagedListState, ACountLineOverThePageNamesTheTotalWhenTheListHoldsMore)
{
    PagedListState state(5);
    // No load has run, so the total is 0 and equals the rows shown; the text then leaves out the
    // "of" part.
    EXPECT_EQ(shownOfTotalText(0, state, "tickets"), "0 tickets");
    auto counted = state.begin(1, 5);
    PageTotals totals;
    // 69 rows at 5 a page fill 13 pages with 65 and leave 4 for a 14th. Showing 5 of them is less
    // than the total, so both numbers are named.
    totals.total = 69;
    totals.totalPages = 14;
    ASSERT_TRUE(state.succeedWithTotals(counted, totals));
    EXPECT_EQ(shownOfTotalText(5, state, "tickets"), "5 of 69 tickets");
    totals.total = 5;
    totals.totalPages = 1;
    // The load is a temporary that lives until the end of this statement, so it is settled before
    // it ends.
    ASSERT_TRUE(state.succeedWithTotals(state.begin(1, 5), totals));
    EXPECT_EQ(shownOfTotalText(5, state, "tickets"), "5 tickets");
    // A full page without a count leaves the total open, and the text says "5+" even though shown
    // and known rows are both 5.
    ASSERT_TRUE(state.succeedCountless(state.begin(1, 5), 5, 5));
    EXPECT_EQ(shownOfTotalText(5, state, "banks"), "5 of 5+ banks");
    // An answer with real totals closes a total that an earlier countless answer left open.
    ASSERT_TRUE(state.succeedWithTotals(state.begin(1, 5), totals));
    EXPECT_FALSE(state.totalIsOpen());
}

TEST(PagedListState, ServerCountTotalsComeFromTheAnswer)
{
    PagedListState state(5);
    auto load = state.begin(3, 5);
    // The fields are page, total and total pages. With no page in the answer the requested one, 3,
    // stands, and 3 of 5 pages means there is more.
    ASSERT_TRUE(state.succeedWithTotals(load, PageTotals{std::nullopt, 23, 5}));
    EXPECT_EQ(state.page(), 3);
    EXPECT_EQ(state.total(), 23);
    EXPECT_EQ(state.totalPages(), 5);
    EXPECT_TRUE(state.hasMore());
    // The server's own page wins; an answer without totals is one page, no rows.
    auto second = state.begin(4, 5);
    // Page 4 was asked for but the server says 2, and 2 is kept. The missing totals fall back to 0
    // rows and 1 page, so page 2 lies beyond the end: nothing more to load and no going to page 2.
    ASSERT_TRUE(state.succeedWithTotals(second, PageTotals{2, std::nullopt, std::nullopt}));
    EXPECT_EQ(state.page(), 2);
    EXPECT_EQ(state.total(), 0);
    EXPECT_EQ(state.totalPages(), 1);
    EXPECT_FALSE(state.hasMore());
    EXPECT_FALSE(state.canGoTo(2));
}

TEST(PagedListState, LoadMoreAdvancesOnlyOnSuccessAndRetriesTheSamePage)
{
    FixtureHttpServer server;
    int calls = 0;
    server.on("GET", "/rows", [&calls](const RecordedRequest&) {
        ++calls;
        // Only the second call fails: page 1 lands, page 2 is refused, and the third call is the
        // retry.
        return calls == 2 ? FixtureResponse::json(500, QByteArray("{\"message\":\"down\"}")) : rowsAnswer(5);
    });
    HttpHelper http(server.baseUrl());
    PagedListState state(5);
    QJsonArray rows;
    // The load is passed by value and so lives in the coroutine's frame; on each way out of the
    // coroutine it ends too, and its loading flag with it.
    auto loadPage = [&](PagedListState::Load load) -> QCoro::Task<void> {
        const QueryParams query{{"page", load.page()}, {"limit", load.limit()}};
        const HttpResponse r = co_await http.get("/rows", query);
        if (!load.isCurrent())
            co_return;
        // The status is checked before the body is read. An error body has no "rows" and would
        // otherwise pass for an empty last page and end the list.
        if (r.statusCode != 200) {
            state.fail(load, QStringLiteral("Exception: down"));
            co_return;
        }
        const QJsonArray page = rowsOf(r);
        for (const auto& v : page)
            rows.append(v);
        // Rows are appended, so the two counts differ from page 2 on: 5 returned and 10 held.
        state.succeedCountless(load, int(page.size()), int(rows.size()));
    };
    runTask(loadPage(state.beginFirstPage()));
    ASSERT_TRUE(state.canLoadMore());
    // Starting page 2 does not move page(). The load fails, so the page stays at 1 and the next
    // beginNextPage() asks for 2 again, as the recorded queries show.
    runTask(loadPage(state.beginNextPage()));
    EXPECT_EQ(state.page(), 1);
    EXPECT_EQ(state.error(), "Exception: down");
    EXPECT_EQ(rows.size(), 5);
    EXPECT_FALSE(state.isLoadingMore());
    runTask(loadPage(state.beginNextPage()));
    ASSERT_EQ(server.requestCount(), 3);
    EXPECT_EQ(server.requests().at(1).queryValue("page"), "2");
    EXPECT_EQ(server.requests().at(2).queryValue("page"), "2");
    EXPECT_EQ(state.page(), 2);
    EXPECT_TRUE(state.error().isEmpty());
    EXPECT_EQ(rows.size(), 10);
}

TEST(PagedListState, FlagsFollowTheLoadsThatRun)
{
    PagedListState state(5);
    QSignalSpy changed(&state, &PagedListState::changed);
    EXPECT_FALSE(state.hasRequested());
    // Kept in an optional so that the test can end this load at a chosen moment: destroying a load
    // takes its flag down.
    std::optional<PagedListState::Load> more = state.beginNextPage();
    EXPECT_TRUE(state.hasRequested());
    EXPECT_TRUE(state.isLoadingMore());
    EXPECT_FALSE(state.isLoading());
    EXPECT_FALSE(state.canLoadMore());
    {
        // A refresh supersedes the load-more: its answer is stale, its flag
        // lasts until it ends, the refresh's own flag until the refresh ends.
        auto refresh = state.beginFirstPage();
        EXPECT_FALSE(more->isCurrent());
        EXPECT_TRUE(state.isLoading());
        // Ending the superseded load clears only the load-more flag; the refresh keeps its own
        // until the block closes.
        more.reset();
        EXPECT_FALSE(state.isLoadingMore());
        EXPECT_TRUE(state.isLoading());
        EXPECT_FALSE(state.canGoTo(1));
    }
    EXPECT_FALSE(state.isLoading());
    EXPECT_GT(changed.count(), 0);

    // A size choice changes pageSize and limit at once; a failure keeps them
    // and the page, and records the text.
    auto sized = state.beginPageSize(20);
    EXPECT_EQ(state.pageSize(), 20);
    EXPECT_EQ(state.limit(), 20);
    EXPECT_TRUE(state.fail(sized, "Exception: nope"));
    EXPECT_EQ(state.page(), 1);
    EXPECT_EQ(state.error(), "Exception: nope");
    // Starting a new load clears the old error at once, without waiting for an answer.
    auto next = state.beginFirstPage();
    EXPECT_TRUE(state.error().isEmpty());

    // Sign-out: in flight answers drop, a late end leaves the new counts alone.
    state.reset();
    EXPECT_FALSE(next.isCurrent());
    EXPECT_FALSE(state.isLoading());
    EXPECT_FALSE(state.hasRequested());
    // The reset also undoes the size choice: 20 goes back to the 5 given at construction.
    EXPECT_EQ(state.pageSize(), 5);
    auto fresh = state.beginFirstPage();
    // This load began before the reset. If its end were counted against the new state, the flag of
    // `fresh` would drop while that load is still running.
    next.finish();
    EXPECT_TRUE(state.isLoading());
}

TEST(DetailState, ShowsARecordOnlyForTheRoutesId)
{
    FixtureHttpServer server;
    server.on("GET", "/items/7", FixtureResponse::json(200, QJsonObject{{"id", 8}}));
    server.on("GET", "/items/9", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"id", 9}});
        r.delayMs = 300;
        return r;
    });
    HttpHelper http(server.baseUrl());
    DetailState state("7");
    auto load = [&]() -> QCoro::Task<void> {
        std::optional<DetailState::Load> l = state.begin();
        if (!l)
            co_return;
        // begin() gives no load for an id such as "..", which cannot be a path segment, so the
        // path is dereferenced without another check.
        const HttpResponse r = co_await http.get(*ApiPath("/items").id(l->id()).path());
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        // There is no isCurrent() check here because show() gets both the load and the answered
        // record's id, and refuses a stale load or an id that is not the route's.
        state.show(*l, QString::number(o.value("id").toInt()));
    };
    // The answer names another record: not shown.
    runTask(load());
    EXPECT_FALSE(state.isShowing());
    EXPECT_TRUE(state.isNotFound());
    EXPECT_FALSE(state.matches("8"));

    // The route moves on while an answer is on its way: the late answer is dropped.
    state.setRouteId("9");
    auto running = load();
    // The count includes the earlier request for "/items/7", so 2 means that the one for 9 has
    // reached the server.
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_TRUE(state.isLoading());
    // Changing the route also ends the loading state, although the new id has not been asked for
    // yet.
    state.setRouteId("10");
    runTask(std::move(running));
    EXPECT_FALSE(state.isShowing());
    EXPECT_TRUE(state.shownId().isEmpty());
    EXPECT_FALSE(state.isLoading());
}

TEST(DetailState, AnIdTheEndpointCannotTakeSendsNothing)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QJsonObject{{"id", 1}}); });
    for (const QString& id : {QString("abc"), QString("1/2"), QString(" 1"), QString("+1"), QString("")}) {
        DetailState state(id, DetailState::integerIds());
        // No load means the caller has nothing to send a request for. The state reads as not found
        // at once and does not show as loading.
        EXPECT_FALSE(state.begin().has_value()) << id.toStdString();
        EXPECT_TRUE(state.isNotFound()) << id.toStdString();
        EXPECT_FALSE(state.isLoading());
    }
    // Without a rule, ids that cannot be one segment send nothing either.
    for (const QString& id : {QString("."), QString("..")}) {
        DetailState state(id);
        EXPECT_FALSE(state.begin().has_value()) << id.toStdString();
    }
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 0);
}

namespace {
// A detail controller as the features write one on the kit's detail load:
// what it was handed and what it reported.
struct ItemDetails : QObject {
    HttpHelper http;
    // Starts without a route id; loadDetail sets it from the id given to fetch().
    DetailState state{QString(), DetailState::integerIds()};
    std::optional<QJsonObject> shown;
    QStringList taken;     // the id of each record taken ("none" for another record)
    QStringList reports;   // "failed: ..." / "refused: ..."
    int dropped = 0;
    // Called whenever `shown` changed (a controller's record signal).
    std::function<void()> onChange;

    explicit ItemDetails(const QString& base) : http(base) {}

    QCoro::Task<bool> fetch(QString id)
    {
        DetailLoadSteps<QJsonObject> steps;
        // A failing status makes handleApiResponse throw, which ends up in `failed`. A 200 answer
        // whose "success" is not true is a refusal and ends up in `refused` with the server's
        // message.
        steps.request = [this, id]() -> QCoro::Task<DetailAnswer<QJsonObject>> {
            const HttpResponse r = co_await http.get(*ApiPath("/items").id(id).path());
            const QJsonObject body = ApiResponseHandler::handleApiResponse(r);
            // Compared as a JSON value, so a missing "success" or the text "true" also counts as a
            // refusal.
            if (body.value("success") != QJsonValue(true))
                co_return DetailAnswer<QJsonObject>::refused(body.value("message").toString("Failed to fetch item"));
            co_return DetailAnswer<QJsonObject>::of(body.value("data").toObject());
        };
        // Gives text because it is compared with the route's id; a record without a numeric "id"
        // becomes "0".
        steps.idOf = [](const QJsonObject& o) { return QString::number(o.value("id").toInt()); };
        // The record is cleared before the callback, so a listener that looks at `shown` does not
        // find the old one.
        steps.dropShown = [this] {
            ++dropped;
            shown.reset();
            if (onChange)
                onChange();
        };
        // Called with an empty optional when the answer holds a different record, which clears
        // `shown` and notes "none".
        steps.take = [this](const std::optional<QJsonObject>& o) {
            shown = o;
            taken << (o ? QString::number(o->value("id").toInt()) : QString("none"));
            if (onChange)
                onChange();
        };
        steps.failed = [this](std::exception_ptr e) { reports << "failed: " + ErrorUtils::getErrorMessage(e); };
        steps.refused = [this](const QString& text) { reports << "refused: " + text; };
        co_return co_await loadDetail<QJsonObject>(this, &state, id, std::move(steps));
    }
};

FixtureResponse itemAnswer(int id, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", id}}}});
    r.delayMs = delayMs;
    return r;
}
}

TEST(DetailLoad, TakesOnlyTheRoutesRecordAndReportsRefusalsAndFailures)
{
    FixtureHttpServer server;
    server.on("GET", "/items/7", itemAnswer(7));
    server.on("GET", "/items/8", itemAnswer(9));
    server.on("GET", "/items/10", FixtureResponse::json(200, QJsonObject{{"success", false}, {"message", "Item is archived"}}));
    server.on("GET", "/items/11", FixtureResponse::json(500, QJsonObject{{"message", "Server down"}}));
    ItemDetails d(server.baseUrl());

    EXPECT_TRUE(runTask(d.fetch("7")));
    EXPECT_EQ(d.taken, QStringList{"7"});
    EXPECT_TRUE(d.state.matches("7"));
    // Going from no route id to 7 already counts as a change of record, so dropShown ran once
    // before anything was shown.
    EXPECT_EQ(d.dropped, 1);
    // The same id again drops nothing; a failed refresh keeps the record on screen and is reported.
    server.on("GET", "/items/7", FixtureResponse::json(500, QJsonObject{{"message", "Server down"}}));
    runTask(d.fetch("7"));
    EXPECT_EQ(d.dropped, 1);
    EXPECT_TRUE(d.state.matches("7"));
    EXPECT_TRUE(d.shown.has_value());
    ASSERT_EQ(d.reports.size(), 1);
    EXPECT_TRUE(d.reports[0].startsWith("failed: ")) << d.reports[0].toStdString();

    struct Case {
        const char* id;
        QString taken;   // empty: take is not called
        QString report;  // the start of the report, empty: none
        bool notFound;
        bool error;
    };
    // Another record and a refusal both read as not found without an error; only a failure sets
    // the error and leaves not found false.
    const Case cases[] = {
        {"8", "none", "", true, false},                          // another record answered
        {"10", "", "refused: Item is archived", true, false},
        {"11", "", "failed: ", false, true},
    };
    for (const Case& c : cases) {
        d.taken.clear();
        d.reports.clear();
        // `dropped` keeps counting across the cases, so each is measured against its own start.
        // Every case asks for an id different from the one before, 7 first, which makes exactly
        // one drop each.
        const int dropped = d.dropped;
        runTask(d.fetch(c.id));
        EXPECT_EQ(d.dropped, dropped + 1) << c.id;
        EXPECT_FALSE(d.shown.has_value()) << c.id;
        EXPECT_EQ(d.taken, c.taken.isEmpty() ? QStringList() : QStringList{c.taken}) << c.id;
        if (c.report.isEmpty())
            EXPECT_TRUE(d.reports.isEmpty()) << c.id;
        else
            EXPECT_TRUE(d.reports.size() == 1 && d.reports[0].startsWith(c.report)) << c.id;
        EXPECT_EQ(d.state.isNotFound(), c.notFound) << c.id;
        EXPECT_EQ(!d.state.error().isEmpty(), c.error) << c.id;
        EXPECT_FALSE(d.state.isShowing()) << c.id;
    }
}

TEST(DetailLoad, AnotherIdAskedWhileOneLoadsEndsWithItAndABadIdSendsNothing)
{
    FixtureHttpServer server;
    server.on("GET", "/items/1", itemAnswer(1, 300));
    server.on("GET", "/items/2", itemAnswer(2));
    ItemDetails d(server.baseUrl());
    auto first = d.fetch("1");
    // Makes sure that 1 is really on its way before 2 is asked for.
    ASSERT_TRUE(server.waitForRequests(1));
    runTask(d.fetch("2"));
    // Both tasks are drained before the checks, so the late answer for 1 would appear in `taken`
    // if it were not dropped.
    runTask(std::move(first));
    EXPECT_EQ(d.taken, QStringList{"2"});
    EXPECT_TRUE(d.state.matches("2"));
    ASSERT_TRUE(d.shown.has_value());
    EXPECT_EQ(d.shown->value("id").toInt(), 2);

    // Empties the request record so that the count of 0 below is about the bad id alone. The old
    // record is still dropped, although nothing is sent.
    server.clear();
    EXPECT_FALSE(runTask(d.fetch("1/2")));
    EXPECT_FALSE(d.shown.has_value());
    EXPECT_TRUE(d.state.isNotFound());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(DetailLoad, AnAnswerAfterItsOwnerIsGoneIsNotRead)
{
    FixtureHttpServer server;
    server.on("GET", "/items/3", itemAnswer(3, 200));
    bool tookAfter = false;
    // The state lives apart from the owner, so what is tested is the owner's end alone: the state
    // is still there when the answer comes in.
    DetailState outside{QString(), DetailState::integerIds()};
    auto owner = std::make_unique<QObject>();
    DetailLoadSteps<QJsonObject> steps;
    HttpHelper http(server.baseUrl());
    steps.request = [&http]() -> QCoro::Task<DetailAnswer<QJsonObject>> {
        const HttpResponse r = co_await http.get("/items/3");
        co_return DetailAnswer<QJsonObject>::of(ApiResponseHandler::handleApiResponse(r).value("data").toObject());
    };
    steps.idOf = [](const QJsonObject& o) { return QString::number(o.value("id").toInt()); };
    steps.take = [&tookAfter](const std::optional<QJsonObject>&) { tookAfter = true; };
    auto running = loadDetail<QJsonObject>(owner.get(), &outside, "3", std::move(steps));
    ASSERT_TRUE(server.waitForRequests(1));
    owner.reset();
    // True although nothing was taken, so the result must not be read as "a record arrived".
    EXPECT_TRUE(runTask(std::move(running)));
    EXPECT_FALSE(tookAfter);
}

// A page over a controller whose loads run on their own (a change reloads the
// record): the page's state follows every change of the controller's record.
TEST(FollowedDetail, TrackWaitsForTheRoutesLoadAndKeepsTheRecordThroughAReload)
{
    FixtureHttpServer server;
    server.on("GET", "/items/7", itemAnswer(7, 200));
    server.on("GET", "/items/8", itemAnswer(8));
    ItemDetails d(server.baseUrl());
    // Matching the route is not enough: the record itself must be there and be number 7, since the
    // state and `shown` change at different moments.
    const FollowedDetail::HoldsRecord holds = [&d] { return d.state.matches("7") && d.shown && d.shown->value("id").toInt() == 7; };
    // A load for another id does not count, or the page would keep waiting for a record the
    // controller no longer asks for.
    const FollowedDetail::Loading loading = [&d] { return d.state.isLoading() && d.state.routeId() == "7"; };
    DetailState page("7", DetailState::integerIds());
    FollowedDetail follow(&page, holds, loading, nullptr);
    int settled = 0;
    const auto track = [&] {
        if (follow.track())
            ++settled;
    };
    // State changes and record changes arrive separately, so both call track. `follow` is the
    // context object, and it is destroyed before `d`, which ends the connection while the lambda's
    // references still hold.
    QObject::connect(&d.state, &DetailState::changed, &follow, track);
    d.onChange = track;

    auto opening = d.fetch("7");
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(page.isLoading());
    EXPECT_FALSE(page.isShowing());
    EXPECT_FALSE(page.isNotFound());
    EXPECT_FALSE(follow.shows());
    runTask(std::move(opening));
    EXPECT_FALSE(page.isLoading());
    EXPECT_TRUE(page.isShowing());
    EXPECT_TRUE(follow.shows());

    // A change's reload: the record stays on show while it runs, and the page draws once it answered.
    const int before = settled;
    // The same id again, so the record is not dropped; the page is loading and showing at once,
    // and `settled` stays still until the answer is in.
    auto reload = d.fetch("7");
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_TRUE(page.isLoading());
    EXPECT_TRUE(page.isShowing());
    EXPECT_EQ(settled, before);
    runTask(std::move(reload));
    EXPECT_FALSE(page.isLoading());
    EXPECT_TRUE(follow.shows());
    EXPECT_GT(settled, before);

    // The controller moved on to another record: this page reads as not found.
    runTask(d.fetch("8"));
    EXPECT_TRUE(page.isNotFound());
    EXPECT_FALSE(page.isLoading());
    EXPECT_FALSE(follow.shows());

    // An id the endpoint cannot take settles nothing: not found at once.
    DetailState bad("7a", DetailState::integerIds());
    FollowedDetail badFollow(&bad, holds, loading, nullptr);
    EXPECT_FALSE(badFollow.track());
    EXPECT_TRUE(bad.isNotFound());
    EXPECT_FALSE(bad.isLoading());
}

// The narrow registers' one grouping rule (landlords, staff, tenants).
TEST(AlphabeticalGroups, OneGroupPerLetterWhateverTheCaseAndBlankNamesLast)
{
    struct Case {
        QStringList names;
        QStringList shown; // headers as "[X]"
    };
    // A digit gets its own header, "Ä" is a letter apart from "A" and stands between "A" and "B",
    // and blank names go last under "#". Case does not matter: "Zara" comes before "zed" in one
    // group.
    const Case cases[] = {
        {{"Zeta Homes", "acme estates", "Amani Homes", "  ", "Baraka Otieno", "9 Palms", "", "  beta Ltd", "Ängel Court"},
         {"[9]", "9 Palms", "[A]", "acme estates", "Amani Homes", "[Ä]", "Ängel Court", "[B]", "Baraka Otieno", "beta Ltd",
          "[Z]", "Zeta Homes", "[#]", "", ""}},
        {{"Bob", "alice", "Ben"}, {"[A]", "alice", "[B]", "Ben", "Bob"}},
        {{"", "zed", "Zara", "amos"}, {"[A]", "amos", "[Z]", "Zara", "zed", "[#]", ""}},
    };
    for (const Case& c : cases) {
        QStringList shown;
        // An entry is either a header or a row number into the list as given, so the name is
        // looked up there and trimmed for comparison.
        for (const AlphabeticalEntry& e : AlphabeticalGroups::build(c.names))
            shown << (e.isHeader() ? "[" + e.header + "]" : c.names[e.row].trimmed());
        EXPECT_EQ(shown, c.shown) << c.names.join(',').toStdString();
    }
    EXPECT_EQ(AlphabeticalGroups::indexLetters().size(), 27);
    EXPECT_EQ(AlphabeticalGroups::letterOf(" x"), "X");
}

// The grouped order is the collator's order of the trimmed names within
// each letter (case folded, digits as numbers, accents apart), blanks last,
// equal names in the order given; one header before each letter's names.
TEST(AlphabeticalGroups, OrderIsTheCollatorsWithinEachLetter)
{
    // "unit 9" (row 1) and "Unit 9" (row 8) are equal without case, so they keep that order, and
    // both come before "Unit 10" (row 0) because digits count as numbers.
    const QStringList names{"Unit 10", "unit 9", "  Amina", "amina", "Émile", "Emile", "Zawadi", "", "Unit 9",
                            "Émile ", "Brian 2", "Brian 10", "ámos", "Amos", "   ", "123 Ltd", "#hash", "Öko", "Oko"};
    const QList<AlphabeticalEntry> entries = AlphabeticalGroups::build(names);

    QCollator collator{QLocale(QLocale::English)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    QList<int> expected;
    for (int i = 0; i < names.size(); ++i)
        expected << i;
    // Row numbers are sorted, not names, and the sort must be stable so that equal names keep the
    // order given.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        const QString ka = names[a].trimmed(), kb = names[b].trimmed();
        // With exactly one blank name, the other goes first. Two blanks fall through, compare
        // equal and keep their order.
        if (ka.isEmpty() != kb.isEmpty())
            return kb.isEmpty();
        const QString la = AlphabeticalGroups::letterOf(ka), lb = AlphabeticalGroups::letterOf(kb);
        // The letter decides before the whole name: comparing names alone could put an accented
        // name among plain ones and split a letter into two groups.
        if (const int byLetter = collator.compare(la, lb); byLetter != 0)
            return byLetter < 0;
        return collator.compare(ka, kb) < 0;
    });

    QList<int> rows;
    QString letter;
    for (const AlphabeticalEntry& e : entries) {
        if (e.isHeader()) {
            EXPECT_NE(e.header, letter) << "one header per letter";
            letter = e.header;
            continue;
        }
        EXPECT_EQ(AlphabeticalGroups::letterOf(names[e.row]), letter) << names[e.row].toStdString();
        rows << e.row;
    }
    // Also catches a letter that comes back later, since the header check above looks only at the
    // header just before.
    EXPECT_EQ(rows, expected);
}

// A load-more counter: a first page makes an older further page stale, an
// empty page keeps the counter, a failed one leaves it for a retry, and the
// owner hears only real changes.
TEST(LoadMorePagesTest, CountsOnlyLandedPagesOfTheFirstPageInForce)
{
    QList<int> pages;
    QList<bool> more;
    // The callbacks record each reported change, so the lists at the end show both what changed
    // and that nothing was reported twice.
    LoadMorePages list({[&](int p) { pages << p; }, [&](bool m) { more << m; }});
    EXPECT_EQ(list.page(), 1);
    EXPECT_TRUE(list.hasMore());

    const LatestRequest::Ticket first = list.beginFirst();
    list.firstLanded(true);
    EXPECT_TRUE(first.isCurrent());
    EXPECT_TRUE(pages.isEmpty()) << "page 1 again is no change";
    EXPECT_TRUE(more.isEmpty());

    // next() only proposes page 2 with a ticket; the counter moves when nextLanded() is called
    // with it.
    const LoadMorePages::Next second = list.next();
    EXPECT_EQ(second.page, 2);
    list.nextLanded(second, true);
    EXPECT_EQ(list.page(), 2);
    // A failed page lands nothing: the same page is asked again.
    EXPECT_EQ(list.next().page, 3);
    const LoadMorePages::Next empty = list.next();
    // The last argument says the page brought no rows, so the counter stays at 2 while "no more"
    // is still taken over.
    list.nextLanded(empty, false, false);
    EXPECT_EQ(list.page(), 2) << "an empty page keeps the counter";
    EXPECT_FALSE(list.hasMore());

    list.restart();
    const LoadMorePages::Next stale = list.next();
    list.beginFirst();
    // If this stale answer counted, it would turn `more` to false again; the ticket from before
    // beginFirst() keeps it out.
    list.nextLanded(stale, false);
    EXPECT_FALSE(stale.isCurrent());
    EXPECT_EQ(list.page(), 1) << "a page asked before the new first page lands nowhere";
    EXPECT_TRUE(list.hasMore());

    const LoadMorePages::Next beforeSignOut = list.next();
    list.invalidate();
    EXPECT_FALSE(beforeSignOut.isCurrent());
    // Page 2 landed, then the restart went back to 1; the empty page ended the list, then the
    // restart opened it again. The invalidate() drops the open request and reports nothing.
    EXPECT_EQ(pages, (QList<int>{2, 1}));
    EXPECT_EQ(more, (QList<bool>{false, true}));

    // The callbacks may be left empty: setHasMore() below changes the value with nobody to tell.
    // The second argument is the starting value of hasMore().
    LoadMorePages media({}, false);
    EXPECT_FALSE(media.hasMore());
    media.setHasMore(true);
    EXPECT_TRUE(media.hasMore());
}
