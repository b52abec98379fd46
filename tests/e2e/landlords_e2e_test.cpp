/*
 * Follows one landlord record through its life as an administrator sees it, from the register to
 * the sandbox's archived record, and then signs in with that record's account. The test pages,
 * searches and filters the register, adds a landlord, gives it a payout record and a new phone
 * number, and archives it. Lists and dialogs are driven through their widgets, while details page
 * actions are started as tasks. The landlord controller links the pages: its list, selected
 * landlord and payment details are what most waits look at. The email and password typed into the
 * add dialog are needed again at the end.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/add_landlord_dialog.h"
#include "landlords/screens/edit_landlord_dialog.h"
#include "landlords/screens/landlord_details_screen.h"
#include "ui/forms/field_set.h"
#include "landlords/screens/landlord_payout_dialogs.h"
#include "landlords/screens/landlords_screen.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/list/column_table_model.h"
#include "ui/widgets/busy_button.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/register_bars.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// Returns the top dialog's content if it is a T, otherwise null, whether no dialog is open or
// another kind is on top. The same call therefore serves to wait for a dialog to open and to
// close.
template <class T>
T* topLayer(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    return h ? qobject_cast<T*>(h->content()) : nullptr;
}

// The side bar entries share one object name, so they are told apart by accessible name. Hidden
// ones are skipped.
QAbstractButton* sideBarEntry(QWidget* window, const QString& label)
{
    for (auto* b : window->findChildren<QAbstractButton*>(QStringLiteral("sidebarItem")))
        if (b->accessibleName() == label && b->isVisible())
            return b;
    return nullptr;
}

} // namespace

// The register from the side bar to a new landlord who then signs in.
TEST(LandlordsE2e, FromTheSideBarToANewLandlordWhoSignsIn)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    ASSERT_TRUE(spinUntil([&] { return sideBarEntry(window, "Landlords") != nullptr; }, 8000));

    // 1. The side bar, page 2, a search and the inactive filter.
    sideBarEntry(window, "Landlords")->click();
    LandlordsScreen* list = nullptr;
    // The order inside the condition matters: the screen is checked for null before its model and
    // controller are read.
    ASSERT_TRUE(spinUntil([&] {
        list = window->findChild<LandlordsScreen*>();
        return app.showsRoute("/agent/landlords") && list && list->tableModel()->rowCount() == 5 &&
               !list->controller()->isLoading();
    }, 10000)) << app.shownErrors().toStdString();
    LandlordController& c = *list->controller();
    // Both are references, so the waits below see the controller's current state. They are still
    // used after the list page has been left, which means the controller must outlive that page.
    const PagedListState& paging = *c.list()->state();
    EXPECT_EQ(paging.total(), 45);
    // 45 landlords at five to a page make nine pages.
    EXPECT_EQ(paging.totalPages(), 9);
    list->scaffold()->pager()->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return paging.page() == 2 && !c.isLoading(); }, 8000));
    EXPECT_EQ(list->tableModel()->rowCount(), 5);

    list->searchField()->setFocus();
    QTest::keyClicks(list->searchField(), "Kamau Holdings");
    ASSERT_TRUE(spinUntil([&] {
        return !c.isLoading() && c.filteredLandlords().size() == 1 &&
               c.filteredLandlords()[0].landlordCode == QStringLiteral("LL-0001");
    }, 8000));
    window->findChild<QPushButton*>("landlordResetButton")->click();
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading() && c.list()->searchText().isEmpty() && paging.total() == 45; }, 8000));
    QComboBox* status = list->bars()->box("landlordStatus");
    status->setCurrentIndex(status->findData("inactive"));
    // setCurrentIndex() alone does not emit activated(), the signal for a user's choice, so it is
    // sent by hand.
    Q_EMIT status->activated(status->currentIndex());
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading() && paging.total() == 5; }, 8000));
    for (const auto& row : c.filteredLandlords())
        EXPECT_EQ(row.status, QStringLiteral("inactive"));

    // 2. A new landlord through the dialog.
    window->findChild<QPushButton*>("addLandlordButton")->click();
    AddLandlordDialog* add = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (add = topLayer<AddLandlordDialog>(window)) != nullptr; }));
    add->form()->field("contact_name")->setText("Wanjiru Mwangi");
    add->form()->field("company_name")->setText("Mlima Court Ltd");
    // This email and the password below must match the account used to sign in at step 4.
    add->form()->field("email")->setText("wanjiru@mlimacourt.co.ke");
    add->form()->field("initial_password")->setText("Mlima#2026");
    add->form()->field("confirm_password")->setText("Mlima#2026");
    add->form()->field("phone")->setText("0722 000 111");
    add->createButton()->click();
    // The dialog's disappearance is taken as the end of the save, and the last message shown then
    // confirms that it succeeded.
    ASSERT_TRUE(spinUntil([&] { return topLayer<AddLandlordDialog>(window) == nullptr; }, 10000))
        << app.shownErrors().toStdString();
    EXPECT_EQ(app.ui().shown.last().title, "Success");

    // 3. Its page: a payout record, a new phone, then the archive.
    list = window->findChild<LandlordsScreen*>();
    // The inactive filter from step 1 is still set. It is cleared so that the search covers the
    // whole register.
    window->findChild<QPushButton*>("landlordResetButton")->click();
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading() && !c.list()->query().status; }, 8000));
    list->searchField()->setFocus();
    QTest::keyClicks(list->searchField(), "Mlima Court");
    // The id is read from the controller's row but the action goes to the table's row 0, so both
    // must have come down to the one match.
    ASSERT_TRUE(spinUntil([&] {
        return !c.isLoading() && c.filteredLandlords().size() == 1 && list->tableModel()->rowCount() == 1;
    }, 8000));
    const QString id = QString::number(*c.filteredLandlords()[0].id);
    list->tableModel()->requestRowAction(0, "view");
    LandlordDetailsScreen* details = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        details = window->findChild<LandlordDetailsScreen*>();
        return app.showsRoute("/agent/landlords/" + id) && details &&
               details->body() == LandlordDetailsScreen::Body::Content;
    }, 8000));

    // Started without waiting for it to finish, because the test itself has to work the dialogs
    // this task opens.
    fireAndForget(details->paymentDetails(), "e2e");
    QPushButton* addTile = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (addTile = window->findChild<QPushButton*>("addNewDetailsTile")) != nullptr; }));
    addTile->click();
    LandlordPayoutFormDialog* payout = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (payout = topLayer<LandlordPayoutFormDialog>(window)) != nullptr; }));
    payout->methodBox()->setCurrentIndex(payout->methodBox()->findData("mobile_money"));
    payout->field("mobile_money_number")->setText("254722000111");
    payout->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return topLayer<LandlordPayoutFormDialog>(window) == nullptr; }, 8000))
        << app.shownErrors().toStdString();
    // The details page is looked up again, as it may have been rebuilt after the save. The wait
    // ends when it shows its content and the controller holds the new record.
    ASSERT_TRUE(spinUntil([&] {
        details = window->findChild<LandlordDetailsScreen*>();
        return details && details->body() == LandlordDetailsScreen::Body::Content && c.paymentDetails().size() == 1;
    }, 8000));
    ASSERT_TRUE(c.selectedLandlord());
    EXPECT_EQ(c.selectedLandlord()->paymentDetails->size(), 1);

    fireAndForget(details->edit(), "e2e");
    EditLandlordDialog* edit = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (edit = topLayer<EditLandlordDialog>(window)) != nullptr; }));
    edit->form()->field("phone")->setText("0733 444 555");
    edit->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return topLayer<EditLandlordDialog>(window) == nullptr; }, 8000))
        << app.shownErrors().toStdString();
    // The number is stored in another form than it was typed: the spaces go and the leading 0
    // becomes 254, so 0733 444 555 turns into 254733444555.
    ASSERT_TRUE(spinUntil([&] { return c.selectedLandlord() && c.selectedLandlord()->phone == QStringLiteral("254733444555"); }, 8000));

    details = window->findChild<LandlordDetailsScreen*>();
    // Run to its end, unlike the tasks above, so the outcome message can be checked on the next
    // line.
    runTask(details->deleteLandlord());
    EXPECT_EQ(app.ui().shown.last().title, "Archived") << app.shownErrors().toStdString();
    ASSERT_TRUE(spinUntil([&] { return app.showsRoute("/agent/landlords"); }, 8000));
    // Asked of the sandbox directly, to prove that the status was stored and not just shown. It
    // has to come before the logout, since it needs the administrator's token.
    const auto archived = app.sandbox().request("GET", "/api/agent/landlords/" + id, {}, app.auth().accessToken()->toUtf8());
    EXPECT_EQ(archived.body.value("data").toObject().value("status").toString(), "archived");

    // 4. Signed out, the new landlord signs in with the initial password.
    runTask(app.auth().logout());
    ASSERT_TRUE(spinUntil([&] { return app.showsLoginPage(); }, 8000));
    e2e::DemoAccount newcomer{QStringLiteral("wanjiru@mlimacourt.co.ke"), QStringLiteral("Mlima#2026"),
                              QStringLiteral("landlord"), QStringLiteral("/landlord/dashboard"), false};
    ASSERT_EQ(app.signIn(newcomer), QString());
    // The home route shows that the session took up the landlord role.
    EXPECT_EQ(app.auth().homeRoute(), "/landlord/dashboard");
}
