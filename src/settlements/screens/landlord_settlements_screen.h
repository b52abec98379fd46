#pragma once

#include "foundation/registry.h"

#include <QString>
#include <QWidget>

class LandlordSettlementsController;
class PaymentRunsTab;
class PlainLabel;
class QToolButton;
class SectionAppBar;
class SettlementsTab;

// The agent's Landlord Settlements page with its two tabs, Settlements (0)
// and Downloads (1), each on a route of its own. From desktop widths the tab
// stands alone on the page background (the side bar switches the routes);
// below, an app bar titled by the tab and a drawer with both tabs.
class LandlordSettlementsScreen : public QWidget {
    Q_OBJECT
public:
    explicit LandlordSettlementsScreen(int initialTab = 0, QWidget* parent = nullptr);

    static QString routeForIndex(int index);
    static QString titleForIndex(int index);

    int selectedIndex() const { return _selectedIndex; }
    LandlordSettlementsController* controller() const { return _controller.get(); }
    SettlementsTab* settlementsTab() const { return _settlements; }
    PaymentRunsTab* downloadsTab() const { return _downloads; }
    QWidget* tabContent() const { return _content; }
    QWidget* appBar() const;
    QToolButton* menuButton() const;
    PlainLabel* title() const;

    // The side navigation as a drawer sliding in from the left.
    void openDrawer();
    // A drawer entry: the tab's route when the router is elsewhere.
    void chooseTab(int index);

private:
    int _selectedIndex;
    Held<LandlordSettlementsController> _controller;
    SectionAppBar* _appBar;
    QWidget* _content;
    SettlementsTab* _settlements = nullptr;
    PaymentRunsTab* _downloads = nullptr;
};

// The same page on its Downloads tab.
class LandlordSettlementDownloadsScreen : public LandlordSettlementsScreen {
    Q_OBJECT
public:
    explicit LandlordSettlementDownloadsScreen(QWidget* parent = nullptr) : LandlordSettlementsScreen(1, parent) {}
};
