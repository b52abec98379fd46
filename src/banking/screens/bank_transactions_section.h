#pragma once

#include "banking/models/banking_records.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BankingController;
class FilterDialog;
class FormDialog;
class ListPageScaffold;

using BankTransactionsModel = ColumnTableModel<BankTransactionRecord>;

// The bank transaction ledger: the list kit over the controller's rows, with
// the filters, the export and the balance adjustment.
class BankTransactionsSection : public QWidget {
    Q_OBJECT
public:
    explicit BankTransactionsSection(BankingController* controller, QWidget* parent = nullptr);

    ListPageScaffold* page() const { return _page; }
    BankTransactionsModel* model() const { return _model; }
    static QList<BankTransactionsModel::Column> columns();

    // The filters dialog over the controller's filters; applies what it answers.
    QCoro::Task<void> openFilters();
    QCoro::Task<void> openExport();
    QCoro::Task<void> openAdjustment();

    // Built for tests: the dialogs as they open.
    static FilterDialog* makeFiltersDialog(BankingController* controller, QWidget* context);
    static FormDialog* makeAdjustmentDialog(BankingController* controller, QWidget* context);

private:
    QPointer<BankingController> _controller;
    BankTransactionsModel* _model;
    ListPageScaffold* _page;
};
