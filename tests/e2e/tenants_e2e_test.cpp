/*
 * Takes a vacant unit through its allocation to a prospect, then registers a new tenant and signs
 * in as that tenant. Direct sandbox requests pick the property, unit and prospect, so their ids
 * and labels follow the seeded data, and later requests confirm what the pages claim. The units
 * table is read and operated through its model, while dialogs are reached as the front layer of
 * the window. The steps depend on each other: the occupancy checks need the allocation, and the
 * last sign-in needs both the registration and the sign-out before it.
 */
#include "e2e_app.h"
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "ui/forms/bank_account_pickers.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/allocate_unit_dialog.h"
#include "properties/screens/property_details_screen.h"
#include "properties/screens/property_units_section.h"
#include "support/test_app.h"
#include "services/tenants/tenant_controller.h"
#include "tenants/screens/add_tenant_screen.h"
#include "tenants/screens/tenant_form.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/column_table_model.h"
#include "ui/widgets/busy_button.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Looks only at the front dialog: its content if that is a T, else the content's descendants. Null
// therefore means that no dialog is open or that the front one holds no T, and the test waits on
// both outcomes, non-null for opening and null for closing.
template <class T>
T* topLayerOf(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    if (!h)
        return nullptr;
    if (auto* t = qobject_cast<T*>(h->content()))
        return t;
    return h->content()->findChild<T*>();
}

// The text under `header` in the units table's row whose label is `label`, or null.
std::optional<QString> tenantsUnitCell(QWidget* window, const QString& label, const QString& header)
{
    PropertyDetailsScreen* page = nullptr;
    for (auto* p : window->findChildren<PropertyDetailsScreen*>())
        if (p->isVisibleTo(window))
            page = p;
    // Page, content, section and model can each be absent while the screen loads, so null is
    // carried along the chain and ends in an empty result.
    auto* section = page && page->content() ? page->content()->findChild<PropertyUnitsSection*>() : nullptr;
    ColumnModelBase* model = section ? section->model() : nullptr;
    if (!model)
        return std::nullopt;
    // The column is found by its displayed heading, which must match exactly. If it stays -1, the
    // row loop below does not run.
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == header)
            column = c;
    for (int r = 0; column >= 0 && r < model->rowCount(); ++r)
        if (model->data(model->index(r, 0)).toString() == label)
            return model->data(model->index(r, column)).toString();
    // A missing page, table, column or row all end in the same empty result, which lets callers
    // poll this function until the table is ready.
    return std::nullopt;
}

// Runs the menu entry `key` of the units table's row labelled `label`; false when there is none.
bool tenantsUnitAction(QWidget* window, const QString& label, const QString& key)
{
    for (auto* p : window->findChildren<PropertyDetailsScreen*>()) {
        auto* section = p->isVisibleTo(window) && p->content() ? p->content()->findChild<PropertyUnitsSection*>() : nullptr;
        ColumnModelBase* model = section ? section->model() : nullptr;
        for (int r = 0; model && r < model->rowCount(); ++r)
            if (model->data(model->index(r, 0)).toString() == label) {
                // The request goes to the model without opening a menu. The true that follows says
                // only that the row exists, not that the action took effect, so the caller has to
                // wait for its result.
                model->requestRowAction(r, key);
                return true;
            }
    }
    return false;
}

// The demo administrator allocates a vacant unit to a seeded prospect, paying the
// rent by bank into one of the agency's accounts, then registers a tenant who signs in.
TEST(TenantsE2e, AllocateAVacantUnitThenRegisterATenantWhoSignsIn)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    // Dereferencing is allowed only because the sign-in was asserted above. This token serves the
    // direct requests up to the sign-out in step 4.
    const QByteArray token = app.auth().accessToken()->toUtf8();

    // A property with a vacant unit, and a prospect to place in it.
    const auto properties = app.sandbox().request("GET", "/api/agent/properties/unoccupied?dropdown=true", {}, token);
    const QJsonObject property = properties.body.value("data").toObject().value("data").toArray().first().toObject();
    const QString propertyId = QString::number(property.value("id").toInt());
    const auto units = app.sandbox().request("GET", "/api/agent/properties/" + propertyId + "/unoccupied-units?dropdown=true", {}, token);
    const QJsonObject unit = units.body.value("data").toObject().value("data").toArray().first().toObject();
    const auto prospects = app.sandbox().request("GET", "/api/agent/tenants?dropdown=true&status=prospect", {}, token);
    const QJsonObject prospect = prospects.body.value("data").toObject().value("data").toArray().first().toObject();
    // Missing levels in the value() chains give empty objects, not errors, so an answer without
    // prospects is caught here and not later as a search that finds nobody.
    ASSERT_FALSE(prospect.isEmpty());
    const QString prospectName = prospect.value("name").toString();

    // 1. "Allocate" on the vacant unit's menu: search the prospect, rent by bank into a chosen account.
    auto& properties_ = Registry::instance().find<PropertyController>();
    const QString unitLabel = unit.value("unit_label").toString();
    RouterDelegate::root()->toNamed("/agent/properties/" + propertyId);
    ASSERT_TRUE(spinUntil([&] { return tenantsUnitCell(window, unitLabel, "Status").has_value() && !properties_.isLoading(); }, 8000))
        << app.shownRoutes().toStdString();
    // An absent row would satisfy this inequality too; the wait above has already shown that the
    // row is there.
    EXPECT_NE(tenantsUnitCell(window, unitLabel, "Status"), std::optional<QString>("Occupied"));
    ASSERT_TRUE(tenantsUnitAction(window, unitLabel, "allocate"));
    AllocateUnitDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = topLayerOf<AllocateUnitDialog>(window)) != nullptr; }, 8000))
        << app.shownErrors().toStdString();
    dialog->tenantButton()->click();
    SearchablePickList* search = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (search = topLayerOf<SearchablePickList>(window)) != nullptr; }, 8000));
    // Only the first word of the name is typed, so "Ann Bee" searches for "Ann". Several tenants
    // may match, which is why the choice below compares label and id.
    QTest::keyClicks(search->searchField(), prospectName.section(' ', 0, 0));
    // By id as well: an occupant may bear the same name.
    const QString prospectId = QString::number(prospect.value("id").toInt());
    auto isProspect = [&](const SearchablePickList::Item& item) {
        return item.label == prospectName && item.value.toString() == prospectId;
    };
    // The prospect may already be listed while a query is still running, so the match counts only
    // once loading has ended.
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& item : search->items())
            if (isProspect(item))
                return !search->isLoading();
        return false;
    }, 8000));
    for (const auto& item : search->items())
        if (isProspect(item)) {
            // The choice is made by emitting the list's own signal. Leaving the loop right after
            // it means that a handler which changes or closes the list does not disturb the
            // iteration.
            Q_EMIT search->chosen(item);
            break;
        }
    ASSERT_TRUE(spinUntil([&] { return dialog->chosenTenant().has_value(); }, 8000));
    EXPECT_EQ(dialog->tenantButton()->text(), prospectName);
    dialog->rentMethodBox()->setCurrentIndex(dialog->rentMethodBox()->findData("bank"));
    QComboBox* banks = dialog->rentBank()->banks();
    ASSERT_GT(banks->count(), 0);
    banks->setCurrentIndex(0);
    // setCurrentIndex does not send activated, so it is emitted here. The accounts box depends on
    // the chosen bank, hence the wait for it to be filled and enabled before an account is picked.
    Q_EMIT banks->activated(0);
    QComboBox* accounts = dialog->rentBank()->accounts();
    ASSERT_TRUE(spinUntil([&] { return accounts->count() > 0 && accounts->isEnabled(); }, 8000));
    accounts->setCurrentIndex(0);
    Q_EMIT accounts->activated(0);
    // 20,000 paid now with no deposit method would go out as nothing paid: refused at the method, nothing sent.
    QLineEdit* paid = dialog->depositPaid()->lineEdit();
    paid->setFocus(Qt::TabFocusReason);
    // Selecting everything makes the typed digits replace any amount already in the field instead
    // of being inserted into it.
    paid->selectAll();
    QTest::keyClicks(paid, "20000");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    FormField* depositMethod = nullptr;
    // The message belongs to the FormField around the method box, so the field is found through
    // the control it holds.
    for (auto* f : dialog->findChildren<FormField*>())
        if (f->control() == dialog->depositMethodBox())
            depositMethod = f;
    ASSERT_NE(depositMethod, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !depositMethod->message().isEmpty(); }));
    EXPECT_EQ(depositMethod->message(), QString("Select how the deposit was paid, or clear Deposit Paid Now"));
    // There is no event to wait for when nothing should happen, so this pause gives a wrongly
    // accepted submission time to close the dialog or change the unit before both are checked.
    spinFor(100);
    EXPECT_EQ(topLayerOf<AllocateUnitDialog>(window), dialog);
    EXPECT_NE(tenantsUnitCell(window, unitLabel, "Status"), std::optional<QString>("Occupied"));
    // Paid in cash, chosen with the keyboard: the deposit goes with it, and the notice says what the back end did.
    QComboBox* methodBox = dialog->depositMethodBox();
    methodBox->setFocus(Qt::TabFocusReason);
    // Each key press moves one entry down. The limit of 6 ends the loop if "cash" never comes up,
    // and the assertion after it reports that.
    for (int step = 0; step < 6 && methodBox->currentData().toString() != "cash"; ++step)
        QTest::keyClick(methodBox, Qt::Key_Down);
    ASSERT_EQ(methodBox->currentData().toString(), QString("cash"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return topLayerOf<AllocateUnitDialog>(window) == nullptr; }, 8000)) << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Unit allocated successfully")) << app.shownErrors().toStdString();
    const double required = unit.value("deposit_amount").toDouble();
    // The deposit is read back from the sandbox's ledger, so the amount and method are checked as
    // stored and not just as announced by the notice.
    const auto ledger = app.sandbox().request("GET", "/api/agent/deposits?tenant_id=" + QString::number(prospect.value("id").toInt()),
                                              {}, token);
    const QJsonArray held = ledger.body.value("data").toObject().value("data").toArray();
    ASSERT_FALSE(held.isEmpty()) << QJsonDocument(ledger.body).toJson().toStdString();
    EXPECT_DOUBLE_EQ(held.first().toObject().value("paid_amount").toDouble(), 20000.0);
    EXPECT_EQ(held.first().toObject().value("payment_method").toString(), QString("cash"));
    // The warning is expected only when the unit's deposit exceeds the amount paid. With 35,000
    // required, 15,000 stays unpaid and the texts are checked; with 20,000 or less the branch is
    // skipped.
    if (required > 20000) {
        ASSERT_FALSE(app.ui().successWarnings.isEmpty());
        // A success without a warning becomes an empty text here, which then fails the comparison
        // below instead of dereferencing an empty optional.
        const QString warning = app.ui().successWarnings.last().value_or(QString());
        EXPECT_TRUE(warning.startsWith("Deposit paid (KES 20,000.00) is below the required")) << warning.toStdString();
        EXPECT_TRUE(warning.endsWith("stays unpaid on the tenant's deposit.")) << warning.toStdString();
        EXPECT_FALSE(warning.contains("billed")) << "no bill is raised";
    }

    // 2. The unit is occupied now, by that tenant, on the page and in the record.
    ASSERT_TRUE(spinUntil([&] {
        // The test does not reopen the page after allocating, so this also shows that the open
        // table picks up the new status by itself.
        return !properties_.isLoading() && tenantsUnitCell(window, unitLabel, "Status") == std::optional<QString>("Occupied");
    }, 8000)) << tenantsUnitCell(window, unitLabel, "Status").value_or("no row").toStdString();
    EXPECT_EQ(tenantsUnitCell(window, unitLabel, "Occupant"), std::optional<QString>(prospectName));
    ASSERT_TRUE(spinUntil([&] { return properties_.selectedProperty() && !properties_.isLoading(); }, 8000));
    bool occupied = false;
    // Units are matched by id, and a property without a units list counts as an empty one. The
    // flag stays false both when the unit is missing and when its status differs.
    for (const QJsonValue u : properties_.selectedProperty()->units.value_or(QJsonArray()))
        if (u.toObject().value("id") == unit.value("id"))
            occupied = u.toObject().value("status").toString() == "occupied";
    EXPECT_TRUE(occupied);
    const auto placed = app.sandbox().request("GET", "/api/agent/tenants/" + QString::number(prospect.value("id").toInt()), {}, token);
    const QJsonObject record = placed.body.value("data").toObject();
    EXPECT_EQ(record.value("current_unit").toString(), unit.value("unit_label").toString());
    EXPECT_EQ(record.value("status").toString(), "active");

    // 3. Register a tenant through the page at "/agent/tenants/create".
    RouterDelegate::root()->toNamed("/agent/tenants/create");
    AddTenantScreen* page = nullptr;
    // The screen can exist before it is shown, so its visibility is awaited as well.
    ASSERT_TRUE(spinUntil([&] { return (page = window->findChild<AddTenantScreen*>()) != nullptr && page->isVisible(); }, 8000));
    TenantForm& form = page->form();
    form.firstName->setText("Wambui");
    form.lastName->setText("Karanja");
    form.email->setText("wambui.karanja@example.co.ke");
    // The spaces at both ends belong to the password. Step 4 signs in with the same text, so
    // trimming it in only one of the two places would make that sign-in fail.
    form.password->setText(" Karibu#2026 ");
    form.confirmPassword->setText(" Karibu#2026 ");
    form.phone->setText("0712 888 999");
    form.identificationNumber->setText("31234567");
    page->submitButton()->click();
    // Arriving at the tenants list is the sign that the form was accepted; if it was refused, the
    // wait runs out and the shown errors are printed.
    ASSERT_TRUE(spinUntil([&] { return app.showsRoute("/agent/tenants"); }, 8000)) << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Tenant created successfully"));

    // 4. Signed out, the new tenant signs in with the initial password as typed.
    runTask(app.auth().logout());
    // The login page has to be back before the next sign-in, which would otherwise start while the
    // administrator's pages are still up.
    ASSERT_TRUE(spinUntil([&] { return app.showsLoginPage(); }, 8000));
    // The home route is borrowed from the demo tenant, so the new account is expected to land
    // where an existing tenant does.
    e2e::DemoAccount newcomer{QStringLiteral("wambui.karanja@example.co.ke"), QStringLiteral(" Karibu#2026 "),
                              QStringLiteral("tenant"), e2e::tenant().homeRoute, false};
    ASSERT_EQ(app.signIn(newcomer), QString());
    EXPECT_EQ(app.auth().homeRoute(), e2e::tenant().homeRoute);
}

} // namespace
