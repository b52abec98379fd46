#pragma once

#include "billing/controllers/billing_controller.h"
#include "foundation/router/route_table.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class BillingController;
class BillingOverviewTab;
class BillsListTab;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

// The section switch of the Billing Center: chips in the header card on wide
// windows, a 68-high bottom bar ("Overview", "Bills", "Auto", "Payments") on
// narrow ones.
class BillingTabs : public QWidget {
    Q_OBJECT
public:
    explicit BillingTabs(BillingController* controller, bool wide, QWidget* parent = nullptr);

    // The tab each item stands for, in order: 0, 1, 3, 2.
    static const QList<int>& itemTabs();
    static QString routeForTab(int tab);
    QList<QToolButton*> items() const { return _items; }
    // The item that is marked, -1 for none.
    int markedItem() const;

private:
    void sync();

    BillingController* _c;
    bool _wide;
    QList<QToolButton*> _items;
    QList<QVariantAnimation*> _fills;
};

// The agent's Billing Center: the tab of its route, a header card on
// wide windows, and on narrow ones the section's filter row, the bottom bar
// and "Add Bill" while the bills show.
class BillingScreen : public QWidget {
    Q_OBJECT
public:
    // Opens on `tab` (0 overview, 1 bills, 2 payments, 3 automation).
    explicit BillingScreen(int tab = 0, QWidget* parent = nullptr);

    // The tab of the matched route: each billing route names its tab (a
    // bill's page the bills tab); anything else 0.
    static int _indexForLocation(const RouteMatch& route);

    BillingController* controller() const { return _c; }
    bool isWide() const { return _wide; }
    QWidget* headerCard() const { return _header; }
    QWidget* filterRow() const { return _filterRow; }
    BillingTabs* tabs() const { return _tabs; }
    QPushButton* addBillButton() const { return _addBill; }
    QStackedWidget* content() const { return _content; }
    BillingOverviewTab* overviewTab() const { return _overview; }
    BillsListTab* billsTab() const { return _bills; }
    // The narrow bills filter button and its orange dot.
    QToolButton* billsFilterButton() const { return _billsFilter; }
    QWidget* billsFilterDot() const { return _billsDot; }

    void openAddBill();
    void openPaymentFilters();
    void openBillFilters();

protected:

private:
    void widthCrossed();
    void placeAddBill();
    void rebuildChrome();
    void syncContent();
    QWidget* buildFilterRow();

    QPointer<BillingController> _c;
    bool _wide = true;
    bool _built = false;
    QWidget* _header = nullptr;
    QWidget* _filterRow = nullptr;
    BillingTabs* _tabs = nullptr;
    QWidget* _upper;
    QWidget* _lower;
    QStackedWidget* _content;
    BillingOverviewTab* _overview;
    BillsListTab* _bills;
    QPushButton* _addBill;
    QToolButton* _billsFilter = nullptr;
    QWidget* _billsDot = nullptr;
};
