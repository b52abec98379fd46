/*
 * Opens the tenant details page in a window against a local HTTP server and checks its bills,
 * payments and statement tabs while they are empty, loading, filled or failing. Each test sets the
 * server's answers first, then opens the page and acts through clicks or page calls. Results are
 * read from the widgets, from the messages kept by the recording bridge and from the server's
 * request log. The tab tests run once per row of a case table. Two further tests cover the name of
 * a saved statement and the archive question while an archive is already running.
 */
#include "banking/api/agent_banking_api_service.h"
#include "deposits/api/deposits_ledger_api_service.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "reports/api/agent_reports_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"
#include "tenants/screens/tenant_details_screen.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/column_table_model.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"

#include "ui/ui_test_helpers.h"
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace ledger_tabs_test {

// Width picks the layout under test: the tests pass 1200 for the wide table and 1000 for the
// narrow list.
struct LedgerWindow : PageWindow {
    explicit LedgerWindow(int width) : PageWindow(QStringLiteral("/agent/tenants"), width, 900, true) {}
    // Adding the page to the window's layout makes the window its parent, so the returned pointer
    // is borrowed and must not be used once this LedgerWindow is gone.
    TenantDetailsScreen* open(const QString& id)
    {
        auto* page = new TenantDetailsScreen(id);
        window->layout()->addWidget(page);
        return page;
    }
};

QJsonObject ledgerTenant(int id, const QJsonArray& leases = {})
{
    return {{"id", id}, {"first_name", "Grace"}, {"last_name", "Achieng"}, {"status", "active"}, {"leases", leases}};
}

// The route text and the number in the body are separate so that a route such as "012" can answer
// with tenant 12. A test that needs its own ledger answer registers that path after this call and
// counts on the later registration being used.
void serveLedgerTenant(FixtureHttpServer& server, const QString& id, int number)
{
    server.on("GET", "/api/agent/tenants/" + id,
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", ledgerTenant(number)}}));
    // The rows sit in a "data" list inside the reply's "data" object. There is no pagination here,
    // so these routes also stand for a reply that leaves it out.
    const QJsonObject empty{{"success", true}, {"data", QJsonObject{{"data", QJsonArray{}}}}};
    for (const char* sub : {"bills", "payments", "account-statement"})
        server.on("GET", "/api/agent/tenants/" + id + "/" + sub, FixtureResponse::json(200, empty));
}

class LedgerTabsTest : public ::testing::Test {
protected:
    // The server is a member and so is already built when this body runs, which is what makes its
    // base URL available to the services.
    LedgerTabsTest()
    {
        Registry& r = Registry::instance();
        r.put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        r.put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        r.put(new LookupsApiService(HttpHelper(server.baseUrl())));
        r.put(new DepositsLedgerApiService(HttpHelper(server.baseUrl())));
        r.put(new AgentReportsApiService(HttpHelper(server.baseUrl())));
    }
    FixtureHttpServer server;
    RecordingUiBridge ui;
};

// How the ledger under test answers: nothing, two pages of three rows, the
// same held back, or a failure.
enum class Answer { Empty, Rows, SlowRows, Fail };

struct LedgerTabCase {
    const char* name;
    // Position in the page's tab widget, so reordering the tabs means changing the case table too.
    int tab;
    // Last segment of the tenant's ledger path, which can differ from the case name: "statement"
    // is served at "account-statement".
    const char* suffix;
    // Getter for the tab's list, called on the opened page; it lets one test body serve all the
    // cases.
    ListPageScaffold* (TenantDetailsScreen::*list)() const;
    const char* emptyText;
    const char* title; // with the total of two pages of three
    // Only the start of the message is compared, because the server's own text follows it.
    const char* errorPrefix;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class LedgerTabTest : public LedgerTabsTest, public ::testing::WithParamInterface<LedgerTabCase> {};

// The empty state sits in the table's own panel, under its header row.
bool underTheHeader(ListPageScaffold* list)
{
    QWidget* empty = list->emptyPanel();
    ListTableView* table = list->table();
    if (!empty->isVisible() || !table->isVisible() || !table->horizontalHeader()->isVisible())
        return false;
    // Geometry is relative to the parent widget, so the comparison below means something only when
    // both share one parent.
    if (empty->parentWidget() != table->parentWidget())
        return false;
    // QRect::bottom() is top + height - 1. A table at 0 with height 40 has bottom 39, and a panel
    // right under it starts at 40 and passes.
    return empty->geometry().top() >= table->geometry().bottom();
}

// Walks one list through five steps on a single page: empty, filled, a slow second page, a failed
// step back and a failed refresh. Each step starts from the state the one before left, so their
// order matters.
TEST_P(LedgerTabTest, WideTablesKeepTheirHeaderAndFailuresKeepTheRowsHeld)
{
    const LedgerTabCase& c = GetParam();
    serveLedgerTenant(server, "8", 8);
    // The handler holds this by reference and reads it at each request, so assigning it between
    // steps changes the next answer without registering the route again.
    Answer answer = Answer::Empty;
    server.on("GET", QStringLiteral("/api/agent/tenants/8/") + c.suffix, [&answer](const RecordedRequest& r) {
        if (answer == Answer::Fail)
            return FixtureResponse::json(500, QJsonObject{{"success", false}, {"message", "Ledger unavailable"}});
        // Rows are numbered from the page asked for: page 1 gives 10, 11, 12 and page 2 gives 20,
        // 21, 22, so no id repeats across pages.
        const int page = r.queryValue("page").toInt();
        QJsonArray rows;
        if (answer != Answer::Empty)
            for (int i = 0; i < 3; ++i)
                rows.append(QJsonObject{{"id", page * 10 + i}, {"amount", 100}, {"entry_type", "payment"}});
        // Two pages of three make 6, the number the expected titles end with; it comes from the
        // reply and not from the three rows on show.
        const int total = answer == Answer::Empty ? 0 : 6;
        auto out = FixtureResponse::json(
            200, QJsonObject{{"success", true},
                             {"data", QJsonObject{{"data", rows},
                                                  {"pagination", QJsonObject{{"page", page}, {"total", total},
                                                                             {"totalPages", total ? 2 : 1}}}}}});
        // The delay keeps the request open long enough for the test to see the ring while the old
        // rows are still there.
        if (answer == Answer::SlowRows)
            out.delayMs = 300;
        return out;
    });
    LedgerWindow w(1200);
    TenantDetailsScreen* page = w.open("8");
    // The tabs are used only once the tenant has arrived; the wait is an ASSERT because nothing
    // below makes sense without it.
    ASSERT_TRUE(spinUntil([&] { return page->tenant().has_value(); }));
    page->scaffold()->tabs()->setCurrentIndex(c.tab);
    ListPageScaffold* list = (page->*c.list)();
    auto* model = list->table()->columnModel();
    auto* heading = list->findChild<PlainLabel*>("ledgerTitle");
    ASSERT_NE(heading, nullptr);
    auto* refresh = list->headerButton("refreshButton");
    ASSERT_NE(refresh, nullptr);
    // The page's section header and the refresh button share one row.
    const int headingMiddle = heading->mapTo(list, QPoint(0, heading->height() / 2)).y();
    // Both positions are mapped into the list's coordinates, since the heading and the button need
    // not have the same parent.
    const QRect refreshBox(refresh->mapTo(list, QPoint(0, 0)), refresh->size());
    EXPECT_TRUE(headingMiddle >= refreshBox.top() && headingMiddle <= refreshBox.bottom())
        << headingMiddle << " " << refreshBox.top() << "-" << refreshBox.bottom();

    // No rows and no load: the header row with the page's empty panel under it.
    ASSERT_TRUE(spinUntil([&] { return list->body() == ListPageScaffold::Body::Empty && !list->tableLoadingRing()->isVisible(); }));
    EXPECT_TRUE(underTheHeader(list));
    auto* emptyText = list->emptyPanel()->findChild<PlainLabel*>("emptyText");
    ASSERT_NE(emptyText, nullptr);
    EXPECT_EQ(emptyText->text(), c.emptyText);

    // Rows arrive; a page loading over them keeps them, with a ring under the table.
    answer = Answer::Rows;
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return model->rowCount() == 3 && !list->tableLoadingRing()->isVisible(); }));
    EXPECT_EQ(heading->text(), c.title);
    EXPECT_FALSE(list->emptyPanel()->isVisible());
    answer = Answer::SlowRows;
    // A click on a disabled button does nothing, so the test waits for the pager to allow the next
    // page before pressing it.
    ASSERT_TRUE(spinUntil([&] { return list->pager()->nextEnabled(); }));
    QTest::mouseClick(list->pager()->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return list->tableLoadingRing()->isVisible(); }));
    // These are still the first page's rows: the second page's answer is being held back at this
    // point.
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(list->table()->isVisible());
    EXPECT_FALSE(list->emptyPanel()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return !list->tableLoadingRing()->isVisible(); }));
    EXPECT_EQ(list->pager()->state().currentPage, 2);

    // A failed page keeps the rows held: no error panel, the dialog says it.
    answer = Answer::Fail;
    QTest::mouseClick(list->pager()->previousButton(), Qt::LeftButton);
    // The bridge's count adds up over the whole test, so this failure is the first and the failed
    // refresh below must make it two.
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !list->tableLoadingRing()->isVisible(); }));
    EXPECT_TRUE(ui.messages("error").first().startsWith(c.errorPrefix)) << ui.messages("error").first().toStdString();
    EXPECT_EQ(list->body(), ListPageScaffold::Body::Rows);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(list->table()->isVisible());

    // A failed refresh empties the list first: then the failure with "Try Again", not the empty panel.
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 2; }));
    ASSERT_TRUE(spinUntil([&] { return list->body() == ListPageScaffold::Body::Error; }));
    EXPECT_FALSE(list->emptyPanel()->isVisible());
}

// The ledger fails from its first request, so there are no held rows to keep and the failure has
// to take the place of both the table and the empty panel.
TEST_P(LedgerTabTest, NarrowListsShowTheFailureAloneNeverTheEmptyPanel)
{
    const LedgerTabCase& c = GetParam();
    serveLedgerTenant(server, "8", 8);
    server.on("GET", QStringLiteral("/api/agent/tenants/8/") + c.suffix,
              FixtureResponse::json(500, QJsonObject{{"success", false}, {"message", "Ledger unavailable"}}));
    LedgerWindow w(1000);
    TenantDetailsScreen* page = w.open("8");
    ASSERT_TRUE(spinUntil([&] { return page->tenant().has_value(); }));
    page->scaffold()->tabs()->setCurrentIndex(c.tab);
    ListPageScaffold* list = (page->*c.list)();
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return list->body() == ListPageScaffold::Body::Error; }));
    EXPECT_FALSE(list->emptyPanel()->isVisible());
    EXPECT_FALSE(list->table()->isVisible());
    EXPECT_FALSE(list->tableLoadingRing()->isVisible());
    QWidget* failure = list->findChild<QWidget*>("errorState");
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisible());
    // "Try Again" loads again: the same failure, reported once more.
    QPushButton* retry = nullptr;
    // The button is looked up by its visible text, so rewording it ends the test at the null check
    // below.
    for (auto* b : failure->findChildren<QPushButton*>())
        if (b->text() == "Try Again")
            retry = b;
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 2; }));
}

// The name function gives each run a readable suffix; GoogleTest accepts only letters, digits and
// underscores there, which limits what a case may be called.
INSTANTIATE_TEST_SUITE_P(
    Tabs, LedgerTabTest,
    ::testing::Values(LedgerTabCase{"bills", 2, "bills", &TenantDetailsScreen::billsList, "No bills found", "Bills (6)",
                                    "An error occurred while fetching tenant bills: "},
                      LedgerTabCase{"payments", 3, "payments", &TenantDetailsScreen::paymentsList, "No payments found",
                                    "Payments (6)", "An error occurred while fetching tenant payments: "},
                      LedgerTabCase{"statement", 5, "account-statement", &TenantDetailsScreen::accountList,
                                    "No tenant account entries found", "Tenant Account Statement (6)",
                                    "An error occurred while fetching tenant account statement: "}),
    [](const auto& info) { return std::string(info.param.name); });

// Opens the page by the route "012" and expects 12 in the file name, so the number must be used
// and not the route text. Both spellings are served for the tenant and for the export, which
// leaves open which one the page requests.
TEST_F(LedgerTabsTest, TheStatementIsNamedByTheRoutesNumber)
{
    for (const char* id : {"012", "12"})
        serveLedgerTenant(server, id, 12);
    FixtureResponse pdf;
    pdf.headers = {{"Content-Type", "application/pdf"}};
    pdf.body = "%PDF-1.4\n";
    for (const char* id : {"012", "12"})
        server.on("GET", QStringLiteral("/api/agent/reports/tenant-statement/%1/export").arg(id), pdf);
    QTemporaryDir dir;
    ui.saveFolder = dir.path();
    LedgerWindow w(1200);
    TenantDetailsScreen* page = w.open("012");
    // Started straight after opening, without waiting for the tenant, so the name must come out
    // right even then.
    runTask(page->downloadStatement());
    ASSERT_EQ(ui.messages("save").size(), 1) << ui.messages("error").join("|").toStdString();
    const QString saved = ui.messages("save").first();
    EXPECT_TRUE(saved.startsWith("tenant_statement_12_" + QDate::currentDate().toString("yyyy-MM-dd"))) << saved.toStdString();
    // A file named with "012" would not match this pattern, so the check on disk also pins the
    // number.
    EXPECT_EQ(QDir(dir.path()).entryList({"tenant_statement_12_*.pdf"}, QDir::Files).size(), 1)
        << QDir(dir.path()).entryList(QDir::Files).join(",").toStdString();
}

TEST_F(LedgerTabsTest, AnArchiveAlreadyRunningOpensTheQuestionWithConfirmBusy)
{
    serveLedgerTenant(server, "9", 9);
    server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonArray{}}}));
    // The archive started elsewhere is refused late, so the page stays.
    server.on("DELETE", "/api/agent/tenants/9", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Tenant has unpaid bills"}});
        r.delayMs = 300;
        return r;
    });
    LedgerWindow w(1200);
    TenantDetailsScreen* page = w.open("9");
    ASSERT_TRUE(spinUntil([&] { return page->tenant().has_value(); }));
    // The archive has to run on the registered controller, because the page is expected to notice
    // it without being told.
    TenantController& c = TenantController::registered();
    bool answered = false;
    // The controller and the flag are parameters, not captures: the closure is a temporary that
    // ends with this statement, while the coroutine resumes later and would reach captures through
    // it.
    fireAndForget([](TenantController& c, bool& answered) -> QCoro::Task<void> {
        co_await c.archiveTenant(QStringLiteral("9"));
        answered = true;
    }(c, answered), "test");
    // Opening the question before the archive is under way would show an ordinary, free "Confirm"
    // and test nothing.
    ASSERT_TRUE(spinUntil([&] { return c.isArchiving(); }));

    for (const auto& e : TenantDetailsScreen::drawerEntries(*page->tenant()))
        if (e.key == "archive")
            page->runDrawerEntry(e);
    // Looks up the top dialog afresh on each call, so it gives null both before the question opens
    // and after it closes.
    auto question = [&]() -> QWidget* {
        ModalHost* h = ModalHost::topDialog(w.window.get());
        return h && h->content()->objectName() == "archiveTenantDialog" ? h->content() : nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return question() != nullptr; })) << "asked, not turned away";
    auto* confirm = question()->findChild<BusyButton*>("confirmButton");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->isBusy());
    EXPECT_FALSE(confirm->isEnabled());
    // This press must have no effect; the count of DELETE requests at the end shows whether it
    // did.
    QTest::mouseClick(confirm, Qt::LeftButton);

    // Once the running archive answers, "Confirm" is free again and the question stays.
    ASSERT_TRUE(spinUntil([&] { return answered; }));
    ASSERT_TRUE(spinUntil([&] { return !confirm->isBusy(); }));
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_NE(question(), nullptr);
    QTest::mouseClick(question()->findChild<QPushButton*>("confirmCancel"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return question() == nullptr; }));
    int deletes = 0;
    // The comparison adds 1 for each DELETE. The single one expected is the archive started
    // directly on the controller.
    for (const auto& r : server.requests())
        deletes += r.method == "DELETE";
    EXPECT_EQ(deletes, 1) << "the press while busy sent nothing";
}

} // namespace ledger_tabs_test
