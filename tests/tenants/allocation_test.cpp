/*
 * Follows the allocation or relocation of a tenant from the controller through the dialog to the
 * JSON body that reaches a fixture HTTP server. The flow tests swap the dialog for a lambda and
 * look at the input it is handed; the send tests call the controller directly; the dialog tests
 * open a real AllocateUnitDialog in a window and press its controls. AllocationFixture holds the
 * server, router, window and shortened waits, and it sets process-wide hooks, so only one may live
 * at a time. A test that needs another answer registers it before the step that asks for it.
 */
#include "agent/api/agent_api_service.h"
#include "banking/api/agent_banking_api_service.h"
#include "lookups/api/lookups_api_service.h"
#include "ui/forms/bank_account_pickers.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"
#include "properties/properties_timings.h"
#include "properties/screens/allocate_unit_dialog.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_field.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Wraps a payload in the success envelope. List endpoints pass an object that has its own "data",
// so their rows end up two levels down, under data.data.
QJsonObject okData(const QJsonValue& data) { return {{"success", true}, {"data", data}}; }

// The form field around the control named `name` (or holding it).
FormField* fieldNamed(QWidget* root, const QString& name)
{
    for (auto* f : root->findChildren<FormField*>()) {
        QWidget* c = f->control();
        // The control may be the named widget itself or a container around it, as with a picker
        // made of several widgets, so both are tried.
        if (c && (c->objectName() == name || c->findChild<QWidget*>(name)))
            return f;
    }
    // Most callers use the result at once, so the name passed in must be an object name that
    // exists inside a form field of the dialog.
    return nullptr;
}

// Both the server's tenant list and the options in unitFirst come from these rows, so ids 31 and
// 32 mean the same person on either route.
const QJsonArray kTenantRows{QJsonObject{{"id", 31}, {"name", "Amani Kiptoo"}, {"email", "amani@example.com"}},
                             QJsonObject{{"id", 32}, {"name", "Neema Wanjiru"}, {"email", "neema@example.com"}}};

// The back end of the allocation flow and a window for its dialog.
struct AllocationFixture {
    // The short waits go in before anything else is built. As the first member, timings is also
    // destroyed last, after the window and the server.
    explicit AllocationFixture(QSize size = QSize(1280, 800)) : timings(Durations::overrideForTesting(shortTimings()))
    {
        // All five services talk to the fixture server and are registered before the controller is
        // looked up at the end of the constructor.
        Registry::instance().put(new PropertyApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/landlords", FixtureResponse::json(200, okData(QJsonObject{{"data", QJsonArray{}}})));
        server.on("GET", "/api/agent/properties", FixtureResponse::json(200, okData(QJsonObject{{"properties", QJsonArray{}}})));
        // Only the exact search "Nee" narrows the list to row 32. Any other request, with a
        // partial search or none, gets both rows.
        server.on("GET", "/api/agent/tenants", [](const RecordedRequest& r) {
            if (r.queryValue("search") == "Nee")
                return FixtureResponse::json(200, okData(QJsonObject{{"data", QJsonArray{kTenantRows[1]}}}));
            return FixtureResponse::json(200, okData(QJsonObject{{"data", kTenantRows}}));
        });
        server.on("GET", "/api/agent/banking/banks",
                  FixtureResponse::json(200, okData(QJsonArray{QJsonObject{{"id", 3}, {"name", "Equity Bank"}},
                                                               QJsonObject{{"id", 4}, {"name", "KCB"}}})));
        // The account carries both a name and an account_name, so a test can tell which of the two
        // the picker shows.
        server.on("GET", "/api/agent/banking/banks/3/accounts",
                  FixtureResponse::json(200, okData(QJsonArray{QJsonObject{{"id", 8}, {"bank_id", 3}, {"name", "x"},
                                                                           {"account_name", "Makao Rent Collection"},
                                                                           {"account_number", "0123456789"}}})));
        server.on("GET", "/api/agent/properties/unoccupied",
                  FixtureResponse::json(200, okData(QJsonObject{{"data", QJsonArray{
                                                                   QJsonObject{{"id", 1}, {"name", "Kilimani Heights"}, {"property_name", "Kilimani Heights"}},
                                                                   QJsonObject{{"id", 2}, {"name", "Ruaka Gardens"}, {"property_name", "Ruaka Gardens"}}}}})));
        // The delay lets the answer for property 2, asked for later, overtake this one.
        server.on("GET", "/api/agent/properties/1/unoccupied-units", [](const RecordedRequest&) {
            auto r = FixtureResponse::json(200, okData(QJsonObject{{"data", QJsonArray{
                QJsonObject{{"id", 11}, {"unit_label", "A1"}, {"rent_amount", 25000}, {"deposit_amount", 50000}}}}}));
            r.delayMs = 200;
            return r;
        });
        // Three kinds of unit: one with both amounts, one with neither, and one whose id is the
        // text "41". The last has to match the number 41 in currentUnitIds when a relocation
        // leaves out units already held.
        server.on("GET", "/api/agent/properties/2/unoccupied-units",
                  FixtureResponse::json(200, okData(QJsonObject{{"data", QJsonArray{
                      QJsonObject{{"id", 21}, {"unit_label", "B1"}, {"rent_amount", 18000}, {"deposit_amount", 18000}},
                      QJsonObject{{"id", 22}, {"unit_label", "B2"}},
                      QJsonObject{{"id", "41"}, {"unit_label", "C7"}, {"rent_amount", 30000}}}}})));
        window.resize(size);
        window.show();
        // The root window and router are plain pointers to members of this fixture, which is why
        // the destructor has to take them back.
        DialogUtils::setRootWindow(&window);
        RouterDelegate::setRoot(&router);
        // The lookup comes after the answers are registered, because the controller starts its
        // first load on its own.
        Registry::instance().lazyPut<PropertyController>();
        controller = &Registry::instance().find<PropertyController>();
        // Its own first load answers before a test reads the loading flag of its flow.
        EXPECT_TRUE(spinUntil([&] { return !controller->isLoading(); }));
    }
    ~AllocationFixture()
    {
        // The opener outlives the test in static storage while its lambda refers to the test's
        // locals. Left in place, a later test could call into variables that are gone.
        PropertyController::setAllocationDialogOpener({});
        RouterDelegate::setRoot(nullptr);
        DialogUtils::setRootWindow(nullptr);
    }
    static Durations shortTimings()
    {
        // Starting from the current values keeps the other durations as they are. The 60 ms
        // debounce is short to wait for, yet long enough for keys typed in one go to count as one
        // search.
        Durations d = Durations::current();
        d.of<PropertyTimings>().refreshWait = std::chrono::milliseconds(1);
        d.kit.pickListDebounce = std::chrono::milliseconds(60);
        return d;
    }
    // Compares the path without its query, so a dropdown, a search and a paged request to the same
    // path all count together.
    int count(const QString& method, const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == method && r.path == path;
        return n;
    }
    AllocateUnitDialog* open(AllocationDialogInput input)
    {
        // The task of the dialog ends only when the dialog closes, so it is started without
        // waiting and the test goes on with the open form. The wait below is for any dialog on
        // top; with one already open it is met at once.
        auto* dialog = new AllocateUnitDialog(controller, std::move(input), &window);
        fireAndForget(FormDialog::open(dialog, &window), "test");
        EXPECT_TRUE(spinUntil([&] { return ModalHost::topDialog(&window) != nullptr; }));
        return dialog;
    }
    template <class T>
    T* topContent() const
    {
        ModalHost* h = ModalHost::topDialog(&window);
        // findChild does not look at the object it is called on, so the content itself is tried
        // last. The result is null when no dialog is open or the top one holds no T, which lets
        // tests use it to wait for a dialog to appear or go.
        return h ? h->content()->findChild<T*>() ? h->content()->findChild<T*>() : qobject_cast<T*>(h->content()) : nullptr;
    }
    QJsonObject lastPost() const
    {
        // Walks from the newest request back, since refreshes by GET may follow the POST. Without
        // a POST the result is an empty object, which equals no expected body here.
        for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it)
            if (it->method == "POST")
                return it->jsonBody();
        return {};
    }

    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    RouterDelegate router{QStringLiteral("/agent/properties/5")};
    QWidget window;
    PropertyController* controller = nullptr;
};

// Input for a start from a unit: the tenant is still open and propertyOptions stays unset. The
// default unit has rent and deposit of 45000; a test passes its own unit to leave them out.
AllocationDialogInput unitFirst(const QJsonObject& unit = {{"id", 5}, {"unit_label", "C7"}, {"rent_amount", 45000}, {"deposit_amount", 45000}})
{
    AllocationDialogInput in;
    in.propertyId = "7";
    in.propertyName = "Westlands Court";
    in.unitData = unit;
    QList<QJsonObject> tenants;
    for (const auto& t : kTenantRows)
        tenants << t.toObject();
    in.tenantOptions = tenants;
    // One bank only, although the server lists two, so a picker with one entry shows that the
    // dialog uses what it was given.
    in.banks = {QJsonObject{{"id", 3}, {"name", "Equity Bank"}}};
    return in;
}

// Input for a start from a tenant: the property and unit are still open and tenantOptions stays
// unset. fromUnit stands for a relocation begun at a particular unit; without it there is no
// "Moving from" line and no from_unit_id.
AllocationDialogInput tenantFirst(bool relocation, std::optional<QString> fromUnit = std::nullopt)
{
    AllocationDialogInput in;
    in.tenantId = "9";
    in.tenantName = "Grace Achieng";
    in.propertyOptions = QList<QJsonObject>{QJsonObject{{"id", 1}, {"name", "Kilimani Heights"}},
                                            QJsonObject{{"id", 2}, {"name", "Ruaka Gardens"}}};
    in.isRelocation = relocation;
    // Unit 41 is the one property 2 lists as "41", so the dialog has something to leave out.
    if (relocation)
        in.currentUnitIds = QList<qint64>{41};
    in.fromUnitId = fromUnit;
    if (fromUnit)
        in.fromUnitLabel = "C7";
    return in;
}

// ---- the flow in the controller ----

TEST(AllocationFlow, FromAUnitGathersTenantsAndBanksThenFetchesThePropertyAgain)
{
    AllocationFixture f;
    f.server.on("GET", "/api/agent/properties/7", FixtureResponse::json(200, okData(QJsonObject{{"id", 7}, {"property_name", "Westlands Court"}})));
    std::optional<AllocationDialogInput> seen;
    bool loadingWhileOpen = true;
    // Stands in for the dialog. Returning true reports a finished allocation, and that is what
    // makes the flow read the property again afterwards.
    PropertyController::setAllocationDialogOpener([&](AllocationDialogInput in) -> QCoro::Task<bool> {
        seen = in;
        loadingWhileOpen = f.controller->isLoading();
        co_return true;
    });
    ASSERT_TRUE(spinUntil([&] { return !f.controller->isLoading(); })); // its own first page
    // The spy starts once the first load is over, so its first entry is the flow's own switch to
    // loading. The second is the switch back before the dialog opens.
    QSignalSpy loading(f.controller, &PropertyController::isLoadingChanged);
    runTask(f.controller->showAllocateUnitDialog("7", "Westlands Court", QJsonObject{{"id", 5}, {"unit_label", "C7"}}));
    ASSERT_TRUE(seen);
    EXPECT_FALSE(loadingWhileOpen);
    ASSERT_GE(loading.size(), 2);
    EXPECT_TRUE(loading[0][0].toBool());
    ASSERT_TRUE(seen->tenantOptions);
    EXPECT_EQ(seen->tenantOptions->size(), 2);
    EXPECT_FALSE(seen->propertyOptions);
    EXPECT_EQ(seen->banks.size(), 2);
    for (const auto& r : f.server.requests())
        if (r.path == "/api/agent/tenants") {
            // The query must be exactly this one pair, with no page or search key beside it.
            EXPECT_EQ(r.query, (QList<QPair<QString, QString>>{{"dropdown", "true"}}));
        }
    EXPECT_EQ(f.count("GET", "/api/agent/properties/7"), 1);
    EXPECT_FALSE(f.controller->isLoading());
}

TEST(AllocationFlow, ARelocationReadsTheTenantsUnitsAndRefreshesTheTenant)
{
    AllocationFixture f;
    f.router.toNamed("/agent/tenants/9");
    // The units come from both unit_id and the nested list: "41" and 41 merge into one, 43 is
    // added, and "x" is dropped because it is no number. That leaves 41 and 43.
    f.server.on("GET", "/api/agent/tenants/9/properties-units",
                FixtureResponse::json(200, okData(QJsonArray{QJsonObject{{"id", 2}, {"unit_id", "41"},
                                                                         {"units", QJsonArray{QJsonObject{{"id", 41}}, QJsonObject{{"id", 43}}}}},
                                                             QJsonObject{{"id", 3}, {"units", QJsonArray{QJsonObject{{"id", "x"}}}}}})));
    f.server.on("GET", "/api/agent/tenants/9", FixtureResponse::json(200, okData(QJsonObject{{"id", 9}})));
    Registry::instance().lazyPut<TenantController>();
    // The result is not needed; the lookup is there so that the tenant controller exists before
    // the relocation ends.
    Registry::instance().find<TenantController>();
    std::optional<AllocationDialogInput> seen;
    PropertyController::setAllocationDialogOpener([&](AllocationDialogInput in) -> QCoro::Task<bool> {
        seen = in;
        co_return true;
    });
    runTask(f.controller->showAllocateTenantDialog("9", "Grace Achieng", true));
    ASSERT_TRUE(seen && seen->currentUnitIds);
    EXPECT_EQ(*seen->currentUnitIds, (QList<qint64>{41, 43}));
    EXPECT_EQ(seen->propertyOptions->size(), 2);
    EXPECT_FALSE(seen->tenantOptions);
    EXPECT_FALSE(seen->fromUnitId);
    // The refreshes may arrive after the flow has returned, so they are waited for, not read at
    // once.
    ASSERT_TRUE(spinUntil([&] { return f.count("GET", "/api/agent/tenants/9") == 1; }));
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& r : f.server.requests())
            if (r.path == "/api/agent/tenants" && r.hasQueryKey("page"))
                return true;
        return false;
    }));
}

TEST(AllocationFlow, ABanksFailureIsShownAndTheDialogStillOpens)
{
    AllocationFixture f;
    f.server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(500, QJsonObject{{"message", "Bank service down"}}));
    bool opened = false;
    PropertyController::setAllocationDialogOpener([&](AllocationDialogInput in) -> QCoro::Task<bool> {
        // Becomes true only if the dialog is opened and its bank list is empty, so one flag covers
        // both points.
        opened = in.banks.isEmpty();
        co_return false;
    });
    runTask(f.controller->showAllocateTenantDialog("9", "Grace Achieng"));
    EXPECT_TRUE(opened);
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.messages("error")[0], "Failed to load banks: Bank service down");
}

TEST(AllocationFlow, AFailureWhileGatheringOpensNothing)
{
    AllocationFixture f;
    // Properties, unlike banks, are needed to allocate at all, so this failure ends the flow
    // before the dialog.
    f.server.on("GET", "/api/agent/properties/unoccupied", FixtureResponse::json(500, QJsonObject{{"message", "boom"}}));
    bool opened = false;
    PropertyController::setAllocationDialogOpener([&](AllocationDialogInput) -> QCoro::Task<bool> {
        opened = true;
        co_return false;
    });
    runTask(f.controller->showAllocateTenantDialog("9", "Grace Achieng"));
    EXPECT_FALSE(opened);
    ASSERT_EQ(f.ui.count("error"), 1);
    EXPECT_TRUE(f.ui.messages("error")[0].startsWith("Failed to initiate action: "));
    EXPECT_FALSE(f.controller->isLoading());
}

// One server answer and the message it must lead to. The name becomes part of the test's name, so
// it has to be unique and made of letters, digits or underscores.
struct SendCase {
    const char* name;
    bool relocation;
    FixtureResponse answer;
    const char* kind;
    const char* title;
    const char* text;
    std::optional<QString> warning;
};

class AllocationSendTest : public ::testing::TestWithParam<SendCase> {};

TEST_P(AllocationSendTest, ShowsItsTexts)
{
    const auto& c = GetParam();
    AllocationFixture f;
    const QString path = c.relocation ? "/api/agent/tenants/9/relocate" : "/api/agent/tenants/9/allocate";
    f.server.on("POST", path, c.answer);
    // The controller's start-up list load settles first: the check below is of the change's own busy mark.
    ASSERT_TRUE(spinUntil([&] { return !f.controller->isLoading(); }));
    // Goes straight to the controller with a body of one key, which must reach the server
    // unchanged.
    const bool ok = c.relocation ? runTask(f.controller->relocateUnit("9", {{"unit_id", "21"}}))
                                 : runTask(f.controller->allocateUnit("9", {{"unit_id", "21"}}));
    // The returned flag and the kind of message have to agree, because the caller decides by the
    // flag alone.
    EXPECT_EQ(ok, QByteArray(c.kind) == "success");
    ASSERT_EQ(f.ui.shown.size(), 1);
    EXPECT_EQ(f.ui.shown[0].kind, c.kind);
    EXPECT_EQ(f.ui.shown[0].title, c.title);
    EXPECT_EQ(f.ui.shown[0].message, c.text);
    if (ok) {
        EXPECT_EQ(f.ui.successWarnings.value(0), c.warning);
    }
    EXPECT_EQ(f.lastPost(), (QJsonObject{{"unit_id", "21"}}));
    EXPECT_FALSE(f.controller->isLoading());
}

const char* kWarning = "Deposit paid (KES 20,000.00) is below the required KES 45,000.00; the balance has been billed.";

// A message from the server replaces the default success or refusal text. The title separates two
// sorts of failure: a 200 with success false is "Allocation Failed" or "Relocation Failed", while
// a 422 is a plain "Error" with the exception text in it.
INSTANTIATE_TEST_SUITE_P(
    Answers, AllocationSendTest,
    ::testing::Values(
        SendCase{"allocated", false, FixtureResponse::json(201, QJsonObject{{"success", true}, {"data", QJsonObject{{"lease_id", 1}}}}),
                 "success", "Success", "Unit allocated successfully", std::nullopt},
        SendCase{"allocatedWithWarning", false,
                 FixtureResponse::json(201, QJsonObject{{"success", true}, {"message", "Unit allocated"},
                                                        {"data", QJsonObject{{"warning_message", kWarning}}}}),
                 "success", "Success", "Unit allocated", QString::fromUtf8(kWarning)},
        SendCase{"allocationRefused", false, FixtureResponse::json(200, QJsonObject{{"success", false}}), "error",
                 "Allocation Failed", "Unable to allocate unit.", std::nullopt},
        SendCase{"allocationError", false, FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Unit is not vacant"}}),
                 "error", "Error", "An unexpected error occurred: Exception: Unit is not vacant", std::nullopt},
        SendCase{"relocated", true, FixtureResponse::json(200, QJsonObject{{"success", true}}), "success", "Relocation Success",
                 "Tenant moved to new room successfully", std::nullopt},
        SendCase{"relocationRefused", true, FixtureResponse::json(200, QJsonObject{{"success", false}, {"message", "No active lease"}}),
                 "error", "Relocation Failed", "No active lease", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the dialog ----

struct ConfigurationCase {
    const char* name;
    // A function rather than a value, so the input is built when the test runs and not while the
    // test list is put together.
    std::function<AllocationDialogInput()> input;
    const char* title;
    const char* subtitle;
    const char* confirm;
    // Also decides the property box: exactly one of the two pickers exists in a dialog.
    bool tenantPicker;
    const char* movingFrom; // nullptr: no such line
};

class AllocationConfigurationTest : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(AllocationConfigurationTest, TitlesFieldsAndConfirmText)
{
    const auto& c = GetParam();
    AllocationFixture f;
    auto* d = f.open(c.input());
    EXPECT_EQ(d->findChild<PlainLabel*>("formTitle")->text(), c.title);
    EXPECT_EQ(d->findChild<PlainLabel*>("formSubtitle")->text(), c.subtitle);
    EXPECT_EQ(d->submitButton()->text(), c.confirm);
    EXPECT_EQ(d->tenantButton() != nullptr, c.tenantPicker);
    EXPECT_EQ(d->propertyBox() != nullptr, !c.tenantPicker);
    // Null is the expected result in three of the four cases, so the label is compared only when
    // it exists.
    auto* moving = d->findChild<PlainLabel*>("movingFrom");
    EXPECT_EQ(moving != nullptr, c.movingFrom != nullptr);
    if (moving) {
        EXPECT_EQ(moving->text(), c.movingFrom);
    }
    for (const char* section : {"Tenant & Unit Selection", "Lease & Financials", "Payment Integration", "Dates & Agreement"}) {
        bool found = false;
        // The headings share one object name, so they are told apart by text; their order is not
        // checked.
        for (auto* l : d->findChildren<PlainLabel*>("allocationSection"))
            found = found || l->text() == section;
        EXPECT_TRUE(found) << section;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, AllocationConfigurationTest,
    ::testing::Values(
        ConfigurationCase{"unitFirst", [] { return unitFirst(); }, "Allocate Unit", "Allocating C7 in Westlands Court",
                          "Confirm Allocation", true, nullptr},
        ConfigurationCase{"tenantFirst", [] { return tenantFirst(false); }, "Allocate Unit", "Allocating unit to Grace Achieng",
                          "Confirm Allocation", false, nullptr},
        ConfigurationCase{"relocationFromList", [] { return tenantFirst(true); }, "Relocating Grace Achieng",
                          "Moving Grace Achieng to a new room", "Confirm Relocation", false, nullptr},
        ConfigurationCase{"relocationFromDrawer", [] { return tenantFirst(true, QString("41")); }, "Relocating Grace Achieng",
                          "Moving Grace Achieng to a new room", "Confirm Relocation", false, "Moving from C7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AllocateUnitDialog, UnitFirstOpensFilledAndAsksForATenant)
{
    AllocationFixture f;
    auto* d = f.open(unitFirst());
    EXPECT_EQ(d->rent()->text(), "45000");
    // A rent that comes with the unit cannot be typed over; a unit without one leaves the field
    // open, as the second dialog below shows.
    EXPECT_TRUE(d->rent()->lineEdit()->isReadOnly());
    EXPECT_EQ(d->depositPaid()->text(), "45000");
    EXPECT_EQ(d->requiredDepositLine()->text(), "Required deposit for this unit: Ksh 45000.00");
    EXPECT_EQ(d->tenantButton()->text(), "Select Tenant");
    // The field shows its message from the start, before any press of the submit button.
    EXPECT_EQ(fieldNamed(d, "tenantPicker")->message(), "Please select a tenant");
    EXPECT_EQ(d->startDate()->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(d->dueDay()->text(), "1");
    EXPECT_EQ(d->billingBox()->currentData().toString(), "monthly");

    // This dialog opens above the first. With no deposit on the unit the line reads 0.00 while the
    // paid field stays empty, not "0".
    auto* without = f.open(unitFirst({{"id", 6}, {"unit_label", "C8"}}));
    EXPECT_EQ(without->requiredDepositLine()->text(), "Required deposit for this unit: Ksh 0.00");
    EXPECT_EQ(without->depositPaid()->text(), "");
    EXPECT_FALSE(without->rent()->lineEdit()->isReadOnly());
}

TEST(AllocateUnitDialog, TheTenantSearchShowsItsOwnListAndTheFieldKeepsTheOpeningOptions)
{
    AllocationFixture f;
    auto* d = f.open(unitFirst());
    d->tenantButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.topContent<SearchablePickList>() != nullptr; }));
    auto* search = f.topContent<SearchablePickList>();
    ASSERT_EQ(search->list()->count(), 3); // "All Tenants" and the two options, without a request
    EXPECT_EQ(search->list()->item(0)->text(), "All Tenants");
    const int before = f.count("GET", "/api/agent/tenants");
    EXPECT_EQ(before, 0);
    QTest::keyClicks(search->searchField(), "Nee");
    // Two entries are "All Tenants" and the one match. The loading flag is checked too, so that
    // the answer has been fully taken in.
    ASSERT_TRUE(spinUntil([&] { return search->list()->count() == 2 && !search->isLoading(); }));
    EXPECT_EQ(f.server.lastRequest().queryValue("search"), "Nee");
    for (const auto& item : search->items())
        if (item.label == "Neema Wanjiru")
            Q_EMIT search->chosen(item);
    ASSERT_TRUE(spinUntil([&] { return d->chosenTenant() == QString("32"); }));
    EXPECT_EQ(d->tenantButton()->text(), "Neema Wanjiru");
    EXPECT_EQ(d->tenantEmail()->text(), "neema@example.com");
    EXPECT_EQ(fieldNamed(d, "tenantPicker")->message(), "");
    // Clearing the choice must bring the message back, not leave the field looking filled.
    d->chooseTenant(std::nullopt);
    EXPECT_EQ(fieldNamed(d, "tenantPicker")->message(), "Please select a tenant");
}

TEST(AllocateUnitDialog, UnitsFollowThePropertyChosenNowAndFillRentAndDeposit)
{
    AllocationFixture f;
    auto* d = f.open(tenantFirst(false));
    d->chooseProperty(QString("1")); // slow answer
    // The second choice is made only once the first request has reached the server, so that two
    // answers really are on their way.
    ASSERT_TRUE(f.server.waitForRequests(1));
    d->chooseProperty(QString("2"));
    ASSERT_TRUE(spinUntil([&] { return !d->isLoadingUnits() && d->unitOptions().size() == 3; }));
    // 300 ms outlasts the 200 ms delay. Had the late answer been taken, the list would shrink from
    // three units to the single unit of property 1.
    spinFor(300); // property 1's late answer is dropped
    EXPECT_EQ(d->unitOptions().size(), 3);
    EXPECT_EQ(d->unitBox()->count(), 3);
    d->chooseUnit(QString("21"));
    EXPECT_EQ(d->rent()->text(), "18000");
    EXPECT_TRUE(d->rent()->lineEdit()->isReadOnly());
    EXPECT_EQ(d->requiredDeposit(), Money::fromWhole(18000));
    d->chooseUnit(QString("22")); // no rent, no deposit
    EXPECT_EQ(d->rent()->text(), "");
    EXPECT_FALSE(d->rent()->lineEdit()->isReadOnly());
    EXPECT_EQ(d->depositPaid()->text(), "");
    EXPECT_EQ(d->requiredDeposit(), Money());
    EXPECT_EQ(d->requiredDepositLine()->text(), "Required deposit for this unit: Ksh 0.00");
    d->chooseProperty(QString("1"));
    // The chosen unit is gone at once, without waiting for the new property's units, so a unit can
    // never be sent with the wrong property.
    EXPECT_FALSE(d->chosenUnit());
}

TEST(AllocateUnitDialog, ARelocationLeavesOutTheTenantsUnitsAndRefusesThem)
{
    AllocationFixture f;
    auto* d = f.open(tenantFirst(true));
    d->chooseProperty(QString("2"));
    ASSERT_TRUE(spinUntil([&] { return !d->isLoadingUnits() && !d->unitOptions().isEmpty(); }));
    QStringList ids;
    for (const auto& u : d->unitOptions())
        ids << AllocateUnitDialog::optionValue(u).value_or("");
    EXPECT_EQ(ids, (QStringList{"21", "22"})); // "41" is held already
    // The list no longer offers this unit, so it is set directly to reach the check made on
    // submit.
    d->chooseUnit(QString("41"));
    // The rent is typed so that an empty required field is not what stops the submit.
    d->rent()->setText("30000");
    d->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.shown[0].title, "Invalid Selection");
    EXPECT_EQ(f.ui.shown[0].message, "Tenant is already in this unit. Please select a different unit for relocation.");
    // The refusal has to come before anything is sent, and the dialog must be ready for another
    // try.
    EXPECT_EQ(f.count("POST", "/api/agent/tenants/9/relocate"), 0);
    EXPECT_FALSE(d->isBusy());
}

TEST(AllocateUnitDialog, TheDueDayAndAmountChecks)
{
    struct Case {
        const char* due;
        const char* message;
    };
    AllocationFixture f;
    auto* d = f.open(unitFirst());
    d->chooseTenant(QString("31"));
    auto* due = fieldNamed(d, "dueDay");
    // Both ends of the range are tried from either side: 1 and 31 pass, 0 and 32 do not. Letters
    // and an empty field get the same message.
    for (const Case& c : {Case{"0", "1-31"}, Case{"1", ""}, Case{"31", ""}, Case{"32", "1-31"}, Case{"a", "1-31"}, Case{"", "1-31"}}) {
        d->dueDay()->setText(c.due);
        d->validate();
        EXPECT_EQ(due->message(), c.message) << c.due;
    }
    struct AmountCase {
        const char* text;
        const char* message;
    };
    auto* deposit = fieldNamed(d, "depositPaid");
    // Empty is allowed because paying now is optional. 1000000000000 is one cent above the limit
    // of 999999999999.99, and a fraction such as 20000.50 passes.
    for (const AmountCase& c : {AmountCase{"", ""}, AmountCase{"abc", "Invalid amount"}, AmountCase{"-5", "Can't be negative"},
                                AmountCase{"1000000000000", "Must not exceed 999999999999.99"}, AmountCase{"20000.50", ""}}) {
        d->depositPaid()->setText(c.text);
        d->validate();
        EXPECT_EQ(deposit->message(), c.message) << c.text;
    }
    // The field is read-only for typing here, but setText still changes it, so the empty case can
    // be reached.
    d->rent()->setText("");
    d->validate();
    EXPECT_EQ(fieldNamed(d, "rentAmount")->message(), "Required");
}

TEST(AllocateUnitDialog, TheEndDateNeverLiesBeforeTheStart)
{
    AllocationFixture f;
    auto* d = f.open(unitFirst());
    // The earliest end date follows the start date, which is today in a new form.
    EXPECT_EQ(d->endDate()->firstDate(), QDate::currentDate());
    QTest::mouseClick(d->endDate()->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.topContent<DateRangePicker>() != nullptr; }));
    auto* picker = f.topContent<DateRangePicker>();
    // With no end date set, the picker opens a year ahead: 365 days from today.
    EXPECT_EQ(picker->startCalendar()->selectedDate(), QDate::currentDate().addDays(365));
    picker->setStart(QDate::currentDate().addDays(30));
    picker->applyButton()->click();
    ASSERT_TRUE(spinUntil([&] { return d->endDate()->date() == QDate::currentDate().addDays(30); }));
    // The first picker must be gone before the next click, or the wait after it would find the old
    // one again.
    ASSERT_TRUE(spinUntil([&] { return f.topContent<DateRangePicker>() == nullptr; }));
    QTest::mouseClick(d->startDate()->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.topContent<DateRangePicker>() != nullptr; }));
    picker = f.topContent<DateRangePicker>();
    // The start date has fixed limits and may lie in the past, unlike the end date, which is tied
    // to the start.
    EXPECT_EQ(picker->startCalendar()->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(picker->startCalendar()->maximumDate(), QDate(2101, 1, 1));
    picker->setStart(QDate::currentDate().addDays(60));
    picker->applyButton()->click();
    // The end stands at 30 days from now, so a start at 60 days passes it.
    ASSERT_TRUE(spinUntil([&] { return d->startDate()->date() == QDate::currentDate().addDays(60); }));
    EXPECT_FALSE(d->endDate()->date()); // moved past the end: the end is cleared
    EXPECT_EQ(d->endDate()->firstDate(), QDate::currentDate().addDays(60));
}

TEST(AllocateUnitDialog, BankAccountsComeFromTheChosenBank)
{
    AllocationFixture f;
    auto* d = f.open(unitFirst());
    auto* rentBankField = fieldNamed(d, "rentBank");
    // The field exists from the start and is only hidden. isVisibleTo asks about the dialog alone,
    // so the answer does not depend on what the platform shows.
    EXPECT_FALSE(rentBankField->isVisibleTo(d));
    d->rentMethodBox()->setCurrentIndex(d->rentMethodBox()->findData("bank"));
    EXPECT_TRUE(rentBankField->isVisibleTo(d));
    QComboBox* banks = d->rentBank()->banks();
    ASSERT_EQ(banks->count(), 1);
    EXPECT_EQ(banks->itemText(0), "Equity Bank");
    // With a tenant chosen, the missing tenant is not what holds the form back, and the bank
    // fields can be looked at by themselves.
    d->chooseTenant(QString("31"));
    d->submitButton()->click();
    spinFor(30);
    EXPECT_EQ(rentBankField->message(), "Required");
    EXPECT_EQ(fieldNamed(d, "rentAccount")->message(), "Required");
    banks->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which QComboBox keeps for a choice by the user, so
    // the test sends it to start the account request.
    Q_EMIT banks->activated(0);
    ASSERT_TRUE(spinUntil([&] { return d->rentBank()->accounts()->count() == 1; }));
    EXPECT_EQ(f.server.lastRequest().path, "/api/agent/banking/banks/3/accounts");
    EXPECT_EQ(d->rentBank()->accounts()->itemText(0), "Makao Rent Collection - 0123456789");
    // Another method hides the pair and clears it.
    d->rentMethodBox()->setCurrentIndex(d->rentMethodBox()->findData("cash"));
    EXPECT_FALSE(rentBankField->isVisibleTo(d));
    EXPECT_FALSE(d->rentBank()->bank());
}

// One way through the form: which input opens it, what is filled in, where the POST goes and which
// body it must carry.
struct BodyCase {
    const char* name;
    std::function<AllocationDialogInput()> input;
    std::function<void(AllocateUnitDialog&)> fill;
    const char* path;
    QJsonObject expected;
};

class AllocationBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(AllocationBodyTest, SendsTheSixteenKeys)
{
    const auto& c = GetParam();
    AllocationFixture f;
    f.server.on("POST", c.path, FixtureResponse::json(201, QJsonObject{{"success", true}}));
    f.server.on("GET", "/api/agent/properties/7", FixtureResponse::json(200, okData(QJsonObject{{"id", 7}})));
    auto* d = f.open(c.input());
    c.fill(*d);
    d->submitButton()->click();
    // The dialog closes by itself once the server has accepted the change, so its absence marks
    // the end of the request.
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
    QJsonObject expected = c.expected;
    // Today's date is put in while the test runs, because the cases themselves are built earlier,
    // at program start.
    expected["lease_start_date"] = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_EQ(f.lastPost(), expected);
    EXPECT_EQ(f.lastPost().size(), 16);
}

// The body of an untouched unitFirst form with no deposit paid; each case names only what differs.
// Ids travel as text and amounts as numbers. A misspelt key in changes would add a seventeenth key
// and fail the comparison.
QJsonObject allocationBody(const QJsonObject& changes)
{
    QJsonObject o{{"property_id", "7"},           {"unit_id", "5"},
                  {"lease_start_date", ""},        {"lease_end_date", QJsonValue::Null},
                  {"rent_amount", 45000},          {"deposit_amount", 45000},
                  {"deposit_paid_amount", QJsonValue::Null}, {"billing_frequency", "monthly"},
                  {"payment_due_day", 1},          {"from_unit_id", QJsonValue::Null},
                  {"rent_payment_method", QJsonValue::Null}, {"deposit_payment_method", QJsonValue::Null},
                  {"rent_bank_account_id", QJsonValue::Null}, {"deposit_bank_account_id", QJsonValue::Null},
                  {"auto_process_rent", false},    {"auto_process_deposit", false}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

// The cases keep close values apart: a method never chosen is null while "none" is sent as text,
// and only cash turns automatic processing on. A deposit not paid now is null, yet deposit_amount
// still carries what the unit requires: 45000, 18000, or 0 for a unit that names none.
INSTANTIATE_TEST_SUITE_P(
    Bodies, AllocationBodyTest,
    ::testing::Values(
        BodyCase{"unitFirstNoMethods", [] { return unitFirst(); },
                 [](AllocateUnitDialog& d) {
                     d.chooseTenant(QString("31"));
                     d.depositPaid()->setText(""); // nothing paid, no deposit method
                 },
                 "/api/agent/tenants/31/allocate", allocationBody({})},
        BodyCase{"unitFirstDepositByCashRentNone", [] { return unitFirst(); },
                 [](AllocateUnitDialog& d) {
                     d.chooseTenant(QString("32"));
                     d.depositPaid()->setText("20000");
                     d.depositMethodBox()->setCurrentIndex(d.depositMethodBox()->findData("cash"));
                     d.rentMethodBox()->setCurrentIndex(d.rentMethodBox()->findData("none"));
                     d.dueDay()->setText("5");
                     d.billingBox()->setCurrentIndex(d.billingBox()->findData("quarterly"));
                 },
                 "/api/agent/tenants/32/allocate",
                 allocationBody({{"deposit_paid_amount", 20000}, {"deposit_payment_method", "cash"},
                                 {"rent_payment_method", "none"}, {"auto_process_deposit", true},
                                 {"payment_due_day", 5}, {"billing_frequency", "quarterly"}})},
        BodyCase{"relocationFromTheDrawer", [] { return tenantFirst(true, QString("41")); },
                 [](AllocateUnitDialog& d) {
                     d.chooseProperty(QString("2"));
                     // The units arrive by request, so the choice has to wait until they are
                     // there.
                     spinUntil([&] { return !d.isLoadingUnits() && !d.unitOptions().isEmpty(); });
                     d.chooseUnit(QString("21"));
                     d.depositPaid()->setText(""); // the unit's deposit, not paid now
                 },
                 "/api/agent/tenants/9/relocate",
                 allocationBody({{"property_id", "2"}, {"unit_id", "21"}, {"rent_amount", 18000},
                                 {"deposit_amount", 18000}, {"from_unit_id", "41"}})},
        BodyCase{"allocationFromTheList", [] { return tenantFirst(false); },
                 [](AllocateUnitDialog& d) {
                     d.chooseProperty(QString("2"));
                     spinUntil([&] { return !d.isLoadingUnits() && !d.unitOptions().isEmpty(); });
                     d.chooseUnit(QString("22"));
                     // Unit 22 has no rent, so the field is open and must be filled before the
                     // form can be sent.
                     d.rent()->setText("15000");
                 },
                 "/api/agent/tenants/9/allocate",
                 allocationBody({{"property_id", "2"}, {"unit_id", "22"}, {"rent_amount", 15000}, {"deposit_amount", 0}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AllocateUnitDialog, AFailureKeepsTheDialogAndADoublePressSendsOnce)
{
    AllocationFixture f;
    f.server.on("POST", "/api/agent/tenants/31/allocate", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Unit is not vacant"}});
        // Holds the first request open so that the second click lands while the form is still
        // busy.
        r.delayMs = 100;
        return r;
    });
    auto* d = f.open(unitFirst());
    d->chooseTenant(QString("31"));
    // The deposit field opens filled with 45000, so a method is needed or the form would be
    // refused before it sends.
    d->depositMethodBox()->setCurrentIndex(d->depositMethodBox()->findData("cash"));
    d->submitButton()->click();
    d->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1 && !d->isBusy(); }));
    EXPECT_EQ(f.count("POST", "/api/agent/tenants/31/allocate"), 1);
    EXPECT_NE(ModalHost::topDialog(&f.window), nullptr);
    // What was entered stays, so the user can correct it and send again.
    EXPECT_EQ(d->chosenTenant(), QString("31"));
    EXPECT_EQ(d->rent()->text(), "45000");
}

// A deposit paid now with no method would go out as nothing paid: the method
// field refuses it; "No Payment (Bill Only)" or no amount goes through.
TEST(AllocateUnitDialog, ADepositPaidWithoutAMethodIsRefusedAtTheMethod)
{
    struct Case {
        const char* paid;
        const char* method; // "": none chosen
        // "refused" is only a marker for the full text below; an empty string means no message.
        const char* message;
    };
    AllocationFixture f;
    auto* d = f.open(unitFirst());
    d->chooseTenant(QString("31"));
    auto* method = fieldNamed(d, "depositMethod");
    ASSERT_NE(method, nullptr);
    const QString refused = "Select how the deposit was paid, or clear Deposit Paid Now";
    // An amount of 0 counts as nothing paid, just like an empty field, and needs no method.
    for (const Case& c : {Case{"45000", "", "refused"}, Case{"20000", "", "refused"}, Case{"", "", ""}, Case{"0", "", ""},
                          Case{"20000", "cash", ""}, Case{"20000", "none", ""}}) {
        d->depositPaid()->setText(c.paid);
        // Index -1 clears the box, the state of a form in which no method was ever chosen.
        d->depositMethodBox()->setCurrentIndex(*c.method ? d->depositMethodBox()->findData(c.method) : -1);
        d->validate();
        EXPECT_EQ(method->message(), *c.message ? refused : QString()) << c.paid << " " << c.method;
    }
    // The table only called validate; this part shows that the submit button obeys the same rule.
    d->depositPaid()->setText("20000");
    d->depositMethodBox()->setCurrentIndex(-1);
    d->submitButton()->click();
    // There is no event to wait for when nothing should happen, so the test gives a wrong request
    // 30 ms to show up.
    spinFor(30);
    EXPECT_EQ(f.count("POST", "/api/agent/tenants/31/allocate"), 0);
    EXPECT_EQ(method->message(), refused);
}

TEST(AllocateUnitDialog, ASubmitWithoutATenantIsRefused)
{
    AllocationFixture f;
    auto* d = f.open(unitFirst());
    // "none" satisfies the rule on the deposit filled in at opening, so the tenant is the only
    // thing missing.
    d->depositMethodBox()->setCurrentIndex(d->depositMethodBox()->findData("none"));
    d->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.shown[0].message, "Please select a tenant");
    EXPECT_EQ(f.count("POST", "/api/agent/tenants/31/allocate"), 0);
}

} // namespace
