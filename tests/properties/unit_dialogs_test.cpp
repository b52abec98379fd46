/*
 * Drives the add and update unit dialogs, and the static checks behind their form, against a local
 * HTTP server that records requests. The fixture registers the services at the server's address,
 * then builds the controller that the dialogs receive. A dialog case opens its dialog in a
 * detached coroutine, fills the form, submits or cancels, and spins the event loop until a flag, a
 * recorded request or a shown message tells the outcome. Request counts prove refusals: a blocked
 * save must leave no POST or PUT behind.
 */
#include "agent/api/agent_api_service.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"
#include "properties/properties_timings.h"
#include "properties/screens/unit_dialogs.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/widgets/busy_button.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Member order matters. Members are destroyed in reverse, so the window and any dialog it still
// owns go first, then the bridge and the server, and the shortened timings last.
struct UnitDialogFixture {
    // The timings are overridden in the initializer list, so they are in force before the server,
    // the window and the controller come into being.
    UnitDialogFixture() : timings(Durations::overrideForTesting(shortTimings()))
    {
        // The services must be registered before the controller is looked up below, and they carry
        // the address of this fixture's own server, so no request leaves the test.
        Registry::instance().put(new PropertyApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // Answers the reads of property 5 and of the property list, so that GET requests made
        // around a save find a reply. They are left out of the write counts.
        server.on("GET", "/api/agent/properties/5",
                  FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 5}}}}));
        server.on("GET", "/api/agent/properties", FixtureResponse::json(200, QJsonObject{{"success", true}}));
        window.resize(1280, 900);
        window.show();
        DialogUtils::setRootWindow(&window);
        Registry::instance().lazyPut<PropertyController>();
        controller = &Registry::instance().find<PropertyController>();
    }
    // Runs while the window member still exists, so DialogUtils drops its pointer before the
    // window is destroyed.
    ~UnitDialogFixture() { DialogUtils::setRootWindow(nullptr); }
    // Static because it is called while the fixture is still under construction. It copies the
    // current durations and shortens one wait to 1 ms, leaving the others as they were.
    static Durations shortTimings()
    {
        Durations d = Durations::current();
        d.of<PropertyTimings>().refreshWait = std::chrono::milliseconds(1);
        return d;
    }
    // Returns the body of the first POST or PUT, or an empty object if there was none. The cases
    // assert writes() == 1 first, so the body they read is the one they mean.
    QJsonObject writeBody() const
    {
        for (const auto& r : server.requests())
            if (r.method == "POST" || r.method == "PUT")
                return r.jsonBody();
        return {};
    }
    // Adds one for each POST or PUT, as a true comparison counts as 1. Reads that refresh a
    // property do not change the number.
    int writes() const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == "POST" || r.method == "PUT";
        return n;
    }
    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QWidget window;
    PropertyController* controller = nullptr;
};

Property unitDialogProperty()
{
    // The id 5 is what leads to the /properties/5/units routes that the add cases script.
    Property p;
    p.id = 5;
    p.propertyName = QStringLiteral("Kilimani Heights");
    return p;
}

// Selects by the stored data, not by the visible text. A value the box does not hold gives
// findData() == -1, which clears the selection instead of failing.
void unitDialogChoose(QComboBox* box, const QString& value) { box->setCurrentIndex(box->findData(value)); }

} // namespace

TEST(UnitForm, ChecksAtTheirBoundaries)
{
    struct Case {
        QString message, expected;
    };
    // Limits are tried on both sides: 255 passes and 256 fails, a label of 120 characters passes
    // and 121 fails. The limit 4294967295 does not fit a signed 32-bit integer, hence the LL
    // literal. Empty text is fine for an integer, while an amount is refused as missing only when
    // the second argument is true. A label of spaces counts as missing.
    const QList<Case> cases{
        {UnitForm::integerMessage("255", 255), ""},
        {UnitForm::integerMessage("256", 255), "Must be between 0 and 255"},
        {UnitForm::integerMessage("4294967295", 4294967295LL), ""},
        {UnitForm::integerMessage("4294967296", 4294967295LL), "Must be between 0 and 4294967295"},
        {UnitForm::integerMessage("", 255), ""},
        {UnitForm::integerMessage("2.5", 255), "Must be an integer"},
        {UnitForm::labelMessage(QString(120, 'a')), ""},
        {UnitForm::labelMessage(" " + QString(121, 'a') + " "), "Must not exceed 120 characters"},
        {UnitForm::labelMessage("   "), "Unit label is required"},
        {UnitForm::codeMessage(QString(65, 'c')), "Must not exceed 64 characters"},
        {UnitForm::floorMessage(QString(51, 'f')), "Must not exceed 50 characters"},
        {UnitForm::amountMessage(".", true), "Invalid amount"},
        {UnitForm::amountMessage("", true), "Rent is required"},
        {UnitForm::amountMessage("", false), ""},
        {UnitForm::amountMessage("0", true), ""},
        {UnitForm::amountMessage("999999999999.99", true), ""},
        {UnitForm::amountMessage("1000000000000.00", true), "Must not exceed 999999999999.99"},
        {UnitForm::rateMessage("100"), ""},
        {UnitForm::rateMessage("100.01"), "Must be between 0 and 100"},
        {UnitForm::rateMessage("."), "Invalid rate"},
    };
    // The index is printed on failure, since the messages alone would not tell which row broke.
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].message, cases[i].expected) << i;
    // The filter keeps the leading part that still reads as an amount with two decimals: "12.345"
    // is cut to "12.34" and not rounded, "1.2.3" stops at the second point, and "a1" stops at
    // once. A lone "." gets through, so amountMessage has to refuse it later.
    EXPECT_EQ(UnitForm::filterAmount("12.345"), "12.34");
    EXPECT_EQ(UnitForm::filterAmount("1.2.3"), "1.2");
    EXPECT_EQ(UnitForm::filterAmount("."), ".");
    EXPECT_EQ(UnitForm::filterAmount("a1"), "");
    EXPECT_EQ(UnitForm::decimalText(Money::fromWhole(15000)), "15000.0");
}

TEST(UnitForm, EditStatusRules)
{
    const QString maintenance = "This unit is currently occupied. Please relocate or vacate the existing tenant before putting "
                                "the unit under maintenance.";
    const QString changing = "This unit is currently occupied. Please relocate or vacate the existing tenant before changing its status.";
    const QString manual = "Units cannot be manually set to Occupied. Please go to the Tenant module to allocate a tenant to this unit.";
    // Each row is the stored status, the chosen status and the expected refusal. The stored one is
    // compared without regard to case or surrounding spaces, so " Occupied " to reserved is
    // refused. Leaving occupied is refused, with a separate text for maintenance. Entering
    // occupied is refused from any other tested status and from none, but keeping it is allowed.
    const QList<std::tuple<std::optional<QString>, QString, QString>> cases{
        {QString("occupied"), "maintenance", maintenance}, {QString("OCCUPIED"), "maintenance", maintenance},
        {QString("occupied"), "vacant", changing},         {QString(" Occupied "), "reserved", changing},
        {QString("occupied"), "occupied", ""},             {QString("vacant"), "occupied", manual},
        {std::nullopt, "occupied", manual},                {QString("vacant"), "maintenance", ""},
        {QString("reserved"), "vacant", ""},
    };
    for (const auto& [was, now, expected] : cases)
        EXPECT_EQ(UnitForm::editStatusRefusal(was, now), expected) << was.value_or("none").toStdString() << " -> " << now.toStdString();
}

TEST(AddUnitDialog, RefusesANonVacantStatusAndSendsTwelveKeysWithTheirNulls)
{
    UnitDialogFixture f;
    auto slow = FixtureResponse::json(201, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 9}}}});
    // The reply is held back 120 ms so that the second click below lands while the first save is
    // still under way.
    slow.delayMs = 120;
    f.server.on("POST", "/api/agent/properties/5/units", slow);
    auto* dialog = new AddUnitDialog(f.controller, unitDialogProperty(), &f.window);
    bool closed = false;
    int result = 0;
    // The lambda takes parameters and captures nothing: parameters are copied into the coroutine
    // frame, while captures would die with the temporary lambda at the first suspension. The
    // pointers lead to locals, so the case must wait for closed before it returns.
    fireAndForget([](AddUnitDialog* d, bool* closed, int* result, QWidget* w) -> QCoro::Task<void> {
        *result = co_await FormDialog::open(d, w);
        *closed = true;
    }(dialog, &closed, &result, &f.window), "test");
    UnitForm& form = dialog->form();
    // The spaces around the label must be gone in the request, which is checked as "B9" below.
    form.label->setText("  B9  ");
    unitDialogChoose(form.typeBox, "shop");
    form.rent->setText("15000");
    unitDialogChoose(form.statusBox, "occupied");
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.shown.last().title, "Action Blocked");
    EXPECT_EQ(f.writes(), 0);
    EXPECT_FALSE(closed);

    unitDialogChoose(form.statusBox, "vacant");
    // Typed through the inner line edit, so the filter sees each key: the final 5 is a third
    // decimal and is dropped. The field is then emptied, so the commission is sent as null.
    QTest::keyClicks(form.commission->lineEdit(), "12.345");
    EXPECT_EQ(form.commission->text(), "12.34");
    form.commission->setText("");
    // Two clicks in a row must produce a single request, which writes() == 1 confirms after the
    // dialog has closed.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    EXPECT_EQ(result, ModalHost::Accepted);
    ASSERT_EQ(f.writes(), 1);
    const QJsonObject body = f.writeBody();
    // Four keys carry values: label, type, status and rent. The other eight are listed in the loop
    // below.
    EXPECT_EQ(body.size(), 12);
    EXPECT_EQ(body.value("unit_label").toString(), "B9");
    EXPECT_EQ(body.value("unit_type").toString(), "shop");
    EXPECT_EQ(body.value("status").toString(), "vacant");
    EXPECT_TRUE(body.value("rent_amount").isDouble());
    EXPECT_EQ(body.value("rent_amount").toDouble(), 15000);
    // An optional field left empty must be present with an explicit null. A key that is absent
    // fails the test as well.
    for (const char* key : {"unit_code", "bedrooms", "bathrooms", "floor_label", "square_feet", "deposit_amount",
                            "agent_commission_rate", "notes"})
        EXPECT_TRUE(body.contains(QLatin1String(key)) && body.value(QLatin1String(key)).isNull()) << key;
}

TEST(AddUnitDialog, AlwaysAsksBeforeDiscardingAndAFailedSaveKeepsTheForm)
{
    UnitDialogFixture f;
    f.server.on("POST", "/api/agent/properties/5/units",
                FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Unit label is taken"}}));
    auto* dialog = new AddUnitDialog(f.controller, unitDialogProperty(), &f.window);
    // Shared: the dialog is still open at the end, and closes with the window after this case has gone.
    auto closed = std::make_shared<bool>(false);
    // The shared pointer is taken by value, so the coroutine frame holds its own share and can
    // still write the flag after the case has returned.
    fireAndForget([](AddUnitDialog* d, std::shared_ptr<bool> closed, QWidget* w) -> QCoro::Task<void> {
        co_await FormDialog::open(d, w);
        *closed = true;
    }(dialog, closed, &f.window), "test");
    EXPECT_TRUE(dialog->_hasUnsavedChanges()) << "the status always holds a value";
    dialog->cancel();
    // Cancel puts a question on top of the form. Waiting for a top dialog with other content makes
    // sure that finish() answers the question and does not close the form itself.
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) && ModalHost::topDialog(&f.window)->content() != dialog; }));
    // "Keep Editing"
    ModalHost::topDialog(&f.window)->finish(ModalHost::Dismissed);
    // That something does not happen cannot be waited for, so the loop runs for 30 ms to give an
    // unwanted close the chance to show.
    spinFor(30);
    EXPECT_FALSE(*closed);

    UnitForm& form = dialog->form();
    form.label->setText("B9");
    unitDialogChoose(form.typeBox, "apartment");
    form.rent->setText("100");
    dialog->submit();
    // Seeing the request is not enough, as the 422 reply arrives later. The creating mark must
    // also be down before the form is examined.
    ASSERT_TRUE(spinUntil([&] { return f.writes() == 1 && !f.controller->isCreatingUnit(); }));
    spinFor(30);
    EXPECT_FALSE(*closed);
    EXPECT_EQ(form.label->text(), "B9");
    EXPECT_EQ(form.rent->text(), "100");
}

TEST(UpdateUnitDialog, OpensFromTheUnitAndSendsElevenKeys)
{
    UnitDialogFixture f;
    f.server.on("PUT", "/api/agent/properties/5/units/9",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 9}}}}));
    // The status is in capitals and there is no unit_type, so the prefill checks below cover both
    // a stored value kept as spelled and the fallback to "apartment".
    PropertyUnit unit = PropertyUnit::fromJson(QJsonDocument::fromJson(
        R"({"id": 9, "unit_label": "A1", "status": "OCCUPIED", "rent_amount": 15000, "bedrooms": 2})").object());
    auto* dialog = new UpdateUnitDialog(f.controller, "5", "Kilimani Heights", unit, &f.window);
    bool closed = false;
    fireAndForget([](UpdateUnitDialog* d, bool* closed, QWidget* w) -> QCoro::Task<void> {
        co_await FormDialog::open(d, w);
        *closed = true;
    }(dialog, &closed, &f.window), "test");
    UnitForm& form = dialog->form();
    EXPECT_EQ(form.rent->text(), "15000.0");
    EXPECT_EQ(form.bedrooms->text(), "2");
    EXPECT_EQ(form.typeBox->currentData().toString(), "apartment");
    EXPECT_EQ(form.statusBox->currentData().toString(), "OCCUPIED");
    // Moving an occupied unit to vacant is blocked in the dialog, even though the stored status is
    // spelled "OCCUPIED".
    unitDialogChoose(form.statusBox, "vacant");
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.shown.last().title, "Action Blocked");
    EXPECT_EQ(f.writes(), 0);

    // The lookup is case-sensitive, so this picks the box's own "occupied" entry and not the
    // stored "OCCUPIED". The request then carries the lower-case form.
    unitDialogChoose(form.statusBox, "occupied");
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    ASSERT_EQ(f.writes(), 1);
    const QJsonObject body = f.writeBody();
    // One key fewer than when adding: the commission rate is not part of an update.
    EXPECT_EQ(body.size(), 11);
    EXPECT_FALSE(body.contains("agent_commission_rate"));
    EXPECT_EQ(body.value("rent_amount").toDouble(), 15000);
    EXPECT_EQ(body.value("status").toString(), "occupied");
}

TEST(UpdateUnitDialog, ClosesWithoutAsking)
{
    UnitDialogFixture f;
    PropertyUnit unit = PropertyUnit::fromJson(QJsonDocument::fromJson(R"({"id": 9, "unit_label": "A1"})").object());
    auto* dialog = new UpdateUnitDialog(f.controller, "5", "Kilimani Heights", unit, &f.window);
    int result = 5;
    bool closed = false;
    fireAndForget([](UpdateUnitDialog* d, int* result, bool* closed, QWidget* w) -> QCoro::Task<void> {
        *result = co_await FormDialog::open(d, w);
        *closed = true;
    }(dialog, &result, &closed, &f.window), "test");
    // Even with an edited label, cancel closes at once with Rejected. The add dialog, by contrast,
    // asks first.
    dialog->form().label->setText("Changed");
    dialog->cancel();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    EXPECT_EQ(result, ModalHost::Rejected);
}
