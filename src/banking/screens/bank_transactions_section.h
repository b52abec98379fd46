#pragma once

#include "banking/models/banking_records.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BankingController;
class ListPageScaffold;

using BankTransactionsModel = ColumnTableModel<BankTransactionRecord>;

// The bank transaction ledger: the list kit bound to the controller's ledger,
// with the filter dialog, the export and the balance adjustment dialog.
class BankTransactionsSection : public QWidget {
    Q_OBJECT
public:
    explicit BankTransactionsSection(BankingController* controller, QWidget* parent = nullptr);

    ListPageScaffold* page() const { return _page; }
    BankTransactionsModel* model() const { return _model; }
    static QList<BankTransactionsModel::Column> columns();

    QCoro::Task<void> openExport();

private:
    QPointer<BankingController> _controller;
    BankTransactionsModel* _model;
    ListPageScaffold* _page;
};
