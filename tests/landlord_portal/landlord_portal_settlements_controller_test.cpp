/*
 * Tests the controller behind the landlord's settlements list, ledger, details and export against
 * a local HTTP server. A fixture supplies default replies for the list and the ledger, and each
 * test swaps in the reply it needs, runs a call to its end and compares the rows, paging state,
 * dialogs and recorded queries. The tests of overlapping calls delay one reply, so that a second
 * call starts while the first is still running. A table of replies covers how paging figures are
 * taken over or worked out and when held rows survive a failure.
 */
#include "foundation/list/detail_state.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "landlord_portal/controllers/landlord_portal_settlements_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

namespace {

using LQ = QList<QPair<QString, QString>>;
const QString kList = QStringLiteral("/api/landlord/settlements");
// This path begins with the list's own path, so requests have to be told apart by their whole path
// and not by a prefix.
const QString kLedger = QStringLiteral("/api/landlord/settlements/ledger");

// A settlements page: rows numbered from `first`, and the pagination given.
QByteArray lpcPage(int rows, int first, const char* pagination, const char* success = "true")
{
    // The body is put together as text, so the success value and the pagination can be any JSON,
    // including odd or incomplete forms that a test needs.
    QJsonArray list;
    for (int i = 0; i < rows; ++i)
        list.append(QJsonObject{{"id", first + i}, {"status", "paid"}, {"net_payable", 1000}});
    const QByteArray data = QJsonDocument(list).toJson(QJsonDocument::Compact);
    QByteArray body = QByteArray("{\"success\":") + success + ",\"data\":{\"data\":" + data;
    // Passing null leaves the pagination key out altogether. When present, it sits inside the data
    // object, beside the rows.
    if (pagination)
        body += QByteArray(",\"pagination\":") + pagination;
    return body + "}}";
}

// A row without an id is listed as -1, so it shows up as a difference instead of being skipped.
QList<qint64> lpcIds(const QList<Settlement>& rows)
{
    QList<qint64> out;
    for (const Settlement& s : rows)
        out << s.id.value_or(-1);
    return out;
}

class LandlordSettlementsControllerTest : public ::testing::Test {
protected:
    LandlordSettlementsControllerTest()
    {
        // The service is registered and the replies are set before the controller is made. Making
        // the controller sends nothing; each test starts its own first fetch.
        Registry::instance().put(new LandlordApiService(HttpHelper(server.baseUrl())));
        server.on("GET", kList, FixtureResponse::json(200, lpcPage(5, 1, R"({"page":1,"limit":5,"total":12,"totalPages":3})")));
        // Here the pagination stands beside the data object instead of inside it, a form the
        // ledger also has to read.
        server.on("GET", kLedger, FixtureResponse::json(200, QByteArray(R"({"data":{"data":[{"id":1}]},"pagination":{"total":1}})")));
        c = std::make_unique<LandlordPortalSettlementsController>();
    }
    QList<RecordedRequest> calls(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }

    FixtureHttpServer server;
    RecordingUiBridge ui;
    // Declared last and therefore destroyed first, while the server and the bridge are still
    // there.
    std::unique_ptr<LandlordPortalSettlementsController> c;
};

struct ReplyCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    QByteArray answer;
    QList<qint64> ids;   // the rows afterwards (the first load's 1..5 when kept)
    // The paging state expected after the second reply; a failed fetch must leave the first load's
    // 5, 3 and 12.
    int pageSize, totalPages, totalItems;
    const char* dialog;  // nullptr: none
};

// Each case gets a fixture of its own, with a new server, bridge and controller, so the dialog
// counts start from zero.
class LandlordSettlementsReplyTest : public LandlordSettlementsControllerTest,
                                     public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(LandlordSettlementsReplyTest, RowsCountsPageSizeAndDialog)
{
    const ReplyCase& p = GetParam();
    // A good first load puts ids 1 to 5 in place, which makes it possible to see whether the next
    // reply replaces the rows or leaves them alone.
    runTask(c->fetchSettlements());
    ASSERT_EQ(lpcIds(c->settlementsList()->rows()), (QList<qint64>{1, 2, 3, 4, 5}));
    server.on("GET", kList, FixtureResponse::json(200, p.answer));
    runTask(c->applyFilters());

    EXPECT_EQ(lpcIds(c->settlementsList()->rows()), p.ids);
    EXPECT_EQ(c->settlementsList()->state()->pageSize(), p.pageSize);
    EXPECT_EQ(c->settlementsList()->state()->totalPages(), p.totalPages);
    EXPECT_EQ(c->settlementsList()->state()->total(), p.totalItems);
    EXPECT_FALSE(c->settlementsList()->state()->isBusy());
    if (p.dialog) {
        ASSERT_EQ(ui.count("error"), 1);
        EXPECT_EQ(ui.shown.last().message, QString(p.dialog));
        EXPECT_EQ(ui.shown.last().title, QStringLiteral("Error"));
    } else {
        EXPECT_EQ(ui.count("error"), 0) << ui.messages("error").join("|").toStdString();
    }
}

// A limit of 20 is taken over, so 30 items make 2 pages; 15 is not, so the size stays 5 and 30
// items make 6. Without a page count 12 items at 5 a page round up to 3, and no items still make 1
// page, though a sent 0 is kept. Without a total the rows are counted. A refusal that carries rows
// fills the list and shows no dialog, while an id sent as text fails the whole fetch and keeps the
// old rows.
INSTANTIATE_TEST_SUITE_P(
    Replies, LandlordSettlementsReplyTest,
    ::testing::Values(
        ReplyCase{"refusedWithMessageKeepsRows", R"({"success":false,"message":"Ledger closed"})", {1, 2, 3, 4, 5}, 5, 3, 12,
                  "Ledger closed"},
        ReplyCase{"refusedWithoutMessage", R"({"success":false})", {1, 2, 3, 4, 5}, 5, 3, 12, "Failed to fetch settlements"},
        ReplyCase{"refusedWithItemsStillFills", lpcPage(2, 40, R"({"page":1,"limit":5,"total":2,"totalPages":1})", "false"),
                  {40, 41}, 5, 1, 2, nullptr},
        ReplyCase{"replyLimit20IsAdopted", lpcPage(3, 7, R"({"page":1,"limit":20,"total":30})"), {7, 8, 9}, 20, 2, 30, nullptr},
        ReplyCase{"replyLimit15IsNot", lpcPage(3, 7, R"({"page":1,"limit":15,"total":30})"), {7, 8, 9}, 5, 6, 30, nullptr},
        ReplyCase{"noTotalPagesWorkedOut", lpcPage(5, 1, R"({"page":1,"limit":5,"total":12})"), {1, 2, 3, 4, 5}, 5, 3, 12, nullptr},
        ReplyCase{"noRowsOnePage", lpcPage(0, 1, R"({"page":1,"limit":5,"total":0})"), {}, 5, 1, 0, nullptr},
        ReplyCase{"totalPagesZeroAsSent", lpcPage(0, 1, R"({"page":1,"limit":5,"total":0,"totalPages":0})"), {}, 5, 0, 0, nullptr},
        ReplyCase{"noTotalCountsTheRows", lpcPage(3, 9, R"({"page":1,"limit":5})"), {9, 10, 11}, 5, 1, 3, nullptr},
        ReplyCase{"idAsTextFailsTheFetch", R"({"success":true,"data":{"data":[{"id":"3"}]}})", {1, 2, 3, 4, 5}, 5, 3, 12,
                  "An error occurred while fetching settlements: type error: \"id\" is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LandlordSettlementsControllerTest, ARefreshDuringAFetchDropsTheOlderAnswerAndHoldsTheBusyFlag)
{
    int n = 0;
    server.on("GET", kList, [&n](const RecordedRequest& r) {
        // Only the first call is slow, and its rows start at 100, so any of them left in the list
        // would show that the older answer had landed.
        const int call = n++;
        FixtureResponse a = FixtureResponse::json(200, lpcPage(5, call == 0 ? 100 : 1, R"({"page":1,"limit":5,"total":12})"));
        a.delayMs = call == 0 ? 300 : 0;
        Q_UNUSED(r);
        return a;
    });
    c->changePageSize(20);
    // Waits until the first fetch has reached the server, so the refresh below really does overlap
    // it.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "20");
    auto refresh = c->refreshSettlements();
    // The flag must stay up for as long as the refresh runs, even when the older fetch ends in
    // between.
    EXPECT_TRUE(c->settlementsList()->state()->isBusy());
    runTask(std::move(refresh));
    ASSERT_EQ(server.requestCount(), 2);
    // Back to five a page, and only the refresh's rows landed.
    EXPECT_EQ(server.lastRequest().queryValue("limit"), "5");
    EXPECT_EQ(lpcIds(c->settlementsList()->rows()), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(c->settlementsList()->state()->isBusy());
}

TEST_F(LandlordSettlementsControllerTest, ASearchTypedDuringAFetchIsSentOnceAfterItUntrimmed)
{
    int n = 0;
    server.on("GET", kList, [&n](const RecordedRequest& r) {
        // Rows from a search start at 50 and the others at 1, so the ids tell which of the two
        // requests filled the list.
        FixtureResponse a = FixtureResponse::json(
            200, lpcPage(5, r.hasQueryKey("search") ? 50 : 1, R"({"page":1,"limit":5,"total":12})"));
        a.delayMs = n++ == 0 ? 300 : 0;
        return a;
    });
    c->onInit();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    auto again = c->fetchSettlements(); // the page's own first fetch joins the running one
    auto first = c->searchSettlements(" ab");
    // Replaces the search typed just before it. While the first fetch is still running, neither
    // text has been sent.
    auto second = c->searchSettlements(" a+b&c=d ");
    EXPECT_TRUE(c->isSearching());
    EXPECT_EQ(server.requestCount(), 1);
    runTask(std::move(again));
    runTask(std::move(first));
    runTask(std::move(second));
    // Four calls lead to two requests: the first fetch, which the second call joined, and one
    // search carrying the latest text.
    ASSERT_EQ(server.requestCount(), 2);
    // The spaces at both ends are kept, and the plus, ampersand and equals signs arrive as part of
    // the value, so they were properly encoded on the way.
    EXPECT_EQ(server.lastRequest().query, (LQ{{"page", "1"}, {"limit", "5"}, {"search", " a+b&c=d "}}));
    EXPECT_EQ(lpcIds(c->settlementsList()->rows()), (QList<qint64>{50, 51, 52, 53, 54}));
}

TEST_F(LandlordSettlementsControllerTest, FiltersAndPeriodsAsSentAndAllTimeNever)
{
    c->setSelectedStatus(QStringLiteral("paid"));
    // Choosing all time is the same as giving no period, so the key is left out of the query. The
    // ledger's period follows the same rule further down.
    c->setSelectedPeriod(QStringLiteral("all_time"));
    EXPECT_TRUE(c->hasSettlementFilters());
    runTask(c->applyFilters());
    EXPECT_EQ(server.lastRequest().query, (LQ{{"page", "1"}, {"limit", "5"}, {"status", "paid"}}));
    c->setSelectedPeriod(QStringLiteral("last_month"));
    runTask(c->applyFilters());
    EXPECT_EQ(server.lastRequest().query, (LQ{{"page", "1"}, {"limit", "5"}, {"status", "paid"}, {"period", "last_month"}}));
    runTask(c->resetSettlementFilters());
    EXPECT_EQ(server.lastRequest().query, (LQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_FALSE(c->hasSettlementFilters());

    c->setSelectedEntryType(QStringLiteral("credit"));
    c->setSelectedLedgerPeriod(QStringLiteral("all_time"));
    runTask(c->applyLedgerFilters());
    // Reads the last request made to the ledger's path, whatever else the server has received.
    EXPECT_EQ(calls(kLedger).last().query, (LQ{{"page", "1"}, {"limit", "5"}, {"entry_type", "credit"}}));
}

TEST_F(LandlordSettlementsControllerTest, ExportQueriesTrimTheSearchAndCarryNoPage)
{
    // The spaces around the search matter here: the export trims them, while the list query sends
    // the text just as it was typed.
    LandlordSettlementsQuery q{.search = QStringLiteral("  Kilimani "), .status = QStringLiteral("paid"),
                               .period = QStringLiteral("all_time")};
    const QueryParams exported = LandlordPortalSettlementsController::settlementsExportQuery(q, QStringLiteral("csv"));
    EXPECT_EQ(exported, (QueryParams{{"download", "true"}, {"format", "csv"}, {"status", "paid"}, {"search", "Kilimani"}}));
    EXPECT_EQ(LandlordPortalSettlementsController::settlementsQuery(q, 2, 10),
              (QueryParams{{"page", "2"}, {"limit", "10"}, {"status", "paid"}, {"search", "  Kilimani "}}));
    // A search of nothing but spaces is empty once trimmed, so the export leaves the key out,
    // whereas the list query still sends the three spaces.
    LandlordLedgerQuery blank{.search = QStringLiteral("   "), .period = QStringLiteral("this_year")};
    EXPECT_EQ(LandlordPortalSettlementsController::ledgerExportQuery(blank, QStringLiteral("excel")),
              (QueryParams{{"download", "true"}, {"format", "excel"}, {"period", "this_year"}}));
    EXPECT_EQ(LandlordPortalSettlementsController::ledgerQuery(blank, 1, 5),
              (QueryParams{{"page", "1"}, {"limit", "5"}, {"period", "this_year"}, {"search", "   "}}));

    server.on("GET", "/api/landlord/settlements/export", FixtureResponse::text(200, "a,b\n", "text/csv"));
    // Sets the search the controller holds, so the export that follows shows that it uses the
    // current filters without any page or limit.
    runTask(c->searchSettlements(QStringLiteral(" rent ")));
    const HttpResponse r = runTask(c->exportSettlements(QStringLiteral("pdf")));
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(server.lastRequest().query, (LQ{{"download", "true"}, {"format", "pdf"}, {"search", "rent"}}));
}

TEST_F(LandlordSettlementsControllerTest, AppendedPagesSkipRowsAlreadyHeld)
{
    runTask(c->fetchSettlements());
    // Page two begins at id 4, so 4 and 5 are already held. Only 6, 7 and 8 are added, which makes
    // eight rows and not ten.
    server.on("GET", kList, FixtureResponse::json(200, lpcPage(5, 4, R"({"page":2,"limit":5,"total":12})")));
    runTask(c->loadNextPage(true));
    EXPECT_EQ(lpcIds(c->settlementsList()->rows()), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(c->settlementsList()->state()->page(), 2);
}

TEST_F(LandlordSettlementsControllerTest, LedgerCountsMustBeIntegers)
{
    // The total is sent as text. That fails the whole fetch, so the one valid row in the same
    // reply is not shown either.
    server.on("GET", kLedger,
              FixtureResponse::json(200, QByteArray(R"({"data":{"data":[{"id":1}],"pagination":{"total":"14","page":1,"limit":5}}})")));
    runTask(c->fetchLedger());
    ASSERT_EQ(ui.count("error"), 1);
    EXPECT_TRUE(ui.shown.last().message.startsWith("An error occurred while fetching settlement ledger: "))
        << ui.shown.last().message.toStdString();
    EXPECT_TRUE(c->ledgerList()->rows().isEmpty());

    // The pagination now stands outside the data object and is still read. The page count of 2.7
    // is cut down to 2, and the limit of 10 becomes the page size.
    server.on("GET", kLedger, FixtureResponse::json(200, QByteArray(R"({"data":{"data":[{"id":1},{"id":2}]},
        "pagination":{"total":12,"page":1,"limit":10,"totalPages":2.7}})")));
    runTask(c->refreshLedger());
    EXPECT_EQ(c->ledgerList()->rows().size(), 2);
    EXPECT_EQ(c->ledgerList()->state()->pageSize(), 10);
    EXPECT_EQ(c->ledgerList()->state()->totalPages(), 2);
    EXPECT_EQ(c->ledgerList()->state()->total(), 12);
}

TEST_F(LandlordSettlementsControllerTest, ASettlementOpenedWhileAnotherLoadsShowsItself)
{
    // Settlement 1 answers 300 ms late, so settlement 2 can be opened while it is still on its
    // way.
    server.on("GET", "/api/landlord/settlements/1", [](const RecordedRequest&) {
        FixtureResponse a = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":1,"settlement_code":"A"}})"));
        a.delayMs = 300;
        return a;
    });
    server.on("GET", "/api/landlord/settlements/2",
              FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":2,"settlement_code":"B"}})")));
    // Each opened settlement has its own detail state, so one can show its record while the other
    // is still loading.
    DetailState a(QStringLiteral("1"), DetailState::integerIds());
    DetailState b(QStringLiteral("2"), DetailState::integerIds());
    auto first = c->fetchSettlementDetails(&a, QStringLiteral("1"));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() >= 1; }));
    EXPECT_TRUE(c->isLoadingDetails());
    auto second = c->fetchSettlementDetails(&b, QStringLiteral("2"));
    runTask(std::move(second));
    ASSERT_TRUE(c->selectedSettlement());
    // The record selected is the one opened last, although the other was asked for first.
    EXPECT_EQ(c->selectedSettlement()->settlementCode, QStringLiteral("B"));
    EXPECT_TRUE(b.isShowing());
    // Lets the slower load finish, after which the loading flag must be down again.
    runTask(std::move(first));
    EXPECT_FALSE(c->isLoadingDetails());

    // An id that is no whole number sends nothing and reads as not found.
    const int before = server.requestCount();
    // Both the text id and the empty one are turned away before a request is made, and without an
    // error dialog.
    DetailState odd(QStringLiteral("abc"), DetailState::integerIds());
    runTask(c->fetchSettlementDetails(&odd, QStringLiteral("abc")));
    DetailState none(QString(), DetailState::integerIds());
    runTask(c->fetchSettlementDetails(&none, QString()));
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_TRUE(odd.isNotFound());
    EXPECT_EQ(ui.count("error"), 0);
}

TEST_F(LandlordSettlementsControllerTest, DetailFailuresAreWordedAndSignOutClearsEverything)
{
    // One failure is an error status with a message, which is shown after the general wording. The
    // other is a 200 that reports no success and gives no reason, so a fixed sentence stands in.
    server.on("GET", "/api/landlord/settlements/9",
              FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Settlement not found"})")));
    server.on("GET", "/api/landlord/settlements/8", FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    DetailState nine(QStringLiteral("9"), DetailState::integerIds());
    runTask(c->fetchSettlementDetails(&nine, QStringLiteral("9")));
    DetailState eight(QStringLiteral("8"), DetailState::integerIds());
    runTask(c->fetchSettlementDetails(&eight, QStringLiteral("8")));
    EXPECT_EQ(ui.messages("error"), (QStringList{"An error occurred while fetching settlement details: Settlement not found",
                                                 "Failed to fetch settlement details"}));

    // Fills the searches, the status filter and the lists first, so that the checks after clear()
    // have something to find removed.
    runTask(c->searchSettlements(QStringLiteral("rent")));
    c->setSelectedStatus(QStringLiteral("paid"));
    runTask(c->searchLedger(QStringLiteral("x")));
    c->clear();
    EXPECT_TRUE(c->settlementsList()->rows().isEmpty());
    EXPECT_TRUE(c->ledgerList()->rows().isEmpty());
    EXPECT_TRUE(c->searchQuery().isEmpty());
    EXPECT_TRUE(c->ledgerSearchQuery().isEmpty());
    EXPECT_FALSE(c->selectedStatus());
    EXPECT_FALSE(c->selectedSettlement());
    EXPECT_EQ(c->settlementsList()->state()->page(), 1);
}

} // namespace
