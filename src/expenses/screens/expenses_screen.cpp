/*
 * Hosts one expenses tab under a section bar and changes tabs by route instead of swapping widgets
 * in place. The constructor registers the controller if needed, takes hold of it and opens the
 * visit before it builds the tab, because the tabs fetch the same controller from the registry in
 * their own constructors. A section chosen in the drawer goes through _navigateToExpenseSection to
 * the router, so _selectedIndex keeps its first value for the life of the widget.
 */
#include "expenses/screens/expenses_screen.h"

#include "expenses/controllers/expenses_controller.h"
#include "expenses/screens/expenses_overview_tab.h"
#include "expenses/screens/general_expenses_tab.h"
#include "foundation/router/router_delegate.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/section_app_bar.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kExpensesScreenTag = QStringLiteral("ExpensesScreen");
}

// Only 1 means the general list; any other number, negative ones included, falls back to the
// overview. titleForIndex and the constructor apply the same rule, and the three have to agree.
QString ExpensesScreen::routeForIndex(int index)
{
    return index == 1 ? QStringLiteral("/agent/financials/expenses/general") : QStringLiteral("/agent/financials/expenses/overview");
}

QString ExpensesScreen::titleForIndex(int index)
{
    return index == 1 ? QStringLiteral("General Expenses") : QStringLiteral("Expenses Overview");
}

ExpensesScreen::ExpensesScreen(int initialTabIndex, QWidget* parent)
    : QWidget(parent), _selectedIndex(initialTabIndex == 1 ? 1 : 0)
{
    setObjectName(QStringLiteral("ExpensesScreen"));
    followTheme(this);
    Registry& registry = Registry::instance();
    // Registered only when absent, so a page made again finds the controller that already holds
    // the visit. find below relies on this registration.
    if (!registry.isRegistered<ExpensesController>())
        registry.lazyPut<ExpensesController>();
    ExpensesController* controller = &registry.find<ExpensesController>();
    _c = registry.hold<ExpensesController>();
    // The visit's opening loads, once (a page made again for another tab takes only its tab).
    controller->openVisit();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _appBar = new SectionAppBar(titleForIndex(_selectedIndex), QStringLiteral("Sections"),
                                {QStringLiteral("expensesAppBar"), QStringLiteral("expensesMenuButton"),
                                 QStringLiteral("expensesTitle")});
    connect(_appBar, &SectionAppBar::menuPressed, this, &ExpensesScreen::openSections);
    col->addWidget(_appBar);

    // Only the chosen tab is built, and _content points to it whichever it is.
    if (_selectedIndex == 1) {
        _general = new GeneralExpensesTab(controller);
        _content = _general;
    } else {
        _overview = new ExpensesOverviewTab(controller);
        _content = _overview;
    }
    col->addWidget(_content, 1);
}

QWidget* ExpensesScreen::appBar() const { return _appBar; }

QToolButton* ExpensesScreen::menuButton() const { return _appBar->menuButton(); }

PlainLabel* ExpensesScreen::titleLabel() const { return _appBar->title(); }

void ExpensesScreen::openSections()
{
    // The order is fixed by meaning: a section's position here comes back as the chosen index,
    // which routeForIndex reads as 0 for the overview and 1 for the general list.
    const QList<SectionDrawer::Section> sections{{QStringLiteral("Overview"), QStringLiteral("chart-line")},
                                                 {QStringLiteral("General Expenses"), QStringLiteral("receipt-2")}};
    SectionDrawer::Options o;
    o.objectName = QStringLiteral("expensesSectionsPanel");
    o.accessibleName = QStringLiteral("Expense sections");
    o.entryPrefix = QStringLiteral("expensesSection");
    SectionAppBar::openSectionDrawer(this, sections, _selectedIndex, o, [this](int chosen) { _navigateToExpenseSection(chosen); },
                              kExpensesScreenTag);
}

// Without a root router nothing happens. The index is not compared with the current one, so
// choosing the open section also goes to the router.
void ExpensesScreen::_navigateToExpenseSection(int index)
{
    // The outlet makes the page anew for the new location; the controller keeps the visit.
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(routeForIndex(index));
}
