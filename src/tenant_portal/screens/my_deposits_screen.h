#pragma once

#include "deposits/models/deposit.h"
#include "ui/list/column_table_model.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ListPageScaffold;
class PlainLabel;
class TenantDepositsController;

// A deposit record with its place on the page shown ("#" counts from 1 on every page).
struct NumberedDeposit {
    int number = 0;
    Deposit deposit{};
    bool operator==(const NumberedDeposit&) const = default;
};

// The tenant's deposit records: the count, the held and unpaid totals, the
// records as a table with its pager from 1025 px and as cards that load the
// next page at their end below; each record's action asks to vacate the
// unit and have the deposit refunded.
class MyDepositsScreen : public QWidget {
    Q_OBJECT
public:
    explicit MyDepositsScreen(QWidget* parent = nullptr);

    ListPageScaffold* scaffold() const { return _page; }
    // The refund request of the record in row `row`: "No lease associated with
    // this deposit." without a lease, else the reason form for its held amount.
    QCoro::Task<void> openRefund(int row);

private:
    void sync();

    QPointer<TenantDepositsController> _c;
    ColumnTableModel<NumberedDeposit>* _model;
    ListPageScaffold* _page;
    PlainLabel* _count;
    PlainLabel* _held;
    PlainLabel* _unpaid;
};
