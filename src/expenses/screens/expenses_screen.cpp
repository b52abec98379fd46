#include "expenses/screens/expenses_screen.h"

#include "expenses/controllers/expenses_controller.h"
#include "expenses/screens/expenses_overview_tab.h"
#include "expenses/screens/general_expenses_tab.h"
#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/section_drawer.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kExpensesScreenTag = QStringLiteral("ExpensesScreen");
}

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
    if (!registry.isRegistered<ExpensesController>())
        registry.lazyPut<ExpensesController>();
    ExpensesController* controller = &registry.find<ExpensesController>();
    _c = registry.hold<ExpensesController>();
    // The visit's opening loads, once (a page made again for another tab takes only its tab).
    controller->openVisit();

    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _appBar = new QWidget();
    _appBar->setObjectName(QStringLiteral("expensesAppBar"));
    auto* bar = new QHBoxLayout(_appBar);
    bar->setContentsMargins(8, 4, 8, 4);
    _menu = UiKit::iconButton(QStringLiteral("menu-2"), QStringLiteral("list-details"), QStringLiteral("Sections"),
                              theme.textPrimary, 22);
    _menu->setObjectName(QStringLiteral("expensesMenuButton"));
    _menu->setAccessibleName(QStringLiteral("Sections"));
    connect(_menu, &QToolButton::clicked, this, &ExpensesScreen::openSections);
    bar->addWidget(_menu);
    _title = PlainLabel::make(titleForIndex(_selectedIndex), 18, 700, theme.textPrimary, QStringLiteral("expensesTitle"));
    bar->addWidget(_title, 1);
    col->addWidget(_appBar);

    if (_selectedIndex == 1) {
        _general = new GeneralExpensesTab(controller);
        _content = _general;
    } else {
        _overview = new ExpensesOverviewTab(controller);
        _content = _overview;
    }
    col->addWidget(_content, 1);
    updateWidthClass();
    followWidth(this, [this] { updateWidthClass(); });
}

void ExpensesScreen::updateWidthClass()
{
    const bool wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);
    _appBar->setVisible(!wide);
}

void ExpensesScreen::openSections()
{
    const QList<SectionDrawer::Section> sections{{QStringLiteral("Overview"), QStringLiteral("chart-line")},
                                                 {QStringLiteral("General Expenses"), QStringLiteral("receipt-2")}};
    SectionDrawer::Options o;
    o.objectName = QStringLiteral("expensesSectionsPanel");
    o.accessibleName = QStringLiteral("Expense sections");
    o.entryPrefix = QStringLiteral("expensesSection");
    QPointer<ExpensesScreen> self(this);
    fireAndForget([](QPointer<ExpensesScreen> self, QList<SectionDrawer::Section> sections, int current,
                     SectionDrawer::Options o) -> QCoro::Task<void> {
        const std::optional<int> chosen = co_await SectionDrawer::choose(self, sections, current, o);
        if (self && chosen)
            self->_navigateToExpenseSection(*chosen);
    }(self, sections, _selectedIndex, o), kExpensesScreenTag);
}

void ExpensesScreen::_navigateToExpenseSection(int index)
{
    // The outlet makes the page anew for the new location; the controller keeps the visit.
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(routeForIndex(index));
}
