/*
 * Drives the staff pages through the app's window with the sandbox as the server: a member is
 * created in a dialog, found by search, edited, opened and archived. Between these steps the
 * sandbox's login endpoint is asked whether the member may sign in. The steps form one chain and
 * can't be reordered: the id and row come from the search, one login body is reused throughout,
 * and the search text is left in place for the later row lookups. A seeded total of 34 members is
 * a precondition.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "staff/controllers/staff_controller.h"
#include "staff/screens/add_staff_dialog.h"
#include "staff/screens/staff_details_screen.h"
#include "staff/screens/staff_form_fields.h"
#include "staff/screens/staff_screen.h"
#include "staff/screens/update_staff_dialog.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/list/column_table_model.h"
#include "ui/widgets/busy_button.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// Null means that no dialog is open or that the top one has another type. The test uses both
// results: it waits for non-null after opening a dialog and for null as the sign that it has
// closed.
template <class T>
T* staffTopLayer(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    return h ? qobject_cast<T*>(h->content()) : nullptr;
}

// The entries share one object name, so the accessible name tells them apart. Null while the entry
// is missing or hidden, which lets callers poll it.
QAbstractButton* staffSideBarEntry(QWidget* window, const QString& label)
{
    for (auto* b : window->findChildren<QAbstractButton*>(QStringLiteral("sidebarItem")))
        if (b->accessibleName() == label && b->isVisible())
            return b;
    return nullptr;
}

// Index of the first row with this email, or -1. It holds only until the list reloads, so look it
// up again after each change.
int staffRowOf(const StaffScreen* list, const QString& email)
{
    const auto& rows = list->tableModel()->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].email == email)
            return i;
    return -1;
}

} // namespace

// From the side bar to a new member who signs in until archived.
TEST(StaffE2e, CreateEditArchiveAndTheMembersSignIn)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    // The returned text is the error; an empty one means the sign-in worked.
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1280, 900);
    ASSERT_TRUE(spinUntil([&] { return staffSideBarEntry(window, "Staff") != nullptr; }, 8000));
    staffSideBarEntry(window, "Staff")->click();
    StaffScreen* list = nullptr;
    // The roles are awaited along with the rows because a role is picked by its text below, and
    // findText gives -1 for a text the box doesn't have.
    ASSERT_TRUE(spinUntil([&] {
        list = window->findChild<StaffScreen*>();
        return app.showsRoute("/agent/staff") && list && list->isWide() && !list->controller()->isLoading() &&
               list->controller()->list()->state()->total() == 34 && !list->controller()->roles().isEmpty();
    }, 10000)) << app.shownErrors().toStdString();
    StaffController& c = *list->controller();

    // 1. A member through the dialog.
    window->findChild<QPushButton*>("addStaffButton")->click();
    AddStaffDialog* add = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (add = staffTopLayer<AddStaffDialog>(window)) != nullptr; }));
    add->form()->field("first_name")->setText("Nyokabi");
    add->form()->field("last_name")->setText("Wa-Kariuki");
    add->form()->field("email")->setText("nyokabi@makaohomes.co.ke");
    add->form()->field("phone")->setText("0722 111 222");
    add->form()->field("initial_password")->setText("Karibu 2026");
    add->form()->field("confirm_password")->setText("Karibu 2026");
    QComboBox* role = add->form()->roleBox();
    role->setCurrentIndex(role->findText("Accountant"));
    // setCurrentIndex alone doesn't emit activated, the signal Qt keeps for a user's own choice,
    // so it is sent by hand.
    Q_EMIT role->activated(role->currentIndex());
    add->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return staffTopLayer<AddStaffDialog>(window) == nullptr; }, 8000))
        << app.shownErrors().toStdString();
    EXPECT_EQ(app.ui().shown.last().message, "Staff member created successfully");
    // The seeded 34 and the new member.
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading() && c.list()->state()->total() == 35; }, 8000));

    // It appears in the list (searched for).
    list->searchField()->setFocus();
    QTest::keyClicks(list->searchField(), "Nyokabi");
    // The list can be idle before the typed text has started a search, so the row itself is
    // required too.
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading() && staffRowOf(list, "nyokabi@makaohomes.co.ke") >= 0; }, 8000));
    const int row = staffRowOf(list, "nyokabi@makaohomes.co.ke");
    // The row was found in the table model but indexes staffList(), so both must keep the same
    // order.
    const QString id = QString::number(*c.staffList()[row].id);

    // 2. The member signs in with the initial password, exactly as typed.
    QJsonObject login{{"identifier", "nyokabi@makaohomes.co.ke"}, {"password", "Karibu 2026"}};
    // The same body is sent after each change, so only the member's state can alter the answer:
    // 200 here, 403 once inactive, 200 when active again, 403 after archiving.
    EXPECT_EQ(app.sandbox().request("POST", "/api/auth/login", login).status, 200);

    // 3. The row's Edit changes the role and the status.
    list->findChild<QToolButton*>(QStringLiteral("staffRow%1_edit").arg(row))->click();
    UpdateStaffDialog* edit = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (edit = staffTopLayer<UpdateStaffDialog>(window)) != nullptr; }));
    QComboBox* editRole = edit->form()->roleBox();
    EXPECT_EQ(editRole->currentText(), "Accountant");
    editRole->setCurrentIndex(editRole->findText("Caretaker"));
    Q_EMIT editRole->activated(editRole->currentIndex());
    QComboBox* status = edit->form()->statusBox();
    status->setCurrentIndex(status->findData("inactive"));
    Q_EMIT status->activated(status->currentIndex());
    edit->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return staffTopLayer<UpdateStaffDialog>(window) == nullptr; }, 8000))
        << app.shownErrors().toStdString();
    // The administrator's token lets the test read the saved member from the server instead of
    // trusting what the screen shows.
    const QByteArray token = app.auth().accessToken()->toUtf8();
    auto member = app.sandbox().request("GET", "/api/agent/staff/" + id, {}, token);
    // The array must hold exactly one role: the new one replaces Accountant and doesn't join it.
    EXPECT_EQ(member.body.value("data").toObject().value("roles").toArray(), QJsonArray{"Caretaker"});
    EXPECT_EQ(member.body.value("data").toObject().value("status").toString(), "inactive");
    EXPECT_EQ(app.sandbox().request("POST", "/api/auth/login", login).status, 403);
    // Goes straight to the sandbox, past the app's controller. The sign-in that follows shows
    // whether it took effect.
    app.sandbox().request("PUT", "/api/agent/staff/" + id, QJsonObject{{"status", "active"}}, token);
    EXPECT_EQ(app.sandbox().request("POST", "/api/auth/login", login).status, 200);

    // 4. The details page, then archive.
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading() && staffRowOf(list, "nyokabi@makaohomes.co.ke") >= 0; }, 8000));
    list->findChild<QToolButton*>(QStringLiteral("staffRow%1_view").arg(staffRowOf(list, "nyokabi@makaohomes.co.ke")))->click();
    StaffDetailsScreen* details = nullptr;
    // The screen can exist before its member has loaded, and selectedStaff() is dereferenced right
    // after this wait.
    ASSERT_TRUE(spinUntil([&] {
        details = window->findChild<StaffDetailsScreen*>();
        return app.showsRoute("/agent/staff/" + id) && details && c.selectedStaff();
    }, 8000)) << app.shownErrors().toStdString();
    EXPECT_EQ(c.selectedStaff()->displayName(), "Nyokabi Wa-Kariuki");
    runTask(details->archive());
    EXPECT_EQ(app.ui().shown.last().message, "Staff member archived successfully") << app.shownErrors().toStdString();
    ASSERT_TRUE(spinUntil([&] { return app.showsRoute("/agent/staff"); }, 8000));
    // Even with the administrator's token an archived member is no longer found.
    EXPECT_EQ(app.sandbox().request("GET", "/api/agent/staff/" + id, {}, token).status, 404);

    // 5. The archived member's sign-in is refused.
    EXPECT_EQ(app.sandbox().request("POST", "/api/auth/login", login).status, 403);
}
