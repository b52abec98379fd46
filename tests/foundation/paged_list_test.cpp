/*
 * Runs paged lists against a local HTTP server with prepared answers and checks both what they
 * send and what they then hold. A list hands its query, page and page size to a fetch coroutine,
 * which sends the request and turns the answer into rows and totals; the list then updates its
 * rows and its state. Tests set a standing answer with on or queue a single one with enqueue,
 * start a load, wait for it, and compare the recorded requests with rows and state. Calls that
 * return a task are waited for with runTask, while the pager's calls return nothing and need
 * spinUntil on the state. Overlapping loads are staged with delayed answers, and the test waits
 * until the first request has arrived before it makes the next call.
 */
#include "foundation/async.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"
#include "foundation/list/paged_list.h"
#include "foundation/signal_wait.h"
#include "support/fixture_http_server.h"
#include "support/paged_ids.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <algorithm>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

// Named, not anonymous: the list's coroutine frames (declared in a header) hold these.
namespace paged_list_test {

// The fixture's answers put the search text they received into tag, so a row tells which request
// it came from.
struct Row {
    int id = 0;
    QString tag;
    bool operator==(const Row&) const = default;
};

struct Query {
    QString search;
    QString status;
    bool operator==(const Query&) const = default;
};

} // namespace paged_list_test

namespace {

using paged_list_test::Query;
using paged_list_test::Row;
using Rows = PagedList<Row, Query>;

// Page `page` of `pages`: ids page*10+1..; each row tagged with the search it answers.
FixtureResponse pageAnswer(const RecordedRequest& r, int pages = 3, int delayMs = 0)
{
    // Both numbers come from the request, so a wrong page or size sent by the list shows up in the
    // ids and in the row count.
    const int page = r.queryValue("page").toInt();
    const int limit = r.queryValue("limit").toInt();
    QJsonArray rows;
    // Page 2 with a limit of 5 gives ids 21 to 25. Ids differ between pages only up to a limit of
    // 10: with 20, page 1 gives 11 to 30 and runs into those of page 2.
    for (int i = 1; i <= limit; ++i)
        rows.append(QJsonObject{{"id", page * 10 + i}, {"tag", r.queryValue("search")}});
    // The total follows the limit asked for: 3 pages of 20 rows report 60.
    FixtureResponse answer = FixtureResponse::json(
        200, QJsonObject{{"data", rows},
                         {"pagination", QJsonObject{{"page", page}, {"total", pages * limit}, {"totalPages", pages}}}});
    answer.delayMs = delayMs;
    return answer;
}

// Sets up a server, a UI bridge that records messages, an HTTP client and one default list. Tests
// that need other options build their own list, either with makeList or from the stored fetch.
class PagedListTest : public ::testing::Test {
protected:
    PagedListTest() : http(server.baseUrl())
    {
        Rows::Options options;
        options.tag = "test";
        options.texts.fallback = "Failed to load rows.";
        list = makeList(options);
    }

    // A list over /rows: its query as "search" and "status"; an answer whose
    // "success" is false is refused with its message.
    Rows* makeList(Rows::Options options)
    {
        // The coroutine's parameters are by value and so live in its frame across the co_await.
        // The captured pointer lives in the lambda object instead, which therefore has to outlive
        // its use by the running task.
        HttpHelper* h = &http;
        // Kept in a member so that a test can build a further list on the same fetch. Each call of
        // makeList replaces it.
        fetch = [h](Query q, int page, int limit) -> QCoro::Task<FetchedPage<Row>> {
            QueryParams params{{"page", page}, {"limit", limit}};
            // An empty search or status sends no key at all, which the tests check with
            // hasQueryKey.
            if (!q.search.isEmpty())
                params.append({"search", q.search});
            if (!q.status.isEmpty())
                params.append({"status", q.status});
            const HttpResponse response = co_await h->get("/rows", params);
            // A body without "success" yields an undefined value, which is not equal to false, so
            // ordinary answers pass. A refusal without a message gives an empty text, and the list
            // then shows its own wording.
            const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
            if (body.value("success") == QJsonValue(false))
                throw ListRefused(body.value("message").toString());
            const envelope::Page answer = envelope::page(body);
            FetchedPage<Row> out;
            for (const QJsonObject& o : answer.items)
                out.rows.append({o.value("id").toInt(), o.value("tag").toString()});
            out.totals = PageTotals::of(answer);
            co_return out;
        };
        // The list is a child of owner and is deleted with it, so tests hold plain pointers and
        // delete nothing.
        return new Rows(std::move(options), fetch, &owner);
    }

    // Looks at the member list only. A test with a list of its own has to read that one's rows, or
    // assign it to the member first.
    QList<int> ids() const
    {
        QList<int> out;
        for (const Row& r : list->rows())
            out.append(r.id);
        return out;
    }
    // Like ids(), this asks the member list, so it says nothing about another list that is still
    // loading.
    bool idle() const { return !list->state()->isLoading() && !list->state()->isLoadingMore(); }

    // The order of these members matters. http is built from the server's address, so server comes
    // first. Destruction runs backwards, so owner deletes the lists while the client they fetch
    // through still exists.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    HttpHelper http;
    QObject owner;
    Rows::Fetch fetch;
    Rows* list = nullptr;
};

TEST_F(PagedListTest, ASlowAnswerOvertakenByANewerSearchNeverShows)
{
    // Only "wan" is delayed, so its answer would come long after that of "wanjiku" if both
    // requests ran side by side.
    server.on("GET", "/rows", [](const RecordedRequest& r) {
        return pageAnswer(r, 3, r.queryValue("search") == "wan" ? 400 : 0);
    });
    // Collects the tags at each rowsChanged, because the final rows alone would not reveal an
    // outdated answer that was shown briefly.
    QStringList shownTags;
    QObject::connect(list, &PagedListBase::rowsChanged, &owner, [&] {
        for (const Row& r : list->rows())
            shownTags << r.tag;
    });
    auto first = list->search("wan");
    // The first request has to be under way before the second search; otherwise the test would not
    // cover a search that overtakes a running load.
    ASSERT_TRUE(server.waitForRequests(1));
    auto second = list->search("wanjiku");
    EXPECT_TRUE(list->state()->latest().hasPendingRun());
    runTask(std::move(second)); // folded: completes when the run with the newer search is done
    runTask(std::move(first));
    // One request for each search: the newer one is sent as a run of its own after the first.
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.lastRequest().queryValue("search"), "wanjiku");
    // contains compares whole entries, so the "wanjiku" tags don't count as "wan".
    EXPECT_FALSE(shownTags.contains("wan"));
    EXPECT_EQ(list->rows().first().tag, "wanjiku");
    EXPECT_EQ(list->searchText(), "wanjiku");
    EXPECT_TRUE(idle());
    // Clearing the search asks page 1 without it.
    runTask(list->clearSearch());
    EXPECT_FALSE(server.lastRequest().hasQueryKey("search"));
    EXPECT_EQ(list->rows().first().tag, "");
}

TEST_F(PagedListTest, WhatTheRunningLoadAsksForJoinsItButARefreshLoadsAnew)
{
    // The delay keeps each load running long enough for the calls that follow to meet it.
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r, 3, 200); });
    Rows::Options options;
    options.tag = "test";
    // With this option, a call that asks for exactly what the running load asks for waits for that
    // load and sends nothing.
    options.joinsSameLoad = true;
    auto* joining = new Rows(options, fetch, &owner);
    auto first = joining->search("ann");
    ASSERT_TRUE(server.waitForRequests(1));
    // The same search and the same (empty) filters: nothing more to send.
    auto again = joining->search("ann");
    auto same = joining->applyFilters(Query{});
    // A pending run would mean a second load after this one; both calls have joined the first
    // instead.
    EXPECT_FALSE(joining->state()->latest().hasPendingRun());
    runTask(std::move(again));
    runTask(std::move(same));
    runTask(std::move(first));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(joining->rows().first().tag, "ann");

    // A refresh while the same load runs (a row may have been added meanwhile) and another search do load.
    auto loading = joining->search("bea");
    ASSERT_TRUE(server.waitForRequests(2));
    // A refresh doesn't join even with the option set. That makes three requests so far: one for
    // "ann" and two for "bea".
    auto fresh = joining->refresh();
    runTask(std::move(fresh));
    runTask(std::move(loading));
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(server.lastRequest().queryValue("search"), "bea");
    // Without the option every request while a load runs is loaded once more after it.
    auto plain = list->search("ann");
    ASSERT_TRUE(server.waitForRequests(4));
    runTask(list->search("ann"));
    runTask(std::move(plain));
    EXPECT_EQ(server.requestCount(), 5);
}

TEST_F(PagedListTest, ALoadMoreThatFailedIsRetriedOnTheSamePage)
{
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r); });
    runTask(list->refresh());
    ASSERT_EQ(ids(), (QList<int>{11, 12, 13, 14, 15}));
    // A queued answer is used up by the next request, after which the standing one applies again.
    // So only the coming loadMore fails.
    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}));
    runTask(list->loadMore());
    EXPECT_EQ(server.lastRequest().queryValue("page"), "2");
    // The page moves on only with a successful answer. Had it gone to 2 already, a later load more
    // would skip the rows of page 2.
    EXPECT_EQ(list->state()->page(), 1);
    EXPECT_EQ(ids().size(), 5); // the rows held stay
    EXPECT_EQ(list->state()->error(), "Exception: Database down"); // as it prints
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    // The dialog shows the bare message, while the state keeps the error with its "Exception: "
    // prefix.
    EXPECT_EQ(ui.messages("error"), QStringList{"Database down"});

    // Repeats the failed load as it was, so page 2 is requested again and its rows are appended to
    // the five held.
    runTask(list->retry());
    EXPECT_EQ(server.lastRequest().queryValue("page"), "2");
    EXPECT_EQ(list->state()->page(), 2);
    EXPECT_EQ(ids(), (QList<int>{11, 12, 13, 14, 15, 21, 22, 23, 24, 25}));
    EXPECT_TRUE(list->state()->error().isEmpty());
    // Done, a retry starts from page 1 again.
    runTask(list->retry());
    // Replaces the ten rows with the five of page 1, since no failed load is left to repeat.
    EXPECT_EQ(server.lastRequest().queryValue("page"), "1");
    EXPECT_EQ(ids().size(), 5);
}

TEST_F(PagedListTest, APageSizeChangedDuringALoadIsLoadedAfterIt)
{
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r, 3, 300); });
    auto first = list->refresh();
    ASSERT_TRUE(server.waitForRequests(1));
    // Called while the load with the old size still waits for its answer. It returns no task, so
    // the follow-up load is awaited through the state and the request count.
    list->changePageSize(20);
    EXPECT_EQ(list->state()->pageSize(), 20); // the pager shows it at once
    runTask(std::move(first));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2 && idle(); }));
    // The follow-up load starts from page 1 with the new size, as the old page would not cover the
    // same rows.
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "20");
    EXPECT_EQ(server.lastRequest().queryValue("page"), "1");
    EXPECT_EQ(ids().size(), 20);
    // pageSize() changed as soon as it was asked for; limit() belongs to the rows loaded, so it is
    // checked after the second answer.
    EXPECT_EQ(list->state()->limit(), 20);
    EXPECT_EQ(list->state()->total(), 60);
    // A load run after it would have started at once: none is.
    EXPECT_TRUE(idle());
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(PagedListTest, ClearingTheFiltersOnPageThreeLoadsPageOneWithoutThem)
{
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r); });
    // Counts changes of the query, not loads. The move to page 3 below must not add to it.
    QSignalSpy queries(list, &PagedListBase::queryChanged);
    runTask(list->search("ann"));
    // applyFilters takes over the filters but not the search field: "ignored" is dropped and "ann"
    // stays.
    runTask(list->applyFilters(Query{"ignored", "active"}));
    EXPECT_TRUE(list->hasFilters());
    EXPECT_EQ(list->query(), (Query{"ann", "active"}));
    // Moves off page 1 first, so that the return to it by clearFilters can be seen.
    list->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return list->state()->page() == 3 && idle(); }));
    EXPECT_EQ(server.lastRequest().queryValue("status"), "active");
    EXPECT_EQ(ids().first(), 31);

    runTask(list->clearFilters());
    EXPECT_EQ(server.lastRequest().queryValue("page"), "1");
    EXPECT_FALSE(server.lastRequest().hasQueryKey("status"));
    EXPECT_EQ(server.lastRequest().queryValue("search"), "ann"); // the search stays
    EXPECT_EQ(list->state()->page(), 1);
    EXPECT_EQ(ids().first(), 11);
    EXPECT_FALSE(list->hasFilters());
    // One signal each for the search, the filters and their removal.
    EXPECT_EQ(queries.count(), 3);
}

TEST_F(PagedListTest, ThePagerKeepsToThePagesTheServerSent)
{
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r, 2); });
    // No answer yet: no page exists to go to, nothing to load more of.
    list->goToPage(1);
    runTask(list->loadMore());
    // A load starts (and marks the state) at once: nothing started.
    EXPECT_TRUE(idle());
    EXPECT_EQ(server.requestCount(), 0);
    runTask(list->refresh());
    // The server reports two pages, so 0, 3 and -1 all lie outside, and no request goes out for
    // them.
    for (int outside : {0, 3, -1})
        list->goToPage(outside);
    EXPECT_TRUE(idle());
    EXPECT_EQ(server.requestCount(), 1);
    runTask(list->loadMore());
    EXPECT_EQ(list->state()->page(), 2);
    // Page 2 of 2 is already held, so this completes without a request and the count stays at 2.
    runTask(list->loadMore()); // the last page
    EXPECT_EQ(server.requestCount(), 2);
    // A size outside the ones the list takes changes nothing.
    list->acceptPageSizes({5, 10});
    // 15 is not among the accepted sizes, so even the size shown stays at 5. The accepted 10 below
    // sends the third request.
    list->changePageSize(15);
    EXPECT_TRUE(idle());
    EXPECT_EQ(list->state()->pageSize(), 5);
    list->changePageSize(10);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 3 && idle(); }));
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "10");
}

TEST_F(PagedListTest, ThePagerMovesUnlessBusyWaitForTheLoadAndKeepToThePages)
{
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r, 3, 150); });
    runTask(list->refresh());
    ASSERT_EQ(server.requestCount(), 1);
    // Neither call has a page to go to, so the list stays idle and no request is added.
    list->previousPageUnlessBusy(); // on page 1
    list->goToPageUnlessBusy(4);    // past the last page
    EXPECT_TRUE(idle());
    // With false the next page replaces the rows held; with true it is appended to them.
    list->nextPageUnlessBusy(false);
    // Checked without spinning the event loop: the state says loading as soon as the call returns,
    // and this is what lets the calls below see a busy list.
    ASSERT_FALSE(idle());
    // While that page loads, every move is dropped (none runs after it).
    list->nextPageUnlessBusy(true);
    list->goToPageUnlessBusy(3);
    list->previousPageUnlessBusy();
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    // Only the first load and page 2 were sent. Had one of the dropped moves been queued, a third
    // request would follow.
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(list->state()->page(), 2);
    EXPECT_EQ(ids(), QList<int>({21, 22, 23, 24, 25}));
    // Appended: the rows of page 3 follow those of page 2; then the last page stops it.
    list->nextPageUnlessBusy(true);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 3 && idle(); }));
    // Holds 21 to 25 followed by 31 to 35, while page() names the last page loaded.
    EXPECT_EQ(ids().size(), 10);
    EXPECT_EQ(list->state()->page(), 3);
    list->nextPageUnlessBusy(false);
    EXPECT_TRUE(idle());
    // Going back always replaces the rows, so the ten held shrink to the five of page 2.
    list->previousPageUnlessBusy();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 4 && idle(); }));
    EXPECT_EQ(server.lastRequest().queryValue("page"), "2");
    EXPECT_EQ(ids(), QList<int>({21, 22, 23, 24, 25}));
}

TEST_F(PagedListTest, AFailedReplacingLoadEmptiesTheRowsAndResetForgetsEverything)
{
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r); });
    runTask(list->search("ann"));
    runTask(list->applyFilters(Query{{}, "active"}));
    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}));
    runTask(list->refresh());
    // This list was built without keepRows, so a failed refresh leaves no rows, unlike a failed
    // load more, which keeps what is held.
    EXPECT_TRUE(list->rows().isEmpty());
    EXPECT_EQ(list->state()->error(), "Exception: Database down"); // as it prints

    // Drops the search and the filters, and also the record that anything was requested or
    // answered, so the state is that of a list that has not loaded yet.
    list->reset();
    EXPECT_EQ(list->query(), Query{});
    EXPECT_FALSE(list->state()->hasRequested());
    EXPECT_FALSE(list->state()->hasAnswer());
}

TEST_F(PagedListTest, ARestartAtOnceEmptiesAndNamesPageOneBeforeItsAnswer)
{
    // Only the "slow" status is delayed, which leaves time to look at the list between the restart
    // and its answer.
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r, 3, r.queryValue("status") == "slow" ? 200 : 0); });
    Rows::Options options;
    options.tag = "test";
    options.texts.keepRows = true;
    options.restartAtOnce = true;
    auto* l = new Rows(options, fetch, &owner);
    // Loads page 2 although no answer has told the list its pages yet; goToPage would do nothing
    // at this point.
    runTask(l->showPage(2));
    ASSERT_EQ(l->rows().size(), 5);
    ASSERT_EQ(l->state()->page(), 2);
    // The task is held, not run to its end, so the next two checks see the list before any answer
    // can arrive.
    auto restarting = l->restart(Query{{}, "slow"});
    EXPECT_TRUE(l->rows().isEmpty());
    EXPECT_EQ(l->state()->page(), 1);
    runTask(std::move(restarting));
    EXPECT_EQ(l->rows().first().id, 11);

    // A failed restart leaves the empty first page even though the list keeps its rows otherwise.
    runTask(l->showPage(3));
    // restartAtOnce empties the rows before the request goes out. When it fails, keepRows keeps
    // what is held by then, which is nothing.
    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}));
    runTask(l->restart(Query{}));
    EXPECT_TRUE(l->rows().isEmpty());
    EXPECT_EQ(l->state()->page(), 1);
}

TEST_F(PagedListTest, ASearchWordsItsFailuresItsOwnWayAndAReloadKeepsThePage)
{
    Rows::Options options;
    options.tag = "test";
    // Makes the list return to the pager's page, not to page 1, when the search is cleared.
    options.clearSearchKeepsPage = true;
    options.texts.prefix = "Loading failed: ";
    options.texts.refused = "Failed to fetch rows";
    options.texts.keepRows = true;
    // The search texts start as a copy, so keepRows carries over and a failed search keeps the
    // rows too.
    ListPaging::Texts searching = options.texts;
    searching.prefix = "Searching failed: ";
    searching.refused = "Search failed";
    options.searchTexts = searching;
    Rows* rows = makeList(options);
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r); });
    runTask(rows->refresh());
    rows->goToPage(2);
    // The state of this list is asked directly, because idle() looks at the fixture's default
    // list.
    ASSERT_TRUE(spinUntil([&] { return rows->state()->page() == 2 && !rows->state()->isLoading(); }));
    EXPECT_FALSE(rows->rowsFromSearch());

    // The pager's page comes back with a reload and with a cleared search.
    runTask(rows->reload());
    EXPECT_EQ(server.lastRequest().queryValue("page"), "2");
    runTask(rows->search("ann"));
    // A new search always starts at page 1, although the pager stood on page 2.
    EXPECT_EQ(server.lastRequest().queryValue("page"), "1");
    EXPECT_TRUE(rows->rowsFromSearch());
    rows->goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return rows->state()->page() == 3 && !rows->state()->isLoading(); }));
    EXPECT_FALSE(rows->rowsFromSearch()); // a page of the search, asked for by the pager
    // Searching for an empty text clears the search. Page 3 is asked for, the last one the pager
    // went to.
    runTask(rows->search(""));
    EXPECT_FALSE(server.lastRequest().hasQueryKey("search"));
    EXPECT_EQ(server.lastRequest().queryValue("page"), "3");

    // Each kind of load has its texts; a refusal shows its message, or the list's text, alone.
    struct Case {
        const char* search;
        FixtureResponse answer;
        QString shown;
    };
    // An empty search text stands for a reload. The kind of load picks the wording, not the search
    // in force: the reload after "bo" still says "Loading failed". A refusal carries no prefix,
    // while a failed request gets the one for its kind.
    const Case cases[] = {
        {"", FixtureResponse::json(200, QJsonObject{{"success", false}, {"message", "Nope"}}), "Nope"},
        {"", FixtureResponse::json(200, QJsonObject{{"success", false}}), "Failed to fetch rows"},
        {"bo", FixtureResponse::json(200, QJsonObject{{"success", false}}), "Search failed"},
        {"", FixtureResponse::json(500, QJsonObject{{"message", "Down"}}), "Loading failed: Down"},
        {"bob", FixtureResponse::json(500, QJsonObject{{"message", "Down"}}), "Searching failed: Down"},
    };
    for (const Case& c : cases) {
        server.on("GET", "/rows", c.answer);
        // Taken before the load, so the wait below ends with this case's own message and not with
        // an earlier one.
        const int before = ui.count("error");
        runTask(QString(c.search).isEmpty() ? rows->reload() : rows->search(c.search));
        ASSERT_TRUE(spinUntil([&] { return ui.count("error") == before + 1; })) << c.search;
        EXPECT_EQ(ui.messages("error").last(), c.shown);
        EXPECT_EQ(rows->rows().size(), 5); // the rows held stay
    }
    EXPECT_EQ(rows->state()->error(), "Exception: Down"); // recorded as it prints

    // Clearing the query drops search and filters with one load of page 1.
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r); });
    // Gives clearQuery a filter to drop next to the search left by the last case.
    rows->storeFilters(Query{{}, "active"});
    // Empties the record of requests, so the count below covers clearQuery alone.
    server.clear();
    runTask(rows->clearQuery());
    ASSERT_EQ(server.requestCount(), 1);
    // Compares the complete query, which proves that neither a search nor a status key was sent.
    EXPECT_EQ(server.lastRequest().query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(rows->query(), Query{});
}

// Error dialogs stay open until `close` fires.
struct HeldErrorsBridge : RecordingUiBridge {
    // Stands for the user closing the dialog: whoever restarts it with 0 ms lets the waiting
    // coroutine go on.
    QTimer close;
    HeldErrorsBridge() { close.setSingleShot(true); }
    QCoro::Task<void> showErrorDialog(QString message, QString title, Callback) override
    {
        // Recorded before the wait, so a test can see that the dialog is open while it is still
        // held.
        shown.append({QStringLiteral("error"), title, message});
        // Held until the test restarts `close` at 0 ms.
        close.start(std::chrono::hours(1));
        // Resumes at the timer's next timeout. The hour set above keeps that from coming before
        // the test wants it.
        co_await nextTimeout(&close);
    }
};

TEST(PagedList, AppendRowsAndAnAwaitedErrorHoldTheLoadUntilTheDialogCloses)
{
    FixtureHttpServer server;
    HeldErrorsBridge ui;
    QObject owner;
    HttpHelper http(server.baseUrl());
    HttpHelper* h = &http;
    using Ids = PagedList<int, Query>;
    Ids::Fetch fetch = [h](Query, int page, int) -> QCoro::Task<FetchedPage<int>> {
        QueryParams params;
        params.append({QStringLiteral("page"), page});
        co_return pagedIds(co_await h->get("/ids", params));
    };
    Ids::Options options;
    options.tag = "test";
    // Makes the load wait for the error dialog, so the list counts as loading until that is
    // closed.
    options.texts.awaitError = true;
    options.texts.keepRows = true;
    // Merges by id, so a row that turns up on two pages is held once: {1, 2, 3} and {3, 4} give
    // {1, 2, 3, 4}. The order of the rows held stays as it was.
    options.appendRows = [](QList<int>& held, const QList<int>& page) {
        for (int id : page)
            if (!held.contains(id))
                held.append(id);
    };
    auto* list = new Ids(options, fetch, &owner);
    auto answer = [](QList<int> ids, int page) {
        QJsonArray rows;
        for (int id : ids)
            rows.append(QJsonObject{{"id", id}});
        // The page counters stand at the top level here, not in a "pagination" object as in
        // pageAnswer.
        return FixtureResponse::json(200, QJsonObject{{"data", rows}, {"page", page}, {"totalPages", 3}});
    };
    server.enqueue(answer({1, 2, 3}, 1));
    runTask(list->refresh());
    server.enqueue(answer({3, 4}, 2));
    runTask(list->loadMore());
    EXPECT_EQ(list->rows(), (QList<int>{1, 2, 3, 4}));

    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}));
    // Must not be run to its end yet: the task can't finish while the dialog is open, so the test
    // waits for the recorded error instead.
    auto failing = list->refresh();
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    EXPECT_TRUE(list->state()->isLoading()); // until the dialog is closed
    EXPECT_EQ(list->rows(), (QList<int>{1, 2, 3, 4}));
    // Restarts the timer from one hour to 0 ms, so it fires on the next turn of the event loop and
    // the load can finish.
    ui.close.start(0);
    runTask(std::move(failing));
    EXPECT_FALSE(list->state()->isLoading());
}

// A list whose refresh starts over (its own query rule) and whose server says which page size it used.
TEST(PagedList, ARefreshStartsOverAtTheFirstSizeAndTheServersPageSizeIsTheOneShown)
{
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QObject owner;
    HttpHelper http(server.baseUrl());
    HttpHelper* h = &http;
    // The server sends at most 30 a page and says so.
    server.on("GET", "/rows", [](const RecordedRequest& r) {
        // Asked for 50 rows the server answers with a limit of 30; asked for 5 it answers 5.
        const int limit = std::min(30, r.queryValue("limit").toInt());
        return FixtureResponse::json(200, QJsonObject{{"data", QJsonArray{QJsonObject{{"id", r.queryValue("page").toInt()}}}},
                                                      {"page", r.queryValue("page").toInt()}, {"limit", limit},
                                                      {"totalPages", 4}});
    });
    Rows::Fetch fetch = [h](Query q, int page, int limit) -> QCoro::Task<FetchedPage<Row>> {
        QueryParams params{{"page", page}, {"limit", limit}};
        if (!q.status.isEmpty())
            params.append({"status", q.status});
        const HttpResponse response = co_await h->get("/rows", params);
        const envelope::Page answer = envelope::page(ApiResponseHandler::handleApiResponse(response));
        FetchedPage<Row> out;
        // The answer has no tags, so tag takes the search from the query. This fetch sends only
        // status to the server, never the search.
        for (const QJsonObject& o : answer.items)
            out.rows.append({o.value("id").toInt(), q.search});
        PageTotals totals = PageTotals::of(answer);
        // Passes on the page size the server says it used, which is how 50 asked for becomes 30
        // shown.
        totals.limit = PageTotals::count(answer.limit);
        out.totals = totals;
        co_return out;
    };
    Rows::Options options;
    options.tag = "test";
    // A refresh keeps the filters and drops the search.
    options.refreshStartsOver = [](const Query& q) { return Query{{}, q.status}; };
    auto* list = new Rows(options, fetch, &owner);
    const PagedListState* state = list->state();

    // Changing the size of a list that has never loaded starts its first load.
    list->changePageSize(50);
    ASSERT_TRUE(spinUntil([&] { return state->hasAnswer() && !state->isLoading(); }));
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "50");
    EXPECT_EQ(state->limit(), 30);
    // The size to ask for next has also become 30, so the load of page 3 below sends 30 and not
    // 50.
    EXPECT_EQ(state->pageSize(), 30);
    runTask(list->search("ann"));
    runTask(list->applyFilters(Query{{}, "active"}));
    runTask(list->showPage(3)); // awaited, unlike the pager's goToPage
    EXPECT_EQ(state->page(), 3);
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "30");

    runTask(list->refresh());
    EXPECT_EQ(server.lastRequest().queryValue("page"), "1");
    // Starting over also returns to the size the list began with, 5, and not just to page 1.
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "5");
    EXPECT_EQ(server.lastRequest().queryValue("status"), "active");
    EXPECT_EQ(list->query(), (Query{{}, "active"}));
    EXPECT_EQ(state->pageSize(), 5);

    // restart takes the whole query at once.
    runTask(list->restart(Query{"bo", {}}));
    // The filters are replaced along with the search, so "active" is gone, whereas search() would
    // have kept it.
    EXPECT_EQ(list->query(), (Query{"bo", {}}));
    EXPECT_FALSE(server.lastRequest().hasQueryKey("status"));
    // One request each for the size change, the search, the filters, page 3, the refresh and the
    // restart.
    EXPECT_EQ(server.requestCount(), 6);
}

} // namespace

namespace {

// A size shown already sends nothing; a list's failures print as they are after the prefix.
TEST_F(PagedListTest, ASameSizeSendsNothingAndRawTextsFollowThePrefix)
{
    Rows::Options options;
    options.tag = "test";
    // Keeps the whole query, but still makes a refresh start over, so the page size falls back to
    // 5 below.
    options.refreshStartsOver = [](const Query& q) { return q; };
    options.texts.prefix = "Error fetching rows: ";
    options.texts.rawFailureText = true;
    options.texts.keepRows = true;
    // Assigned to the member, so that idle() and ids() look at this list.
    list = makeList(options);
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r); });
    runTask(list->refresh());
    list->changePageSize(5);
    // There is no event to wait for when nothing should happen, so the event loop runs for 50 ms
    // to give an unwanted request time to show up.
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 1);
    list->changePageSize(10);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2 && idle(); }));
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "10");
    runTask(list->refresh());
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "5");
    EXPECT_EQ(list->state()->pageSize(), 5);
    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}));
    runTask(list->refresh());
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    // With rawFailureText the dialog keeps the "Exception: " that is otherwise left out.
    EXPECT_EQ(ui.messages("error").first(), "Error fetching rows: Exception: Database down");
    EXPECT_EQ(ids().size(), 5); // kept
}

} // namespace

// A list that keeps its rows after a failed page change but not after a
// failed refresh, and whose rows are edited outside a load.
TEST_F(PagedListTest, ThePagersOwnTextsAndRowsEditedOutsideALoad)
{
    Rows::Options options;
    options.tag = "test";
    options.texts.fallback = "Failed to load rows.";
    // A copy of the list's texts with only keepRows changed. It applies to the pager's loads,
    // while a refresh still uses the list's own texts.
    ListPaging::Texts pager = options.texts;
    pager.keepRows = true;
    options.pageTexts = pager;
    Rows* kept = makeList(options);
    server.on("GET", "/rows", [](const RecordedRequest& r) { return pageAnswer(r); });
    runTask(kept->refresh());
    ASSERT_EQ(kept->rows().size(), 5);

    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Down"}}));
    // Returns no task, so the failure is awaited through the state: loading has ended and an error
    // is set.
    kept->goToPage(2);
    ASSERT_TRUE(spinUntil([&] { return !kept->state()->isLoading() && kept->state()->hasError(); }));
    EXPECT_EQ(kept->rows().size(), 5);
    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Down"}}));
    // A change of page size counts as a pager's load too, so its failure keeps the rows as well.
    kept->changePageSize(10);
    ASSERT_TRUE(spinUntil([&] { return !kept->state()->isLoading() && kept->state()->hasError(); }));
    EXPECT_EQ(kept->rows().size(), 5);
    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Down"}}));
    runTask(kept->refresh());
    // The same failure empties the list here, as a refresh follows options.texts, where keepRows
    // is not set.
    EXPECT_TRUE(kept->rows().isEmpty());

    // The queued failures are used up, so this load succeeds and fills the list again for the edit
    // below.
    runTask(kept->refresh());
    // Attached after the refresh, so that it counts only the signal from the edit.
    QSignalSpy changed(kept, &PagedListBase::rowsChanged);
    const int total = kept->state()->total();
    const qsizetype held = kept->rows().size();
    kept->editRows([](QList<Row>& rows) { rows.removeFirst(); });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(kept->rows().size(), held - 1);
    // total() is the count the server gave, so removing a row locally doesn't change it until the
    // next answer.
    EXPECT_EQ(kept->state()->total(), total);
}
