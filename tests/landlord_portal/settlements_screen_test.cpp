/*
 * Drives the settlements list, the ledger, the export dialog and the details page against a local
 * fixture server, then compares widget text and recorded requests with fixed values. The base
 * fixture scripts the answers, registers the service and the controller and waits for the first
 * load; a test then puts screens into a PageWindow and waits with spinUntil. Screens share the
 * registered controller, so filters, rows and the exporting state set in one place show up in
 * another. Loads run asynchronously, so a test that counts requests lets the running load end
 * before it clears the log.
 */
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "landlord_portal/controllers/landlord_portal_settlements_controller.h"
#include "landlord_portal/landlord_portal_timings.h"
#include "landlord_portal/screens/landlord_settlement_details_screen.h"
#include "landlord_portal/screens/settlement_look.h"
#include "landlord_portal/screens/settlements_screen.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using LQ = QList<QPair<QString, QString>>;
// These paths double as keys for the scripted answers: a later server.on for the same method and
// path replaces the earlier one, which tests use to swap the fixture's answer for their own.
const QString kList = QStringLiteral("/api/landlord/settlements");
const QString kLedger = QStringLiteral("/api/landlord/settlements/ledger");
const QString kExport = QStringLiteral("/api/landlord/settlements/export");

// The fixture set: the cells and chips of every fallback.
const QByteArray kFixtureRows = R"({"success":true,"data":{"data":[
  {"id":17,"landlord_name":"Kamau Holdings Ltd","net_amount":12500,"period_end":"2025-03-31","status":"approved",
   "properties_count":1,"payment_method":"mpesa"},
  {"id":18,"settlement_code":"STL-202503-0018","period_start":"2025-03-01","period_end":"2025-03-31",
   "net_payable":"98500.50","status":"paid","paid_at":"2025-04-09T09:12:00.000Z"},
  {"settlement_code":"STL-NO-ID","status":"draft"}],
  "pagination":{"page":1,"limit":5,"total":3,"totalPages":1}}})";

// Members are destroyed in reverse order of declaration, so the timing override outlives the
// server and the UI bridge. The constructor body runs after all members exist, so the bridge is in
// place before the controller is registered.
class SettlementsScreenTest : public ::testing::Test {
protected:
    // Registering the controller is enough to set off the first load, as nothing here asks for
    // one. Both answers therefore have to be scripted before that point.
    SettlementsScreenTest()
    {
        // A changed copy of the current timings: the search pause alone is shortened, so a test
        // that waits 100 ms has waited more than three pauses.
        Durations d = Durations::current();
        d.of<LandlordPortalTimings>().searchDelay = std::chrono::milliseconds(30);
        // Kept in a member because a local override would end with the constructor, before a test
        // body runs.
        _durations.emplace(Durations::overrideForTesting(d));
        server.on("GET", kList, FixtureResponse::json(200, kFixtureRows));
        // The first entry is complete. The second has a date without a day, an amount that is no
        // number, a null reference and an empty description; the third lacks date, reference and
        // description. LedgerCellsAndCards checks the fallback for these.
        server.on("GET", kLedger, FixtureResponse::json(200, QByteArray(R"({"data":{"data":[
          {"id":1,"created_at":"2025-03-05T10:00:00.000Z","entry_type":"Credit","amount":500,"balance_after":12000,
           "reference_type":"settlement","description":"Approved"},
          {"id":2,"created_at":"2025-03","entry_type":"adjustment","amount":"x","reference_type":null,"description":""},
          {"entry_type":"debit","amount":500,"balance_after":12000}]},
          "pagination":{"page":1,"limit":5,"total":3,"totalPages":1}})")));
        Registry::instance().put(new LandlordApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LandlordPortalSettlementsController());
        c = &LandlordPortalSettlementsController::registered();
        // EXPECT is used since ASSERT returns from the function, which a constructor does not
        // allow. A failed wait is reported, but the test body still runs.
        EXPECT_TRUE(spinUntil([this] { return !loading() && !c->settlementsList()->rows().isEmpty(); }));
    }
    // A load of the settlements list runs.
    bool loading() const { return c->settlementsList()->state()->isBusy(); }
    // A cell without data gives an invalid variant, which turns into an empty string. An expected
    // "" therefore cannot tell an empty cell from a missing one.
    QString cell(QAbstractItemModel* m, int row, int column, int role = Qt::DisplayRole) const
    {
        return m->data(m->index(row, column), role).toString();
    }

    std::optional<Durations::TestOverride> _durations;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    // Points at the registered controller without owning it.
    LandlordPortalSettlementsController* c = nullptr;
};

// Pins the layout switch from both sides: 1025 pixels shows the table, 1024 the cards. Both
// windows show the same three records, so the differing fallbacks belong to the layouts and not to
// the data.
TEST_F(SettlementsScreenTest, TableCellsAndChipsAt1025AndCardsAt1024)
{
    PageWindow wide(QStringLiteral("/landlord/settlements"), 1025, 900, true);
    auto* page = wide.put(new SettlementsScreen(0));
    // Row count is the signal that the model has been filled; reading cells earlier could hit an
    // invalid index.
    ASSERT_TRUE(spinUntil([&] { return page->settlementsModel()->rowCount() == 3; }));
    EXPECT_TRUE(page->scaffold()->isWide());
    auto* m = page->settlementsModel();
    EXPECT_EQ(cell(m, 0, 0), "Kamau Holdings Ltd");
    // The record has no period_start, so a dash takes its place before the separator: "-", " - ",
    // "31/03/2025".
    EXPECT_EQ(cell(m, 0, 1), "- - 31/03/2025");
    EXPECT_EQ(cell(m, 0, 2), "KSh 12,500.00");
    EXPECT_EQ(cell(m, 0, 3), "Approved");
    // The text colour is compared through SettlementLook rather than as a fixed value, so a new
    // palette passes as long as the cell and the helper agree.
    EXPECT_EQ(m->data(m->index(0, 3), Qt::ForegroundRole).value<QColor>(), SettlementLook::listColour("approved"));
    EXPECT_EQ(SettlementLook::listColour("approved"), SettlementLook::listColour("adjustment"));
    // Without paid_at the last column shows a dash; the second record, paid on 2025-04-09, shows
    // its date there.
    EXPECT_EQ(cell(m, 0, 4), "-");
    EXPECT_EQ(cell(m, 1, 0), "-");
    EXPECT_EQ(cell(m, 1, 1), "01/03/2025 - 31/03/2025");
    // This amount arrives as the string "98500.50" under net_payable, while the first record has
    // the number 12500 under net_amount. Both have to end in the same format.
    EXPECT_EQ(cell(m, 1, 2), "KSh 98,500.50");
    EXPECT_EQ(cell(m, 1, 4), "09/04/2025");
    EXPECT_NE(SettlementLook::listColour("paid"), SettlementLook::listColour("approved"));
    // A row without an id offers no details.
    ASSERT_EQ(page->settlementsModel()->rowActions(2).size(), 1);
    EXPECT_FALSE(page->settlementsModel()->rowActions(2).first().enabled);
    EXPECT_TRUE(page->settlementsModel()->rowActions(0).first().enabled);

    PageWindow narrow(QStringLiteral("/landlord/settlements"), 1024, 900, true);
    auto* cards = narrow.put(new SettlementsScreen(0));
    ASSERT_TRUE(spinUntil([&] { return cards->settlementsModel()->rowCount() == 3; }));
    EXPECT_FALSE(cards->scaffold()->isWide());
    // The cast gives null for a delegate of another type, so it is checked before the first card
    // is read.
    auto* delegate = qobject_cast<AccentCardDelegate*>(cards->scaffold()->cards()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const AccentCard first = delegate->card(0);
    // With no settlement_code the title is made from the id, 17. The second record has a code, and
    // that is used as it stands.
    EXPECT_EQ(first.title, "Settlement #17");
    EXPECT_EQ(first.subtitle, "Kamau Holdings Ltd");
    EXPECT_EQ(first.rows.first(), (QPair<QString, QString>{"Net Payable", "KSh 12,500.00"}));
    ASSERT_EQ(first.panel.size(), 3);
    // The count goes before a fixed plural, hence "1 Properties". The record carries no unit
    // count, which reads as 0.
    EXPECT_EQ(first.panel.at(0).text, "1 Properties");
    EXPECT_EQ(first.panel.at(1).text, "0 Units");
    EXPECT_EQ(first.panel.at(2).text, "M-Pesa");
    EXPECT_EQ(delegate->card(1).title, "STL-202503-0018");
    // The missing landlord name reads "N/A" on a card but "-" in the table.
    EXPECT_EQ(delegate->card(1).subtitle, "N/A");
}

// Follows the request count through three steps: typing sends one request, reset the second, and
// picking a period the third. Each step waits for both the count and the end of the load before it
// looks at the page.
TEST_F(SettlementsScreenTest, OneSearchPerPauseUntrimmedAndResetSendsThePlainQuery)
{
    PageWindow w(QStringLiteral("/landlord/settlements"), 1280);
    auto* page = w.put(new SettlementsScreen(0));
    ASSERT_TRUE(spinUntil([&] { return !loading(); }));
    // Empties the request log but leaves the scripted answers in force, so counts start at zero
    // from here. The wait above keeps the page's own load out of them.
    server.clear();
    page->searchField()->setFocus();
    // Four key strokes go in without a wait between them, so the 30 ms pause should run out once,
    // after the last one.
    QTest::keyClicks(page->searchField(), " Kil");
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1 && !loading(); }));
    // Waits past several more pauses, so that a second request sent late would still be counted.
    spinFor(100);
    EXPECT_EQ(server.requestCount(), 1);
    // The list is ordered, so this checks the order of the parameters too, and the leading blank
    // shows that the text is sent untrimmed.
    EXPECT_EQ(server.lastRequest().query, (LQ{{"page", "1"}, {"limit", "5"}, {"search", " Kil"}}));
    // The wide and the narrow layout have a search field each; text typed in one must appear in
    // the other.
    EXPECT_EQ(page->narrowSearchField()->text(), " Kil");
    // isVisibleTo asks whether the button would show if the page did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(page->resetButton()->isVisibleTo(page));

    page->resetButton()->click();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2 && !loading(); }));
    EXPECT_EQ(server.lastRequest().query, (LQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_FALSE(page->resetButton()->isVisibleTo(page));

    // "All Time" counts as a filter, though nothing is sent for it.
    auto* period = page->findChild<QComboBox*>("settlementPeriodBox");
    ASSERT_NE(period, nullptr);
    const int allTime = period->findData("all_time");
    // findData gives -1 for a missing entry. The check rules that out together with index 0, so
    // the entry found is not the first in the box.
    ASSERT_GT(allTime, 0);
    period->setCurrentIndex(allTime);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. The
    // test emits it to stand for that choice.
    Q_EMIT period->activated(allTime);
    // The choice still triggers a load, though its query equals the one sent by the reset.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 3 && !loading(); }));
    EXPECT_EQ(server.lastRequest().query, (LQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_TRUE(page->resetButton()->isVisibleTo(page));
}

// The search is run on the controller before a page exists, so the text in both fields can come
// only from the controller's state and not from typing.
TEST_F(SettlementsScreenTest, PageMadeAnewShowsTheSearchInForce)
{
    runTask(c->searchSettlements(QStringLiteral("rent")));
    PageWindow w(QStringLiteral("/landlord/settlements"), 1280);
    auto* page = w.put(new SettlementsScreen(0));
    EXPECT_EQ(page->searchField()->text(), "rent");
    EXPECT_EQ(page->narrowSearchField()->text(), "rent");
}

// One answer of the export endpoint and what should follow from it. When savedAs and error are
// both unset, the download ends without a file and without a message.
struct DownloadCase {
    const char* name;
    FixtureResponse answer;
    // A regular expression, not a literal name, because the saved name contains a run of digits
    // that is not known beforehand.
    std::optional<QString> savedAs; // none: nothing saved
    const char* error;              // nullptr: no error dialog
    // Read only when error is set, so it may be null in the other cases.
    const char* title;
    bool cancel = false;
};

// Builds a CSV answer with extra headers; an empty list gives one without a Content-Disposition
// header. The headers are appended, so those already set by the text helper stay.
FixtureResponse dlFile(QList<QPair<QByteArray, QByteArray>> headers)
{
    FixtureResponse r = FixtureResponse::text(200, "a,b\n1,2\n", "text/csv");
    r.headers.append(headers);
    return r;
}

// Inherits the whole base fixture, so each case starts with its own server, bridge and temporary
// folder.
class SettlementsDownloadTest : public SettlementsScreenTest, public ::testing::WithParamInterface<DownloadCase> {};

// Runs one download through the dialog as a user would, then checks three things: the files in the
// folder, the error dialogs added, and that the button can be used again.
TEST_P(SettlementsDownloadTest, NamesSavesOrReports)
{
    const DownloadCase& p = GetParam();
    server.on("GET", kExport, p.answer);
    QTemporaryDir folder;
    // For the cancelled case the bridge is given no folder, which stands for a save dialog closed
    // without a choice. The temporary folder is still checked, and must be empty.
    if (!p.cancel)
        ui.saveFolder = folder.path();
    PageWindow w(QStringLiteral("/landlord/settlements"), 1280);
    auto* page = w.put(new SettlementsScreen(0));
    // Later checks compare against this count, so they look at errors raised by the download
    // alone.
    const int errorsBefore = ui.count("error");
    page->downloadButton()->click();
    ExportFormatChooser* chooser = nullptr;
    // The dialog does not have to be open when click returns, so the test polls until it is the
    // top one. The pointer is null until then.
    ASSERT_TRUE(spinUntil([&] { return (chooser = w.top<ExportFormatChooser>()) != nullptr; }));
    chooser->formatBox()->setCurrentIndex(2);
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    // isExporting is also false before the download begins, so the path of the last request is
    // needed as proof that it took place. The log is not empty here, as the fixture's first load
    // is in it.
    ASSERT_TRUE(spinUntil([&] { return !c->isExporting() && server.requests().last().path == kExport; }, 8000));
    // Leaves time for an extra file or dialog to turn up before the counts are taken.
    spinFor(50);
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    if (p.savedAs) {
        // Exactly one file is required before first() is read, which needs a non-empty list.
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(QRegularExpression(*p.savedAs).match(files.first()).hasMatch()) << files.first().toStdString();
    } else {
        EXPECT_TRUE(files.isEmpty());
    }
    if (p.error) {
        // One more error, no less and no more: a failure reported twice would fail here.
        ASSERT_EQ(ui.count("error"), errorsBefore + 1);
        EXPECT_EQ(ui.shown.last().message, QString(p.error));
        EXPECT_EQ(ui.shown.last().title, QString(p.title));
    } else {
        EXPECT_EQ(ui.count("error"), errorsBefore) << ui.messages("error").join("|").toStdString();
    }
    // Holds for each outcome, whether saved, failed or cancelled.
    EXPECT_TRUE(page->downloadButton()->isEnabled());
}

// Digits go between stem and extension: "plain.csv" would become "plain-", digits, ".csv". The
// extended FILENAME* beats the plain name though it comes second and in capitals, and its %20 is
// decoded. Folder parts are cut, leaving "passwd" as the stem. A JSON error supplies its own
// message, an HTML one only its status, and a 401 shows no dialog. The closing lambda names each
// test; GoogleTest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, SettlementsDownloadTest,
    ::testing::Values(
        DownloadCase{"quotedName", dlFile({{"Content-Disposition", "attachment; filename=\"landlord_settlements_LL-0001.csv\""}}),
                     QStringLiteral("^landlord_settlements_LL-0001-\\d+\\.csv$"), nullptr, nullptr},
        DownloadCase{"extendedNameFirst",
                     dlFile({{"Content-Disposition",
                              "attachment; filename=\"plain.csv\"; FILENAME*=UTF-8''Malipo%20ya%20Machi.csv"}}),
                     QStringLiteral("^Malipo ya Machi-\\d+\\.csv$"), nullptr, nullptr},
        DownloadCase{"folderPartDropped", dlFile({{"Content-Disposition", "attachment; filename=\"../../etc/passwd.csv\""}}),
                     QStringLiteral("^passwd-\\d+\\.csv$"), nullptr, nullptr},
        DownloadCase{"noHeaderDefaultName", dlFile({}), QStringLiteral("^landlord_settlements-\\d+\\.csv$"), nullptr, nullptr},
        DownloadCase{"jsonMessage", FixtureResponse::json(500, QByteArray(R"({"message":"Export service down"})")),
                     std::nullopt, "Export service down", "Error"},
        DownloadCase{"htmlBody", FixtureResponse::text(500, "<html>oops</html>", "text/html"), std::nullopt,
                     "Failed to download file (500)", "Error"},
        DownloadCase{"cancelledSave", dlFile({}), std::nullopt, nullptr, nullptr, true},
        DownloadCase{"unauthorisedSaysNothing", FixtureResponse::json(401, QByteArray(R"({"message":"Unauthorized"})")),
                     std::nullopt, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The filters are set on the controller before the page is made, so the dialog's text has to be
// taken from there. Cancelling must then leave both the server and the button untouched.
TEST_F(SettlementsScreenTest, TheExportDialogNamesTheFiltersAndOnlyDownloadStarts)
{
    c->setSelectedStatus(QStringLiteral("paid"));
    runTask(c->searchSettlements(QStringLiteral("  Kilimani ")));
    PageWindow w(QStringLiteral("/landlord/settlements"), 1280);
    auto* page = w.put(new SettlementsScreen(0));
    // The page's own first load ends (and reaches the server) before the count starts.
    ASSERT_TRUE(spinUntil([&] { return !loading(); }));
    server.clear();
    page->downloadButton()->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = w.top<ExportFormatChooser>()) != nullptr; }));
    QStringList texts;
    // The texts of all labels are joined, so the checks do not depend on which label holds which
    // line.
    for (QLabel* l : chooser->findChildren<QLabel*>())
        texts << l->text();
    const QString all = texts.join('\n');
    EXPECT_TRUE(all.contains("Download Settlements"));
    EXPECT_TRUE(all.contains("You are about to download settlements with these filters:"));
    EXPECT_TRUE(all.contains("Paid"));
    // No period has been chosen, and the dialog words that as "All time". The status "paid" is
    // likewise shown by its label, "Paid".
    EXPECT_TRUE(all.contains("All time"));
    EXPECT_TRUE(all.contains("Kilimani"));
    EXPECT_TRUE(all.contains("Select download format:"));
    EXPECT_EQ(chooser->formatBox()->currentText(), "Excel");
    chooser->findChild<QPushButton*>("cancelExportButton")->click();
    // The dialog has to be gone, not merely clicked, before the absence of requests means
    // anything.
    ASSERT_TRUE(spinUntil([&] { return w.top<ExportFormatChooser>() == nullptr; }));
    spinFor(50);
    // Counts requests of every kind, so a list reload on cancel would fail here as well as an
    // export.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(page->downloadButton()->isEnabled());
}

// The download is started on the controller and not through a button, so both pages must learn of
// it from the shared exporting state.
TEST_F(SettlementsScreenTest, ARunningDownloadDisablesBothTabsButtons)
{
    FixtureResponse slow = dlFile({});
    // Keeps the export running for 400 ms, long enough for the checks made while it is under way.
    slow.delayMs = 400;
    server.on("GET", kExport, slow);
    QTemporaryDir folder;
    ui.saveFolder = folder.path();
    PageWindow w(QStringLiteral("/landlord/settlements"), 1280);
    auto* settlements = w.put(new SettlementsScreen(0));
    auto* ledger = w.put(new SettlementsScreen(1));
    // Not awaited: runTask would return only after the download had ended, when the buttons are
    // enabled again.
    fireAndForget(c->downloadSettlements(LandlordPortalSettlementsController::exportFormats().at(2)), "test");
    ASSERT_TRUE(spinUntil([&] { return c->isExporting(); }));
    // Both pages stay alive in one window. The ledger page also has a separate button for its
    // narrow layout, which has to follow the same state.
    EXPECT_FALSE(settlements->downloadButton()->isEnabled());
    EXPECT_FALSE(ledger->downloadButton()->isEnabled());
    EXPECT_FALSE(ledger->narrowDownloadButton()->isEnabled());
    // A second download while one runs sends nothing.
    EXPECT_FALSE(runTask(c->downloadLedger(LandlordPortalSettlementsController::exportFormats().at(0))));
    ASSERT_TRUE(spinUntil([&] { return !c->isExporting(); }, 8000));
    EXPECT_TRUE(ledger->downloadButton()->isEnabled());
}

// Checks table and cards from one window; the three entries are those scripted in the fixture
// constructor.
TEST_F(SettlementsScreenTest, LedgerCellsAndCards)
{
    PageWindow wide(QStringLiteral("/landlord/settlements/ledger"), 1280, 900, true);
    auto* page = wide.put(new SettlementsScreen(1));
    ASSERT_TRUE(spinUntil([&] { return page->ledgerModel()->rowCount() == 3; }));
    auto* m = page->ledgerModel();
    EXPECT_EQ(cell(m, 0, 0), "05/03/2025");
    EXPECT_EQ(cell(m, 0, 1), "Credit");
    // A credit takes the colour of a paid settlement, although its type arrives with a capital
    // letter.
    EXPECT_EQ(m->data(m->index(0, 1), Qt::ForegroundRole).value<QColor>(), SettlementLook::listColour("paid"));
    EXPECT_EQ(cell(m, 0, 2), "KSh 500.00");
    EXPECT_EQ(cell(m, 0, 3), "KSh 12,000.00");
    // "2025-03" has no day and cannot be turned into day/month/year, so it is shown as it came.
    EXPECT_EQ(cell(m, 1, 0), "2025-03");
    // The amount "x" is no number and counts as 0.
    EXPECT_EQ(cell(m, 1, 2), "KSh 0.00");
    EXPECT_EQ(cell(m, 1, 4), "-");
    // An empty description stays empty, while the third entry, which has none, shows a dash in the
    // same column.
    EXPECT_EQ(cell(m, 1, 5), "");
    EXPECT_EQ(cell(m, 2, 5), "-");

    // The window is wide, yet the card view has its delegate and can be asked for cards without
    // being the layout shown.
    auto* delegate = qobject_cast<AccentCardDelegate*>(page->scaffold()->cards()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const AccentCard credit = delegate->card(0);
    // The plus sign marks a credit. The adjustment gets a minus just like the debit, even for an
    // amount of zero.
    EXPECT_EQ(credit.rows.first().second, "+ KSh 500.00");
    EXPECT_EQ(credit.subtitle, "05/03/2025");
    EXPECT_EQ(credit.panel.size(), 1);
    const AccentCard adjustment = delegate->card(1);
    EXPECT_EQ(adjustment.rows.first().second, "- KSh 0.00");
    EXPECT_NE(adjustment.rowColours.first(), credit.rowColours.first());
    // With a null reference and an empty description there is nothing to put in the panel; the
    // credit, which has both, gets one entry.
    EXPECT_TRUE(adjustment.panel.isEmpty());
    EXPECT_EQ(delegate->card(2).rows.first().second, "- KSh 500.00");
    EXPECT_EQ(delegate->card(2).rows.at(1).second, "KSh 12,000.00");
}

// Loads a second page by scrolling, then widens the window. The narrow layout collects pages into
// one list, the wide one shows a single page.
TEST_F(SettlementsScreenTest, NarrowScrollingAppendsNoDuplicate)
{
    server.on("GET", kList, [](const RecordedRequest& r) {
        // Ids are (page - 1) * 4 + i + 1: page 1 gives 1 to 5, page 2 gives 5 to 9. Id 5 comes
        // twice, and nine distinct rows match the total of 9.
        const int page = r.queryValue("page").toInt();
        QJsonArray rows;
        // Page 2 repeats the last row of page 1.
        for (int i = 0; i < 5; ++i)
            rows.append(QJsonObject{{"id", (page - 1) * 4 + i + 1}, {"status", "paid"}});
        return FixtureResponse::json(200, QJsonObject{{"success", true},
                                                      {"data", QJsonObject{{"data", rows},
                                                                           {"pagination", QJsonObject{{"page", page},
                                                                                                      {"limit", 5},
                                                                                                      {"total", 9},
                                                                                                      {"totalPages", 2}}}}}});
    });
    // The fixture's first load has already filled the list from the old answer, so it is read
    // again through the new one.
    runTask(c->refreshSettlements());
    PageWindow w(QStringLiteral("/landlord/settlements"), 700, 500, true);
    auto* page = w.put(new SettlementsScreen(0));
    ASSERT_TRUE(spinUntil([&] { return page->settlementsModel()->rowCount() == 5 && !loading(); }));
    ListCardView* cards = page->scaffold()->cards();
    // The scroll is repeated on each poll because the maximum changes as cards are laid out; a
    // single early scroll could fall short of the end.
    ASSERT_TRUE(spinUntil([&] {
        cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
        return c->settlementsList()->state()->page() == 2 && !loading();
    }, 8000));
    QList<qint64> ids;
    for (const Settlement& s : c->settlementsList()->rows())
        ids << *s.id;
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Widened: the page the pager names, in place.
    w.window->resize(1280, 900);
    // The nine collected rows must shrink to the five of page 2, and the request for them must
    // name that page rather than go back to the first.
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->isWide() && c->settlementsList()->rows().size() == 5 && !loading(); }));
    EXPECT_EQ(server.lastRequest().queryValue("page"), "2");
}

// One sparse record shows how the details page treats a value that is zero, blank, empty or
// absent. Resizing the same page then moves it through its three size classes.
TEST_F(SettlementsScreenTest, DetailsPageSizesChipsAndPairedFields)
{
    server.on("GET", "/api/landlord/settlements/42", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{
        "id":42,"total_collected":0,"total_rent_collected":500,"notes":" ","status":"Paid",
        "settlement_period_start":"2025-03-01","payment_method":"","units_count":4}})")));
    PageWindow w(QStringLiteral("/landlord/settlements/42"), 1280, 900, true);
    auto* page = w.put(new LandlordSettlementDetailsScreen(QStringLiteral("42")));
    // shown() is null until the record has arrived, so labels are not looked up before that.
    ASSERT_TRUE(spinUntil([&] { return page->shown() != nullptr; }));
    EXPECT_EQ(page->sizeClass(), LandlordSettlementDetailsScreen::SizeClass::Desktop);
    auto text = [page](const char* name) {
        auto* l = page->findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(text("settlementHeaderTitle"), "Settlement #42");
    // No net amount is in the record: header and breakdown say "N/A", while the row for it is left
    // out altogether.
    EXPECT_EQ(text("settlementNetAmount"), "N/A");
    EXPECT_EQ(text("settlementStatusText"), "Paid");
    // total_collected is 0 and total_rent_collected is 500. The zero counts as a value, so the
    // second field is not used in its place.
    EXPECT_EQ(text("breakdown_Rent Collected"), "KSh 0.00");
    EXPECT_EQ(text("row_Total Rent Collected"), "KSh 0.00");
    EXPECT_EQ(text("row_Period Start"), "01/03/2025");
    EXPECT_EQ(text("row_Period End"), "<none>");
    EXPECT_EQ(text("row_Net Amount"), "<none>");
    EXPECT_EQ(text("breakdown_Net Amount"), "N/A");
    // An empty payment method keeps its row with empty text, and the notes of a single blank are
    // shown too; only absent values drop a row.
    EXPECT_EQ(text("row_Payment Method"), "");
    EXPECT_EQ(text("settlementNotesText"), " ");
    // The record gives the start of the period but no end. That is enough for the start row, not
    // for the period in the header.
    EXPECT_EQ(text("settlementHeaderPeriod"), "<none>");
    // The chip colours are pinned as literal values. "Paid" with a capital still gets its own
    // colour, and a missing status shares that of "draft".
    EXPECT_EQ(SettlementLook::detailChip(QStringLiteral("Paid")).text, QColor(0x2E7D32));
    EXPECT_EQ(SettlementLook::detailChip(QStringLiteral("approved")).text, QColor(0x1565C0));
    EXPECT_EQ(SettlementLook::detailChip(QStringLiteral("calculated")).text, QColor(0xEF6C00));
    EXPECT_EQ(SettlementLook::detailChip(QStringLiteral("pending")).text, QColor(0xF9A825));
    EXPECT_EQ(SettlementLook::detailChip(QStringLiteral("cancelled")).text, QColor(0xC62828));
    EXPECT_EQ(SettlementLook::detailChip(QStringLiteral("draft")).text, QColor(0x424242));
    EXPECT_EQ(SettlementLook::detailChip(std::nullopt).text, QColor(0x424242));

    // The window is resized in place, so the page has to change class while it is open. Widths of
    // 360 and 500 lie inside their classes and do not pin the exact limits.
    w.window->resize(360, 800);
    ASSERT_TRUE(spinUntil([&] { return page->sizeClass() == LandlordSettlementDetailsScreen::SizeClass::Compact; }));
    w.window->resize(500, 800);
    ASSERT_TRUE(spinUntil([&] { return page->sizeClass() == LandlordSettlementDetailsScreen::SizeClass::Narrow; }));
}

// Covers a text id and an empty one. Both must be turned down before a request is made, and
// without an error dialog, since the page itself says that nothing was found.
TEST_F(SettlementsScreenTest, DetailsOfAMalformedIdSendNothingAndReadNotFound)
{
    for (const QString& id : {QStringLiteral("abc"), QString()}) {
        // The fixture's first load has ended by now, so it cannot slip into the cleared log.
        server.clear();
        PageWindow w(QStringLiteral("/landlord/settlements/") + id, 1280);
        auto* page = w.put(new LandlordSettlementDetailsScreen(id));
        ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::NotFound; }));
        EXPECT_EQ(server.requestCount(), 0);
        EXPECT_EQ(ui.count("error"), 0);
    }
}

} // namespace
