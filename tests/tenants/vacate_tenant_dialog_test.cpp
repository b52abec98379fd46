/*
 * Exercises the dialog that refunds and vacates a tenant, against a fixture HTTP server instead of
 * a real backend. The shared fixture registers API services that point at its own server, and a
 * test sets the server's answers before it opens the dialog, since opening already reads the
 * tenant's units. Tests then wait on the registered TenantController until loading ends, edit
 * fields through the dialog's accessors, and press buttons. The outcome is read from three places:
 * the optional filled when the opening coroutine returns, the requests the server recorded, and
 * the notices the recording bridge collected. A dialog opened as a layer has to be closed before
 * its test ends, because its coroutine writes into the test's own variables.
 */
#include "banking/api/agent_banking_api_service.h"
#include "deposits/api/deposits_ledger_api_service.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"
#include "tenants/screens/vacate_tenant_dialog.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QJsonArray>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace vacate_dialog_test {

// The 9 in the path is the tenant id, so a test's Input has to carry tenantId "9" for the dialog's
// request to meet this answer.
const char* const kUnitsPath = "/api/agent/tenants/9/properties-units";

QJsonObject unitsAnswer(const QJsonArray& properties) { return {{"success", true}, {"data", properties}}; }

// Puts the given unit into a property with id 3, which is why the tests call chooseProperty(3). A
// unit they mean to select needs id 12 to match chooseUnit(12).
QJsonObject oneUnitAnswer(const QJsonObject& unit)
{
    return unitsAnswer({QJsonObject{{"id", 3}, {"property_name", "Block 9"}, {"units", QJsonArray{unit}}}});
}

// Members are constructed before the constructor body runs, so server.baseUrl() is already valid
// when the services are registered. The tests share the fixture's result, which a coroutine
// started by open() writes through a pointer. A test that calls open() must therefore wait for
// result before it returns.
class VacateDialogTest : public ::testing::Test {
protected:
    VacateDialogTest()
    {
        // The registry is one instance shared by the whole process, so each test puts in fresh
        // services that carry the address of its own server.
        Registry& r = Registry::instance();
        r.put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        r.put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        r.put(new LookupsApiService(HttpHelper(server.baseUrl())));
        r.put(new DepositsLedgerApiService(HttpHelper(server.baseUrl())));
    }
    // Opens the dialog as a layer of the window; `result` is set once it closes.
    VacateTenantDialog* open(const VacateTenantDialog::Input& input)
    {
        auto* dialog = new VacateTenantDialog(input, window.window.get());
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine frame, while captures would vanish with the temporary lambda as soon
        // as this statement ends, long before the dialog closes.
        fireAndForget([](VacateTenantDialog* d, QWidget* ctx, std::optional<int>* out) -> QCoro::Task<void> {
            *out = co_await FormDialog::open(d, ctx);
        }(dialog, window.window.get(), &result), "test");
        return dialog;
    }
    // Counts the payout requests the server has received so far. Zero shows that cancelling or a
    // refused submit sent no money request.
    int payouts() const
    {
        int n = 0;
        // Posts only: a settled payout reads the refund requests again.
        for (const auto& r : server.requests())
            n += r.method == "POST" && r.path.startsWith("/api/agent/deposits/");
        return n;
    }

    FixtureHttpServer server;
    RecordingUiBridge ui;
    PageWindow window{QStringLiteral("/agent/tenants"), 1200};
    // Empty for as long as the dialog is open, so has_value() doubles as the sign that it has
    // closed. The value is the ModalHost result code.
    std::optional<int> result;
};

// ---- the discard question ----

struct VacateCancelCase {
    const char* name;
    // True opens the dialog for an existing refund request, with the amount 1800, property 3 and
    // unit 12 already filled in. Those values then are the starting point that edits are compared
    // with.
    bool requestMode;
    // Runs after the units have loaded and before the dialog is cancelled, so property rows are
    // there to choose from.
    std::function<void(VacateTenantDialog&)> edit;
    // Whether cancelling is expected to raise the discard question instead of closing at once.
    bool asks;
    // Leaves by the Escape key instead of the Cancel button. Without a question the two differ in
    // the result code: Dismissed for Escape, Rejected for the button.
    bool byEsc = false;
};

class VacateCancelTest : public VacateDialogTest, public ::testing::WithParamInterface<VacateCancelCase> {};

// Opens the dialog, applies one edit and tries to leave. An unchanged form must close directly
// with the matching code. A changed one must stay open behind the question until that is
// confirmed, and neither way may post a payout.
TEST_P(VacateCancelTest, AsksOnlyWhenSomethingChanged)
{
    const auto& c = GetParam();
    server.on("GET", kUnitsPath, FixtureResponse::json(200, oneUnitAnswer({{"id", 12}, {"unit_label", "C7"}, {"lease_id", 41}})));
    VacateTenantDialog::Input input;
    input.tenantId = "9";
    input.tenantName = "Grace Achieng";
    // The ids agree with the served answer, so loading the units does not by itself turn the
    // prefilled form into a changed one.
    if (c.requestMode) {
        input.refundRequestId = "77";
        input.approvedAmount = "1800";
        input.propertyId = 3;
        input.unitId = 12;
        input.lockAllocation = true;
    }
    VacateTenantDialog* dialog = open(input);
    ASSERT_TRUE(spinUntil([&] { return window.top<VacateTenantDialog>() == dialog; }));
    // Waiting for the request comes first: before it is sent, the loading flag could be false
    // merely because loading has not begun, and the next wait would pass too early.
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(spinUntil([&] { return !TenantController::registered().isLoadingPropertiesUnits(); }));
    c.edit(*dialog);
    if (c.byEsc)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->cancelButton()->click();
    if (!c.asks) {
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.byEsc ? ModalHost::Dismissed : ModalHost::Rejected);
        EXPECT_EQ(window.discardDialog(), nullptr);
        return;
    }
    ASSERT_TRUE(spinUntil([&] { return window.discardDialog() != nullptr; }));
    QWidget* question = window.discardDialog();
    auto* message = question->findChild<QLabel*>("dialogMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "All entered information will be lost. Are you sure you want to cancel?");
    EXPECT_FALSE(result.has_value()) << "open until the agent confirms";
    // Discarding closes the dialog, so its opener ends before the fixture goes.
    question->findChild<QPushButton*>("confirmButton")->click();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(payouts(), 0);
}

// Blank text counts as no change: "   " in an empty reason closes without a question, and " 1800 "
// equals the approved 1800. A real reason, the amount 2500, another date or a chosen property each
// raise it.
INSTANTIATE_TEST_SUITE_P(
    Changes, VacateCancelTest,
    ::testing::Values(
        VacateCancelCase{"nothingChanged", false, [](VacateTenantDialog&) {}, false},
        VacateCancelCase{"nothingChangedInRequestMode", true, [](VacateTenantDialog&) {}, false},
        VacateCancelCase{"spacesInTheReason", false, [](VacateTenantDialog& d) { d.reason()->setText("   "); }, false},
        VacateCancelCase{"spacesInTheReasonByEsc", false, [](VacateTenantDialog& d) { d.reason()->setText(" \n "); }, false,
                         true},
        VacateCancelCase{"spacesAroundTheApprovedAmount", true, [](VacateTenantDialog& d) { d.amount()->setText(" 1800 "); },
                         false},
        VacateCancelCase{"spacesInTheAmount", false, [](VacateTenantDialog& d) { d.amount()->setText("  "); }, false},
        VacateCancelCase{"aReason", false, [](VacateTenantDialog& d) { d.reason()->setText("Moved out"); }, true},
        VacateCancelCase{"aReasonByEsc", false, [](VacateTenantDialog& d) { d.reason()->setText("Moved out"); }, true, true},
        VacateCancelCase{"anAmount", false, [](VacateTenantDialog& d) { d.amount()->setText("2500"); }, true},
        VacateCancelCase{"anotherDate", false, [](VacateTenantDialog& d) { d.vacateDate()->setText("2020-01-01"); }, true},
        VacateCancelCase{"aProperty", false, [](VacateTenantDialog& d) { d.chooseProperty(3); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the property picker and the submit's own check ----

struct VacatePickerCase {
    const char* name;
    // The property list the server answers with. An empty list leads to the box once loaded, and
    // while loading it does not matter yet.
    QJsonArray properties;
    // Delays the answer by a second so that the test can look at the dialog in its loading state.
    bool stillLoading;
    // Shown in place of the picker: "box", "progress" or "dropdown".
    const char* shown;
};

class VacatePickerTest : public VacateDialogTest, public ::testing::WithParamInterface<VacatePickerCase> {};

// Checks which of three widgets stands in the property's place, then submits without a property.
// With the drop-down visible its own field message refuses. In the other two states there is no
// field to mark, so the submit's check answers with an error notice through the bridge.
TEST_P(VacatePickerTest, OnlyTheDropDownAsksForAPropertyElseTheSubmitsCheckAnswers)
{
    const auto& c = GetParam();
    // The handler keeps its own copy of the case, since the server calls it later, when the
    // request arrives.
    server.on("GET", kUnitsPath, [c](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, unitsAnswer(c.properties));
        if (c.stillLoading)
            r.delayMs = 1000;
        return r;
    });
    VacateTenantDialog::Input input;
    input.tenantId = "9";
    input.tenantName = "Grace Achieng";
    VacateTenantDialog* dialog = open(input);
    ASSERT_TRUE(spinUntil([&] { return window.top<VacateTenantDialog>() == dialog; }));
    ASSERT_TRUE(server.waitForRequests(1));
    auto& controller = TenantController::registered();
    // The loading state is asserted at once rather than waited for, because the delayed answer
    // would end it.
    if (!c.stillLoading)
        ASSERT_TRUE(spinUntil([&] { return !controller.isLoadingPropertiesUnits(); }));
    else
        ASSERT_TRUE(controller.isLoadingPropertiesUnitsFor("9"));

    const QString shown = c.shown;
    auto* box = dialog->findChild<QWidget*>("vacateNoPropertiesBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->isVisible(), shown == "box");
    EXPECT_EQ(dialog->findChild<QWidget*>("vacatePropertiesLoading")->isVisible(), shown == "progress");
    EXPECT_EQ(dialog->propertyBox()->isVisible(), shown == "dropdown");
    EXPECT_EQ(dialog->isPropertyDropdownShown(), shown == "dropdown");
    EXPECT_EQ(dialog->findChild<QWidget*>("vacatePropertyFieldLabel")->isVisible(), shown == "dropdown")
        << "the label belongs to the drop-down";
    if (shown == "box") {
        EXPECT_TRUE(dialog->findChild<QWidget*>("vacateNoPropertiesIcon")->isVisible());
        EXPECT_EQ(dialog->findChild<QLabel*>("vacateNoProperties")->text(), "No properties found for this tenant");
    }

    // A filled amount leaves the missing property as the thing the submit is refused for.
    dialog->amount()->setText("2500");
    dialog->submitButton()->click();
    auto* propertyMessage = dialog->findChild<PlainLabel*>("vacatePropertyError");
    ASSERT_NE(propertyMessage, nullptr);
    if (shown == "dropdown") {
        EXPECT_EQ(propertyMessage->text(), "Please select a property");
        EXPECT_TRUE(propertyMessage->isVisible());
        EXPECT_EQ(ui.count("error"), 0) << "the field refuses first; no dialog";
    } else {
        EXPECT_FALSE(propertyMessage->isVisible());
        ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
        EXPECT_EQ(ui.shown.last().title, "Validation Error");
        EXPECT_EQ(ui.shown.last().message, "Please select a property and unit to vacate.");
    }
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_EQ(payouts(), 0);
    // The typed 2500 counts as a change, so cancelling can raise the discard question. Confirming
    // it closes the dialog and lets the opening coroutine finish.
    dialog->cancelButton()->click();
    if (window.discardDialog())
        window.discardDialog()->findChild<QPushButton*>("confirmButton")->click();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    // In the loading case the delayed answer may still be on its way. The controller has to
    // receive it before the fixture's server is destroyed.
    ASSERT_TRUE(spinUntil([&] { return !controller.isLoadingPropertiesUnits(); }));
}

// The last case serves a property with no units. One property is enough for the drop-down to
// appear.
INSTANTIATE_TEST_SUITE_P(
    States, VacatePickerTest,
    ::testing::Values(VacatePickerCase{"noProperties", QJsonArray{}, false, "box"},
                      VacatePickerCase{"stillLoading", QJsonArray{}, true, "progress"},
                      VacatePickerCase{"properties",
                                       QJsonArray{QJsonObject{{"id", 3}, {"property_name", "Block 9"}, {"units", QJsonArray{}}}},
                                       false, "dropdown"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the lease a forced vacation closes ----

struct VacateResolvedLeaseCase {
    const char* name;
    QJsonObject unit;
    // A lease id handed to the dialog by its opener. When set, it wins over the one in the unit's
    // row.
    std::optional<qint64> inputLeaseId;
    // Empty means that no lease is resolved and the payout body then has no lease_id key at all,
    // not even a null one.
    std::optional<qint64> expected;
};

class VacateResolvedLeaseTest : public VacateDialogTest,
                                public ::testing::WithParamInterface<VacateResolvedLeaseCase> {};

// Follows the lease id from the input or the unit's row into the body of the payout. The dialog is
// a local object that is never opened as a layer, so no coroutine has to be ended here.
TEST_P(VacateResolvedLeaseTest, FromTheInputElseTheChosenUnitsRow)
{
    const auto& c = GetParam();
    server.on("GET", kUnitsPath, FixtureResponse::json(200, oneUnitAnswer(c.unit)));
    VacateTenantDialog::Input input;
    input.tenantId = "9";
    input.leaseId = c.inputLeaseId;
    VacateTenantDialog dialog(input, window.window.get());
    // The rows arrive asynchronously, and choosing property 3 needs its row to be present.
    ASSERT_TRUE(spinUntil([&] { return dialog.propertyRows().size() == 1; }));
    dialog.chooseProperty(3);
    dialog.chooseUnit(12);
    EXPECT_EQ(dialog._resolvedLeaseId(), c.expected);
    const QJsonObject body = dialog.payoutBody();
    EXPECT_EQ(body.contains("lease_id"), c.expected.has_value());
    if (c.expected) {
        // toInteger gives 0 for a JSON string, so this also proves that a row's "33" is sent as
        // the number 33.
        EXPECT_EQ(body.value("lease_id").toInteger(), *c.expected);
    }
}

// A null lease_id gives way to leaseId, so null with 34 yields 34. A value that is present but
// unreadable, "L33", stops the search and yields nothing. A row with id 13 is ignored because unit
// 12 was chosen, and an input of 50 beats the row's 33.
INSTANTIATE_TEST_SUITE_P(
    Leases, VacateResolvedLeaseTest,
    ::testing::Values(
        VacateResolvedLeaseCase{"number", {{"id", 12}, {"lease_id", 33}}, std::nullopt, 33},
        VacateResolvedLeaseCase{"text", {{"id", 12}, {"lease_id", "33"}}, std::nullopt, 33},
        VacateResolvedLeaseCase{"otherSpelling", {{"id", 12}, {"leaseId", 34}}, std::nullopt, 34},
        VacateResolvedLeaseCase{"nullFallsBackToTheOtherSpelling",
                                {{"id", 12}, {"lease_id", QJsonValue::Null}, {"leaseId", 34}}, std::nullopt, 34},
        VacateResolvedLeaseCase{"nullAndOtherSpellingAsText",
                                {{"id", 12}, {"lease_id", QJsonValue::Null}, {"leaseId", "35"}}, std::nullopt, 35},
        VacateResolvedLeaseCase{"nullAlone", {{"id", 12}, {"lease_id", QJsonValue::Null}}, std::nullopt, std::nullopt},
        VacateResolvedLeaseCase{"bothNull", {{"id", 12}, {"lease_id", QJsonValue::Null}, {"leaseId", QJsonValue::Null}},
                                std::nullopt, std::nullopt},
        VacateResolvedLeaseCase{"firstSpellingWins", {{"id", 12}, {"lease_id", 33}, {"leaseId", 34}}, std::nullopt, 33},
        VacateResolvedLeaseCase{"unparsableFirstSpellingDoesNotFallBack", {{"id", 12}, {"lease_id", "L33"}, {"leaseId", 34}},
                                std::nullopt, std::nullopt},
        VacateResolvedLeaseCase{"neither", {{"id", 12}}, std::nullopt, std::nullopt},
        VacateResolvedLeaseCase{"anotherUnit", {{"id", 13}, {"lease_id", 33}}, std::nullopt, std::nullopt},
        VacateResolvedLeaseCase{"theInputsWithoutLookup", {{"id", 12}, {"lease_id", 33}}, 50, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- frame texts and colours ----

TEST_F(VacateDialogTest, TheFrameCarriesItsTextsAndTheGreenSubmit)
{
    server.on("GET", kUnitsPath, FixtureResponse::json(200, unitsAnswer({})));
    VacateTenantDialog::Input input;
    input.tenantId = "9";
    input.tenantName = "Grace Achieng";
    VacateTenantDialog dialog(input, window.window.get());
    EXPECT_EQ(dialog.findChild<QLabel*>("formTitle")->text(), "Process Refund & Vacate");
    EXPECT_EQ(dialog.findChild<QLabel*>("vacateTenantName")->text(), "Tenant: Grace Achieng");
    // Shown as written: the "&" underlines no shortcut.
    EXPECT_EQ(dialog.submitButton()->accessibleName(), "Process & Vacate");
    // Qt takes a single "&" in a button's text as a shortcut marker and "&&" as a literal
    // ampersand. An empty mnemonic shows the text is escaped, and the next check undoes the
    // escaping before comparing.
    EXPECT_TRUE(QKeySequence::mnemonic(dialog.submitButton()->text()).isEmpty());
    EXPECT_EQ(dialog.submitButton()->text().replace("&&", "&"), "Process & Vacate");
    EXPECT_EQ(dialog.cancelButton()->text(), "Cancel");
    EXPECT_TRUE(dialog.submitButton()->styleSheet().contains(UiKit::css(Material::green600)));
    EXPECT_EQ(dialog.findChild<QLabel*>("refundHeading")->text(), "Refund Processing");
    EXPECT_EQ(dialog.methodBox()->itemText(0), "Cash Reserves");
    EXPECT_EQ(dialog.methodBox()->itemText(1), "Bank Reserves");
    EXPECT_LE(dialog.width(), 720);
    // The units request started by the constructor must be answered before the local dialog and
    // the server go out of scope.
    ASSERT_TRUE(spinUntil([&] { return !TenantController::registered().isLoadingPropertiesUnits(); }));
}

// ---- closing while the payout runs ----

TEST_F(VacateDialogTest, TheCloseButtonLeavesWhileThePayoutRunsAndTheOpenerStillLearnsItsOutcome)
{
    server.on("GET", kUnitsPath, FixtureResponse::json(200, oneUnitAnswer({{"id", 12}, {"lease_id", 33}})));
    // The 300 ms delay keeps the payout under way long enough to close the dialog in the meantime.
    server.on("POST", "/api/agent/deposits/refund-process", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 1}}}});
        r.delayMs = 300;
        return r;
    });
    VacateTenantDialog::Input input;
    input.tenantId = "9";
    // Separate from the fixture's result, because the static open() answers with a bool, whether
    // the payout went through, and not with a result code.
    std::optional<bool> done;
    fireAndForget([](VacateTenantDialog::Input in, QWidget* ctx, std::optional<bool>* out) -> QCoro::Task<void> {
        *out = co_await VacateTenantDialog::open(std::move(in), ctx);
    }(input, window.window.get(), &done), "test");
    VacateTenantDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = window.top<VacateTenantDialog>()) != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return dialog->propertyRows().size() == 1; }));
    dialog->chooseProperty(3);
    dialog->chooseUnit(12);
    dialog->amount()->setText("2500");
    dialog->submitButton()->click();
    ASSERT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    ASSERT_TRUE(dialog->closeButton()->isEnabled());
    dialog->closeButton()->click();
    ASSERT_TRUE(spinUntil([&] { return window.discardDialog() != nullptr; }));
    // Becomes null when the dialog is destroyed, which the raw pointer could not show.
    QPointer<VacateTenantDialog> guard(dialog);
    window.discardDialog()->findChild<QPushButton*>("confirmButton")->click();
    ASSERT_TRUE(spinUntil([&] { return guard.isNull(); }));
    // The dialog is already gone while the delayed answer is pending, so the opener must not have
    // been told anything yet.
    EXPECT_FALSE(done.has_value()) << "the opener waits for the payout";
    ASSERT_TRUE(spinUntil([&] { return done.has_value(); }));
    EXPECT_TRUE(*done);
    EXPECT_EQ(payouts(), 1);
    // Gives a late success notice time to appear, since a count of zero taken right away would
    // prove little.
    spinFor(30);
    EXPECT_EQ(ui.count("success"), 0) << "the dialog's own notice goes with it";
}

} // namespace vacate_dialog_test
