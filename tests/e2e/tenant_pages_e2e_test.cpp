/*
 * Runs an administrator through the tenant register and a tenant's page in two scenarios, mixing
 * real clicks and typing with direct calls on the screens. Both search the list, open a tenant
 * from the row's menu and wait for the page's record; the first then downloads documents and
 * vacates another tenant, the second moves the tenant to another unit. TenantController holds the
 * list, the ledgers and the fetched tenant that the screens show and the tests read. Its loads are
 * asynchronous, so a step waits for its own result before the next one reads it. The helpers
 * report "not there yet" as null, empty or false, which lets them be polled or asserted.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "properties/screens/allocate_unit_dialog.h"
#include "support/test_app.h"
#include "services/tenants/tenant_controller.h"
#include "tenants/screens/tenant_details_screen.h"
#include "tenants/screens/tenants_screen.h"
#include "tenants/screens/vacate_tenant_dialog.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/list/column_table_model.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// Matches the accessible name, not the painted text, and skips hidden entries. It gives null until
// the side bar is built, so callers wait for it before clicking.
QAbstractButton* tenantSideBarEntry(QWidget* window, const QString& label)
{
    for (auto* b : window->findChildren<QAbstractButton*>(QStringLiteral("sidebarItem")))
        if (b->accessibleName() == label && b->isVisible())
            return b;
    return nullptr;
}

// Gives the content of the topmost dialog if it is a T. Null means either that no dialog is open
// or that another kind is on top, so it serves both to wait for a dialog and to see that it has
// gone.
template <class T>
T* tenantTopLayer(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    return h ? qobject_cast<T*>(h->content()) : nullptr;
}

// Gives up to five bytes of the one file that matches, enough for the "%PDF-" signature. No match,
// several matches or a file that cannot be opened all give an empty array, so a download saved
// twice fails the comparison too.
QByteArray firstBytes(const QString& folder, const QString& pattern)
{
    const QStringList files = QDir(folder).entryList({pattern}, QDir::Files);
    if (files.size() != 1)
        return {};
    QFile f(QDir(folder).filePath(files.first()));
    return f.open(QIODevice::ReadOnly) ? f.read(5) : QByteArray();
}

// Opens a tenant as a user does on a wide window: the row's actions cell, then "View Details" in its menu.
bool tenantOpenFromRow(TenantsScreen* list, std::optional<qint64> id)
{
    ListTableView* rows = list->scaffold()->table();
    const auto* model = list->tableModel();
    int row = -1;
    // The rows are searched again on each try, since the list may still be filling. The table must
    // also be visible, because the click below is aimed by the row's position on screen.
    const bool shown = spinUntil([&] {
        for (int i = 0; i < model->rows().size(); ++i)
            if (model->row(i).id == id)
                row = i;
        return row >= 0 && rows->isVisible();
    }, 8000);
    if (!shown)
        return false;
    // visualRect is in viewport coordinates, so the click goes to the viewport; sent to the table
    // itself it would be off by the header's height.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(model->index(row, model->actionsColumn())).center());
    QMenu* menu = nullptr;
    // The menu is found as the application's active popup, so no pointer to it is needed from the
    // list.
    if (!spinUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 8000))
        return false;
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("View Details")) {
            // Clicked at the entry's own place in the menu, so the menu handles it as a mouse
            // choice instead of the action being triggered directly.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return true;
        }
    return false;
}

// The listed tenant whose first name is `first`, once the search `query` has landed.
std::optional<TenantListItem> tenantFoundBy(TenantController& c, const QString& query, const QString& first)
{
    std::optional<TenantListItem> found;
    // The result of the wait is not needed: on a timeout `found` is still empty, and that is the
    // answer. Rows are read only when the controller is idle and its search text equals the query,
    // so after "Achieng" the rows of that search are not taken for those of "Grace Achieng".
    spinUntil([&] {
        if (c.isLoading() || c.list()->searchText() != query)
            return false;
        for (const auto& t : c.list()->rows())
            if (t.firstName == first)
                found = t;
        return found.has_value();
    }, 8000);
    return found;
}

} // namespace

// The register from the side bar, the demo tenant's page and its downloads, and a forced vacation.
TEST(TenantPagesE2e, ListTenantPageDownloadsAndAVacation)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    ASSERT_TRUE(spinUntil([&] { return tenantSideBarEntry(window, "Tenants") != nullptr; }, 8000));

    // 1. The list: page, size and a search.
    tenantSideBarEntry(window, "Tenants")->click();
    TenantsScreen* list = nullptr;
    // Five rows is the page size the list starts with; the later change to ten is measured against
    // it.
    ASSERT_TRUE(spinUntil([&] {
        list = window->findChild<TenantsScreen*>();
        return app.showsRoute("/agent/tenants") && list && list->controller()->list()->rows().size() == 5 &&
               !list->controller()->isLoading();
    }, 10000)) << app.shownErrors().toStdString();
    // The table and its row menu, used below to open the tenant, belong to the wide layout.
    ASSERT_TRUE(list->isWide());
    TenantController& c = *list->controller();
    const PagedListState* state = c.list()->state();
    // Paging forward needs a second page to go to.
    ASSERT_GT(state->totalPages(), 1);
    list->scaffold()->pager()->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return state->page() == 2 && !c.isLoading(); }, 8000));
    QComboBox* size = list->scaffold()->pager()->pageSizeBox();
    ASSERT_NE(size, nullptr);
    const int ten = size->findText("10");
    ASSERT_GE(ten, 0);
    size->setCurrentIndex(ten);
    // setCurrentIndex does not emit activated, so the user's choice is signalled by hand.
    Q_EMIT size->activated(ten);
    // The list was on page 2, so this also checks that a new page size goes back to page 1. Ten
    // rows show that the larger page has arrived, not just that the setting changed.
    ASSERT_TRUE(spinUntil([&] { return state->pageSize() == 10 && state->page() == 1 && !c.isLoading() &&
                                       c.list()->rows().size() == 10; }, 8000))
        << state->pageSize() << " " << state->page() << " " << c.list()->rows().size() << " " << app.shownErrors().toStdString();
    list->searchField()->setFocus();
    QTest::keyClicks(list->searchField(), "Achieng");
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading() && c.list()->searchText() == "Achieng" && !c.list()->rows().isEmpty(); }, 8000));
    // Selecting the old text makes the typing replace it; otherwise the field would read
    // "AchiengGrace Achieng".
    list->searchField()->selectAll();
    QTest::keyClicks(list->searchField(), "Grace Achieng");
    const std::optional<TenantListItem> grace = tenantFoundBy(c, "Grace Achieng", "Grace");
    ASSERT_TRUE(grace.has_value()) << app.shownErrors().toStdString();

    // 2. Grace's page, opened from her row's menu: every tab, the statement paged, the statement and a
    // receipt downloaded through their buttons.
    ASSERT_TRUE(tenantOpenFromRow(list, grace->id));
    TenantDetailsScreen* page = nullptr;
    // The record and the three ledgers load separately. Each ledger must hold this tenant's id
    // before the counts below are read, or they could describe an empty ledger.
    ASSERT_TRUE(spinUntil([&] {
        page = window->findChild<TenantDetailsScreen*>();
        return page && page->scaffold()->body() == DetailPageScaffold::Body::Record &&
               c.accountLedger()->holds(page->tenantId()) && c.paymentsLedger()->holds(page->tenantId()) &&
               c.billsLedger()->holds(page->tenantId());
    }, 10000)) << app.shownErrors().toStdString();
    const QString id = page->tenantId();
    QTabWidget* tabs = page->scaffold()->tabs();
    // Each tab is shown briefly with the event loop running, so its layout and painting take place
    // at least once.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        spinFor(20);
    }
    EXPECT_EQ(page->accountModel()->rowCount(), 5);
    // The model's 5 rows are one page, while these totals cover the whole history. They are lower
    // bounds, so further entries do not break the test.
    EXPECT_GE(c.tenantAccountTotal(), 12);
    EXPECT_GE(c.tenantPaymentsTotal(), 8);
    EXPECT_GE(c.tenantBillsTotal(), 12);
    page->accountList()->pager()->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return c.tenantAccountPage() == 2 && !c.isLoadingTenantAccount(); }, 8000));
    EXPECT_EQ(page->accountModel()->rowCount(), 5);

    QTemporaryDir folder;
    // Downloads are saved into this temporary folder, which is removed when the test ends.
    app.ui().saveFolder = folder.path();
    auto* download = page->findChild<QToolButton*>("downloadStatementButton");
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(download->isVisible());
    QTest::mouseClick(download, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !QDir(folder.path()).entryList({"tenant_statement_*"}, QDir::Files).isEmpty(); }, 10000))
        << app.shownErrors().toStdString();
    // The wait accepts any statement file; this check demands exactly one with this tenant's id in
    // its name and a PDF signature at its start.
    EXPECT_EQ(firstBytes(folder.path(), "tenant_statement_" + id + "_*.pdf"), QByteArray("%PDF-")) << app.shownErrors().toStdString();
    ASSERT_GT(page->paymentsModel()->rowCount(), 0);
    // The payments table is on this tab, and its cell can be clicked only once it is visible.
    tabs->setCurrentIndex(3);
    ListTableView* payments = page->paymentsList()->table();
    ASSERT_TRUE(spinUntil([&] { return payments->isVisible(); }, 8000));
    const auto* paymentsModel = page->paymentsModel();
    // Checked first so the click is known to land on a receipt download. Here the cell acts on the
    // click itself, where the register's actions cell opens a menu.
    ASSERT_EQ(paymentsModel->data(paymentsModel->index(0, paymentsModel->actionsColumn()), Qt::DisplayRole).toString(), "Download Receipt");
    QTest::mouseClick(payments->viewport(), Qt::LeftButton, {},
                      payments->visualRect(paymentsModel->index(0, paymentsModel->actionsColumn())).center());
    ASSERT_TRUE(spinUntil([&] { return !QDir(folder.path()).entryList({"payment-receipt-*"}, QDir::Files).isEmpty(); }, 10000))
        << app.shownErrors().toStdString();
    EXPECT_EQ(firstBytes(folder.path(), "payment-receipt-*.pdf"), QByteArray("%PDF-")) << app.shownErrors().toStdString();

    // 3. Another tenant's active lease vacated with a cash refund within the deposit.
    RouterDelegate::root()->toNamed("/agent/tenants");
    // Leaving the tenant's page makes the old list pointer unusable, so it is looked up again.
    ASSERT_TRUE(spinUntil([&] { return (list = window->findChild<TenantsScreen*>()) != nullptr; }, 8000));
    // The register's controller of this page (the registry may have made it anew with the route).
    TenantController& c3 = *list->controller();
    TenantQuery active;
    active.status = QString("active");
    // The search for Grace must go before the filter is applied, or the two together could leave
    // no other tenant to choose.
    runTask(c3.list()->clearQuery());
    runTask(c3.list()->applyFilters(active));
    // One active lease with more than the refund held as its deposit.
    std::optional<TenantListItem> other;
    for (const auto& t : c3.list()->rows()) {
        if (other)
            break;
        // Grace is left out, as is a row without an id, whose details could not be fetched.
        if (t.id == grace->id || !t.id)
            continue;
        const QString tid = QString::number(*t.id);
        // The leases and deposits are read from the full record, so each candidate is fetched in
        // turn until one fits. selectedTenantFor is asked by id and the candidate is skipped if it
        // gives nothing.
        runTask(c3.fetchTenantDetails(tid));
        const auto held = c3.selectedTenantFor(tid);
        if (!held)
            continue;
        int active = 0;
        // A comparison adds 1 when true and 0 when false, so this counts the active leases.
        for (const QJsonValue& l : held->leases.value_or(QJsonArray()))
            active += l.toObject().value("lease_status") == "active";
        double deposit = 0;
        for (const QJsonValue& d : held->deposits.value_or(QJsonArray()))
            deposit += d.toObject().value("balance").toDouble();
        // The refund of 100 has to fit in the deposits held: balances of 60 and 40 add up to 100
        // and qualify, 60 and 30 do not. A single active lease leaves no doubt which one the
        // vacation ends.
        if (active == 1 && deposit >= 100)
            other = t;
    }
    ASSERT_TRUE(other.has_value());
    int listLoads = 0;
    // Connected after the filter has loaded and before the vacation, so the earlier loads are not
    // counted. The list screen is the context object, which drops the connection if the screen is
    // destroyed.
    QObject::connect(c3.list(), &PagedListBase::rowsChanged, list, [&listLoads] { ++listLoads; });
    list->runAction("vacate", *other);
    VacateTenantDialog* vacate = nullptr;
    // The choices below are taken from the dialog's property rows, so an open dialog is not
    // enough.
    ASSERT_TRUE(spinUntil([&] {
        vacate = tenantTopLayer<VacateTenantDialog>(window);
        return vacate && !vacate->propertyRows().isEmpty();
    }, 8000)) << app.shownErrors().toStdString();
    const QJsonObject property = vacate->propertyRows().first();
    // The property is chosen before the unit, because the unit comes from that property's own
    // list.
    vacate->chooseProperty(VacateTenantDialog::wholeNumberOf(property.value("id")));
    vacate->chooseUnit(VacateTenantDialog::wholeNumberOf(property.value("units").toArray().first().toObject().value("id")));
    // Within the deposit, as the search above required at least 100.
    vacate->amount()->setText("100");
    vacate->submit();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Forced vacation refund processed successfully."); },
                          10000))
        << app.shownErrors().toStdString();
    // The success message does not prove that the list was refreshed, so a row change and an idle
    // controller are awaited as well.
    ASSERT_TRUE(spinUntil([&] { return listLoads > 0 && !c3.isLoading(); }, 8000)) << "the list is fetched again";
    const QString otherId = QString::number(*other->id);
    // The copy fetched while choosing the tenant dates from before the vacation and would still
    // show the lease as active.
    runTask(c3.fetchTenantDetails(otherId));
    ASSERT_TRUE(c3.selectedTenantFor(otherId).has_value());
    bool ended = false;
    // One terminated lease is enough; the `or` keeps a match when later leases have another
    // status.
    for (const QJsonValue& l : c3.selectedTenantFor(otherId)->leases.value_or(QJsonArray()))
        ended = ended || (l.toObject().value("lease_status") == "terminated" && !l.toObject().value("terminated_at").isNull());
    EXPECT_TRUE(ended) << "the lease ends";
    // Covers the whole scenario: an error shown at an earlier step fails the test even if that
    // step went through.
    EXPECT_EQ(app.shownErrors(), QString());
}

// The demo tenant moved through her page's actions drawer, then her statement paged at desktop width.
TEST(TenantPagesE2e, RelocationThroughTheActionsDrawer)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    // Kept for asking the server directly later on, past the pages and their controller.
    const QByteArray token = app.auth().accessToken()->toUtf8();
    ASSERT_TRUE(spinUntil([&] { return tenantSideBarEntry(window, "Tenants") != nullptr; }, 8000));
    tenantSideBarEntry(window, "Tenants")->click();
    TenantsScreen* list = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        list = window->findChild<TenantsScreen*>();
        return app.showsRoute("/agent/tenants") && list && !list->controller()->isLoading() &&
               !list->controller()->list()->rows().isEmpty();
    }, 10000)) << app.shownErrors().toStdString();
    list->searchField()->setFocus();
    QTest::keyClicks(list->searchField(), "Grace Achieng");
    TenantController& c = *list->controller();
    const std::optional<TenantListItem> grace = tenantFoundBy(c, "Grace Achieng", "Grace");
    ASSERT_TRUE(grace.has_value()) << app.shownErrors().toStdString();
    ASSERT_TRUE(tenantOpenFromRow(list, grace->id));
    TenantDetailsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        page = window->findChild<TenantDetailsScreen*>();
        return page && page->scaffold()->body() == DetailPageScaffold::Body::Record && page->isWide();
    }, 10000)) << app.shownErrors().toStdString();

    // The drawer: a move and a vacate entry for each of her active leases, her flat's and her shop's.
    auto openDrawer = [&] {
        page->scaffold()->actionsButton()->click();
        // An EXPECT, since ASSERT returns without a value and cannot be used in a lambda that
        // returns a pair.
        EXPECT_TRUE(spinUntil([&] { return page->actionsDrawer() && page->actionsDrawer()->isOpen(); }, 8000));
        QStringList texts;
        QPushButton* move = nullptr;
        // The underscore in the prefix separates the lease entries from other buttons such as
        // "drawerCloseActions". `move` stays null when no entry offers to move from C7, which is
        // why the caller checks it before clicking.
        for (auto* b : page->actionsDrawer()->findChildren<QPushButton*>())
            if (b->objectName().startsWith("drawer_")) {
                texts << b->accessibleName();
                if (b->objectName().startsWith("drawer_move") && b->accessibleName() == "Move from C7")
                    move = b;
            }
        return std::pair{texts, move};
    };
    auto [texts, move] = openDrawer();
    for (const char* entry : {"Move from C7", "Vacate from C7", "Move from D1", "Vacate from D1"})
        EXPECT_TRUE(texts.contains(entry)) << entry << ": " << texts.join(", ").toStdString();
    ASSERT_NE(move, nullptr);
    move->click();
    AllocateUnitDialog* dialog = nullptr;
    // The drawer must have gone and the dialog must have its properties; choosing earlier would
    // find an empty box.
    ASSERT_TRUE(spinUntil([&] {
        dialog = tenantTopLayer<AllocateUnitDialog>(window);
        return dialog && page->actionsDrawer() == nullptr && dialog->propertyBox() && dialog->propertyBox()->count() > 0;
    }, 8000)) << app.shownErrors().toStdString();
    // The dialog has to open with this tenant already chosen, since the test never picks one.
    EXPECT_EQ(dialog->chosenTenant(), std::optional<QString>(page->tenantId()));

    // A vacant unit of the first property that has one, labelled unlike her two, so the drawer tells them apart.
    QString toLabel;
    for (int i = 0; i < dialog->propertyBox()->count() && toLabel.isEmpty(); ++i) {
        const QVariant value = dialog->propertyBox()->itemData(i);
        // Skips an entry that carries no property, such as a prompt.
        if (!value.isValid() || value.toString().isEmpty())
            continue;
        dialog->chooseProperty(value.toString());
        // Until loading ends, the unit options need not be those of the property just chosen.
        ASSERT_TRUE(spinUntil([&] { return !dialog->isLoadingUnits(); }, 8000));
        for (const QJsonObject& unit : dialog->unitOptions()) {
            const auto id = AllocateUnitDialog::optionValue(unit);
            const QString label = unit.value("unit_label").toString();
            // Drawer entries name only the unit, so a C7 in another property would read "Move from
            // C7" just like the one she leaves, and the checks after the move could not tell them
            // apart.
            if (!id || label == QLatin1String("C7") || label == QLatin1String("D1"))
                continue;
            dialog->chooseUnit(*id);
            // A label here also ends the outer loop, so the first property with a suitable unit is
            // used and later ones are not loaded.
            toLabel = label;
            break;
        }
    }
    ASSERT_FALSE(toLabel.isEmpty());
    ASSERT_NE(toLabel, "C7");
    ASSERT_NE(toLabel, "D1");
    // The unit's deposit stands in "Deposit Paid Now": nothing is paid on this move.
    dialog->depositMethodBox()->setCurrentIndex(dialog->depositMethodBox()->findData("none"));
    dialog->submitButton()->click();
    // The success message is read only after the dialog has closed, when the move has been
    // answered.
    ASSERT_TRUE(spinUntil([&] { return tenantTopLayer<AllocateUnitDialog>(window) == nullptr; }, 8000)) << app.shownErrors().toStdString();
    EXPECT_TRUE(app.ui().messages("success").contains("Tenant moved to new room successfully")) << app.shownErrors().toStdString();

    // She holds the new unit now instead of C7, beside her shop, on the server and in her page's drawer.
    const auto record = app.sandbox().request("GET", "/api/agent/tenants/" + page->tenantId(), {}, token);
    QStringList activeUnits;
    // Read from the server's answer and not from the page, so this checks what was stored. Ended
    // leases, as C7's should now be, are passed over.
    for (const QJsonValue& l : record.body.value("data").toObject().value("leases").toArray())
        if (l.toObject().value("lease_status") == "active")
            activeUnits << l.toObject().value("unit_label").toString();
    // Both lists are sorted because the order of the leases does not matter. Equality demands
    // exactly two units: a C7 lease still active would make three and fail.
    activeUnits.sort();
    QStringList expectedUnits{toLabel, "D1"};
    expectedUnits.sort();
    EXPECT_EQ(activeUnits, expectedUnits);
    TenantController& now = TenantController::registered();
    // The drawer's entries are computed from the page's current tenant without opening it. Opening
    // it before the refreshed record arrives would list the old units.
    ASSERT_TRUE(spinUntil([&] {
        const auto t = page->tenant();
        if (!t || now.isLoadingDetails())
            return false;
        for (const auto& e : TenantDetailsScreen::drawerEntries(*t))
            if (e.text == "Move from " + toLabel)
                return true;
        return false;
    }, 8000)) << app.shownErrors().toStdString();
    auto [after, moveAfter] = openDrawer();
    EXPECT_TRUE(after.contains("Move from " + toLabel)) << after.join(", ").toStdString();
    EXPECT_TRUE(after.contains("Move from D1")) << after.join(", ").toStdString();
    // The old entry must be gone, not merely joined by the new one.
    EXPECT_FALSE(after.contains("Move from C7"));
    page->actionsDrawer()->findChild<QPushButton*>("drawerCloseActions")->click();
    // The drawer is closed completely before the tabs behind it are used.
    ASSERT_TRUE(spinUntil([&] { return page->actionsDrawer() == nullptr; }, 8000));

    // The statement pages at desktop width.
    page->scaffold()->tabs()->setCurrentIndex(5);
    ASSERT_TRUE(spinUntil([&] { return now.accountLedger()->holds(page->tenantId()) && !now.isLoadingTenantAccount(); }, 8000));
    UnifiedTablePagination* pager = page->accountList()->pager();
    // An enabled next button means there is a second page; without one the click below would lead
    // nowhere.
    ASSERT_TRUE(spinUntil([&] { return pager->isVisible() && pager->nextEnabled(); }, 8000));
    // Disabled on page 1 and enabled on page 2, so the pair shows that the buttons follow the page
    // and not only that the rows changed.
    EXPECT_FALSE(pager->previousEnabled());
    pager->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return now.tenantAccountPage() == 2 && !now.isLoadingTenantAccount(); }, 8000));
    EXPECT_TRUE(pager->previousEnabled());
    EXPECT_EQ(app.shownErrors(), QString());
}
