/*
 * Follows deposit transactions from the HTTP query up to the widgets: the paged and filtered list,
 * its export, the list page and the page for a single transaction. Desk starts a local server and
 * registers a ledger service that talks to it, so it has to be set up before a controller or
 * screen is made. Actions then run on the event loop, which the tests spin until the list state or
 * the page settles. What is compared is the recorded requests, the controller's state, the widget
 * texts and the messages kept by the UI bridge. Helpers for texts and colours are checked by
 * tables without a server.
 */
#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposit_transactions_controller.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "deposits/deposits_timings.h"
#include "deposits/screens/agent_transaction_details_screen.h"
#include "deposits/screens/deposit_transactions_screen.h"
#include "deposits/screens/deposits_section_nav.h"
#include "deposits/screens/deposits_text.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/list/export_flow.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/theme_controller.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
const QString kList = QStringLiteral("/api/agent/deposits/transactions");

QJsonObject parsed(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }
using Query = QList<QPair<QString, QString>>;

// A page of the nested shape: rows numbered from the page's first, `total` in all.
FixtureResponse transactionsPage(const RecordedRequest& r, int total, int delayMs = 0)
{
    // A missing or unreadable parameter turns into 0, and qMax lifts it to 1. With page 0 the row
    // range below would start at a negative number.
    const int page = qMax(1, r.queryValue("page").toInt());
    const int limit = qMax(1, r.queryValue("limit").toInt());
    QJsonArray rows;
    // For page 5 at 5 rows with 23 in all, the loop runs from 21 to 23, so the last page is short.
    // A page past the end gives no rows. Odd ids are credits and even ids refunds.
    for (int i = (page - 1) * limit + 1; i <= qMin(total, page * limit); ++i)
        rows.append(QJsonObject{{"id", i}, {"first_name", "Ann"}, {"last_name", QString("Row%1").arg(i)},
                                {"transaction_type", i % 2 ? "credit" : "refund"}, {"amount", 1500}, {"balance_after", "1500.00"},
                                {"created_at", "2024-03-05T10:00:00Z"}});
    FixtureResponse a = FixtureResponse::json(
        200, QJsonObject{{"success", true},
                         {"data", QJsonObject{{"data", rows}, {"pagination", QJsonObject{{"total", total}, {"limit", limit}, {"page", page}}}}}});
    a.delayMs = delayMs;
    return a;
}

// Holds the server, the message recorder and the shortened timings for one test. The override sits
// in an optional because it can be made only in the constructor's body, after the durations have
// been copied and changed; as a member it then lives as long as the desk.
struct Desk {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::optional<Durations::TestOverride> timings;
    // The list handler reads total and delayMs anew for each request, so a test can change the
    // number of rows or slow the answers between two loads.
    int total = 23;
    int delayMs = 0;
    Desk()
    {
        Durations d = Durations::current();
        // The other durations keep their current values; this single wait is cut to 5 ms so that
        // the drawer tests do not sit through it.
        d.of<DepositsTimings>().drawerActionWait = std::chrono::milliseconds(5);
        timings.emplace(Durations::overrideForTesting(d));
        Registry::instance().put(new DepositsLedgerApiService(HttpHelper(server.baseUrl())));
        // The handler captures this, so a Desk must stay where it was built. A test that registers
        // the same method and path again replaces this answer from then on.
        server.on("GET", kList, [this](const RecordedRequest& r) { return transactionsPage(r, total, delayMs); });
    }
    // Counts requests to the list path alone. Requests for one transaction have an id after it and
    // are left out, while exports use the same path and are included.
    QList<RecordedRequest> lists() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.path == kList)
                out << r;
        return out;
    }
    // Creating the controller starts its first load, and this returns once that load is answered.
    // Callers can therefore count on one recorded list request and on page one being filled.
    DepositTransactionsController& controller()
    {
        Registry::instance().lazyPut<DepositTransactionsController>();
        auto& c = Registry::instance().find<DepositTransactionsController>();
        // Checking the flag alone could pass before any load had begun, so an answer is required
        // as well.
        EXPECT_TRUE(spinUntil([&] { return c.list()->state()->hasAnswer() && !c.list()->state()->isLoading(); }));
        return c;
    }
};
} // namespace

// ---- the list ----

TEST(DepositTransactionsController, OpensOnPageOneAtFiveAndPagesWithinBounds)
{
    Desk desk;
    auto& c = desk.controller();
    ASSERT_EQ(desk.lists().size(), 1);
    EXPECT_EQ(desk.lists().first().query, (Query{{"page", "1"}, {"limit", "5"}}));
    // 23 rows at 5 to a page need 5 pages, the last with 3 rows. That makes 0 and 6 the nearest
    // page numbers out of bounds, and both must be ignored.
    EXPECT_EQ(c.list()->state()->totalPages(), 5);
    EXPECT_EQ(c.list()->state()->total(), 23);
    c.goToPage(0);
    c.goToPage(6);
    EXPECT_EQ(desk.lists().size(), 1);
    c.goToPage(4);
    ASSERT_TRUE(spinUntil([&] { return desk.lists().size() == 2 && !c.list()->state()->isLoading(); }));
    EXPECT_EQ(c.list()->state()->page(), 4);
    // A new size goes back to page one. From page 4 this matters: 23 rows at 20 fill just 2 pages,
    // so keeping the page would ask for rows past the end.
    c.changePageSize(20);
    ASSERT_TRUE(spinUntil([&] { return desk.lists().size() == 3 && !c.list()->state()->isLoading(); }));
    EXPECT_EQ(desk.lists().last().query, (Query{{"page", "1"}, {"limit", "20"}}));
    c.goToPage(2);
    ASSERT_TRUE(spinUntil([&] { return desk.lists().size() == 4 && !c.list()->state()->isLoading(); }));
    EXPECT_EQ(desk.lists().last().queryValue("limit"), "20") << "later pages keep the size";
}

TEST(DepositTransactionsController, FiltersTypedTextAndChoicesDuringALoad)
{
    Desk desk;
    auto& c = desk.controller();
    // Typing sends nothing; the text goes, blanks and all, with the next type choice.
    c.setSearchQuery(" Ann ");
    EXPECT_EQ(desk.lists().size(), 1);
    // The type choice is what sends the waiting search text, and it starts from page one.
    runTask(c.selectTransactionType(QString("refund")));
    EXPECT_EQ(desk.lists().last().query,
              (Query{{"page", "1"}, {"limit", "5"}, {"transaction_type", "refund"}, {"search", " Ann "}}));
    EXPECT_TRUE(c.hasActiveFilters());
    // "Select" removes the type.
    runTask(c.selectTransactionType(std::nullopt));
    // The parameter has to be gone altogether, not sent with an empty value.
    EXPECT_FALSE(desk.lists().last().hasQueryKey("transaction_type"));
    EXPECT_EQ(desk.lists().last().queryValue("search"), " Ann ");

    // A type chosen while a load runs is applied by one load after it.
    desk.delayMs = 150;
    // The count taken here is the base for the two requests to come: page 2, held back for 150 ms,
    // and the one load that applies the type chosen meanwhile.
    const int before = int(desk.lists().size());
    c.goToPage(2);
    // Waits until the page 2 request has arrived but not been answered. Choosing the type earlier
    // or later would not test a choice made during a load.
    ASSERT_TRUE(spinUntil([&] { return int(desk.lists().size()) == before + 1; }));
    ASSERT_TRUE(c.list()->state()->isLoading());
    // Started without waiting for it, because the test goes on to watch the requests come in one
    // after the other.
    fireAndForget(c.selectTransactionType(QString("charge")), "test");
    ASSERT_TRUE(spinUntil([&] { return int(desk.lists().size()) == before + 2 && !c.list()->state()->isLoading(); }, 3000));
    EXPECT_EQ(desk.lists().last().queryValue("transaction_type"), "charge");
    EXPECT_EQ(desk.lists().last().queryValue("page"), "1");
    EXPECT_EQ(c.selectedTransactionType(), std::optional<QString>("charge"));

    desk.delayMs = 0;
    runTask(c.clearFilters());
    EXPECT_EQ(desk.lists().last().query, (Query{{"page", "1"}, {"limit", "5"}}));
    EXPECT_FALSE(c.hasActiveFilters());
    // Sign-out: no rows, no filters.
    c.setSearchQuery("Ann");
    runTask(c.selectTransactionType(QString("credit")));
    // Rows must be there before clear, or finding none after it would prove nothing.
    ASSERT_FALSE(c.list()->rows().isEmpty());
    c.clear();
    EXPECT_TRUE(c.list()->rows().isEmpty());
    EXPECT_FALSE(c.selectedTransactionType());
    EXPECT_TRUE(c.searchQuery().isEmpty());
    EXPECT_EQ(c.list()->state()->total(), 0);
}

TEST(DepositTransactionsController, OneLoadMoreAtATimeAndThePageMovesWithItsAnswer)
{
    Desk desk;
    auto& c = desk.controller();
    desk.delayMs = 120;
    // Both presses happen before an answer can arrive, as the server now waits 120 ms. If the
    // second were let through, the same page could be added twice; instead 5 rows become 10 with
    // one further request.
    fireAndForget(c.loadMoreTransactions(), "test");
    fireAndForget(c.loadMoreTransactions(), "test");
    ASSERT_TRUE(spinUntil([&] { return c.list()->rows().size() == 10; }, 3000));
    EXPECT_EQ(desk.lists().size(), 2) << "the second press while one ran asked nothing";
    EXPECT_EQ(c.list()->state()->page(), 2);
    desk.server.on("GET", kList, FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
    // The next page is asked for and refused. The page number must stay at 2, so that a later
    // press asks for page 3 again and does not skip it.
    runTask(c.loadMoreTransactions());
    EXPECT_EQ(c.list()->state()->page(), 2);
    EXPECT_EQ(c.list()->rows().size(), 10);
    // The message the server sent is put behind a fixed opening.
    EXPECT_EQ(desk.ui.messages("error").last(), "An error occurred while fetching transactions: Down");
}

TEST(DepositTransactionsController, AnswerShapesAndFailuresKeepTheRows)
{
    Desk desk;
    auto& c = desk.controller();
    struct Case {
        QByteArray body;
        int rows, total, pages, page;
    };
    // The counts are filled in when the answer lacks them, with 5 as the page size: 3 items
    // without a total give total 3 and 1 page, and a total of 7 without rows gives 2 pages. A
    // limit of 0 gives 1 page, while a plain total of 0 gives none. An answer that names no page
    // leaves the list on page 1, even after the first case has put it on 2.
    const Case cases[] = {
        {R"({"success":true,"data":{"data":[{},{},{}],"pagination":{"total":12,"page":2,"limit":5}}})", 3, 12, 3, 2},
        {R"({"success":true,"items":[{},{},{}]})", 3, 3, 1, 1},
        {R"({"success":true,"total":7})", 0, 7, 2, 1},
        {R"({"success":true,"data":{"data":[],"pagination":{"limit":0}}})", 0, 0, 1, 1},
        {R"({"success":true,"data":[],"total":0})", 0, 0, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.body.constData());
        desk.server.on("GET", kList, FixtureResponse::json(200, k.body));
        runTask(c.fetchTransactions());
        EXPECT_EQ(c.list()->rows().size(), k.rows);
        EXPECT_EQ(c.list()->state()->total(), k.total);
        EXPECT_EQ(c.list()->state()->totalPages(), k.pages);
        EXPECT_EQ(c.list()->state()->page(), k.page);
    }
    // With no pages, no page can be gone to.
    const int asked = int(desk.lists().size());
    c.goToPage(1);
    EXPECT_EQ(desk.lists().size(), asked);

    // Two good rows are loaded first, so that the failures below have something to keep.
    desk.server.on("GET", kList, FixtureResponse::json(200, QByteArray(R"({"success":true,"items":[{"id":1},{"id":2}]})")));
    runTask(c.fetchTransactions());
    ASSERT_EQ(c.list()->rows().size(), 2);
    // These answers arrive with status 200 and fail on their content: a number among the rows, a
    // text or an object where the rows belong, and success set to false. One bad row is enough to
    // refuse the whole page.
    const QByteArray failures[] = {R"({"success":true,"items":[{"id":3},7]})", R"({"success":true,"data":"rows"})",
                                   R"({"success":true,"data":{"data":{"id":3}}})", R"({"success":false})"};
    for (const QByteArray& body : failures) {
        SCOPED_TRACE(body.constData());
        const int errors = desk.ui.count("error");
        desk.server.on("GET", kList, FixtureResponse::json(200, body));
        runTask(c.fetchTransactions());
        // One more error than before the load, so a failure is reported once and not by two
        // layers.
        EXPECT_EQ(desk.ui.count("error"), errors + 1);
        EXPECT_TRUE(desk.ui.messages("error").last().startsWith("An error occurred while fetching transactions: "));
        EXPECT_EQ(c.list()->rows().size(), 2) << "the rows shown stay";
        EXPECT_FALSE(c.list()->state()->isLoading());
    }
    // The last failing answer has no message of its own, so a fixed text takes its place.
    EXPECT_EQ(desk.ui.messages("error").last(), "An error occurred while fetching transactions: Failed to fetch transactions");
}

// ---- the export ----

TEST(DepositTransactionsExport, AsksForEveryMatchingRowAndNamesTheFile)
{
    const ExportSpec spec = DepositTransactionsController::exportSpec();
    const ExportFormat pdf{"PDF Document (.pdf)", "pdf", "pdf"};
    HttpResponse bare;
    bare.statusCode = 200;
    // The stamp is passed in, which makes the full name predictable here. The exported file
    // further down gets a real stamp, so there just its start and ending are compared.
    EXPECT_EQ(ExportFlow::fileName(bare, spec, pdf, 1234), "Deposit_Transactions_1234.pdf");
    HttpResponse named = bare;
    named.headers.append({QByteArray("content-disposition"), QByteArray("attachment; filename=\"deposit_transactions_2026-12-16.pdf\"")});
    EXPECT_EQ(ExportFlow::fileName(named, spec, pdf, 1234), "Deposit_Transactions_1234.pdf")
        << "the answer's headers never name the file";

    Desk desk;
    QTemporaryDir dir;
    // With a folder set, the recorder saves there and asks nobody. Resetting it, as the next test
    // does, makes a save count as cancelled.
    desk.ui.saveFolder = dir.path();
    auto& c = desk.controller();
    // Plus, ampersand and equals sign have a meaning in a query string. Unless they are encoded,
    // the server would record a shortened text or an additional parameter.
    c.setSearchQuery("a+b&c=d");
    runTask(c.selectTransactionType(QString("refund")));
    // Replaced after the filters are set, because choosing a type loads the list. From here a file
    // is sent when download is true, and an empty list otherwise.
    desk.server.on("GET", kList, [](const RecordedRequest& r) {
        if (r.queryValue("download") != "true")
            return FixtureResponse::json(200, QByteArray(R"({"success":true,"items":[]})"));
        FixtureResponse file = FixtureResponse::json(200, QByteArray("%PDF-1.4"));
        file.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"server_name.pdf\"")});
        return file;
    });
    EXPECT_TRUE(runTask(c.exportTransactions("pdf")));
    // The export is one request for page 1 with a very high limit in place of the list's page
    // size, followed by the same filters the list uses.
    EXPECT_EQ(desk.lists().last().query, (Query{{"page", "1"}, {"limit", "100000"}, {"download", "true"}, {"format", "pdf"},
                                                        {"transaction_type", "refund"}, {"search", "a+b&c=d"}}));
    EXPECT_EQ(desk.ui.messages("success").last(), "Export downloaded successfully.");
    // Listing the folder shows that a file was really written, and that the name sent by the
    // server was not used for it.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith("Deposit_Transactions_") && files.first().endsWith(".pdf")) << files.first().toStdString();
    EXPECT_TRUE(desk.ui.messages("loading").contains("Preparing download..."));
}

TEST(DepositTransactionsExport, RefusalsAndCancelledSavesShowNoSuccess)
{
    Desk desk;
    auto& c = desk.controller();
    desk.server.on("GET", kList, FixtureResponse::json(404, QByteArray(R"({"message":"Nothing here"})")));
    EXPECT_FALSE(runTask(c.exportTransactions("csv")));
    // The text is made from the status code; the message in the server's body is not shown.
    EXPECT_EQ(desk.ui.shown.last().message, "Failed to download file (404)");
    EXPECT_EQ(desk.ui.shown.last().title, "Error");
    EXPECT_TRUE(desk.ui.messages("save").isEmpty()) << "nothing saved";

    // Saving cancelled in the dialog: no success, whatever DownloadBytesHelper says.
    desk.server.on("GET", kList, FixtureResponse::json(200, QByteArray("Tenant,Type\r\n")));
    desk.ui.saveFolder.reset();
    EXPECT_FALSE(runTask(c.exportTransactions("csv")));
    // The refused export never got as far as saving, so the one attempt counted here belongs to
    // the cancelled save.
    EXPECT_EQ(desk.ui.messages("save").size(), 1);
    EXPECT_EQ(desk.ui.count("success"), 0);

}

// ---- the page ----

TEST(DepositTransactionsPage, CellsCardsAndAccentsAsOneTable)
{
    struct Case {
        const char* row;
        QString tenant, type, amount, balance, day;
        QColor accent;
    };
    // The expected day goes through local time as well, so the test holds in whatever zone it
    // runs. At UTC+14, for example, 10:00 UTC on 5 March is already 6 March.
    const QString march5 = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC).toLocalTime().toString("dd/MM/yyyy");
    const Case cases[] = {
        {R"({"first_name":"Ann","last_name":"Otieno","transaction_type":"Refund","amount":1500,"balance_after":"0.00",
            "created_at":"2024-03-05T10:00:00Z"})",
         "Ann Otieno", "Refund", "1500", "0.00", march5, QColor(0xF4, 0x43, 0x36)},
        {R"({"first_name":"Ann","transaction_type":"deposit","amount":"2500.50"})", "Ann", "Deposit", "2500.50", "0.00", "N/A",
         QColor(0x4C, 0xAF, 0x50)},
        {R"({"last_name":"Otieno","transaction_type":"ADJUSTMENT","created_at":"yesterday"})", "Otieno", "Adjustment", "0.00", "0.00",
         "N/A", QColor(0xFF, 0x98, 0x00)},
        {R"({"transaction_type":"charge","amount":null})", "", "Charge", "0.00", "0.00", "N/A", QColor(0x9E, 0x9E, 0x9E)},
        {R"({"transaction_type":"credit"})", "", "Credit", "0.00", "0.00", "N/A", QColor(0x9E, 0x9E, 0x9E)},
        {R"({})", "", "N/A", "0.00", "0.00", "N/A", QColor(0x9E, 0x9E, 0x9E)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row);
        const QJsonObject r = parsed(k.row);
        // First and last name are joined with one blank, and a missing half leaves no blank
        // behind.
        EXPECT_EQ(DepositsText::transactionTenant(r), k.tenant);
        // Types are shown with a capital first letter and the rest small, so ADJUSTMENT becomes
        // Adjustment. A missing type reads N/A.
        EXPECT_EQ(DepositsText::transactionType(r), k.type);
        // An amount is shown much as it was sent: the number 1500 stays 1500 and the text 2500.50
        // keeps its decimals. Null or missing gives 0.00.
        EXPECT_EQ(DepositsText::requestAmount(r.value("amount")), k.amount);
        EXPECT_EQ(DepositsText::requestAmount(r.value("balance_after")), k.balance);
        // A day that cannot be read becomes N/A, just like a missing one.
        EXPECT_EQ(DepositsText::requestDay(r.value("created_at")), k.day);
        // The accent is found regardless of upper or lower case. Refund, deposit and adjustment
        // have colours of their own; charge, credit and a missing type share one grey.
        EXPECT_EQ(DepositsText::transactionAccent(r.value("transaction_type").toString()), k.accent);
    }
    // The headers are read through the table model, as the view would, so their order is checked
    // along with their text.
    ColumnTableModel<QJsonObject> model(DepositTransactionsScreen::columns());
    QStringList headers;
    for (int i = 0; i < model.columnCount(); ++i)
        headers << model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{"TENANT", "TYPE", "AMOUNT", "BALANCE AFTER", "DATE", "ACTIONS"}));
}

TEST(DepositTransactionsPage, WidthsRowsReEntryAndReset)
{
    Desk desk;
    // Three pages: the pager's page numbers fit a tablet's width.
    desk.total = 12;
    struct Case {
        int width;
        bool table, bar;
    };
    // 599 and 600 lie on either side of the step from cards to a table. The section bar is still
    // there at 600 and gone at 1025, so a table can appear with or without it.
    for (const Case& k : {Case{599, false, true}, Case{600, true, true}, Case{1025, true, false}}) {
        SCOPED_TRACE(k.width);
        PageWindow w("/agent/financials/deposit-transactions", k.width, 900, true);
        auto* page = w.put(new DepositTransactionsScreen());
        ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 5 && !page->controller()->list()->state()->isLoading(); }));
        EXPECT_EQ(page->scaffold()->isWide(), k.table);
        EXPECT_EQ(page->sectionBar()->isVisible(), k.bar);
        EXPECT_LE(page->width(), k.width);
        delete page;
    }
    desk.total = 23;
    PageWindow w("/agent/financials/deposit-transactions", 1280, 900, true);
    auto* page = w.put(new DepositTransactionsScreen());
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 5 && !page->controller()->list()->state()->isLoading(); }));
    EXPECT_EQ(page->totalLabel()->text(), "23 total transactions");
    EXPECT_EQ(page->downloadButton()->toolTip(), "Download");
    const QList<RowAction> actions = page->model()->rowActions(0);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().text, "View details");
    EXPECT_EQ(actions.first().accessibleName, "View details for Ann Row1");
    // Row 2 is the third row and holds id 3. The route must be built from the id, not from the row
    // number.
    page->model()->requestRowAction(2, "view");
    EXPECT_EQ(w.router.currentLocation(), "/agent/financials/deposit-transactions/3");

    QTest::keyClicks(page->searchField(), "Ann");
    // Counted after the typing, so the numbers below measure what follows: the type choice, the
    // second visit and the reset add one request each.
    const int sent = int(desk.lists().size());
    // Setting the current index from code does not emit activated, which QComboBox keeps for a
    // choice by the user, so the signal is sent by hand.
    Q_EMIT page->typeBox()->activated(page->typeBox()->findText("Refund"));
    ASSERT_TRUE(spinUntil([&] { return int(desk.lists().size()) == sent + 1 && !page->controller()->list()->state()->isLoading(); }));
    EXPECT_EQ(desk.lists().last().queryValue("transaction_type"), "refund");
    EXPECT_EQ(desk.lists().last().queryValue("search"), "Ann");
    // The page goes but its controller does not. The next page finds the same filters there, fills
    // its field and box from them and sends them with its first load.
    delete page;
    auto* again = w.put(new DepositTransactionsScreen());
    ASSERT_TRUE(spinUntil([&] { return int(desk.lists().size()) == sent + 2 && !again->controller()->list()->state()->isLoading(); }));
    EXPECT_EQ(desk.lists().last().queryValue("transaction_type"), "refund") << "the kept filters";
    EXPECT_EQ(again->searchField()->text(), "Ann");
    EXPECT_EQ(again->typeBox()->currentText(), "Refund");
    // One click clears the type and the typed text together and reloads once; two separate resets
    // would send two requests.
    again->resetButton()->click();
    ASSERT_TRUE(spinUntil([&] { return int(desk.lists().size()) == sent + 3 && !again->controller()->list()->state()->isLoading(); }));
    EXPECT_EQ(desk.lists().last().query, (Query{{"page", "1"}, {"limit", "5"}}));
    EXPECT_TRUE(again->searchField()->text().isEmpty());

    // No rows: the empty state.
    desk.total = 0;
    // The page is not told about the new total. It follows the controller, so a plain fetch has to
    // bring its rows and its label to zero.
    runTask(again->controller()->fetchTransactions());
    EXPECT_EQ(again->model()->rowCount(), 0);
    EXPECT_EQ(again->totalLabel()->text(), "0 total transactions");
    EXPECT_EQ(again->controller()->list()->state()->totalPages(), 0);
}

// ---- one transaction ----

namespace {
// Wraps one record the way the server sends it, with the record directly under data. The delay
// lets a test hold one answer back behind another.
FixtureResponse transactionAnswer(const char* json, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", parsed(json)}});
    r.delayMs = delayMs;
    return r;
}
// Finds a row by the object name made from its label. A missing row gives a marker text instead of
// a null pointer, so a test can state that a row is absent. The full text is read because an
// elided label may show less on the screen.
QString rowText(QWidget* page, const QString& label)
{
    auto* row = page->findChild<ElidedLabel*>("row_" + label);
    return row ? row->fullText() : QStringLiteral("<none>");
}
} // namespace

TEST(TransactionDetails, ChipsMoneyDatesAndEmailsAsTables)
{
    struct Chip {
        QString type;
        QColor fill, border, text;
    };
    // Chip colours also ignore upper and lower case, but they group the types differently from the
    // list's accents: credit has a colour here and is grey there, while adjustment is the other
    // way round. An unknown or empty type gets the neutral grey.
    const Chip chips[] = {
        {"CREDIT", QColor(0xE8, 0xF5, 0xE9), QColor(0xA5, 0xD6, 0xA7), QColor(0x2E, 0x7D, 0x32)},
        {"debit", QColor(0xFF, 0xEB, 0xEE), QColor(0xEF, 0x9A, 0x9A), QColor(0xC6, 0x28, 0x28)},
        {"Refund", QColor(0xFF, 0xF3, 0xE0), QColor(0xFF, 0xCC, 0x80), QColor(0xEF, 0x6C, 0x00)},
        {"payment", QColor(0xE3, 0xF2, 0xFD), QColor(0x90, 0xCA, 0xF9), QColor(0x15, 0x65, 0xC0)},
        {"charge", QColor(0xFA, 0xFA, 0xFA), QColor(0xEE, 0xEE, 0xEE), QColor(0x42, 0x42, 0x42)},
        {"adjustment", QColor(0xFA, 0xFA, 0xFA), QColor(0xEE, 0xEE, 0xEE), QColor(0x42, 0x42, 0x42)},
        {"", QColor(0xFA, 0xFA, 0xFA), QColor(0xEE, 0xEE, 0xEE), QColor(0x42, 0x42, 0x42)},
    };
    for (const Chip& k : chips) {
        const DepositsText::ChipColours c = DepositsText::transactionChip(k.type);
        EXPECT_EQ(c.fill, k.fill) << k.type.toStdString();
        EXPECT_EQ(c.border, k.border) << k.type.toStdString();
        EXPECT_EQ(c.text, k.text) << k.type.toStdString();
    }
    // A number and a text of the same value must look alike, with separators for thousands and two
    // decimals.
    EXPECT_EQ(DepositsText::detailsMoney(QJsonValue(12500.0)), "KSh 12,500.00");
    EXPECT_EQ(DepositsText::detailsMoney(QJsonValue("12500")), "KSh 12,500.00");
    EXPECT_EQ(DepositsText::detailsMoney(QJsonValue(1234567.5)), "KSh 1,234,567.50");
    const QString local = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC).toLocalTime().toString("dd/MM/yyyy");
    EXPECT_EQ(DepositsText::transactionDay(QJsonValue("2024-03-05T10:00:00Z")), local);
    // Unlike the list, which turns an unreadable day into N/A, the details keep the text.
    EXPECT_EQ(DepositsText::transactionDay(QJsonValue("last week")), "last week") << "shown as received";
    // 18 letters and the 12 characters of the domain make exactly 30, the longest address shown
    // whole. One more makes 31, which is cut to 27 characters plus three dots and so is 30 long
    // again.
    const QString thirty = QString("a").repeated(18) + "@example.com";
    ASSERT_EQ(thirty.size(), 30);
    EXPECT_EQ(DepositsText::shortEmail(thirty), thirty);
    EXPECT_EQ(DepositsText::shortEmail("b" + thirty), ("b" + thirty).left(27) + "...");
}

TEST(TransactionDetails, ShowsTheRouteTransactionWithRowsOnlyForPresentValues)
{
    Desk desk;
    desk.server.on("GET", kList + "/42", transactionAnswer(R"({"id":42,"transaction_type":"credit","amount":"12500",
        "balance_after":12500.0,"reference_type":"payment","reference_id":"MPESA-77","created_at":"2024-03-05T10:00:00Z",
        "first_name":"Grace","last_name":"Achieng","email":"grace.achieng.longaddress@makaohomes.co.ke","tenant_id":34})"));
    PageWindow w("/agent/financials/deposit-transactions/42", 1280, 900, true);
    auto* page = w.put(new AgentTransactionDetailsScreen("42"));
    // The content is built once the answer has arrived; until then the labels looked up below do
    // not exist.
    ASSERT_TRUE(spinUntil([&] { return page->content() != nullptr; }));
    EXPECT_EQ(desk.server.lastRequest().path, kList + "/42");
    ASSERT_NE(page->scaffold()->findChild<PlainLabel*>("detailTitle"), nullptr);
    EXPECT_EQ(page->scaffold()->findChild<PlainLabel*>("detailTitle")->text(), "Transaction #42");
    EXPECT_EQ(page->findChild<PlainLabel*>("transactionHeaderTitle")->text(), "Transaction #42");
    EXPECT_EQ(page->findChild<PlainLabel*>("transactionHeaderTitle")->font().pixelSize(), 24);
    EXPECT_EQ(page->findChild<PlainLabel*>("transactionHeaderType")->text(), "Credit");
    EXPECT_EQ(page->findChild<PlainLabel*>("transactionTypeText")->text(), "Credit");
    EXPECT_EQ(page->findChild<PlainLabel*>("transactionAmount")->text(), "KSh 12,500.00");
    EXPECT_EQ(page->findChild<PlainLabel*>("transactionAmount")->font().pixelSize(), 28);
    EXPECT_EQ(page->findChild<PlainLabel*>("transactionBalance")->text(), "KSh 12,500.00");
    // The header and the chip change the type to Credit, while this row keeps the spelling of the
    // answer.
    EXPECT_EQ(rowText(page, "Transaction Type"), "credit") << "as received";
    EXPECT_EQ(rowText(page, "Amount"), "KSh 12,500.00");
    EXPECT_EQ(rowText(page, "Reference ID"), "MPESA-77");
    EXPECT_EQ(rowText(page, "Tenant Name"), "Grace Achieng");
    EXPECT_EQ(rowText(page, "Email"), "grace.achieng.longaddress@m...");

    // A sparse transaction on a phone: smaller texts, no rows for what is missing.
    desk.server.on("GET", kList + "/43", transactionAnswer(R"({"id":43,"created_at":"not a date"})"));
    desk.server.on("GET", kList + "/44", transactionAnswer(R"({"id":44,"transaction_type":"adjustment","amount":"1250000",
        "balance_after":1250000,"reference_type":"deposit_refund","reference_id":"REF-2026-000123456","created_at":"2024-03-05T10:00:00Z",
        "first_name":"Wanjiku","last_name":"Kamau-Njoroge","email":"wanjiku.kamau.njoroge@makaohomes.co.ke","tenant_id":34})"));
    PageWindow narrow("/agent/financials/deposit-transactions/43", 420, 900, true);
    auto* sparse = narrow.put(new AgentTransactionDetailsScreen("43"));
    ASSERT_TRUE(spinUntil([&] { return sparse->content() != nullptr; }));
    EXPECT_EQ(sparse->findChild<PlainLabel*>("transactionHeaderTitle")->font().pixelSize(), 20);
    EXPECT_LE(sparse->width(), 420);
    // The amount card is always built and falls back to N/A, whereas the Amount row and the
    // balance are left out when the value is missing. The type row stays, with N/A in it.
    EXPECT_EQ(sparse->findChild<PlainLabel*>("transactionAmount")->text(), "N/A");
    EXPECT_EQ(sparse->findChild<PlainLabel*>("transactionAmount")->font().pixelSize(), 24);
    EXPECT_EQ(sparse->findChild<PlainLabel*>("transactionBalance"), nullptr);
    EXPECT_EQ(sparse->findChild<PlainLabel*>("transactionHeaderType"), nullptr);
    EXPECT_EQ(sparse->findChild<PlainLabel*>("transactionTypeText")->text(), "N/A");
    EXPECT_EQ(rowText(sparse, "Transaction Type"), "N/A");
    EXPECT_EQ(rowText(sparse, "Amount"), "<none>");
    EXPECT_EQ(rowText(sparse, "Created At"), "not a date");
    EXPECT_EQ(rowText(sparse, "Tenant Name"), "<none>");
    EXPECT_EQ(rowText(sparse, "Email"), "<none>");
    delete sparse;
    // A full record with long texts still fits a phone's width.
    auto* full = narrow.put(new AgentTransactionDetailsScreen("44"));
    ASSERT_TRUE(spinUntil([&] { return full->content() != nullptr; }));
    // Long names, references and addresses have to shorten themselves and must not push the page
    // wider than the window.
    EXPECT_LE(full->width(), 420);
}

TEST(TransactionDetails, EightsPageNeverShowsSevenAndAnEmptyIdSendsNothing)
{
    Desk desk;
    // The answer for 7 is held back for 300 ms and the one for 8 is not, so 7 arrives while the
    // page for 8 is already open.
    desk.server.on("GET", kList + "/7", transactionAnswer(R"({"id":7,"transaction_type":"refund"})", 300));
    desk.server.on("GET", kList + "/8", FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Transaction not found"})")));
    DepositsLedgerController& c = DepositsLedgerController::registered();
    bool sevenDone = false;
    // The lambda takes its pointers as parameters and captures nothing. Parameters are copied into
    // the coroutine's frame, while captures would vanish with the temporary lambda and be read
    // after its end, once the wait is over.
    fireAndForget(
        [](DepositsLedgerController* ctl, bool* done) -> QCoro::Task<void> {
            co_await ctl->fetchTransactionDetails("7");
            *done = true;
        }(&c, &sevenDone),
        "test");
    // The request for 7 must be on its way before the page for 8 opens, so that the two overlap in
    // the intended order.
    ASSERT_TRUE(desk.server.waitForRequests(1));
    PageWindow w("/agent/financials/deposit-transactions/8", 1280, 900, true);
    auto* page = w.put(new AgentTransactionDetailsScreen("8"));
    bool sawSeven = false;
    // Number 8 is not found and has no content, so even one rebuild would mean that the record of
    // 7 had been drawn. The flag catches this even if the page changed back afterwards.
    QObject::connect(page, &AgentTransactionDetailsScreen::contentRebuilt, page, [&] { sawSeven = true; });
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::NotFound; }, 3000));
    // Waiting for the page alone would end too early. The checks below count only after the late
    // answer has been handled.
    ASSERT_TRUE(spinUntil([&] { return sevenDone; }, 3000));
    EXPECT_FALSE(sawSeven);
    EXPECT_FALSE(page->transaction().has_value());
    EXPECT_EQ(page->scaffold()->body(), DetailPageScaffold::Body::NotFound);

    const int before = desk.server.requestCount();
    auto* none = w.put(new AgentTransactionDetailsScreen(QString()));
    // An empty id ends in the same not-found state, but reaches it without asking the server.
    ASSERT_TRUE(spinUntil([&] { return none->scaffold()->body() == DetailPageScaffold::Body::NotFound; }));
    EXPECT_EQ(desk.server.requestCount(), before);
}

TEST(TransactionDetails, BothActionsCloseTheDrawerThenSayComingSoon)
{
    Desk desk;
    // Transaction 5 names a tenant and 6 does not, which decides whether the related deposit is
    // offered.
    desk.server.on("GET", kList + "/5", transactionAnswer(R"({"id":5,"transaction_type":"charge","tenant_id":34})"));
    desk.server.on("GET", kList + "/6", transactionAnswer(R"({"id":6,"transaction_type":"charge"})"));
    for (const auto& [id, keys] : {std::pair{QString("5"), QStringList{"relatedDeposit", "tenantTransactions"}},
                                   std::pair{QString("6"), QStringList{"tenantTransactions"}}}) {
        SCOPED_TRACE(id.toStdString());
        PageWindow w("/agent/financials/deposit-transactions/" + id, 1280, 900, true);
        auto* page = w.put(new AgentTransactionDetailsScreen(id));
        ASSERT_TRUE(spinUntil([&] { return page->content() != nullptr; }));
        // A press closes the drawer, so it is opened anew for each button, and the offered buttons
        // are compared each time.
        for (const QString& key : keys) {
            // Not awaited, since the test has to find and press a button while the drawer is open.
            fireAndForget(page->openActions(), "test");
            ASSERT_TRUE(spinUntil([&] { return page->actionsDrawer() != nullptr; }));
            QStringList offered;
            for (const char* k : {"relatedDeposit", "tenantTransactions"})
                if (page->actionsDrawer()->findChild<QPushButton*>(k))
                    offered << k;
            EXPECT_EQ(offered, keys);
            const int before = desk.ui.count("error");
            page->actionsDrawer()->findChild<QPushButton*>(key)->click();
            ASSERT_TRUE(spinUntil([&] { return desk.ui.count("error") == before + 1; }));
            // By the time the message is recorded the drawer must be gone, which fixes the order:
            // close first, then speak.
            EXPECT_EQ(page->actionsDrawer(), nullptr);
            EXPECT_EQ(desk.ui.shown.last().message, "This feature will be implemented soon.");
            EXPECT_EQ(desk.ui.shown.last().title, "Coming Soon");
        }
    }
}
