// The keyboard path through the list pages, walked with key events only in
// the real application against the sandbox. A list page built later is added
// to the table of ListPages below.
#include "app/main_layout.h"
#include "app/my_app.h"
#include "app/router_outlet.h"
#include "e2e/e2e_app.h"
#include "e2e/layout_faults.h"
#include "foundation/router/router_delegate.h"
#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/landlord_details_screen.h"
#include "landlords/screens/landlords_screen.h"
#include "shell/screens/app_bar_custom.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"
#include "ui/list/column_table_model.h"
#include "ui/dialogs/animated_dialogs.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/widgets/busy_button.h"
#include "ui/list/list_views.h"
#include "ui/widgets/desktop_input.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QValidator>
#include <gtest/gtest.h>
#include <ostream>

using e2e::E2eApp;

namespace {

QWidget* focused() { return QApplication::focusWidget(); }

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* at = focused();
    ASSERT_NE(at, nullptr) << "nothing has focus";
    QTest::keyClick(at, Qt::Key(key), modifiers);
}

bool inside(const QWidget* root, const QWidget* w) { return root && w && (root == w || root->isAncestorOf(w)); }

// The signed-in shell in an active window, so key events reach the focus.
struct Walk {
    E2eApp app;
    QString error;
    explicit Walk(const e2e::DemoAccount& account = e2e::primaryAdmin())
    {
        error = app.startError();
        if (error.isEmpty())
            error = app.openShell(account);
        if (!error.isEmpty())
            return;
        QWidget* w = window();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            error = "the window did not become active";
    }
    QWidget* window() { return app.app().window(); }
    RouterOutlet* outlet() { return app.app().mainLayout() ? app.app().mainLayout()->outlet() : nullptr; }
    QWidget* page() { return outlet() ? outlet()->currentPage() : nullptr; }
    // The page's list view on show with rows.
    QAbstractItemView* list()
    {
        QWidget* p = page();
        if (!p)
            return nullptr;
        for (auto* v : p->findChildren<QAbstractItemView*>())
            if ((qobject_cast<ListTableView*>(v) || qobject_cast<ListCardView*>(v)) && v->isVisible() && v->model() &&
                v->model()->rowCount() > 0)
                return v;
        return nullptr;
    }
    UnifiedTablePagination* pager()
    {
        QWidget* p = page();
        if (!p)
            return nullptr;
        for (auto* pg : p->findChildren<UnifiedTablePagination*>())
            if (pg->isVisible())
                return pg;
        return nullptr;
    }
    bool open(const QString& route)
    {
        RouterDelegate::root()->toNamed(route);
        return spinUntil([&] { return outlet() && outlet()->shownLocation() == route && list() != nullptr; }, 15000);
    }
};

} // namespace

// Search, type, Tab to the table, Down, Enter opens the landlord, Back comes
// back to the row, and one Tab goes from the table to the pager.
TEST(KeyboardWalk, LandlordRegisterFromSearchToRowAndBack)
{
    Walk walk;
    ASSERT_TRUE(walk.error.isEmpty()) << walk.error.toStdString();
    ASSERT_TRUE(walk.open("/agent/landlords")) << walk.app.shownErrors().toStdString();
    auto* list = qobject_cast<LandlordsScreen*>(walk.page());
    ASSERT_NE(list, nullptr);

    // 1. Focus follows the navigation to the search field.
    ASSERT_TRUE(spinUntil([&] { return focused() == list->searchField(); }));
    // 2. A name, typed.
    QTest::keyClicks(focused(), "Kamau Holdings");
    ASSERT_TRUE(spinUntil([&] {
        return !list->controller()->isLoading() && list->controller()->list()->searchText() == "Kamau Holdings" &&
               list->tableModel()->rowCount() == 1;
    }, 10000));
    // 3. Tab to the table (past the filter bar's controls), then Down to the row.
    for (int i = 0; i < 8 && focused() != walk.list(); ++i)
        press(Qt::Key_Tab);
    QAbstractItemView* table = walk.list();
    ASSERT_EQ(focused(), table);
    press(Qt::Key_Down);
    ASSERT_EQ(table->currentIndex().row(), 0);
    const QString opened = table->model()->index(0, 0).data().toString();

    // 4. Enter opens the landlord's page, and focus is inside it.
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<LandlordDetailsScreen*>(walk.page()) != nullptr; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return inside(walk.page(), focused()); }));
    EXPECT_FALSE(inside(walk.window()->findChild<SideBar*>(), focused()));

    // 5. Back (the page's back arrow, pressed with Space) returns focus to the row.
    ASSERT_TRUE(spinUntil([&] {
        auto* b = qobject_cast<QAbstractButton*>(focused());
        return b && b->accessibleName() == QStringLiteral("Back");
    })) << (focused() ? focused()->objectName().toStdString() : "none");
    press(Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<LandlordsScreen*>(walk.page()) != nullptr; }, 10000));
    QPointer<LandlordsScreen> screen(qobject_cast<LandlordsScreen*>(walk.page()));
    // The page drops its search on the way back, so the row is looked for among the rows it shows then.
    ASSERT_TRUE(spinUntil([&] {
        QAbstractItemView* back = walk.list();
        return back && focused() == back && back->currentIndex().isValid() && !screen.isNull() &&
               !screen->controller()->isLoading();
    }, 10000)) << (focused() ? focused()->metaObject()->className() : "no focus");
    QAbstractItemView* back = walk.list();
    bool shown = false;
    for (int r = 0; r < back->model()->rowCount(); ++r)
        shown = shown || back->model()->index(r, 0).data().toString() == opened;
    if (shown) {
        EXPECT_EQ(back->model()->index(back->currentIndex().row(), 0).data().toString(), opened);
    }

    // 6. One Tab from the table reaches the pager.
    // The pager drawn again for the reload shows its buttons on the next turn of the event loop.
    ASSERT_TRUE(spinUntil([&] { return walk.pager() && !PageFocus::tabStops(walk.pager()).isEmpty(); }));
    press(Qt::Key_Tab);
    EXPECT_TRUE(inside(walk.pager(), focused())) << (focused() ? focused()->objectName().toStdString() : "none")
                                                 << " pager " << (walk.pager() != nullptr) << " stops after the table: "
                                                 << [&] {
                                                        std::string out;
                                                        const QList<QWidget*> stops = PageFocus::tabStops(walk.page());
                                                        for (qsizetype i = stops.indexOf(back) + 1; i >= 1 && i < stops.size(); ++i)
                                                            out += std::string(stops[i]->metaObject()->className()) + "/" +
                                                                   stops[i]->objectName().toStdString() + " ";
                                                        return out;
                                                    }();
}

// A side-bar entry pressed from the keyboard (Space or Enter) moves focus
// into the page it opens, as a click does.
TEST(KeyboardWalk, SideBarEntriesMoveFocusIntoThePageTheyOpen)
{
    Walk walk;
    ASSERT_TRUE(walk.error.isEmpty()) << walk.error.toStdString();
    auto* bar = walk.window()->findChild<SideBar*>();
    ASSERT_NE(bar, nullptr);
    auto entry = [&](const QString& route) -> SideBarItemRow* {
        for (SideBarItemRow* r : bar->rows())
            if (r->entry().route == route && r->isVisible())
                return r;
        return nullptr;
    };
    const struct {
        const char* route;
        int key; // 0: a click
    } steps[] = {{"/agent/staff", Qt::Key_Space}, {"/agent/landlords", Qt::Key_Return}, {"/agent/tenants", 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.route);
        SideBarItemRow* row = entry(QString::fromLatin1(step.route));
        ASSERT_NE(row, nullptr);
        if (step.key) {
            row->setFocus(Qt::TabFocusReason);
            press(step.key);
        } else {
            QTest::mouseClick(row, Qt::LeftButton);
        }
        ASSERT_TRUE(spinUntil([&] { return walk.outlet()->shownLocation() == QLatin1String(step.route); }, 10000));
        ASSERT_TRUE(spinUntil([&] { return walk.list() != nullptr && inside(walk.page(), focused()); }, 10000))
            << (focused() ? focused()->metaObject()->className() : "no focus");
        EXPECT_EQ(focused(), PageFocus::searchField(walk.page()));
    }
}

// The Billing Center's sections are page tabs to assistive tools, and
// pressing "Bills" through them opens the bills, as a click does.
TEST(KeyboardWalk, BillingSectionsArePageTabsThatOpenWhenPressed)
{
    Walk walk;
    ASSERT_TRUE(walk.error.isEmpty()) << walk.error.toStdString();
    RouterDelegate::root()->toNamed(QStringLiteral("/agent/billing/overview"));
    QAbstractButton* bills = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        bills = nullptr;
        for (auto* b : walk.window()->findChildren<QAbstractButton*>())
            if (b->objectName().startsWith(QLatin1String("billingTab")) && b->text() == QLatin1String("Bills") &&
                b->isVisible())
                bills = b;
        return bills != nullptr;
    }, 10000));
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(bills);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), "Bills");
    EXPECT_FALSE(tab->state().selected);
    ASSERT_NE(tab->actionInterface(), nullptr);
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(spinUntil([&] { return walk.outlet()->shownLocation() == "/agent/billing/bills"; }, 10000));
}

// Escape on a details page goes back to its list, as the back arrow pressed
// with Enter does; no exit question is asked on the way.
TEST(KeyboardWalk, EscapeAndEnterOnBackLeaveADetailsPageForItsList)
{
    Walk walk;
    ASSERT_TRUE(walk.error.isEmpty()) << walk.error.toStdString();
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Enter on Back");
        ASSERT_TRUE(walk.open("/agent/landlords")) << walk.app.shownErrors().toStdString();
        QAbstractItemView* table = walk.list();
        table->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return qobject_cast<LandlordDetailsScreen*>(walk.page()) != nullptr; }, 10000));
        ASSERT_TRUE(spinUntil([&] {
            auto* b = qobject_cast<QAbstractButton*>(focused());
            return b && b->accessibleName() == QStringLiteral("Back");
        })) << (focused() ? focused()->objectName().toStdString() : "none");
        const qsizetype asked = walk.app.ui().shown.size();
        press(key);
        EXPECT_TRUE(spinUntil([&] { return qobject_cast<LandlordsScreen*>(walk.page()) != nullptr; }, 10000));
        EXPECT_EQ(walk.app.ui().shown.size(), asked) << "nothing was asked";
    }
}

// The account menu opens from the keyboard on the user chip; assistive tools
// see each of its entries as a menu item they can press.
TEST(KeyboardWalk, AccountMenuOpensByKeyboardAndShowsItsEntriesToAssistiveTools)
{
    Walk walk;
    ASSERT_TRUE(walk.error.isEmpty()) << walk.error.toStdString();
    auto* bar = walk.window()->findChild<AppBarCustom*>();
    ASSERT_NE(bar, nullptr);
    auto* chip = bar->findChild<UserChipButton*>();
    ASSERT_NE(chip, nullptr);
    chip->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return bar->profileMenu() && bar->profileMenu()->isVisible(); }));
    QMenu* menu = bar->profileMenu();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::PopupMenu);
    QStringList items;
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* child = a->child(i);
        if (child && child->role() == QAccessible::MenuItem && !child->text(QAccessible::Name).isEmpty() &&
            child->actionInterface() && child->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            items << child->text(QAccessible::Name);
    }
    for (const char* entry : {"View Profile", "Settings", "Support", "Sign Out"})
        EXPECT_TRUE(items.contains(QLatin1String(entry))) << entry << " among " << items.join(", ").toStdString();
    menu->close();
}

namespace {

struct ListPage {
    const char* route;
    bool search; // the page has a search field
    bool pager;  // a pager follows the rows on a desktop window
    bool tenant = false; // a page of the tenant's own portal
    bool landlord = false; // a page of the landlord's own portal
};

// Every list page built so far.
const ListPage kListPages[] = {
    {"/agent/landlords", true, true},
    {"/agent/staff", true, true},
    {"/agent/tenants", true, true},
    {"/agent/properties", true, true},
    {"/agent/maintenance", true, true},
    {"/agent/maintenance/vendors", true, true},
    {"/agent/system-logs", true, true},
    {"/agent/billing/bills", true, true},
    {"/agent/billing/payments", true, true},
    {"/agent/financials/banking/transactions", false, true},
    {"/agent/financials/banking/banks", false, true},
    {"/agent/financials/banking/accounts", false, true},
    {"/agent/financials/cash", false, true},
    {"/agent/financials/tenant-payments", false, true},
    {"/agent/financials/tenant-payments/unreconciled", false, true},
    {"/agent/financials/landlord-settlements", false, true},
    {"/agent/financials/deposits-ledger", true, true},
    {"/agent/financials/deposit-refund-requests", true, true},
    {"/agent/financials/deposit-transactions", true, true},
    {"/agent/financials/landlord-settlements/downloads", true, true},
    {"/agent/financials/agent-commissions", false, true},
    {"/agent/financials/expenses/general", false, true},
    {"/tenant/deposits/my-deposits", false, true, true},
    {"/tenant/deposits", true, true, true},
    {"/agent/tenant-support", true, true},
    {"/tenant/bills", false, true, true},
    {"/tenant/payments", false, true, true},
    {"/tenant/account", true, true, true},
    {"/tenant/support", true, true, true},
    {"/landlord/support", true, true, false, true},
};

// The route names the case in test listings.
void PrintTo(const ListPage& page, std::ostream* out) { *out << page.route; }

class KeyboardListPages : public ::testing::TestWithParam<ListPage> {};

} // namespace

namespace {

std::string describe(const QWidget* w)
{
    if (!w)
        return "nothing";
    return std::string(w->metaObject()->className()) + "/" + w->objectName().toStdString();
}

std::string describe(const QList<QWidget*>& stops)
{
    std::string out;
    for (const QWidget* w : stops)
        out += describe(w) + " ";
    return out;
}

} // namespace

// Each list page: focus arrives in it (on its search field), its Tab stops
// hold the search field, the table once and the pager, and one Tab goes from
// the table to the pager.
TEST_P(KeyboardListPages, TabStopsHoldSearchTableAndPager)
{
    const ListPage p = GetParam();
    Walk walk(p.tenant ? e2e::tenant() : p.landlord ? e2e::landlord() : e2e::primaryAdmin());
    ASSERT_TRUE(walk.error.isEmpty()) << walk.error.toStdString();
    ASSERT_TRUE(walk.open(p.route)) << walk.app.shownErrors().toStdString();
    // Focus arrives in the page: on its search field where it has one.
    if (p.search) {
        ASSERT_TRUE(spinUntil([&] {
            QWidget* search = PageFocus::searchField(walk.page());
            return search && focused() == search && PageFocus::isTabStop(search);
        })) << "focus on " << describe(focused()) << ", search field " << describe(PageFocus::searchField(walk.page()));
    } else {
        ASSERT_TRUE(spinUntil([&] { return inside(walk.page(), focused()); })) << "focus on " << describe(focused());
    }
    // The pager shows its buttons once the rows are drawn.
    if (p.pager) {
        ASSERT_TRUE(spinUntil([&] { return walk.pager() && !PageFocus::tabStops(walk.pager()).isEmpty(); }))
            << "no pager buttons; stops: " << describe(PageFocus::tabStops(walk.page()));
    }
    QWidget* page = walk.page();
    QAbstractItemView* list = walk.list();
    ASSERT_NE(list, nullptr);
    const QList<QWidget*> stops = PageFocus::tabStops(page);
    QWidget* search = PageFocus::searchField(page);
    if (p.search) {
        EXPECT_EQ(stops.count(search), 1) << describe(stops);
    }
    int views = 0;
    for (QWidget* w : stops)
        views += qobject_cast<QAbstractItemView*>(w) ? 1 : 0;
    EXPECT_EQ(views, 1) << describe(stops);
    EXPECT_EQ(stops.count(list), 1) << describe(stops);

    // The table is one stop: in on a row, out to the pager with one Tab.
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), list);
    EXPECT_TRUE(list->currentIndex().isValid());
    press(Qt::Key_Tab);
    EXPECT_NE(focused(), list);
    if (p.pager) {
        UnifiedTablePagination* pager = walk.pager();
        ASSERT_NE(pager, nullptr);
        EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](QWidget* w) { return inside(pager, w); }))
            << describe(stops);
        EXPECT_TRUE(inside(pager, focused())) << "focus on " << describe(focused()) << "; stops: " << describe(stops);
    }
    // Ctrl+F goes back to the search field.
    if (p.search) {
        press(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(focused(), search) << "focus on " << describe(focused());
    }
}

INSTANTIATE_TEST_SUITE_P(All, KeyboardListPages, ::testing::ValuesIn(kListPages),
                         [](const ::testing::TestParamInfo<ListPage>& info) {
                             QString name = QString::fromLatin1(info.param.route).mid(1);
                             for (QChar& c : name)
                                 if (!c.isLetterOrNumber())
                                     c = QLatin1Char('_');
                             return name.toStdString();
                         });

namespace {

// Whose pages a keyboard tour walks.
enum class Role { Agent, Landlord, Tenant, Guest };

struct TourCase {
    const char* name;
    Role role;
    QSize size = QSize(1400, 900);
};

void PrintTo(const TourCase& c, std::ostream* out) { *out << c.name; }

bool belongsTo(const QString& location, Role role)
{
    static const QStringList own{"/agent", "/landlord", "/tenant", "/guest"};
    const QString prefix = own.at(int(role));
    if (location == prefix || location.startsWith(prefix + QLatin1Char('/')))
        return true;
    // The account pages are everyone's but the guest's.
    if (role == Role::Guest)
        return false;
    return std::none_of(own.begin(), own.end(),
                        [&](const QString& p) { return location == p || location.startsWith(p + QLatin1Char('/')); });
}

// Tabs once round the window from its first stop: every control reached, in
// order, and the faults seen on the way.
struct Round {
    QList<QWidget*> reached;
    QStringList faults;
    QList<QWidget*> stops; // as they stood when the round began
    bool ranOut = false;   // Tab never came back to the first stop
};

// Tabs round `within` (the window or a dialog) from its first stop: each stop
// reached is named, and focus never leaves it.
Round tabRound(QWidget* within, const QString& what)
{
    Round round;
    round.stops = PageFocus::tabStops(within);
    const QList<QWidget*>& stops = round.stops;
    if (stops.isEmpty()) {
        round.faults << QStringLiteral("no Tab stop at all");
        return round;
    }
    QWidget* start = stops.first();
    start->setFocus(Qt::TabFocusReason);
    if (focused() != start) {
        round.faults << QStringLiteral("the first stop takes no focus: ") + QString::fromStdString(describe(start));
        return round;
    }
    const int limit = int(stops.size()) * 2 + 8;
    for (int i = 0; i < limit; ++i) {
        QWidget* at = focused();
        if (!at || !within->isAncestorOf(at)) {
            round.faults << QStringLiteral("focus left the %1 after ").arg(what) +
                                QString::fromStdString(describe(round.reached.isEmpty() ? nullptr : round.reached.last()));
            return round;
        }
        if (i > 0 && at == start)
            return round;
        if (!round.reached.contains(at)) {
            round.reached << at;
            if (DesktopInput::accessibleName(at).trimmed().isEmpty())
                round.faults << QStringLiteral("a stop without a name: ") + QString::fromStdString(describe(at));
        }
        QTest::keyClick(at, Qt::Key_Tab);
    }
    round.ranOut = true;
    return round;
}

// Signs the role in at `size` (the guest opens the listings) and brings the
// window up; the reason it could not, else nothing.
QString openAs(E2eApp& app, Role role, QSize size)
{
    if (!app.startError().isEmpty())
        return app.startError();
    if (role == Role::Guest) {
        app.app().window()->resize(size);
        RouterDelegate::root()->toNamed(QStringLiteral("/guest/listings"));
        if (!spinUntil([&] { return app.app().window()->findChild<SideBar*>() != nullptr; }))
            return QStringLiteral("the guest's listings never opened");
    } else {
        const e2e::DemoAccount account =
            role == Role::Agent ? e2e::primaryAdmin() : role == Role::Landlord ? e2e::landlord() : e2e::tenant();
        const QString error = app.openShell(account, size);
        if (!error.isEmpty())
            return error;
    }
    QWidget* window = app.app().window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return QStringLiteral("the window never became active");
    return {};
}

class KeyboardTour : public ::testing::TestWithParam<TourCase> {};

} // namespace

// Every page of each role, walked round with Tab from the window's first
// stop: each showing, enabled control is reached, each stop has a name for
// assistive tools, and focus stays in the window.
TEST_P(KeyboardTour, TabReachesEveryShownControlAndEachHasAName)
{
    const Role role = GetParam().role;
    E2eApp app;
    ASSERT_EQ(openAs(app, role, GetParam().size), QString());
    QWidget* window = app.app().window();
    int walked = 0;
    for (const QString& location : e2e::builtLocations(role == Role::Guest)) {
        if (!belongsTo(location, role))
            continue;
        SCOPED_TRACE(location.toStdString());
        app.app().router()->toNamed(location);
        ASSERT_TRUE(spinUntil([&] { return app.showsRoute(app.app().router()->currentLocation()); })) << location.toStdString();
        e2e::settle();
        const QList<QWidget*> shown = PageFocus::tabStops(window);
        const Round round = tabRound(window, QStringLiteral("window"));
        QStringList faults = round.faults;
        if (round.ranOut)
            faults << QStringLiteral("Tab never came back to the first stop");
        for (QWidget* w : shown)
            if (!round.reached.contains(w) && w->isVisible())
                faults << QStringLiteral("never reached: ") + QString::fromStdString(describe(w));
        EXPECT_TRUE(faults.isEmpty()) << location.toStdString() << "\n  " << faults.join(QStringLiteral("\n  ")).toStdString()
                                      << "\n  reached: " << describe(round.reached);
        ++walked;
    }
    EXPECT_GT(walked, 0);
}

INSTANTIATE_TEST_SUITE_P(Roles, KeyboardTour,
                         ::testing::Values(TourCase{"Agent", Role::Agent}, TourCase{"Landlord", Role::Landlord},
                                           TourCase{"Tenant", Role::Tenant}, TourCase{"Guest", Role::Guest},
                                           TourCase{"AgentTablet", Role::Agent, QSize(900, 800)},
                                           TourCase{"TenantTablet", Role::Tenant, QSize(900, 800)}),
                         [](const ::testing::TestParamInfo<TourCase>& info) { return std::string(info.param.name); });

namespace {

// Tabs round an open dialog: besides the round's own faults, every showing
// control must have been reached.
Round dialogRound(ModalHost* host)
{
    Round round = tabRound(host, QStringLiteral("dialog"));
    for (QWidget* w : round.stops)
        if (!round.reached.contains(w) && w->isVisible())
            round.faults << QStringLiteral("never reached: ") + QString::fromStdString(describe(w));
    return round;
}

// The buttons of a page that open its dialogs: adding, recording, filtering,
// a portal's new request or report, a property's files ...
QList<QAbstractButton*> dialogOpeners(QWidget* window)
{
    static const QRegularExpression opener(QStringLiteral(
        "^(add|record|create|new|upload|adjust|filter|primaryAction|reportIssue|viewPropertyFiles)|"
        "(Add|Record|Create|New|Upload|Adjust|Filter|Filters)[A-Za-z]*$"));
    QList<QAbstractButton*> out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && opener.match(b->objectName()).hasMatch() &&
            !b->objectName().contains(QLatin1String("Reset")) && !b->objectName().contains(QLatin1String("Clear")))
            out << b;
    return out;
}

class KeyboardDialogs : public ::testing::TestWithParam<TourCase> {};

QList<ModalHost*> errorBoxes(QWidget* window)
{
    QList<ModalHost*> out;
    for (ModalHost* h : ModalHost::openHosts(window))
        if (qobject_cast<AnimatedErrorDialog*>(h->content()))
            out << h;
    return out;
}

// A form's submit pressed on what it holds: refused, its first error is in
// sight and the dialog still whole; an error box it raises is the only one,
// whole, and Enter closes it. The faults, one a line.
QStringList refusedSubmitFaults(QWidget* window, ModalHost* host, const LayoutRules& whole)
{
    QStringList faults;
    QPointer<FormDialog> form = qobject_cast<FormDialog*>(host->content());
    if (!form || !form->submitButton() || !form->submitButton()->isVisible() || !form->submitButton()->isEnabled())
        return faults;
    QPointer<ModalHost> guard(host);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    spinUntil([&] { return !form || !form->isBusy(); }, 10000);
    e2e::settle();
    const QList<ModalHost*> boxes = errorBoxes(window);
    if (boxes.size() > 1)
        faults << QStringLiteral("%1 error boxes show at once").arg(boxes.size());
    if (!boxes.isEmpty()) {
        ModalHost* box = boxes.last();
        spinUntil([&] { return box->content()->isVisible(); }, 1000);
        for (const QString& f : dialogFaults(box->content(), whole))
            faults << QStringLiteral("its error box: ") + f;
        QPointer<ModalHost> boxGuard(box);
        QWidget* at = window->focusWidget();
        QTest::keyClick(at && box->isAncestorOf(at) ? at : box, Qt::Key_Return);
        if (!spinUntil([&] { return boxGuard.isNull() || boxGuard->isClosing(); }, 1500))
            faults << QStringLiteral("Enter did not close its error box");
        for (ModalHost* left : errorBoxes(window))
            left->finish(ModalHost::Dismissed);
    }
    if (guard && !guard->isClosing() && form && ModalHost::topDialog(window) == guard) {
        const QString hidden = errorOutOfSight(form);
        if (!hidden.isEmpty())
            faults << QStringLiteral("after a refused submit ") + hidden;
        for (const QString& f : dialogFaults(form, whole, false))
            faults << QStringLiteral("after a refused submit: ") + f;
    }
    return faults;
}

// What a showing field of the form holds, to tell that a failed save kept it.
QHash<FormField*, QString> formInput(FormDialog* form)
{
    QHash<FormField*, QString> input;
    for (FormField* f : form->fields()) {
        if (auto* text = qobject_cast<TextField*>(f))
            input.insert(f, text->text());
        else if (auto* box = qobject_cast<QComboBox*>(f->control()))
            input.insert(f, box->currentText());
    }
    return input;
}

bool shows(const FormField* f) { return f->isVisible() && f->control() && f->control()->isEnabled(); }

// A plausible value for a text field, by what it asks for.
QString plausibleText(const TextField* f)
{
    const QString what = (f->objectName() + QLatin1Char(' ') + (f->control() ? f->control()->objectName() : QString()) +
                          QLatin1Char(' ') + (f->label() ? f->label()->text() : QString()))
                             .toLower();
    if (qobject_cast<const AmountField*>(f))
        return QStringLiteral("1000");
    if (what.contains(QLatin1String("mail")))
        return QStringLiteral("walk.test@example.com");
    if (what.contains(QLatin1String("phone")) || what.contains(QLatin1String("mobile")))
        return QStringLiteral("0712345678");
    if (f->lineEdit() && f->lineEdit()->validator())
        return QStringLiteral("10");
    return QStringLiteral("Walk test entry");
}

// Fills what a refused submit flagged, as a user would: text fields with a
// plausible text, pick-lists with their first real choice; dates and other
// pickers stay as they are. What still refuses (a field's name and message,
// or the form's), empty when the form passes.
QString fillFlagged(FormDialog* form)
{
    QString refused;
    for (FormField* f : form->fields()) {
        if (!shows(f) || f->message().isEmpty())
            continue;
        if (auto* text = qobject_cast<TextField*>(f)) {
            // What it asks for by its name, else a number.
            for (const QString& value : {plausibleText(text), QStringLiteral("1000"), QStringLiteral("10")}) {
                text->setText(value);
                if (f->validate())
                    break;
            }
        } else if (auto* box = qobject_cast<QComboBox*>(f->control())) {
            // The first entry with a value, else the first that is not a "Select ..." prompt.
            int pick = -1;
            for (int i = 0; i < box->count() && pick < 0; ++i) {
                const QVariant data = box->itemData(i);
                if (data.isValid() && !data.isNull() && !data.toString().isEmpty())
                    pick = i;
            }
            for (int i = 0; i < box->count() && pick < 0; ++i)
                if (!box->itemText(i).trimmed().isEmpty() && !box->itemText(i).startsWith(QLatin1String("Select")))
                    pick = i;
            if (pick >= 0) {
                box->setCurrentIndex(pick);
                Q_EMIT box->activated(pick);
            }
        }
        if (!f->validate() && refused.isEmpty())
            refused = (f->control() ? f->control()->objectName() : f->objectName()) + QStringLiteral(": ") + f->message();
    }
    if (refused.isEmpty() && !form->validate())
        refused = QStringLiteral("the form");
    return refused;
}

// The harness records what controllers show; while it lives, error dialogs
// show in the window as a user sees them (questions are still answered yes).
struct ShownErrors : RecordingUiBridge {
    QCoro::Task<void> showErrorDialog(QString message, QString title, Callback onPressed) override
    {
        co_await DialogUtils::bridge()->showErrorDialog(std::move(message), std::move(title), std::move(onPressed));
    }
};

QJsonValue writeFault(E2eApp& app) { return app.sandbox().request("GET", "/__sandbox/write-fault").body.value("data"); }

// A form filled in and saved while the service fails its writes: the filled
// form is whole; the failure shows in one whole error box (or inline) that
// Enter closes, and the form stays open with what the user typed. The faults,
// one a line; `walked` says whether a save failed, or why none did.
enum class FailedSave { NoForm, NotFilled, Failed };
QStringList serverErrorFaults(E2eApp& app, QWidget* window, ModalHost* host, const LayoutRules& whole, FailedSave* walked,
                              QString* why)
{
    QStringList faults;
    *walked = FailedSave::NoForm;
    QPointer<FormDialog> form = qobject_cast<FormDialog*>(host->content());
    QPointer<ModalHost> guard(host);
    if (!form || ModalHost::topDialog(window) != host || !form->submitButton() || !form->submitButton()->isVisible() ||
        !form->submitButton()->isEnabled())
        return faults;
    const QString unfillable = fillFlagged(form);
    if (!unfillable.isEmpty()) {
        *walked = FailedSave::NotFilled;
        *why = unfillable;
        return faults;
    }
    e2e::settle();
    for (const QString& f : dialogFaults(form, whole, false))
        faults << QStringLiteral("filled: ") + f;
    const QHash<FormField*, QString> typed = formInput(form);
    // A message of several lines, as the boxes that clipped theirs had.
    const QJsonObject fault{{"message", QStringLiteral("Service temporarily unavailable. Your changes were not saved; "
                                                       "please try again in a few minutes, and if this keeps happening "
                                                       "ask your agency's administrator to check the service.")}};
    if (app.sandbox().request("PUT", "/__sandbox/write-fault", fault).status != 200)
        return faults << QStringLiteral("the sandbox's write fault could not be set");
    struct Restore {
        RecordingUiBridge* recorder;
        ~Restore() { UiBridge::install(recorder); }
    } restore{&app.ui()};
    ShownErrors showing;
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // A submission that shows its own error box may wait on it before it ends.
    spinUntil([&] { return !form || !form->isBusy() || !errorBoxes(window).isEmpty(); }, 10000);
    e2e::settle();
    const int refused = writeFault(app).toObject().value("answered").toInt();
    app.sandbox().request("DELETE", "/__sandbox/write-fault");
    const QList<ModalHost*> boxes = errorBoxes(window);
    if (refused > 0)
        *walked = FailedSave::Failed;
    if (refused == 0) {
        // A question first, or a submit that writes nothing: not a save to fail.
        *walked = FailedSave::NotFilled;
        *why = QStringLiteral("no write");
        if (!form || guard.isNull() || guard->isClosing())
            *why += QStringLiteral(", closed");
        if (form && !form->inlineError().isEmpty())
            *why += QStringLiteral(", inline: ") + form->inlineError();
        for (ModalHost* open : ModalHost::openHosts(window))
            if (auto* box = open != guard ? qobject_cast<AnimatedErrorDialog*>(open->content()) : nullptr)
                *why += QStringLiteral(", its error box: ") + box->message();
        for (ModalHost* open : ModalHost::openHosts(window))
            if (open != guard)
                open->finish(ModalHost::Dismissed);
        return faults;
    }
    if (boxes.size() > 1)
        faults << QStringLiteral("%1 error boxes show at once after a failed save").arg(boxes.size());
    if (!boxes.isEmpty()) {
        ModalHost* box = boxes.last();
        spinUntil([&] { return box->content()->isVisible(); }, 1000);
        for (const QString& f : dialogFaults(box->content(), whole))
            faults << QStringLiteral("the failed save's error box: ") + f;
        QPointer<ModalHost> boxGuard(box);
        QWidget* at = window->focusWidget();
        QTest::keyClick(at && box->isAncestorOf(at) ? at : box, Qt::Key_Return);
        if (!spinUntil([&] { return boxGuard.isNull() || boxGuard->isClosing(); }, 1500))
            faults << QStringLiteral("Enter did not close the failed save's error box");
        for (ModalHost* left : errorBoxes(window))
            left->finish(ModalHost::Dismissed);
        spinUntil([&] { return !form || !form->isBusy(); }, 3000);
    } else if (form && form->inlineError().isEmpty()) {
        faults << QStringLiteral("a failed save showed no error");
    }
    if (!guard || guard->isClosing() || !form) {
        faults << QStringLiteral("a failed save closed the form");
        return faults;
    }
    if (ModalHost::topDialog(window) != guard)
        faults << QStringLiteral("after a failed save the form is not the top dialog");
    if (formInput(form) != typed)
        faults << QStringLiteral("a failed save did not keep the input");
    e2e::settle();
    for (const QString& f : dialogFaults(form, whole, false))
        faults << QStringLiteral("after a failed save: ") + f;
    return faults;
}

} // namespace

// Every dialog a page of each signed-in role opens from its add, record,
// upload or filter buttons, walked round with Tab: each showing control is
// reached, each stop has a name, and focus stays in the dialog. Each is whole
// as the page tour holds a page: nothing cut, blank, overlapping or beyond it.
TEST_P(KeyboardDialogs, EachDialogAPageOpensIsWalkedRoundAndNamed)
{
    const Role role = GetParam().role;
    E2eApp app;
    ASSERT_EQ(openAs(app, role, GetParam().size), QString());
    QWidget* window = app.app().window();
    int walked = 0;
    QStringList saved;
    qint64 failedSaveMs = 0;
    QStringList unfilled;
    for (const QString& location : e2e::builtLocations(false)) {
        if (!belongsTo(location, role) || location.contains(QLatin1String("create")))
            continue;
        auto openPage = [&] {
            app.app().router()->toNamed(location);
            const bool shown = spinUntil([&] { return app.showsRoute(app.app().router()->currentLocation()); });
            e2e::settle();
            return shown;
        };
        ASSERT_TRUE(openPage()) << location.toStdString();
        QStringList names;
        for (QAbstractButton* b : dialogOpeners(window))
            names << b->objectName();
        names.removeDuplicates();
        for (const QString& name : names) {
            // A button may have opened a page of its own: its page again.
            if (app.app().router()->currentLocation() != location) {
                ASSERT_TRUE(openPage()) << location.toStdString();
            }
            QAbstractButton* button = nullptr;
            for (QAbstractButton* b : dialogOpeners(window))
                if (b->objectName() == name)
                    button = b;
            if (!button)
                continue;
            QTest::mouseClick(button, Qt::LeftButton);
            ModalHost* host = nullptr;
            if (!spinUntil([&] { return (host = ModalHost::topDialog(window)) != nullptr; }, 1500))
                continue;
            e2e::settle();
            SCOPED_TRACE(location.toStdString() + " " + name.toStdString());
            // A sheet slides up first: it is measured where it comes to rest.
            spinUntil([&] {
                for (const QAbstractAnimation* a : window->findChildren<QAbstractAnimation*>())
                    if (a->state() == QAbstractAnimation::Running)
                        return false;
                return true;
            }, 3000);
            LayoutRules whole;
            whole.sideScrollIsFault = window->width() >= 1280;
            // The keyboard's focus ring is drawn round what has focus, a little past it.
            whole.intended = [](const QWidget* w) { return w->objectName() == QLatin1String("focusRing"); };
            const QStringList cut = layoutFaults(host, whole);
            EXPECT_TRUE(cut.isEmpty()) << location.toStdString() << " " << name.toStdString() << " is not whole:\n  "
                                       << cut.join(QStringLiteral("\n  ")).toStdString();
            const Round round = dialogRound(host);
            EXPECT_TRUE(round.faults.isEmpty()) << location.toStdString() << " " << name.toStdString() << "\n  "
                                                << round.faults.join(QStringLiteral("\n  ")).toStdString()
                                                << "\n  reached: " << describe(round.reached);
            const QStringList loose = dialogFaults(host->content(), whole, false);
            EXPECT_TRUE(loose.isEmpty()) << location.toStdString() << " " << name.toStdString() << " is not whole:\n  "
                                         << loose.join(QStringLiteral("\n  ")).toStdString();
            const QPointer<ModalHost> opened(host);
            const QStringList refused = refusedSubmitFaults(window, host, whole);
            EXPECT_TRUE(refused.isEmpty()) << location.toStdString() << " " << name.toStdString() << "\n  "
                                           << refused.join(QStringLiteral("\n  ")).toStdString();
            // Filled and failed to save: once per width class (the phone's sheets are the narrow one's).
            if (window->width() >= 600 && opened && !opened->isClosing()) {
                FailedSave walkedSave = FailedSave::NoForm;
                QString why;
                QElapsedTimer took;
                took.start();
                const QStringList failed = serverErrorFaults(app, window, host, whole, &walkedSave, &why);
                EXPECT_TRUE(failed.isEmpty()) << location.toStdString() << " " << name.toStdString() << "\n  "
                                              << failed.join(QStringLiteral("\n  ")).toStdString();
                failedSaveMs += took.elapsed();
                if (walkedSave == FailedSave::NotFilled)
                    unfilled << location + QLatin1Char(' ') + name + QStringLiteral(" (") + why + QLatin1Char(')');
                else if (walkedSave == FailedSave::Failed)
                    saved << location + QLatin1Char(' ') + name;
            }
            ++walked;
            // Esc closes it (a form with changes asks first; the answer keeps it, so it is closed here).
            QTest::keyClick(focused() ? focused() : window, Qt::Key_Escape);
            if (!spinUntil([&] { return ModalHost::topDialog(window) == nullptr; }, 1500))
                for (ModalHost* open : ModalHost::openHosts(window))
                    open->finish(ModalHost::Dismissed);
            ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(window) == nullptr; })) << name.toStdString();
        }
    }
    RecordProperty("dialogsWalked", walked);
    RecordProperty("failedSaves", saved.join(QStringLiteral("; ")).toStdString());
    RecordProperty("failedSavesMs", QString::number(failedSaveMs).toStdString());
    RecordProperty("notFilledGenerically", unfilled.join(QStringLiteral("; ")).toStdString());
    EXPECT_GT(walked, 0);
}

// At the phone width the filters and forms open as sheets.
INSTANTIATE_TEST_SUITE_P(Roles, KeyboardDialogs,
                         ::testing::Values(TourCase{"Agent", Role::Agent, QSize(1280, 800)},
                                           TourCase{"Landlord", Role::Landlord, QSize(1280, 800)},
                                           TourCase{"Tenant", Role::Tenant, QSize(1280, 800)},
                                           TourCase{"AgentNarrow", Role::Agent, QSize(600, 800)},
                                           TourCase{"AgentPhone", Role::Agent, QSize(480, 800)},
                                           TourCase{"TenantPhone", Role::Tenant, QSize(480, 800)}),
                         [](const ::testing::TestParamInfo<TourCase>& info) { return std::string(info.param.name); });
