#pragma once

#include "foundation/router/route_table.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class BankAccountsSection;
class BankTransactionsSection;
class BankingController;
class BanksSection;
class QStackedWidget;
class QToolButton;
class ReconciliationSection;
class SectionAppBar;

// The agent's banking page: four sections, one per route it hosts. Wide
// windows show the section alone (the side bar switches sections); narrow
// ones add an app bar with the section's title, a drawer of the four
// sections and a "+" for banks, accounts and reconciliations.
// A new location among its routes only switches the section shown: every
// section keeps its rows, scroll and input.
class BankingScreen : public QWidget, public LocationFollower {
    Q_OBJECT
public:
    // Shows the section `index` (0 transactions, 1 banks, 2 accounts, 3 reconciliation).
    explicit BankingScreen(int index = 0, QWidget* parent = nullptr);

    // The section of a location's match among the page's hosted routes (0 when none matched).
    static int _indexForLocation(const RouteMatch& hosted);
    static QString titleForIndex(int index);
    static QString routeForIndex(int index);

    int currentIndex() const { return _index; }
    bool isWide() const { return _wide; }
    QWidget* appBar() const;
    QToolButton* addButton() const { return _fab; }
    QToolButton* menuButton() const;
    QStackedWidget* stack() const { return _stack; }
    BankTransactionsSection* transactions() const { return _transactions; }
    BanksSection* banks() const { return _banks; }
    BankAccountsSection* accounts() const { return _accounts; }
    ReconciliationSection* reconciliation() const { return _reconciliation; }

    // The drawer of the four sections (a layer sliding in from the left).
    void openDrawer();
    // A drawer entry: navigates when the route differs, then loads an empty list.
    void chooseSection(int index);
    void _loadDataForIndex(int index);
    // Shows the section `index` in place.
    void showSection(int index);
    bool followLocation(const PageContext& context) override;

protected:

private:
    void updateWidthClass();
    void addForIndex();

    int _index = 0;
    bool _wide = true;
    QPointer<BankingController> _controller;
    SectionAppBar* _appBar;
    QStackedWidget* _stack;
    QToolButton* _fab;
    BankTransactionsSection* _transactions;
    BanksSection* _banks;
    BankAccountsSection* _accounts;
    ReconciliationSection* _reconciliation;
};
