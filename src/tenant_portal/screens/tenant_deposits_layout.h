#pragma once

#include <QWidget>

class CurrentPageStack;
class DepositsScreen;
class MyDepositsScreen;
class SectionAppBar;

// The page of both deposit routes: the tenant's deposit records and the
// deposit transactions in one stack, showing the section of the newest
// location ("/tenant/deposits" the transactions, anything else the records).
// Below 1025 px an app bar with the section's title and a menu that opens
// the 280 px drawer of the two sections; from 1025 px the shell's side bar
// offers them and nothing is added.
class TenantDepositsLayout : public QWidget {
    Q_OBJECT
public:
    explicit TenantDepositsLayout(QWidget* parent = nullptr);

    int sectionIndex() const { return _index; }
    MyDepositsScreen* myDeposits() const { return _myDeposits; }
    DepositsScreen* transactions() const { return _transactions; }
    // The drawer; a press on the other section navigates to its route, on the current one only closes.
    void openSections();

private:
    int _index = 0;
    SectionAppBar* _appBar;
    CurrentPageStack* _stack;
    MyDepositsScreen* _myDeposits;
    DepositsScreen* _transactions;
};
