/*
 * Drives the tenant list, the vacate dialog and the tenant details page against a canned HTTP
 * server and a recording UI bridge, and checks the text, colour and card helpers with parameter
 * tables. A fixture registers API services aimed at its local server; a test then sets up answers,
 * opens a window, puts a screen or dialog in it and spins the event loop until a condition holds.
 * What is checked afterwards is the widgets, the server's request log and the messages the bridge
 * recorded. Answers are set before the screen that asks for them is built, and the window comes
 * before both, since dialogs and navigation go through it. Tests of pure helpers need neither
 * server nor window and call static functions directly.
 */
#include "banking/api/agent_banking_api_service.h"
#include "billing/api/agent_billing_api_service.h"
#include "billing/controllers/billing_controller.h"
#include "deposits/api/deposits_ledger_api_service.h"
#include "foundation/async.h"
#include "foundation/list/alphabetical_groups.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "reports/api/agent_reports_api_service.h"
#include "reports/controllers/reports_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "foundation/app_exception.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"
#include "tenants/screens/tenant_details_screen.h"
#include "tenants/screens/edit_tenant_dialog.h"
#include "tenants/screens/tenant_details_text.h"
#include "tenants/screens/tenants_screen.h"
#include "ui/widgets/scroll_hint_tab_strip.h"
#include "tenants/screens/vacate_tenant_dialog.h"
#include "ui/icons/icons.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_field.h"
#include "ui/list/column_table_model.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Top-level window for one scope of a test. It installs itself as the process-wide dialog root and
// router root and clears both when it ends, so two of them must not overlap: the inner one's end
// would leave the outer one without roots. Tests that need several windows open them one after
// another, in a loop body or in separate blocks.
struct PagesWindow {
    // Declared before the router, so it is destroyed after it. Members go in reverse order: first
    // the router, then this window together with the pages that were added to it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Its address is handed to RouterDelegate::setRoot. The user-declared destructor and the
    // unique_ptr member leave the struct neither movable nor copyable, so that address holds for
    // the whole scope.
    RouterDelegate router{QStringLiteral("/agent/tenants")};
    // The width decides the layout under test: 1024 is the widest narrow window and 1025 the first
    // wide one. The height matters less and defaults to 900.
    explicit PagesWindow(int width, int height = 900)
    {
        window->resize(width, height);
        // Constructing the layout with the window as parent installs it, which is what makes
        // window->layout() valid on the next line. With zero margins a page gets the full window
        // width, so a window of 1025 gives a page of 1025 and the width limit can be tested to the
        // pixel.
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        // Shown before a page is added, because a child widget counts as visible only while its
        // ancestors are shown, and many tests check isVisible().
        window->show();
        DialogUtils::setRootWindow(window.get());
        RouterDelegate::setRoot(&router);
    }
    // The body runs before the members are destroyed, so both global pointers are cleared while
    // the router and the window still exist and do not outlive them.
    ~PagesWindow()
    {
        RouterDelegate::setRoot(nullptr);
        DialogUtils::setRootWindow(nullptr);
    }
    // Adds a page to the window and returns it with its own type. addWidget reparents the page to
    // the window, which from then on deletes it, so callers pass a fresh `new` and keep a plain
    // pointer. Qt shows a widget added to a visible layout through a posted event; the short spin
    // lets that and the first layout pass run before the caller looks at the page.
    template <class Page>
    Page* put(Page* page)
    {
        window->layout()->addWidget(page);
        spinFor(10);
        return page;
    }
    // Gives the content of the topmost dialog if it is a T. The result is null both when no dialog
    // is open and when the open one is of another type, so top<VacateTenantDialog>() can be used
    // to wait for opening as well as for closing. With T as QWidget the cast accepts any widget,
    // and null then means that no dialog is open.
    template <class T>
    T* top() const
    {
        ModalHost* h = ModalHost::topDialog(window.get());
        return h ? qobject_cast<T*>(h->content()) : nullptr;
    }
};

// Builds a list answer with the rows nested at data.data beside their pagination. A negative total
// means "use the row count": one row gives a total of 1, while an explicit 0 stays 0. The answer
// claims a single page whatever the total.
QJsonObject pagesList(const QJsonArray& rows, int total = -1)
{
    return {{"success", true},
            {"data", QJsonObject{{"data", rows},
                                 {"pagination", QJsonObject{{"page", 1}, {"total", total < 0 ? rows.size() : total},
                                                            {"totalPages", 1}}}}}};
}

// The last name is fixed, so the first name "Grace" yields the full name "Grace Achieng".
QJsonObject pagesTenant(int id, const QString& first, const QString& status)
{
    return {{"id", id}, {"first_name", first}, {"last_name", "Achieng"}, {"status", status}};
}

// Shared base of the tests that talk to a server. GoogleTest builds a new instance for each test,
// so the request log and the recorded messages start out empty and counts can be compared with
// exact numbers.
class TenantPagesTest : public ::testing::Test {
protected:
    // The server member is constructed before this body runs, so baseUrl() can be used here. The
    // services are registered anew for each test because the base URL belongs to that test's own
    // server. The billing service is left out; the receipt test that needs it registers it itself.
    TenantPagesTest()
    {
        Registry& r = Registry::instance();
        r.put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        r.put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        r.put(new LookupsApiService(HttpHelper(server.baseUrl())));
        r.put(new DepositsLedgerApiService(HttpHelper(server.baseUrl())));
        r.put(new AgentReportsApiService(HttpHelper(server.baseUrl())));
    }
    // Counts logged requests whose path is exactly the given one, whatever the method. A GET and a
    // DELETE of "/api/agent/tenants/9" therefore count as two, while "/api/agent/tenants" does not
    // include "/api/agent/tenants/4". The query is kept apart from the path, so different pages of
    // one list count together.
    int requestsTo(const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == path;
        return n;
    }

    FixtureHttpServer server;
    // Stands in for the real prompts: messages are kept by kind, such as "error", "success",
    // "loading", "save" and "confirm". Tests steer it through confirmAnswer and saveFolder, which
    // must be set before the action that uses them.
    RecordingUiBridge ui;
};

// ---- list page ----

TEST_F(TenantPagesTest, TheListSwapsAtDesktopWidthWithOneRequest)
{
    server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, pagesList({pagesTenant(1, "Grace", "active")})));
    // The request log spans both passes of the loop, so the expected total is the number of
    // windows opened so far: 1 after the first, 2 after the second.
    int opened = 0;
    for (const auto& [width, wide] : {std::pair{1024, false}, std::pair{1025, true}}) {
        PagesWindow w(width);
        auto* page = w.put(new TenantsScreen());
        ++opened;
        EXPECT_EQ(page->isWide(), wide) << width;
        // Both conditions are needed. The count rises when the request arrives, before its answer
        // has been applied, and "not loading" may also hold before the load has begun.
        ASSERT_TRUE(spinUntil([&] { return requestsTo("/api/agent/tenants") == opened && !page->controller()->isLoading(); }));
        EXPECT_FALSE(page->controller()->list()->rows().isEmpty());
        // Crossing the width swaps the layout without another request.
        w.window->resize(wide ? 1000 : 1100, 900);
        // The wide pass shrinks from 1025 to 1000 and the narrow one grows from 1024 to 1100, so
        // both cross the limit, in opposite directions.
        ASSERT_TRUE(spinUntil([&] { return page->isWide() != wide; }));
        // Gives a request caused by the swap time to reach the server; counting at once could miss
        // it.
        spinFor(30);
        EXPECT_EQ(requestsTo("/api/agent/tenants"), opened);
    }
}

// One status with the row menu and chip colour it leads to. The keys are in menu order, and a
// trailing "|" marks an entry with a divider above it, so "edit|" stands for the edit action drawn
// below a line. A status of nullopt is a tenant record without one.
struct MenuCase {
    const char* name;
    std::optional<QString> status;
    QStringList keys;
    QColor chip;
};

class TenantMenuTest : public ::testing::TestWithParam<MenuCase> {};

// Flattens the menu to a list of strings, so a single comparison covers which actions are offered,
// their order and where the dividers go. It then checks colour and icon action by action.
TEST_P(TenantMenuTest, StatusGivesTheChipAndTheMenu)
{
    TenantListItem item;
    item.status = GetParam().status;
    QStringList keys;
    const QList<RowAction> actions = TenantListText::rowActions(item);
    for (const RowAction& a : actions)
        keys << a.key + (a.dividerBefore ? "|" : "");
    EXPECT_EQ(keys, GetParam().keys);
    EXPECT_EQ(TenantListText::statusChip(item.status).text, GetParam().chip);
    // Each entry has an embedded icon in its colour; only "Archive" has its text in it too.
    const QMap<QString, QColor> ink{{"view", Material::blue},   {"edit", Material::orange},
                                    {"allocate", Material::green}, {"vacate", Material::orange},
                                    {"reallocate", Material::blue}, {"archive", Material::red}};
    for (const RowAction& a : actions) {
        // QMap::value returns an invalid QColor for a key that is not in the map. A new action
        // with a real colour therefore fails here until it gets an entry in `ink`.
        EXPECT_EQ(a.color, ink.value(a.key)) << a.key.toStdString();
        EXPECT_TRUE(Icons::has(a.icon)) << a.key.toStdString() << " " << a.icon.toStdString();
        EXPECT_EQ(a.colorText, a.key == "archive") << a.key.toStdString();
    }
}

// The chip ignores case and the menu does not: "Active" has the same green chip as "active", but
// no vacate or reallocate. "vacated" offers reallocate without vacate, and "archived" is the one
// status that loses allocate. A missing status is treated like "inactive", with a red chip and the
// basic menu.
INSTANTIATE_TEST_SUITE_P(
    Statuses, TenantMenuTest,
    ::testing::Values(
        MenuCase{"active", QString("active"), {"view", "edit|", "allocate|", "vacate|", "reallocate", "archive|"}, Material::green800},
        MenuCase{"Active", QString("Active"), {"view", "edit|", "allocate|", "archive|"}, Material::green800},
        MenuCase{"prospect", QString("prospect"), {"view", "edit|", "allocate|", "archive|"}, Material::blue800},
        MenuCase{"inactive", QString("inactive"), {"view", "edit|", "allocate|", "archive|"}, Material::red800},
        MenuCase{"vacated", QString("vacated"), {"view", "edit|", "allocate|", "reallocate", "archive|"}, Material::red800},
        MenuCase{"archived", QString("archived"), {"view", "edit|", "archive|"}, Material::red800},
        MenuCase{"none", std::nullopt, {"view", "edit|", "allocate|", "archive|"}, Material::red800}),
    [](const auto& info) { return std::string(info.param.name); });

// A list of names and the flat sequence expected from it, with headers and names interleaved in
// display order.
struct GroupCase {
    const char* name;
    QStringList names;
    QStringList entries; // headers as "[X]"
};

class TenantGroupTest : public ::testing::TestWithParam<GroupCase> {};

// Renders the entries back to text. An entry that is not a header carries the index of its name in
// the input list, not its position in the output: for {"Bob", "alice"} the first name shown is
// alice, with row 1. Mixing up the two would show the wrong name under a header.
TEST_P(TenantGroupTest, OneHeaderPerLetterWhateverTheCase)
{
    QStringList out;
    for (const AlphabeticalEntry& e : AlphabeticalGroups::build(GetParam().names))
        out << (e.isHeader() ? "[" + e.header + "]" : GetParam().names[e.row]);
    EXPECT_EQ(out, GetParam().entries);
}

// In the first case "alice" sorts after "Adam" and before "Zed", although a plain comparison would
// put lower case behind "Z"; both share the one "[A]" header. A blank name goes under "#" at the
// very end, even though "#" sorts before the letters.
INSTANTIATE_TEST_SUITE_P(
    Groups, TenantGroupTest,
    ::testing::Values(GroupCase{"lowerCaseJoinsItsLetter", {"Adam", "Zed", "alice"}, {"[A]", "Adam", "alice", "[Z]", "Zed"}},
                      GroupCase{"bobAndAlice", {"Bob", "alice"}, {"[A]", "alice", "[B]", "Bob"}},
                      GroupCase{"blankLastUnderHash", {"", "Grace"}, {"[G]", "Grace", "[#]", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TenantPagesTest, EmptyStatesSayWhetherASearchRuns)
{
    server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, pagesList({})));
    PagesWindow w(800);
    auto* page = w.put(new TenantsScreen());
    // The request count guards against checking too early: before the first load starts,
    // isLoading() may be false as well, and the panel would be read before any answer.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() >= 1 && !page->controller()->isLoading(); }));
    auto* title = page->scaffold()->emptyPanel()->findChild<PlainLabel*>("emptyStateTitle");
    ASSERT_NE(title, nullptr);
    spinUntil([&] { return title->isVisible(); }, 1000);
    EXPECT_EQ(title->text(), "No tenants found");
    auto* hint = page->scaffold()->emptyPanel()->findChild<PlainLabel*>("emptyStateMessage");
    EXPECT_EQ(hint->text(), "Try adding a new tenant");
    page->searchField()->setText("zzz");
    // Setting the text of a Qt line edit in code does not count as typing and does not raise
    // textEdited. The signal is emitted by hand so that the page reacts as it would to a user.
    Q_EMIT page->searchField()->textEdited("zzz");
    // The second request shows that the search is done by the server and not by filtering the rows
    // held. Once its answer is in, the same title label carries the search wording and the hint
    // about adding a tenant is hidden.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() >= 2 && !page->controller()->isLoading(); }));
    EXPECT_EQ(title->text(), "No tenants match search");
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(TenantPagesTest, ArchiveAsksWithTheTenantsName)
{
    server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, pagesList({})));
    // The bridge will answer "no" to the confirmation, so the task ends at the question. A count
    // of 0 on the tenant's own path then shows that no DELETE was sent.
    ui.confirmAnswer = false;
    PagesWindow w(1200);
    auto* page = w.put(new TenantsScreen());
    TenantListItem item;
    item.id = 4;
    item.firstName = "Grace";
    item.lastName = "Achieng";
    // runTask drives the coroutine to its end, so the checks can follow without a wait.
    runTask(page->archiveTenant(item));
    ASSERT_EQ(ui.count("confirm"), 1);
    EXPECT_EQ(ui.shown.last().title, "Archive Tenant");
    EXPECT_EQ(ui.shown.last().message, "Are you sure you want to archive Grace Achieng? This action cannot be undone.");
    EXPECT_EQ(requestsTo("/api/agent/tenants/4"), 0) << "cancelled";
}

// Editing loads the record first and opens the dialog only if the record's id matches the row's.
// Row 5 gets the record of tenant 6, so no dialog opens and the editing flag is clear again; row 7
// gets its own record and the dialog comes up.
TEST_F(TenantPagesTest, EditOpensOnlyForTheRowsTenant)
{
    server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, pagesList({})));
    // The server answers another tenant's record for 5: no dialog edits it.
    server.on("GET", "/api/agent/tenants/5",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", pagesTenant(6, "Other", "active")}}));
    server.on("GET", "/api/agent/tenants/7",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", pagesTenant(7, "Grace", "active")}}));
    PagesWindow w(1200);
    auto* page = w.put(new TenantsScreen());
    TenantListItem five;
    five.id = 5;
    // Can be run to the end because the mismatched record finishes the task without a dialog to
    // wait for.
    runTask(page->editTenant(five));
    EXPECT_EQ(w.top<QWidget>(), nullptr);
    EXPECT_FALSE(page->isEditing());
    TenantListItem seven;
    seven.id = 7;
    // Started without waiting, since this task stays suspended for as long as its dialog is open
    // and runTask would not come back. The second press below can use runTask because it returns
    // at once while the first edit is open, which the single request for tenant 7 confirms.
    fireAndForget(page->editTenant(seven), "test");
    ASSERT_TRUE(spinUntil([&] { return w.top<QWidget>() != nullptr; }));
    EXPECT_EQ(w.top<QWidget>()->objectName(), "EditTenantDialog");
    EXPECT_TRUE(page->isEditing());
    runTask(page->editTenant(seven)); // a second press while it is open does nothing
    EXPECT_EQ(requestsTo("/api/agent/tenants/7"), 1);
}

// ---- vacate dialog ----

QJsonObject vacateRows(int tenant, const QJsonValue& leaseId)
{
    // Builds one property, id 3, with one unit, id 12, which are the ids the tests pass to
    // chooseProperty and chooseUnit. The property is named after the tenant, "Block 9" for tenant
    // 9, so a test can tell whose rows a dialog shows. An undefined lease id leaves the key out
    // altogether, which is how a unit without a lease is expressed.
    QJsonObject unit{{"id", 12}, {"unit_label", "C7"}, {"unit_code", "U-12"}};
    if (!leaseId.isUndefined())
        unit.insert("lease_id", leaseId);
    return {{"success", true},
            {"data", QJsonArray{QJsonObject{{"id", 3}, {"property_name", QStringLiteral("Block %1").arg(tenant)},
                                            {"units", QJsonArray{unit}}}}}};
}

// Covers the two shapes of the payout body. Without a refund request the body is a
// "forced_vacation" that names the tenant and the lease; with one it is a "refund_request" that
// carries the request id and leaves out both.
TEST_F(TenantPagesTest, VacateBodiesOfBothModes)
{
    server.on("GET", "/api/agent/tenants/9/properties-units", FixtureResponse::json(200, vacateRows(9, 41)));
    PagesWindow w(1200);
    VacateTenantDialog::Input forced;
    forced.tenantId = "9";
    forced.tenantName = "Grace Achieng";
    VacateTenantDialog dialog(forced, w.window.get());
    // The rows arrive asynchronously, and until then there is no property 3 or unit 12 to choose.
    ASSERT_TRUE(spinUntil([&] { return dialog.propertyRows().size() == 1; }));
    dialog.chooseProperty(3);
    dialog.chooseUnit(12);
    dialog.amount()->setText(" 2500 ");
    dialog.vacateDate()->setText("2026-12-01");
    EXPECT_EQ(dialog._resolvedLeaseId(), 41);
    // Compares the whole object, so an extra key fails as much as a wrong value. The amount " 2500
    // " is sent trimmed and as text, the lease id 41 comes from the chosen unit's row, and an
    // empty reason is sent as an explicit null. Cash brings no bank_account_id.
    EXPECT_EQ(dialog.payoutBody(), (QJsonObject{{"payment_method", "cash"}, {"approved_amount", "2500"}, {"vacate_tenant", true},
                                                {"vacate_date", "2026-12-01"}, {"vacate_reason", QJsonValue::Null},
                                                {"source_type", "forced_vacation"}, {"tenant_id", "9"}, {"lease_id", 41}}));

    // Copies the forced input, tenant id included, and adds a refund request. The tenant id is
    // thus still in the input, and its absence from the body below is due to the mode. Property
    // and unit come with the input, so nothing has to be chosen and the body can be read straight
    // away.
    VacateTenantDialog::Input request = forced;
    request.refundRequestId = "77";
    request.approvedAmount = "1800";
    request.propertyId = 3;
    request.unitId = 12;
    request.lockAllocation = true;
    VacateTenantDialog locked(request, w.window.get());
    locked.reason()->setText("  moved out  ");
    const QJsonObject body = locked.payoutBody();
    EXPECT_EQ(body.value("refund_request_id"), "77");
    EXPECT_EQ(body.value("source_type"), "refund_request");
    EXPECT_EQ(body.value("approved_amount"), "1800");
    EXPECT_EQ(body.value("vacate_reason"), "moved out");
    EXPECT_FALSE(body.contains("tenant_id"));
    EXPECT_FALSE(body.contains("lease_id"));
    EXPECT_TRUE(locked.amount()->lineEdit()->isReadOnly());
}

// One JSON value and the lease id read from it. nullopt means "no usable id" and is kept apart
// from any number, 0 included.
struct LeaseIdCase {
    const char* name;
    QJsonValue leaseId;
    std::optional<qint64> expected;
};

class VacateLeaseIdTest : public ::testing::TestWithParam<LeaseIdCase> {};

TEST_P(VacateLeaseIdTest, ReadsWholeNumbersOrTheirText)
{
    EXPECT_EQ(VacateTenantDialog::wholeNumberOf(GetParam().leaseId), GetParam().expected);
}

// Both 12 and the text "12" give 12. The fraction 12.5 is refused and not rounded, "L12" is
// refused and not searched for digits, and an absent value gives nullopt as well.
INSTANTIATE_TEST_SUITE_P(LeaseIds, VacateLeaseIdTest,
                         ::testing::Values(LeaseIdCase{"number", 12, 12}, LeaseIdCase{"text", "12", 12},
                                           LeaseIdCase{"nonDigit", "L12", std::nullopt},
                                           LeaseIdCase{"real", 12.5, std::nullopt},
                                           LeaseIdCase{"absent", QJsonValue(QJsonValue::Undefined), std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// Inputs of one check before submitting and the title of the dialog that refuses it. With
// chooseAllocation false neither property nor unit is selected; an undefined leaseId gives the
// chosen unit no lease.
struct VacateCheckCase {
    const char* name;
    bool chooseAllocation;
    QString amount;
    bool bank;
    QJsonValue leaseId;
    QString title; // empty: passes
};

// Takes its parameter through WithParamInterface because TenantPagesTest already derives from
// ::testing::Test. TestWithParam derives from it too, and using both would give the class two Test
// bases.
class VacateCheckTest : public TenantPagesTest, public ::testing::WithParamInterface<VacateCheckCase> {};

TEST_P(VacateCheckTest, RefusesInOrderWithItsDialog)
{
    const auto& c = GetParam();
    server.on("GET", "/api/agent/tenants/9/properties-units", FixtureResponse::json(200, vacateRows(9, c.leaseId)));
    // An empty account list: choosing "bank" then loads successfully but leaves nothing to select,
    // which the "bankWithoutAccount" case relies on.
    server.on("GET", "/api/agent/banking/accounts", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonArray{}}}));
    PagesWindow w(1200);
    VacateTenantDialog::Input input;
    input.tenantId = "9";
    VacateTenantDialog dialog(input, w.window.get());
    ASSERT_TRUE(spinUntil([&] { return dialog.propertyRows().size() == 1; }));
    if (c.chooseAllocation) {
        dialog.chooseProperty(3);
        dialog.chooseUnit(12);
    }
    dialog.amount()->setText(c.amount);
    if (c.bank)
        dialog.choosePaymentMethod("bank");
    // Lets the account load finish first, so that the bank case is judged on its empty list and
    // not on a load still running. For cash the wait can end straight away.
    ASSERT_TRUE(spinUntil([&] { return !dialog.isLoadingBankAccounts(); }));
    EXPECT_EQ(dialog.checkBeforeSubmit(), c.title.isEmpty());
    if (!c.title.isEmpty()) {
        ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
        EXPECT_EQ(ui.shown.last().title, c.title);
    }
    // Holds for the passing case as well: checkBeforeSubmit validates and reports, and sending is
    // left to submit().
    EXPECT_EQ(requestsTo("/api/agent/deposits/refund-process"), 0);
}

// Apart from the last, each row breaks one rule and is otherwise complete, so the title names the
// rule that stopped it. "inf" needs its own case because Qt's text-to-double conversion accepts it
// and infinity is greater than zero; a bare sign check would let it pass. The last row gives the
// lease id as the text "5", which is accepted like a number.
INSTANTIATE_TEST_SUITE_P(
    Checks, VacateCheckTest,
    ::testing::Values(VacateCheckCase{"noAllocation", false, "100", false, 5, "Validation Error"},
                      VacateCheckCase{"zero", true, "0", false, 5, "Invalid Amount"},
                      VacateCheckCase{"notANumber", true, "abc", false, 5, "Invalid Amount"},
                      VacateCheckCase{"infinite", true, "inf", false, 5, "Invalid Amount"},
                      VacateCheckCase{"bankWithoutAccount", true, "100", true, 5, "Bank Account Required"},
                      VacateCheckCase{"noLease", true, "100", false, QJsonValue(QJsonValue::Undefined), "Lease Required"},
                      VacateCheckCase{"passes", true, "100", false, "5", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Two loads overlap in the one registered controller: tenant 1's answer takes 200 ms, tenant 2's
// comes at once. The dialog for tenant 2 must show neither the rows of the load already running
// nor the late answer once it arrives.
TEST_F(TenantPagesTest, VacateShowsOnlyItsOwnTenantsProperties)
{
    server.on("GET", "/api/agent/tenants/1/properties-units", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, vacateRows(1, 5));
        r.delayMs = 200;
        return r;
    });
    server.on("GET", "/api/agent/tenants/2/properties-units", FixtureResponse::json(200, vacateRows(2, 6)));
    PagesWindow w(1200);
    auto& c = TenantController::registered();
    fireAndForget(c.fetchTenantPropertiesAndUnits("1"), "test");
    // Makes sure that tenant 1's request is on its way before the dialog is built, so the dialog
    // really meets a controller that is busy with another tenant.
    ASSERT_TRUE(server.waitForRequests(1));
    VacateTenantDialog::Input input;
    input.tenantId = "2";
    VacateTenantDialog dialog(input, w.window.get());
    EXPECT_TRUE(dialog.propertyRows().isEmpty()) << "A's load is no answer for B";
    ASSERT_TRUE(spinUntil([&] { return dialog.propertyRows().size() == 1; }));
    EXPECT_EQ(dialog.propertyBox()->itemText(0), "Block 2");
    ASSERT_TRUE(spinUntil([&] { return !c.isLoadingPropertiesUnits(); }));
    // Longer than the 200 ms delay, so tenant 1's answer has had its chance to overwrite the rows
    // before the name is checked a second time.
    spinFor(250);
    EXPECT_EQ(dialog.propertyBox()->itemText(0), "Block 2");
}

TEST_F(TenantPagesTest, VacateBankAccountsLoadOnceAndTheFirstIsChosen)
{
    server.on("GET", "/api/agent/tenants/9/properties-units", FixtureResponse::json(200, vacateRows(9, 5)));
    // Three accounts, the first without an id. It cannot be sent as a choice, so the dialog keeps
    // two and preselects 31, the first that has an id. The 100 ms delay keeps the load running
    // while the payment method is chosen again.
    server.on("GET", "/api/agent/banking/accounts", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, QJsonObject{{"success", true},
                                                        {"data", QJsonArray{QJsonObject{{"account_name", "No id"}},
                                                                            QJsonObject{{"id", 31}, {"bank_name", "KCB"}, {"account_name", "Rent"}, {"account_number", "1100"}},
                                                                            QJsonObject{{"id", 32}}}}});
        r.delayMs = 100;
        return r;
    });
    PagesWindow w(1200);
    VacateTenantDialog::Input input;
    input.tenantId = "9";
    VacateTenantDialog dialog(input, w.window.get());
    // Baseline for the later check: a dialog just opened has no unsaved changes.
    EXPECT_FALSE(dialog._hasUnsavedChanges());
    dialog.choosePaymentMethod("bank");
    // A second choice while the first load is still running must join it; the request count of 1
    // below checks that.
    dialog.choosePaymentMethod("bank");
    ASSERT_TRUE(spinUntil([&] { return !dialog.bankAccounts().isEmpty(); }));
    EXPECT_EQ(requestsTo("/api/agent/banking/accounts"), 1);
    for (const auto& r : server.requests())
        if (r.path == "/api/agent/banking/accounts") {
            // A list of pairs compares in order, so the sequence of the parameters is checked
            // along with their values.
            EXPECT_EQ(r.query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "100"}, {"include_inactive", "false"}}));
        }
    EXPECT_EQ(dialog.selectedBankAccountId(), 31);
    EXPECT_EQ(dialog.bankAccounts().size(), 2);
    // The label reads "bank - account name (number)". The account that has nothing but an id falls
    // back part by part to "Bank", "Account" and "N/A".
    EXPECT_EQ(dialog.bankAccountBox()->itemText(0), "KCB - Rent (1100)");
    EXPECT_EQ(dialog.bankAccountBox()->itemText(1), "Bank - Account (N/A)");
    // Back to cash: account 31 stays selected, so switching to bank again would not lose it, but
    // payoutBody() leaves it out. The dialog still reports unsaved changes.
    dialog.choosePaymentMethod("cash");
    EXPECT_EQ(dialog.selectedBankAccountId(), 31) << "kept, not sent";
    EXPECT_TRUE(dialog._hasUnsavedChanges());
    EXPECT_FALSE(dialog.payoutBody().contains("bank_account_id"));
}

// A failed account load is a state of its own, distinct from an empty list: bankAccountsFailed()
// turns true and a retry widget appears, found here by its object name.
TEST_F(TenantPagesTest, VacateFailedAccountsSayItWithRetry)
{
    server.on("GET", "/api/agent/tenants/9/properties-units", FixtureResponse::json(200, vacateRows(9, 5)));
    server.on("GET", "/api/agent/banking/accounts", FixtureResponse::json(500, QJsonObject{{"message", "down"}}));
    PagesWindow w(1200);
    VacateTenantDialog::Input input;
    input.tenantId = "9";
    VacateTenantDialog dialog(input, w.window.get());
    dialog.choosePaymentMethod("bank");
    ASSERT_TRUE(spinUntil([&] { return dialog.bankAccountsFailed(); }));
    EXPECT_NE(dialog.findChild<QWidget*>("vacateAccountsRetry"), nullptr);
}

// The server takes 150 ms to refuse the payout, and in that time the dialog must ignore a second
// submit and a cancel. After the refusal it has to be open still, with the amount as typed, so the
// user can correct it.
TEST_F(TenantPagesTest, VacateDoublePressSendsOnePayoutAndARefusalKeepsTheInput)
{
    server.on("GET", "/api/agent/tenants/9/properties-units", FixtureResponse::json(200, vacateRows(9, 5)));
    server.on("POST", "/api/agent/deposits/refund-process", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Amount exceeds the deposit held"}});
        r.delayMs = 150;
        return r;
    });
    PagesWindow w(1200);
    VacateTenantDialog::Input input;
    input.tenantId = "9";
    auto* dialog = new VacateTenantDialog(input, w.window.get());
    // A QPointer turns null when its object is deleted, so the test can find out whether the
    // dialog is still there without touching freed memory.
    QPointer<VacateTenantDialog> guard(dialog);
    bool done = true;
    // The coroutine takes its pointers as parameters and not as captures. The lambda is a
    // temporary that ends with this statement, while the coroutine stays suspended until the
    // dialog closes; parameters are kept in the coroutine's own frame, captures would be gone.
    fireAndForget([](VacateTenantDialog* d, QWidget* ctx, bool& out) -> QCoro::Task<void> {
        out = co_await FormDialog::open(d, ctx) == ModalHost::Accepted;
    }(dialog, w.window.get(), done), "test");
    ASSERT_TRUE(spinUntil([&] { return dialog->propertyRows().size() == 1; }));
    dialog->chooseProperty(3);
    dialog->chooseUnit(12);
    dialog->amount()->setText("99999");
    dialog->submit();
    dialog->submit();
    // The two requests are the load of the properties and the first payout. Waiting for the second
    // means the payout has reached the server and its delayed answer is still to come when
    // isBusy() is checked.
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_TRUE(dialog->isBusy());
    dialog->cancel(); // nothing while the payout runs
    ASSERT_TRUE(spinUntil([&] { return !dialog->isBusy(); }));
    EXPECT_EQ(requestsTo("/api/agent/deposits/refund-process"), 1);
    ASSERT_FALSE(guard.isNull()) << "a refusal keeps the dialog";
    EXPECT_EQ(dialog->amount()->text(), "99999");
    // The message joins the dialog's own prefix with the text the server sent in its 422 answer.
    EXPECT_EQ(ui.messages("error").last(), "An error occurred while marking refund as paid: Amount exceeds the deposit held");
}

// ---- tenant page ----

TEST_F(TenantPagesTest, ANonIntegerRouteShowsNotFoundAndSendsNothing)
{
    // No answers are registered, because "abc" has to be turned down before any request is made.
    PagesWindow w(1200);
    auto* page = w.put(new TenantDetailsScreen("abc"));
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::NotFound; }));
    // NotFound is already showing; the extra spin would let a stray request reach the server,
    // where any path at all breaks the count of 0.
    spinFor(30);
    EXPECT_EQ(server.requestCount(), 0);
}

// The record most page tests start from: tenant 8 with an active lease on C7 and a terminated one
// on B2, and a balance of one cent. The active lease gives its unit id as the text "12" and its
// property id as a number, so both forms are read. Each call returns a new object, and tests
// change their copy with insert() before serving it.
QJsonObject pagesTenantRecord()
{
    return {{"id", 8},
            {"first_name", "Grace"},
            {"last_name", "Achieng"},
            {"status", "active"},
            {"email", "grace.achieng@quorvel-demo.co.ke"},
            {"is_fully_paid", false},
            {"outstanding_balance", 0.01},
            {"leases", QJsonArray{QJsonObject{{"id", 41}, {"lease_status", "active"}, {"unit_label", "C7"}, {"unit_id", "12"},
                                              {"property_id", 3}, {"property_name", "Kilimani Court"}},
                                  QJsonObject{{"id", 40}, {"lease_status", "terminated"}, {"unit_label", "B2"}}}}};
}

// Serves what the tenant page loads: the record and three sub-lists, all of them empty. Tests that
// need other content call this first and then register the same path again, as the payments and
// statement tests do.
void serveTenantPage(FixtureHttpServer& server)
{
    server.on("GET", "/api/agent/tenants/8", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", pagesTenantRecord()}}));
    const QJsonObject empty{{"success", true}, {"data", QJsonObject{{"data", QJsonArray{}}}}};
    for (const char* sub : {"bills", "payments", "account-statement"})
        server.on("GET", QStringLiteral("/api/agent/tenants/8/") + sub, FixtureResponse::json(200, empty));
}

TEST_F(TenantPagesTest, ThePageShowsTheRoutesTenantAtBothWidths)
{
    serveTenantPage(server);
    for (const auto& [width, wide] : {std::pair{1024, false}, std::pair{1025, true}}) {
        PagesWindow w(width);
        auto* page = w.put(new TenantDetailsScreen("8"));
        ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::Record; }));
        EXPECT_EQ(page->isWide(), wide);
        // Six tabs, so "Tenant Account" is index 5 and payments, used by the receipt tests, is
        // index 3. Those tests select tabs by number, so changing the tab order means changing
        // them too.
        EXPECT_EQ(page->scaffold()->tabs()->count(), 6);
        EXPECT_EQ(page->scaffold()->tabs()->tabText(5), "Tenant Account");
        // Narrow windows carry the tabs as the bottom strip with its scroll hint.
        EXPECT_EQ(page->tabStrip()->isVisible(), !wide) << width;
        EXPECT_EQ(page->scaffold()->tabs()->tabBar()->isVisible(), wide) << width;
        auto* email = page->findChild<PlainLabel*>("row_Email");
        ASSERT_NE(email, nullptr);
        // The address has 32 characters, over the limit of 30. Its first 27 are kept, up to and
        // including the dot after "demo", and three dots are added, which is why four dots stand
        // at the end.
        EXPECT_EQ(email->text(), "grace.achieng@quorvel-demo....");
        auto* status = page->findChild<PlainLabel*>("row_Payment Status");
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), "Has Outstanding");
        auto* balance = page->findChild<PlainLabel*>("statBalanceValue");
        ASSERT_NE(balance, nullptr);
        EXPECT_EQ(balance->text(), "KSh 0.01");
    }
}

// Only the active lease on C7 gets a move and a vacate entry; the terminated one on B2 gets
// neither. The second half archives the tenant and empties the leases, after which allocating is
// gone too and just editing and archiving remain.
TEST(TenantDrawerTest, EntriesFollowStatusAndActiveLeases)
{
    Tenant t = Tenant::fromJson(pagesTenantRecord());
    QStringList texts;
    for (const auto& e : TenantDetailsScreen::drawerEntries(t))
        texts << e.section + ": " + e.text;
    EXPECT_EQ(texts, (QStringList{"Management: Edit Tenant", "Management: Allocate Unit",
                                  "Relocation (Move Room): Move from C7", "Departure (Vacate Room): Vacate from C7",
                                  "Danger Zone: Archive Tenant"}));
    t.status = "archived";
    t.leases = QJsonArray{};
    texts.clear();
    for (const auto& e : TenantDetailsScreen::drawerEntries(t))
        texts << e.text;
    EXPECT_EQ(texts, (QStringList{"Edit Tenant", "Archive Tenant"}));
}

// What each drawer entry hands on, by the lease it was made from.
struct DrawerCallCase {
    const char* name;
    // The lease as the server sends it, without its status; the test adds that itself.
    QJsonObject lease;
    // The move entry passes the unit id on as text, while the vacate input below takes it as a
    // number. An id that is not a number can therefore reach the first and be absent from the
    // second.
    std::optional<QString> fromUnitId;
    std::optional<QString> fromUnitLabel;
    std::optional<qint64> propertyId;
    std::optional<qint64> unitId;
    std::optional<qint64> leaseId;
    std::optional<QString> propertyName;
};

class TenantDrawerCallTest : public ::testing::TestWithParam<DrawerCallCase> {};

// Puts a single lease on the tenant, finds the two entries made from it and compares what they
// carry. Tenant id and name come from the record, the rest from the lease.
TEST_P(TenantDrawerCallTest, MoveAndVacateHandOnTheLeasesUnit)
{
    const DrawerCallCase& c = GetParam();
    QJsonObject lease = c.lease;
    // Capitalised on purpose: the entries exist only if the status comparison ignores case, so
    // this is checked with every parameter row.
    lease.insert("lease_status", "Active");
    Tenant t = Tenant::fromJson(pagesTenantRecord());
    t.leases = QJsonArray{lease};
    // Kept in a local variable because `move` and `vacate` below point into the list; iterating
    // over a temporary would leave them dangling.
    const auto entries = TenantDetailsScreen::drawerEntries(t);
    const TenantDrawerEntry* move = nullptr;
    const TenantDrawerEntry* vacate = nullptr;
    for (const auto& e : entries) {
        if (e.key == "move")
            move = &e;
        if (e.key == "vacate")
            vacate = &e;
    }
    ASSERT_NE(move, nullptr);
    ASSERT_NE(vacate, nullptr);
    EXPECT_EQ(move->fromUnitId, c.fromUnitId);
    EXPECT_EQ(move->fromUnitLabel, c.fromUnitLabel);
    // Asserted and not merely expected, since the next line dereferences it.
    ASSERT_TRUE(vacate->vacate.has_value());
    const VacateTenantDialog::Input& in = *vacate->vacate;
    EXPECT_EQ(in.tenantId, "8");
    EXPECT_EQ(in.tenantName, "Grace Achieng");
    EXPECT_EQ(in.propertyId, c.propertyId);
    EXPECT_EQ(in.unitId, c.unitId);
    EXPECT_EQ(in.leaseId, c.leaseId);
    EXPECT_EQ(in.propertyName, c.propertyName);
    EXPECT_EQ(in.unitLabel, c.fromUnitLabel);
    // A vacate started from the drawer is the forced kind: the user may still pick another unit,
    // and no refund request is attached.
    EXPECT_FALSE(in.lockAllocation);
    EXPECT_FALSE(in.refundRequestId.has_value());
}

// Ids are read from text and from numbers alike: "33" and 33 both give lease 33. "L-33" gives no
// lease id, while the unit and its label are still passed on. A lease without a unit id still gets
// both entries, with the label alone.
INSTANTIATE_TEST_SUITE_P(
    Leases, TenantDrawerCallTest,
    ::testing::Values(
        DrawerCallCase{"unitIdAsText",
                       {{"unit_id", "12"}, {"unit_label", "C7"}, {"lease_id", 33}, {"property_id", 3}, {"property_name", "Kilimani Court"}},
                       QString("12"), QString("C7"), 3, 12, 33, QString("Kilimani Court")},
        DrawerCallCase{"numbersAsTheyAre", {{"unit_id", 12}, {"unit_label", "C7"}, {"lease_id", "33"}, {"property_id", "3"}},
                       QString("12"), QString("C7"), 3, 12, 33, std::nullopt},
        DrawerCallCase{"leaseIdNotDigits", {{"unit_id", "12"}, {"unit_label", "C7"}, {"lease_id", "L-33"}}, QString("12"),
                       QString("C7"), std::nullopt, 12, std::nullopt, std::nullopt},
        // The record's own "id" is not the lease id the vacate dialog takes; the
        // move hands on the unit id as its text, a number or not.
        DrawerCallCase{"onlyAnId", {{"id", 41}, {"unit_id", "x"}}, QString("x"), std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt},
        DrawerCallCase{"noUnitId", {{"unit_label", "C7"}}, std::nullopt, QString("C7"), std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// One tenant status and set of leases with the drawer entries they lead to, written as "section:
// text".
struct DrawerEntriesCase {
    const char* name;
    std::optional<QString> status;
    QJsonArray leases;
    QStringList texts;
};

class TenantDrawerEntriesTest : public ::testing::TestWithParam<DrawerEntriesCase> {};

TEST_P(TenantDrawerEntriesTest, SectionsFollowStatusAndActiveLeases)
{
    Tenant t = Tenant::fromJson(pagesTenantRecord());
    t.status = GetParam().status;
    t.leases = GetParam().leases;
    QStringList texts;
    for (const auto& e : TenantDetailsScreen::drawerEntries(t))
        texts << e.section + ": " + e.text;
    EXPECT_EQ(texts, GetParam().texts);
}

// The least a lease needs for a drawer entry: a status to filter by and a unit label for its text.
QJsonObject drawerLease(const char* status, const char* unit) { return {{"lease_status", status}, {"unit_label", unit}}; }

// Entries are grouped by action and not by lease: with A1 and C3 active, both moves come first and
// then both vacates. "ACTIVE" counts as active and the terminated B2 adds nothing. "Archived" in
// any case removes allocating, while a missing status keeps it.
INSTANTIATE_TEST_SUITE_P(
    Tenants, TenantDrawerEntriesTest,
    ::testing::Values(
        DrawerEntriesCase{"archivedAnyCase", QString("Archived"), {}, {"Management: Edit Tenant", "Danger Zone: Archive Tenant"}},
        DrawerEntriesCase{"noStatus", std::nullopt, {},
                          {"Management: Edit Tenant", "Management: Allocate Unit", "Danger Zone: Archive Tenant"}},
        DrawerEntriesCase{"twoActiveOneTerminated", QString("active"),
                          QJsonArray{drawerLease("active", "A1"), drawerLease("terminated", "B2"), drawerLease("ACTIVE", "C3")},
                          {"Management: Edit Tenant", "Management: Allocate Unit", "Relocation (Move Room): Move from A1",
                           "Relocation (Move Room): Move from C3", "Departure (Vacate Room): Vacate from A1",
                           "Departure (Vacate Room): Vacate from C3", "Danger Zone: Archive Tenant"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Walks through the drawer three times: vacate, edit, and closing it without a choice. In the
// first two the drawer must be gone by the time the dialog is up, and the dialog must concern the
// route's tenant and the lease its entry was made from.
TEST_F(TenantPagesTest, TheDrawerClosesBeforeItsEntryRunsOnTheRoutesTenant)
{
    serveTenantPage(server);
    server.on("GET", "/api/agent/tenants/8/properties-units",
              FixtureResponse::json(200, QJsonObject{{"success", true},
                                                     {"data", QJsonArray{QJsonObject{
                                                                  {"id", 3},
                                                                  {"property_name", "Kilimani Court"},
                                                                  {"units", QJsonArray{QJsonObject{{"id", 12}, {"unit_label", "C7"},
                                                                                                   {"lease_id", 41}}}}}}}}));
    server.on("GET", "/api/agent/banking/accounts",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", QJsonArray{}}}}}));
    PagesWindow w(1200);
    auto* page = w.put(new TenantDetailsScreen("8"));
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::Record; }));
    auto* actions = page->scaffold()->actionsButton();
    ASSERT_TRUE(actions->isVisible());
    EXPECT_EQ(actions->toolTip(), "Actions");

    // Opens the drawer by a real click and returns it. GoogleTest's ASSERT macros return without a
    // value and cannot be used in a lambda that returns a pointer, so this one uses EXPECT and the
    // caller asserts that the result is not null.
    auto open = [&] {
        QTest::mouseClick(actions, Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return page->actionsDrawer() && page->actionsDrawer()->isOpen(); }));
        return page->actionsDrawer();
    };
    SlideUpPanel* drawer = open();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->sheet()->width(), 320);
    auto* initials = drawer->findChild<PlainLabel*>("drawerInitials");
    ASSERT_NE(initials, nullptr);
    EXPECT_EQ(initials->text(), "GA");
    EXPECT_EQ(initials->size(), QSize(60, 60));
    QStringList sections;
    for (auto* l : drawer->findChildren<PlainLabel*>("drawerSection"))
        sections << l->text();
    // The section labels are shown in capitals, while drawerEntries() holds them in mixed case, as
    // in "Danger Zone".
    EXPECT_EQ(sections, (QStringList{"MANAGEMENT", "RELOCATION (MOVE ROOM)", "DEPARTURE (VACATE ROOM)", "DANGER ZONE"}));
    QStringList entries;
    // The underscore matters: "drawer_" matches the entry buttons such as "drawer_edit0" and
    // leaves out "drawerCloseActions", which closes the drawer without running anything.
    for (auto* b : drawer->findChildren<QPushButton*>())
        if (b->objectName().startsWith("drawer_"))
            entries << b->accessibleName();
    EXPECT_EQ(entries, (QStringList{"Edit Tenant", "Allocate Unit", "Move from C7", "Vacate from C7", "Archive Tenant"}));

    // Vacate: the drawer is gone first, then the dialog opens on the lease's unit.
    QTest::mouseClick(drawer->findChild<QPushButton*>("drawer_vacate3"), Qt::LeftButton);
    // The number in "drawer_vacate3" is the entry's position: edit 0, allocate 1, move 2, vacate
    // 3. Once the drawer is gone its pointer must not be used again, so the later steps call
    // open() for a new one.
    ASSERT_TRUE(spinUntil([&] { return page->actionsDrawer() == nullptr && w.top<VacateTenantDialog>() != nullptr; }));
    auto* vacate = w.top<VacateTenantDialog>();
    ASSERT_TRUE(spinUntil([&] { return vacate->propertyRows().size() == 1; }));
    EXPECT_EQ(vacate->selectedPropertyId(), 3);
    EXPECT_EQ(vacate->selectedUnitId(), 12);
    // The record's lease has an "id" of 41 but no "lease_id", so the entry passes none on. The 41
    // found here comes from the unit's row in the properties answer, which is why the rows are
    // awaited first.
    EXPECT_EQ(vacate->_resolvedLeaseId(), 41);
    // Taken while the dialog is open, as the number to compare with after the cancel.
    const int detailLoads = requestsTo("/api/agent/tenants/8");
    vacate->cancel();
    ASSERT_TRUE(spinUntil([&] { return w.top<VacateTenantDialog>() == nullptr; }));
    spinFor(30);
    EXPECT_EQ(requestsTo("/api/agent/tenants/8"), detailLoads) << "a cancelled vacate reloads nothing";

    // Edit opens the form of the route's tenant.
    drawer = open();
    QTest::mouseClick(drawer->findChild<QPushButton*>("drawer_edit0"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->actionsDrawer() == nullptr && w.top<EditTenantDialog>() != nullptr; }));
    w.top<EditTenantDialog>()->cancel();
    ASSERT_TRUE(spinUntil([&] { return w.top<EditTenantDialog>() == nullptr; }));

    // Closing the drawer without an entry runs nothing.
    drawer = open();
    // Closes the drawer through its own button; the spin afterwards would let a wrongly started
    // entry open its dialog before the window is checked for one.
    QTest::mouseClick(drawer->findChild<QPushButton*>("drawerCloseActions"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->actionsDrawer() == nullptr; }));
    spinFor(30);
    EXPECT_EQ(ModalHost::topDialog(w.window.get()), nullptr);
}

// Route 9 is answered with the record of tenant 8. The page compares the ids and shows NotFound
// instead of another tenant's data.
TEST_F(TenantPagesTest, AnotherTenantsRecordOpensNoDrawer)
{
    serveTenantPage(server);
    server.on("GET", "/api/agent/tenants/9", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", pagesTenantRecord()}}));
    PagesWindow w(1200);
    auto* page = w.put(new TenantDetailsScreen("9"));
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::NotFound; }));
    // Called directly because the actions button is hidden in this state and cannot be clicked;
    // the page itself has to refuse.
    page->openActionsDrawer();
    spinFor(30);
    EXPECT_EQ(page->actionsDrawer(), nullptr);
    EXPECT_FALSE(page->scaffold()->actionsButton()->isVisible());
}

TEST_F(TenantPagesTest, TheStatementPagerOverSevenEntries)
{
    serveTenantPage(server);
    // Seven entries over pages of five; a page asked while `slow` is set answers late.
    bool slow = false;
    // The handler holds `slow` by reference, so setting it later in the test changes the answers
    // from then on without registering the route again.
    server.on("GET", "/api/agent/tenants/8/account-statement", [&slow](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        const int limit = r.queryValue("limit").toInt();
        QJsonArray rows;
        // Cuts one page out of seven entries. With a limit of 5, page 1 runs over i = 0 to 4; page
        // 2 starts at 5 and stops at min(7, 10) = 7, giving the entries with ids 6 and 7. The page
        // count rounds up: (7 + 5 - 1) / 5 = 2.
        for (int i = (page - 1) * limit; i < std::min(7, page * limit); ++i)
            rows.append(QJsonObject{{"id", i + 1}, {"entry_type", "charge"}, {"amount", 100 * (i + 1)}});
        auto answer = FixtureResponse::json(
            200, QJsonObject{{"success", true},
                             {"data", QJsonObject{{"data", rows},
                                                  {"pagination", QJsonObject{{"page", page}, {"total", 7},
                                                                             {"totalPages", (7 + limit - 1) / limit}}},
                                                  {"summary", QJsonObject{{"current_balance", -700}}}}}});
        if (slow)
            answer.delayMs = 300;
        return answer;
    });
    PagesWindow w(1200);
    auto* page = w.put(new TenantDetailsScreen("8"));
    ASSERT_TRUE(spinUntil([&] { return page->accountModel()->rows().size() == 5; }));
    // The pager sits on the account tab and becomes visible only once that tab is current.
    page->scaffold()->tabs()->setCurrentIndex(5);
    UnifiedTablePagination* pager = page->accountList()->pager();
    ASSERT_NE(pager, nullptr);
    ASSERT_TRUE(spinUntil([&] { return pager->isVisible(); }));
    // Goes through the whole log and keeps overwriting the result, so the last matching request
    // wins. It returns page and limit as one text, such as "2/5".
    auto lastPageAsked = [&] {
        QString asked;
        for (const auto& r : server.requests())
            if (r.path == "/api/agent/tenants/8/account-statement")
                asked = r.queryValue("page") + "/" + r.queryValue("limit");
        return asked;
    };
    EXPECT_FALSE(pager->previousEnabled()) << "page 1 of 2";
    EXPECT_TRUE(pager->nextEnabled());

    QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->accountModel()->rows().size() == 2; }));
    EXPECT_EQ(lastPageAsked(), "2/5");
    EXPECT_EQ(pager->state().currentPage, 2);
    EXPECT_FALSE(pager->nextEnabled()) << "page 2 of 2";
    EXPECT_TRUE(pager->previousEnabled());
    auto* heading = page->accountList()->findChild<PlainLabel*>("ledgerTitle");
    ASSERT_NE(heading, nullptr);
    // The heading shows the total from the pagination, 7, and not the two rows on the page.
    EXPECT_EQ(heading->text(), "Tenant Account Statement (7)");

    // While a page loads, both are disabled and the rows held stay.
    slow = true;
    QTest::mouseClick(pager->previousButton(), Qt::LeftButton);
    // The 300 ms delay leaves time to see the loading state. Both buttons are off, so a second
    // click cannot ask for another page, and the two old rows stay until the new ones replace
    // them.
    ASSERT_TRUE(spinUntil([&] { return pager->state().isLoading; }));
    EXPECT_FALSE(pager->previousEnabled());
    EXPECT_FALSE(pager->nextEnabled());
    EXPECT_EQ(page->accountModel()->rows().size(), 2);
    // Waits for the rows and for the end of loading, because the button checks that follow depend
    // on both.
    ASSERT_TRUE(spinUntil([&] { return page->accountModel()->rows().size() == 5 && !pager->state().isLoading; }));
    EXPECT_EQ(lastPageAsked(), "1/5");
    EXPECT_FALSE(pager->previousEnabled());
    EXPECT_TRUE(pager->nextEnabled());
}

// Two windows, one after the other. Tenant 9 has no leases, so the DELETE goes out and the server
// refuses it late; tenant 8 has an active lease, so the page refuses by itself. In both cases the
// confirmation has to close and the error has to be shown.
TEST_F(TenantPagesTest, TheArchiveConfirmationStaysOpenWhileArchivingAndClosesOnEitherAnswer)
{
    serveTenantPage(server);
    // Tenant 9 has no active lease: the archive goes to the server.
    QJsonObject free = pagesTenantRecord();
    free.insert("id", 9);
    free.insert("leases", QJsonArray{});
    server.on("GET", "/api/agent/tenants/9", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", free}}));
    const QJsonObject empty{{"success", true}, {"data", QJsonObject{{"data", QJsonArray{}}}}};
    for (const char* sub : {"bills", "payments", "account-statement"})
        server.on("GET", QStringLiteral("/api/agent/tenants/9/") + sub, FixtureResponse::json(200, empty));
    server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, pagesList({})));
    // The server refuses late, so the page stays where it is.
    server.on("DELETE", "/api/agent/tenants/9", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Tenant has unpaid bills"}});
        r.delayMs = 300;
        return r;
    });
    // Returns the confirmation if it is the topmost dialog, else null. The same lambda thus serves
    // to wait until the question opens and until it has closed.
    auto confirmation = [](PagesWindow& w) -> QWidget* {
        ModalHost* h = ModalHost::topDialog(w.window.get());
        return h && h->content()->objectName() == "archiveTenantDialog" ? h->content() : nullptr;
    };
    // Runs the archive entry without going through the drawer. It dereferences the page's tenant,
    // so callers first wait until the page has one.
    auto archiveEntry = [](TenantDetailsScreen* page) {
        const auto t = page->tenant();
        for (const auto& e : TenantDetailsScreen::drawerEntries(*t))
            if (e.key == "archive")
                page->runDrawerEntry(e);
    };
    {
        PagesWindow w(1200);
        auto* page = w.put(new TenantDetailsScreen("9"));
        ASSERT_TRUE(spinUntil([&] { return page->tenant().has_value(); }));
        archiveEntry(page);
        ASSERT_TRUE(spinUntil([&] { return confirmation(w) != nullptr; }));
        QWidget* dialog = confirmation(w);
        EXPECT_EQ(dialog->findChild<PlainLabel*>("confirmTitle")->text(), "Archive Tenant");
        EXPECT_EQ(dialog->findChild<PlainLabel*>("confirmMessage")->text(),
                  "Are you sure you want to archive Grace Achieng? This cannot be undone and requires all leases to be "
                  "terminated first.");
        auto* confirm = dialog->findChild<BusyButton*>("confirmButton");
        ASSERT_NE(confirm, nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);
        // Waits until the DELETE has arrived. Its answer takes another 300 ms, and the checks for
        // a busy, disabled button and an open dialog fall into that gap.
        ASSERT_TRUE(spinUntil([&] {
            for (const auto& r : server.requests())
                if (r.method == "DELETE")
                    return true;
            return false;
        }));
        EXPECT_TRUE(confirm->isBusy());
        EXPECT_FALSE(confirm->isEnabled());
        EXPECT_NE(confirmation(w), nullptr) << "open while archiving";
        // A click on the disabled button must do nothing; the request counts below would show a
        // second DELETE.
        QTest::mouseClick(confirm, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return confirmation(w) == nullptr; }));
        // The load and the archive use the same path, and requestsTo() does not look at the
        // method, hence 1 + 1.
        EXPECT_EQ(requestsTo("/api/agent/tenants/9"), 1 + 1) << "one load, one archive";
        EXPECT_EQ(ui.count("success"), 0);
        EXPECT_TRUE(ui.messages("error").join("|").contains("Tenant has unpaid bills")) << ui.messages("error").join("|").toStdString();
    }
    {
        // The refusal for active leases closes it too, and nothing is sent.
        PagesWindow w(1200);
        auto* page = w.put(new TenantDetailsScreen("8"));
        ASSERT_TRUE(spinUntil([&] { return page->tenant().has_value(); }));
        archiveEntry(page);
        ASSERT_TRUE(spinUntil([&] { return confirmation(w) != nullptr; }));
        QTest::mouseClick(confirmation(w)->findChild<BusyButton*>("confirmButton"), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return confirmation(w) == nullptr; }));
        EXPECT_EQ(ui.messages("error").last(), "This tenant has active leases. Please terminate all leases before archiving.");
        // Cancel closes without archiving. The page asks again only once the closed
        // question has gone; until then a press is refused, so press until it opens.
        ASSERT_TRUE(spinUntil([&] { return ModalHost::openHosts(w.window.get()).isEmpty(); }));
        // The condition itself presses the entry again on each round in which the question is not
        // up, so it waits and acts at once.
        ASSERT_TRUE(spinUntil([&] {
            if (!confirmation(w))
                archiveEntry(page);
            return confirmation(w) != nullptr;
        }));
        QTest::mouseClick(confirmation(w)->findChild<QPushButton*>("confirmCancel"), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return confirmation(w) == nullptr; }));
    }
    // Totals both windows: the one DELETE belongs to tenant 9. Neither the refusal for active
    // leases nor the cancel added another.
    int deletes = 0;
    for (const auto& r : server.requests())
        deletes += r.method == "DELETE";
    EXPECT_EQ(deletes, 1);
}

// Holds a function and not a finished text, so each row can call a different helper with its own
// arguments, and the helper runs inside the test and not while the parameter table is built.
struct FormatCase {
    const char* name;
    std::function<QString()> shown;
    QString expected;
};

class TenantFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Dates come out as day/month/year, and text that cannot be parsed is passed through, so "soon"
// stays "soon". For a lease's end the termination time wins over the planned end date: of 2
// January 08:15 and 31 December, the former is shown. With neither, a dash appears.
TEST_P(TenantFormatTest, ShowsTheTabsTexts) { EXPECT_EQ(GetParam().shown(), GetParam().expected); }

namespace tdt = TenantDetailsText;

// Two money styles are kept apart: formatCurrency writes "-KSh 1,500.00", while the signed one
// writes "- KSh" or "+ KSh", with zero counted as plus. Text that is no number gives KSh 0.00, a
// null gives a dash. displayAmount supplies the sign from the entry type: rent of 5000 becomes
// negative, a payment in any case positive. An email of 30 characters stays whole; one of 31 is
// cut to 27 plus three dots, again 30.
INSTANTIATE_TEST_SUITE_P(
    Formats, TenantFormatTest,
    ::testing::Values(
        FormatCase{"money", [] { return tdt::formatCurrency(1234567.5); }, "KSh 1,234,567.50"},
        FormatCase{"moneyNegative", [] { return tdt::formatCurrency(-1500); }, "-KSh 1,500.00"},
        FormatCase{"moneyText", [] { return tdt::formatCurrency("abc"); }, "KSh 0.00"},
        FormatCase{"moneyNone", [] { return tdt::formatCurrency(QJsonValue()); }, "\u2014"},
        FormatCase{"signedNegative", [] { return tdt::formatSignedCurrency(-1500.5); }, "- KSh 1,500.50"},
        FormatCase{"signedZero", [] { return tdt::formatSignedCurrency(0); }, "+ KSh 0.00"},
        FormatCase{"date", [] { return tdt::formatDateStr("2026-03-05T21:30:00Z"); }, "05/03/2026"},
        FormatCase{"dateTime", [] { return tdt::formatDateTimeStr("2026-03-05T21:30:00Z"); }, "05/03/2026 21:30"},
        FormatCase{"dateNotParsed", [] { return tdt::formatDateStr("soon"); }, "soon"},
        FormatCase{"leaseEndTerminated",
                   [] { return tdt::leaseEndText({{"terminated_at", "2026-01-02T08:15:00Z"}, {"lease_end_date", "2026-12-31"}}); },
                   "02/01/2026 08:15"},
        FormatCase{"leaseEndNeither", [] { return tdt::leaseEndText({}); }, "\u2014"},
        FormatCase{"frequency", [] { return tdt::frequencyText({{"billing_frequency", "monthly"}}); }, "Monthly"},
        FormatCase{"frequencyEmpty", [] { return tdt::frequencyText({{"billing_frequency", ""}}); }, "\u2014"},
        FormatCase{"badgePartial", [] { return tdt::badgeLabel(QString("partially_paid")); }, "Partially Paid"},
        FormatCase{"billWhole", [] { return tdt::wholeShillings(1500.75); }, "KSh 1,500.75"},
        FormatCase{"billDescriptionFallback",
                   [] { return tdt::billDescriptionText({{"description", "  "}, {"property_name", "Kilimani"}}); }, "Kilimani / -"},
        FormatCase{"billType", [] { return tdt::billTypeText({{"bill_type", "water_bill"}}, "-"); }, "Water Bill"},
        FormatCase{"entryCharge", [] { return tdt::formatSignedCurrency(tdt::displayAmount({{"entry_type", "rent"}, {"amount", 5000}})); },
                   "- KSh 5,000.00"},
        FormatCase{"entryPayment", [] { return tdt::formatSignedCurrency(tdt::displayAmount({{"entry_type", "PAYMENT"}, {"amount", 5000}})); },
                   "+ KSh 5,000.00"},
        FormatCase{"entryType", [] { return tdt::entryTypeText({{"entry_type", "ab_cd"}}); }, "Ab Cd"},
        FormatCase{"reference", [] { return tdt::referenceText({{"reference_type", "bill"}, {"reference_id", 42}}, true); }, "BILL / 42"},
        FormatCase{"referenceNone", [] { return tdt::referenceText({}, false); }, "\u2014 / \u2014"},
        FormatCase{"method", [] { return tdt::methodText({{"payment_method", "mpesa_paybill"}}); }, "M-Pesa Paybill"},
        FormatCase{"email30", [] { return tdt::emailText(QString(30, 'a')); }, QString(30, 'a')},
        FormatCase{"email31", [] { return tdt::emailText(QString(31, 'a')); }, QString(27, 'a') + "..."}),
    [](const auto& info) { return std::string(info.param.name); });

// Expected parts of one narrow card. The card is made by a function, so it is built inside the
// test. A default QColor is invalid and has two uses here: for `accent` it expects a card without
// one, for `lastPanelColour` it skips the check.
struct CardCase {
    const char* name;
    std::function<AccentCard()> card;
    QColor accent;
    QColor tile;
    QString title;
    QString badgeOrTrailing;
    QStringList rows;
    QStringList panel; // "label=text"
    QColor lastPanelColour;
};

class TenantCardTest : public ::testing::TestWithParam<CardCase> {};

TEST_P(TenantCardTest, NarrowCardsCarryTheirAccentTileAndPanel)
{
    const CardCase& c = GetParam();
    const AccentCard card = c.card();
    EXPECT_EQ(card.accent, c.accent);
    EXPECT_EQ(card.tile, c.tile);
    EXPECT_EQ(card.title, c.title);
    // Compares the badge, or the trailing text if the badge is empty, so one field of the case
    // serves cards that use either.
    EXPECT_EQ(card.badge.isEmpty() ? card.trailing : card.badge, c.badgeOrTrailing);
    QStringList rows;
    for (const auto& [label, value] : card.rows)
        rows << label + ": " + value;
    EXPECT_EQ(rows, c.rows);
    QStringList panel;
    for (const auto& part : card.panel)
        panel << part.label + "=" + part.text;
    EXPECT_EQ(panel, c.panel);
    if (c.lastPanelColour.isValid()) {
        // Stops before last() is called on an empty list, which Qt does not allow.
        ASSERT_FALSE(card.panel.isEmpty());
        EXPECT_EQ(card.panel.last().colour, c.lastPanelColour);
    }
}

// A bill's accent follows its status: overdue red, issued orange, partially paid blue, none grey.
// Its tile follows the debt: 250 outstanding gives orange, nothing outstanding green. A payment
// has no accent and a green tile. On a ledger entry a blank description drops the "Details" row,
// and a missing balance_after reads as "+ KSh 0.00".
INSTANTIATE_TEST_SUITE_P(
    Cards, TenantCardTest,
    ::testing::Values(
        CardCase{"billOverdueOwing",
                 [] {
                     return tdt::billCard({{"bill_code", "B-1"}, {"status", "overdue"}, {"amount", 1500.75},
                                           {"outstanding_balance", 250}, {"property_name", "Kilimani Court"},
                                           {"unit_label", "C7"}, {"due_date", "2026-03-05"}});
                 },
                 Material::red, Material::orange, "B-1", "Overdue",
                 {"Property: Kilimani Court / Unit C7", "Due Date: 05/03/2026"}, {"Amount=KSh 1,500.75", "Outstanding=KSh 250.00"},
                 Material::red},
        CardCase{"billIssuedNothingOwed", [] { return tdt::billCard({{"status", "issued"}, {"bill_type", "water_bill"}}); },
                 Material::orange, Material::green, "N/A", "Issued", {"Property: N/A / Unit N/A", "Due Date: \u2014"},
                 {"Amount=KSh 0.00", "Outstanding=KSh 0.00"}, Material::green},
        CardCase{"billPartiallyPaid", [] { return tdt::billCard({{"status", "partially_paid"}}); }, Material::blue,
                 Material::green, "N/A", "Partially Paid", {"Property: N/A / Unit N/A", "Due Date: \u2014"},
                 {"Amount=KSh 0.00", "Outstanding=KSh 0.00"}, {}},
        CardCase{"billNoStatus", [] { return tdt::billCard({}); }, Material::grey600, Material::green, "N/A", "-",
                 {"Property: N/A / Unit N/A", "Due Date: \u2014"}, {"Amount=KSh 0.00", "Outstanding=KSh 0.00"}, {}},
        CardCase{"payment",
                 [] {
                     return tdt::paymentCard({{"id", 5}, {"reference_number", "QK12"}, {"amount", "2500.4"}, {"payment_code", "PAY-9"},
                                              {"payment_method", "mobile_money"}, {"paid_on", "2026-01-02"}});
                 },
                 {}, Material::green, "QK12", "", {"Property: - / Unit -", "Payment Code: PAY-9"},
                 {"Date=02/01/2026", "Method=Mobile Money"}, {}},
        CardCase{"paymentBare", [] { return tdt::paymentCard({}); }, {}, Material::green, "N/A", "",
                 {"Property: - / Unit -", "Payment Code: N/A"}, {"Date=N/A", "Method=N/A"}, {}},
        CardCase{"entryCharge",
                 [] {
                     return tdt::entryCard({{"entry_type", "charge"}, {"amount", 1500}, {"balance_after", -1500},
                                            {"reference_type", "bill"}, {"reference_id", 7}, {"description", "  "}});
                 },
                 Material::orange, Material::orange, "Charge", "- KSh 1,500.00", {"Reference: BILL / 7"},
                 {"Balance After=- KSh 1,500.00"}, {}},
        CardCase{"entryPaymentWithDetails",
                 [] { return tdt::entryCard({{"entry_type", "payment"}, {"amount", 200}, {"description", "M-Pesa"}}); },
                 Material::green, Material::green, "Payment", "+ KSh 200.00", {"Reference: \u2014 / \u2014", "Details: M-Pesa"},
                 {"Balance After=+ KSh 0.00"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A deposit balance is green from zero upwards, also when sent as text, and red when negative. A
// missing balance is red too, so it is not the same as zero. "overdue" is red as a bill's accent,
// but badgeColor gives it the grey it uses as a fallback.
TEST(TenantColoursTest, BalancesReadLeniently)
{
    EXPECT_EQ(tdt::depositBalanceColor(0), Material::green);
    EXPECT_EQ(tdt::depositBalanceColor("2500"), Material::green) << "a positive balance sent as text";
    EXPECT_EQ(tdt::depositBalanceColor(-250), Material::red);
    EXPECT_EQ(tdt::depositBalanceColor(QJsonValue()), Material::red);
    EXPECT_EQ(tdt::balanceColor(Money()), QColor(0x388E3C));
    EXPECT_EQ(tdt::balanceColor(Money::parse("-0.5")), QColor(0xD32F2F));
    EXPECT_EQ(tdt::billAccent("overdue"), Material::red);
    EXPECT_EQ(tdt::badgeColor("overdue"), Material::grey600);
}

TEST(TenantStatementNameTest, TheExtensionFollowsTheContentTypeOnEveryLayout)
{
    struct Case {
        const char* type;
        const char* extension;
    } cases[] = {
        {"application/pdf", "pdf"},
        {"text/csv; charset=utf-8", "csv"},
        {"application/vnd.ms-excel", "xlsx"},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
        {"", "pdf"},
    };
    // The type is matched even with parameters after it: "text/csv; charset=utf-8" gives csv. Both
    // spreadsheet types lead to xlsx, and an empty type falls back to pdf. The file name below
    // joins the tenant's id, the date in year-month-day form and that extension.
    for (const Case& c : cases)
        EXPECT_EQ(tdt::statementExtension(c.type), QString(c.extension)) << c.type;
    EXPECT_EQ(tdt::statementFileName("8", QDate(2026, 12, 16), "pdf"), "tenant_statement_8_2026-12-16.pdf");
}

TEST_F(TenantPagesTest, AStatementDownloadFailureNamesTheStatus)
{
    serveTenantPage(server);
    server.on("GET", "/api/agent/reports/tenant-statement/8/export",
              FixtureResponse::json(404, QJsonObject{{"success", false}, {"message", "Tenant not found"}}));
    PagesWindow w(1200);
    auto* page = w.put(new TenantDetailsScreen("8"));
    // The download is awaited to its end, so the loading message and the error are both recorded
    // when the checks start.
    runTask(page->downloadStatement());
    ASSERT_EQ(ui.count("error"), 1) << ui.messages("error").join("\n").toStdString();
    EXPECT_EQ(ui.shown.last().title, "Download Error");
    EXPECT_EQ(ui.shown.last().message, "Failed to download tenant statement: Failed to download file (404)");
    EXPECT_EQ(ui.messages("loading"), QStringList{"Preparing download..."});
    // The query is compared inside an if within a loop, which would pass without checking anything
    // if no export had been sent. The flag rules that out.
    bool sawExport = false;
    for (const auto& r : server.requests())
        if (r.path == "/api/agent/reports/tenant-statement/8/export") {
            sawExport = true;
            EXPECT_EQ(r.query, (QList<QPair<QString, QString>>{{"format", "pdf"}})) << "the whole statement";
        }
    EXPECT_TRUE(sawExport);
}

TEST_F(TenantPagesTest, TheTenantPageDownloadsTheWholeStatementWhateverPeriodReportsHold)
{
    serveTenantPage(server);
    server.on("GET", "/api/agent/reports/tenant-statement/8/export", FixtureResponse::text(200, "a,b\n", "text/csv"));
    // The reports tab's period lives in the shared controller.
    ReportsController::registered().setStatementPeriod(QDate(2026, 3, 5), QDate(2026, 3, 31));
    // The folder is removed again when this object goes out of scope. The bridge needs its path
    // before the download starts.
    QTemporaryDir dir;
    ui.saveFolder = dir.path();
    PagesWindow w(1200);
    auto* page = w.put(new TenantDetailsScreen("8"));
    runTask(page->downloadStatement());
    ASSERT_EQ(ui.messages("save").size(), 1) << ui.messages("error").join("\n").toStdString();
    EXPECT_EQ(server.lastRequest().path, "/api/agent/reports/tenant-statement/8/export");
    // March 5 to 31 was set on the shared controller, yet the query holds the format alone: the
    // tenant page asks for the whole statement and does not pick up that period.
    EXPECT_EQ(server.lastRequest().query, (QList<QPair<QString, QString>>{{"format", "pdf"}}));
}

// The page asks for a pdf but names the file after the content type of the answer, so a CSV body
// is saved as .csv, in the wide window of 1200 as in the narrow one of 800.
TEST_F(TenantPagesTest, AStatementIsSavedUnderItsName)
{
    serveTenantPage(server);
    FixtureResponse csv;
    csv.status = 200;
    csv.headers = {{"Content-Type", "text/csv"}};
    csv.body = "a,b\n";
    server.on("GET", "/api/agent/reports/tenant-statement/8/export", csv);
    // A CSV answer is saved as .csv on the wide layout as on the narrow one.
    const std::pair<int, const char*> layouts[] = {{1200, "csv"}, {800, "csv"}};
    for (const auto& [width, extension] : layouts) {
        SCOPED_TRACE(width);
        QTemporaryDir dir;
        ui.saveFolder = dir.path();
        // The bridge outlives the loop pass, so its messages are cleared to make "one save" true
        // for each layout. The temporary folder is new in each pass for the same reason: exactly
        // one file is expected in it.
        ui.shown.clear();
        PagesWindow w(width);
        auto* page = w.put(new TenantDetailsScreen("8"));
        ASSERT_EQ(page->isWide(), width >= 1025);
        runTask(page->downloadStatement());
        ASSERT_EQ(ui.messages("save").size(), 1);
        const QStringList saved = QDir(dir.path()).entryList(QDir::Files);
        ASSERT_EQ(saved.size(), 1) << saved.join(",").toStdString();
        EXPECT_TRUE(saved[0].startsWith("tenant_statement_8_" + QDate::currentDate().toString("yyyy-MM-dd"))) << saved[0].toStdString();
        EXPECT_TRUE(saved[0].endsWith(QStringLiteral(".") + extension)) << saved[0].toStdString();
    }
}

// ---- header, overview, deposits and payments texts ----

QJsonObject pagesAnswer(const QJsonObject& data) { return {{"success", true}, {"data", data}}; }

// The title stays "Tenant Details" until the record is there and then becomes the tenant's name.
// Tenant 10 has an empty first and last name: the general title remains and the name row reads
// "N/A", but the actions are offered as for any loaded record.
TEST_F(TenantPagesTest, TheHeaderNamesTheTenantOnceLoaded)
{
    serveTenantPage(server);
    // The record answers late, so the page is seen while it loads.
    FixtureResponse late = FixtureResponse::json(200, pagesAnswer(pagesTenantRecord()));
    late.delayMs = 300;
    // Registers tenant 8 a second time, so the delayed answer takes the place of the prompt one
    // set by serveTenantPage().
    server.on("GET", "/api/agent/tenants/8", late);
    QJsonObject unnamed = pagesTenantRecord();
    unnamed.insert("id", 10);
    unnamed.insert("first_name", "");
    unnamed.insert("last_name", "");
    server.on("GET", "/api/agent/tenants/10", FixtureResponse::json(200, pagesAnswer(unnamed)));
    const QJsonObject empty{{"success", true}, {"data", QJsonObject{{"data", QJsonArray{}}}}};
    for (const char* sub : {"bills", "payments", "account-statement"})
        server.on("GET", QStringLiteral("/api/agent/tenants/10/") + sub, FixtureResponse::json(200, empty));
    const auto title = [](TenantDetailsScreen* page) { return page->scaffold()->findChild<PlainLabel*>("detailTitle")->text(); };
    {
        PagesWindow w(1200);
        auto* page = w.put(new TenantDetailsScreen("8"));
        // Can be checked without a wait: put() spins for a short moment only, well below the 300
        // ms the record takes.
        ASSERT_EQ(page->scaffold()->body(), DetailPageScaffold::Body::Loading);
        EXPECT_EQ(title(page), "Tenant Details");
        EXPECT_FALSE(page->scaffold()->actionsButton()->isVisible()) << "no actions while loading";
        ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::Record; }));
        EXPECT_EQ(title(page), "Grace Achieng");
        EXPECT_TRUE(page->scaffold()->actionsButton()->isVisible());
    }
    {
        PagesWindow w(1200);
        auto* page = w.put(new TenantDetailsScreen("10"));
        ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::Record; }));
        EXPECT_EQ(title(page), "Tenant Details") << "a tenant without a name";
        auto* fullName = page->findChild<PlainLabel*>("row_Full Name");
        ASSERT_NE(fullName, nullptr);
        EXPECT_EQ(fullName->text(), "N/A");
        EXPECT_TRUE(page->scaffold()->actionsButton()->isVisible());
    }
}

struct OverviewRowCase {
    const char* name;
    QJsonObject record;
    QString label;
    std::optional<QString> shown; // none: the row is left out
};

class TenantOverviewRowTest : public ::testing::TestWithParam<OverviewRowCase> {};

TEST_P(TenantOverviewRowTest, ShowsOrLeavesOutTheRow)
{
    const OverviewRowCase& c = GetParam();
    const Tenant t = Tenant::fromJson(c.record);
    std::optional<QString> shown;
    // Searches the personal and the contact rows together by label. `shown` stays nullopt if no
    // row has the label, so a row left out can be told from a row with an empty value, as
    // "phoneEmptyText" needs.
    for (const auto& [label, value] : tdt::personalRows(t) + tdt::contactRows(t))
        if (label == c.label)
            shown = value;
    EXPECT_EQ(shown, c.shown);
}

// "@example.com" has 12 characters, so 18 letters before it make 30, which fits, and 19 make 31.
// The latter keeps 27 characters, the 19 letters and "@example", plus three dots. An empty middle
// name leaves no double space. Full name and status show "N/A" when empty, whereas an absent
// email, tenant code or payment status drops its row.
INSTANTIATE_TEST_SUITE_P(
    Overview, TenantOverviewRowTest,
    ::testing::Values(
        OverviewRowCase{"email30", {{"email", QString(18, 'a') + "@example.com"}}, "Email", QString(18, 'a') + "@example.com"},
        OverviewRowCase{"email31", {{"email", QString(19, 'a') + "@example.com"}}, "Email", QString(19, 'a') + "@example..."},
        OverviewRowCase{"emailAbsent", {}, "Email", std::nullopt},
        OverviewRowCase{"fullyPaid", {{"is_fully_paid", true}}, "Payment Status", QString("Fully Paid")},
        OverviewRowCase{"hasOutstanding", {{"is_fully_paid", false}}, "Payment Status", QString("Has Outstanding")},
        OverviewRowCase{"paymentStatusAbsent", {}, "Payment Status", std::nullopt},
        OverviewRowCase{"fullName", {{"first_name", "Grace"}, {"middle_name", ""}, {"last_name", "Achieng"}}, "Full Name",
                        QString("Grace Achieng")},
        OverviewRowCase{"fullNameEmpty", {{"first_name", ""}}, "Full Name", QString("N/A")},
        OverviewRowCase{"statusCapitalised", {{"status", "active"}}, "Status", QString("Active")},
        OverviewRowCase{"statusEmpty", {{"status", ""}}, "Status", QString("N/A")},
        OverviewRowCase{"statusAbsent", {}, "Status", QString("N/A")},
        OverviewRowCase{"tenantCodeAbsent", {}, "Tenant Code", std::nullopt},
        OverviewRowCase{"dateOfBirth", {{"date_of_birth", "1990-05-17"}}, "Date of Birth", QString("17/05/1990")},
        OverviewRowCase{"phoneEmptyText", {{"phone", ""}}, "Phone", QString("")}),
    [](const auto& info) { return std::string(info.param.name); });

struct TotalBalanceCase {
    const char* name;
    QJsonValue balance; // undefined: no balance
    QString text;
    QColor colour;
};

class TenantTotalBalanceTest : public ::testing::TestWithParam<TotalBalanceCase> {};

// Here a positive balance is money owed, so one cent is already red. Deposits use the opposite
// sense, where a positive balance is green. An undefined balance is left out of the record
// altogether.
TEST_P(TenantTotalBalanceTest, RedOnlyAboveZero)
{
    QJsonObject record{{"id", 8}};
    if (!GetParam().balance.isUndefined())
        record.insert("outstanding_balance", GetParam().balance);
    const Tenant t = Tenant::fromJson(record);
    EXPECT_EQ(tdt::totalBalanceText(t), GetParam().text);
    EXPECT_EQ(tdt::totalBalanceColor(t), GetParam().colour);
}

// Zero and "no balance" are both green but read differently: "KSh 0.00" against a dash.
INSTANTIATE_TEST_SUITE_P(Overview, TenantTotalBalanceTest,
                         ::testing::Values(TotalBalanceCase{"zero", 0, "KSh 0.00", Material::green},
                                           TotalBalanceCase{"aCent", 0.01, "KSh 0.01", Material::red},
                                           TotalBalanceCase{"none", QJsonValue(QJsonValue::Undefined), "\u2014", Material::green}),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected texts of one deposit card. `lease` is optional because the line is dropped when the
// deposit has no lease code; the other texts have fallbacks.
struct DepositCase {
    const char* name;
    QJsonObject deposit;
    QString title;
    std::optional<QString> lease;
    QString since;
    QString balance;
    QColor colour;
    QString currency;
};

class TenantDepositTest : public ::testing::TestWithParam<DepositCase> {};

TEST_P(TenantDepositTest, CardTexts)
{
    const DepositCase& c = GetParam();
    const tdt::DepositCardText d = tdt::depositCard(c.deposit);
    EXPECT_EQ(d.title, c.title);
    EXPECT_EQ(d.lease, c.lease);
    EXPECT_EQ(d.since, c.since);
    EXPECT_EQ(d.balance, c.balance);
    EXPECT_EQ(d.balanceColour, c.colour);
    EXPECT_EQ(d.currency, c.currency);
}

// An absent lease code gives no lease line, but an empty one gives "Lease: ". The currency falls
// back to "KES" and is a field of its own: a deposit in USD still has its amount written with
// "KSh". A missing balance shows a dash in red, zero shows KSh 0.00 in green. A date that cannot
// be parsed is shown as it came.
INSTANTIATE_TEST_SUITE_P(
    Deposits, TenantDepositTest,
    ::testing::Values(
        DepositCase{"full",
                    {{"property_name", "Kilimani Court"}, {"unit_label", "C7"}, {"lease_code", "LS-7"},
                     {"created_at", "2026-02-01T09:30:00Z"}, {"balance", 25000}, {"currency", "KES"}},
                    "Kilimani Court \u2014 C7", QString("Lease: LS-7"), "Since 01/02/2026", "KSh 25,000.00", Material::green, "KES"},
        DepositCase{"bare", {}, "N/A \u2014 N/A", std::nullopt, "Since \u2014", "\u2014", Material::red, "KES"},
        DepositCase{"zero", {{"balance", 0}, {"currency", "USD"}}, "N/A \u2014 N/A", std::nullopt, "Since \u2014", "KSh 0.00",
                    Material::green, "USD"},
        DepositCase{"negative", {{"balance", -250}}, "N/A \u2014 N/A", std::nullopt, "Since \u2014", "-KSh 250.00", Material::red,
                    "KES"},
        // Read leniently: a positive balance sent as text is not shown as owing.
        DepositCase{"balanceAsText", {{"balance", "2500"}}, "N/A \u2014 N/A", std::nullopt, "Since \u2014", "KSh 2,500.00",
                    Material::green, "KES"},
        DepositCase{"dateNotParsed", {{"created_at", "last year"}, {"lease_code", ""}}, "N/A \u2014 N/A", QString("Lease: "),
                    "Since last year", "\u2014", Material::red, "KES"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties one payment to two views of it: the text in the named table column, and the part of the
// narrow card that `onCard` picks out.
struct PaymentCase {
    const char* name;
    QJsonObject payment;
    QString column;
    QString table;
    std::function<QString(const AccentCard&)> onCard;
    QString card;
};

QString pagesCardPart(const AccentCard& card, const QString& label)
{
    for (const auto& [l, v] : card.rows)
        if (l == label)
            return v;
    for (const auto& part : card.panel)
        if (part.label == label)
            return part.text;
    return QStringLiteral("<none>");
}

class TenantPaymentTest : public TenantPagesTest, public ::testing::WithParamInterface<PaymentCase> {};

// The table's cells as the page's payments model gives them, the card's from the card the narrow list draws.
TEST_P(TenantPaymentTest, TableAndCardTexts)
{
    const PaymentCase& c = GetParam();
    serveTenantPage(server);
    // Replaces the empty payments list from serveTenantPage() with the case's single payment. The
    // page must load it through the model, while the card is built straight from the same JSON.
    server.on("GET", "/api/agent/tenants/8/payments",
              FixtureResponse::json(200, pagesAnswer({{"data", QJsonArray{c.payment}},
                                                      {"pagination", QJsonObject{{"page", 1}, {"total", 1}, {"totalPages", 1}}}})));
    PagesWindow w(1200);
    auto* page = w.put(new TenantDetailsScreen("8"));
    ASSERT_TRUE(spinUntil([&] { return page->paymentsModel()->rows().size() == 1; }));
    const auto* model = page->paymentsModel();
    // Finds the column by its header text and not by number, so the cases survive a change of
    // column order. -1 marks a header that does not exist and fails the assertion below.
    int column = -1;
    for (int i = 0; i < model->columns().size(); ++i)
        if (model->columns().at(i).headerText == c.column)
            column = i;
    ASSERT_GE(column, 0) << c.column.toStdString();
    EXPECT_EQ(model->data(model->index(0, column), Qt::DisplayRole).toString(), c.table);
    EXPECT_EQ(c.onCard(tdt::paymentCard(c.payment)), c.card);
}

// The two views use different fallbacks: an absent amount is a dash in the table and "KSh 0.00" on
// the card, an absent method "-" and "N/A". An amount sent as text is formatted like a number, and
// a date that cannot be parsed is shown as it is in both. A payment without an id offers no
// receipt in either view.
INSTANTIATE_TEST_SUITE_P(
    Payments, TenantPaymentTest,
    ::testing::Values(
        PaymentCase{"amount", {{"id", 1}, {"amount", 12345.67}}, "Amount", "KSh 12,345.67",
                    [](const AccentCard& a) { return a.subtitle; }, "KSh 12,345.67"},
        PaymentCase{"amountAsText", {{"id", 1}, {"amount", "12345.67"}}, "Amount", "KSh 12,345.67",
                    [](const AccentCard& a) { return a.subtitle; }, "KSh 12,345.67"},
        PaymentCase{"amountAbsent", {{"id", 1}}, "Amount", "\u2014", [](const AccentCard& a) { return a.subtitle; }, "KSh 0.00"},
        PaymentCase{"methodCash", {{"id", 1}, {"payment_method", "cash"}}, "Method", "Cash",
                    [](const AccentCard& a) { return pagesCardPart(a, "Method"); }, "Cash"},
        PaymentCase{"methodAbsent", {{"id", 1}}, "Method", "-", [](const AccentCard& a) { return pagesCardPart(a, "Method"); },
                    "N/A"},
        PaymentCase{"placeAbsent", {{"id", 1}}, "Property / Unit", "- / -",
                    [](const AccentCard& a) { return pagesCardPart(a, "Property"); }, "- / Unit -"},
        PaymentCase{"place", {{"id", 1}, {"property_name", "Kilimani Court"}, {"unit_label", "C7"}}, "Property / Unit",
                    "Kilimani Court / C7", [](const AccentCard& a) { return pagesCardPart(a, "Property"); },
                    "Kilimani Court / Unit C7"},
        PaymentCase{"paidOnAbsent", {{"id", 1}}, "Paid On", "\u2014", [](const AccentCard& a) { return pagesCardPart(a, "Date"); },
                    "N/A"},
        PaymentCase{"paidOnNotADate", {{"id", 1}, {"paid_on", "yesterday"}}, "Paid On", "yesterday",
                    [](const AccentCard& a) { return pagesCardPart(a, "Date"); }, "yesterday"},
        PaymentCase{"code", {{"id", 1}, {"payment_code", "PAY-9"}}, "Payment Code", "PAY-9",
                    [](const AccentCard& a) { return pagesCardPart(a, "Payment Code"); }, "PAY-9"},
        PaymentCase{"codeAbsent", {{"id", 1}}, "Payment Code", "-",
                    [](const AccentCard& a) { return pagesCardPart(a, "Payment Code"); }, "N/A"},
        PaymentCase{"referenceAbsent", {{"id", 1}}, "Reference", "-", [](const AccentCard& a) { return a.title; }, "N/A"},
        PaymentCase{"receipt", {{"id", 5}}, "Actions", "Download Receipt", [](const AccentCard& a) { return a.trailingIcon; },
                    "download"},
        PaymentCase{"noIdNoReceipt", {{"payment_code", "PAY-9"}}, "Actions", "",
                    [](const AccentCard& a) { return a.trailingIcon; }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TenantPagesTest, AReceiptFromThePaymentsTabIsSavedThroughABillingControllerMadeForIt)
{
    serveTenantPage(server);
    server.on("GET", "/api/agent/tenants/8/payments",
              FixtureResponse::json(200, pagesAnswer({{"data", QJsonArray{QJsonObject{{"id", 77}, {"payment_code", "PAY-77"}, {"amount", 2500}},
                                                                          QJsonObject{{"payment_code", "PAY-X"}, {"amount", 100}}}},
                                                      {"pagination", QJsonObject{{"page", 1}, {"total", 2}, {"totalPages", 1}}}})));
    FixtureResponse pdf;
    pdf.status = 200;
    pdf.headers = {{"Content-Type", "application/pdf"}};
    pdf.body = "%PDF-1.4 receipt";
    server.on("GET", "/api/agent/billing/payments/77/receipt", pdf);
    Registry& registry = Registry::instance();
    // The fixture does not register this service, so the test does: the billing controller made
    // for the receipt needs it to reach the server.
    registry.put(new AgentBillingApiService(HttpHelper(server.baseUrl())));
    // Starting point of the test. Only because no controller is registered now does finding one at
    // the end show that the receipt created it.
    ASSERT_FALSE(registry.isRegistered<BillingController>());
    QTemporaryDir dir;
    ui.saveFolder = dir.path();

    PagesWindow w(1200);
    auto* page = w.put(new TenantDetailsScreen("8"));
    ASSERT_TRUE(spinUntil([&] { return page->paymentsModel()->rows().size() == 2; }));
    page->scaffold()->tabs()->setCurrentIndex(3);
    ListTableView* table = page->paymentsList()->table();
    ASSERT_TRUE(spinUntil([&] { return table->isVisible(); }));
    const auto* model = page->paymentsModel();
    const int actions = model->actionsColumn();
    ASSERT_GE(actions, 0);

    // The row without an id offers nothing: a press there neither asks nor opens a menu.
    EXPECT_TRUE(model->rowActions(1).isEmpty());
    EXPECT_EQ(model->data(model->index(1, actions), Qt::DisplayRole).toString(), "");
    // visualRect() is given in viewport coordinates, so the click goes to the viewport and not to
    // the table, whose origin differs by the header.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model->index(1, actions)).center());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(ui.count("loading"), 0);

    ASSERT_EQ(model->data(model->index(0, actions), Qt::DisplayRole).toString(), "Download Receipt");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model->index(0, actions)).center());
    // The file is named after the payment's id, 77, and not its code "PAY-77", followed by today's
    // date.
    const QString stem = "payment-receipt-77-" + QDate::currentDate().toString("yyyy-MM-dd");
    // Reads the folder anew on each call, so it can be used as a wait condition while the file is
    // being written.
    const auto savedFiles = [&] { return QDir(dir.path()).entryList({stem + "*.pdf"}, QDir::Files); };
    ASSERT_TRUE(spinUntil([&] { return !savedFiles().isEmpty(); }))
        << QDir(dir.path()).entryList(QDir::Files).join(",").toStdString() << " " << ui.messages("error").join("|").toStdString();
    EXPECT_TRUE(registry.isRegistered<BillingController>()) << "made and registered for the receipt";
    ASSERT_EQ(ui.messages("save").size(), 1);
    EXPECT_TRUE(ui.messages("save").first().startsWith(stem)) << ui.messages("save").first().toStdString();
    ASSERT_EQ(savedFiles().size(), 1);
    // Opens the saved file to check that it holds the body the server sent, not just that a file
    // of the right name exists.
    QFile saved(QDir(dir.path()).filePath(savedFiles().first()));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF-"));
    // Matches by prefix and not by the exact receipt path, so a request made for the row without
    // an id would be counted too.
    int receipts = 0;
    for (const auto& r : server.requests())
        receipts += r.path.startsWith("/api/agent/billing/payments/");
    EXPECT_EQ(receipts, 1) << "only the row with an id asked";
}

TEST_F(TenantPagesTest, AReceiptWhoseBillingControllerCannotBeMadeWritesItsConsoleLine)
{
    serveTenantPage(server);
    server.on("GET", "/api/agent/tenants/8/payments",
              FixtureResponse::json(200, pagesAnswer({{"data", QJsonArray{QJsonObject{{"id", 77}, {"payment_code", "PAY-77"}, {"amount", 2500}}}},
                                                      {"pagination", QJsonObject{{"page", 1}, {"total", 1}, {"totalPages", 1}}}})));
    // Registers a factory that throws when the controller is first wanted. Registering it does not
    // run it, so the page loads normally and the failure comes with the click on the receipt.
    Registry::instance().lazyPut<BillingController>(
        std::function<BillingController*()>([]() -> BillingController* { throw AppException(QStringLiteral("no billing")); }));
    // Has to exist before the click, since the error is written to the log and not shown through
    // the bridge.
    LogCapture log;
    PagesWindow w(1200);
    auto* page = w.put(new TenantDetailsScreen("8"));
    ASSERT_TRUE(spinUntil([&] { return page->paymentsModel()->rows().size() == 1; }));
    page->scaffold()->tabs()->setCurrentIndex(3);
    ListTableView* table = page->paymentsList()->table();
    ASSERT_TRUE(spinUntil([&] { return table->isVisible(); }));
    const auto* model = page->paymentsModel();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model->index(0, model->actionsColumn())).center());
    // The log line joins a fixed prefix with the text of the exception. No "loading" message may
    // have been shown by then, because the failure comes before the download begins.
    ASSERT_TRUE(spinUntil([&] { return log.contains("Error downloading receipt: "); }));
    EXPECT_TRUE(log.contains("no billing"));
    EXPECT_EQ(ui.count("loading"), 0);
}

} // namespace
