#pragma once

#include "foundation/registry.h"

#include <QString>
#include <QWidget>

class ExpensesController;
class ExpensesOverviewTab;
class GeneralExpensesTab;
class PlainLabel;
class QToolButton;
class SectionAppBar;

// The agent's expenses page inside the financials area: the overview (tab
// 0) or the general list (tab 1), chosen by the route. From the desktop
// width class up the tab alone (the side bar picks the section); below it a
// flat bar with the section drawer's button and the section's title.
class ExpensesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesScreen(int initialTabIndex = 0, QWidget* parent = nullptr);

    static QString routeForIndex(int index);
    static QString titleForIndex(int index);

    int selectedIndex() const { return _selectedIndex; }
    QWidget* appBar() const;
    QToolButton* menuButton() const;
    PlainLabel* titleLabel() const;
    // The list on tab 1, else null.
    GeneralExpensesTab* generalTab() const { return _general; }
    // The overview on tab 0, else null.
    ExpensesOverviewTab* overviewTab() const { return _overview; }
    QWidget* tabContent() const { return _content; }

    // The section drawer; a section chosen there is opened through the router.
    void openSections();
    // Closes nothing itself (the drawer has gone): pushes the section's route.
    void _navigateToExpenseSection(int index);

private:
    int _selectedIndex;
    Held<ExpensesController> _c;
    SectionAppBar* _appBar;
    QWidget* _content;
    GeneralExpensesTab* _general = nullptr;
    ExpensesOverviewTab* _overview = nullptr;
};
