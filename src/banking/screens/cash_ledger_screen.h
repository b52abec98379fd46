#pragma once

#include "banking/controllers/cash_controller.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class CashDesktopFilterBar;
class ListPageScaffold;

// The ledger rows as a table and as cards; a card's accessible description
// is "cash-row-<index>".
class CashRowsModel : public ColumnTableModel<QJsonObject> {
public:
    explicit CashRowsModel(QObject* parent = nullptr);
};

// The agent's cash ledger over the controller's ledger: the filter bar
// (wide) or Download, Filters and the filter sheet (narrow), the table with
// its pager or the cards that load further pages, the adjustment and export
// dialogs.
class CashLedgerScreen : public QWidget {
    Q_OBJECT
public:
    explicit CashLedgerScreen(QWidget* parent = nullptr);

    CashController* controller() const { return _c; }
    ListPageScaffold* scaffold() const { return _page; }
    CashRowsModel* model() const { return _model; }
    CashDesktopFilterBar* filterBar() const { return _desktopBar; }

    // The export dialog, then the export in the chosen format.
    QCoro::Task<void> openExport();
    // The adjustment dialog.
    QCoro::Task<void> openAdjustment();

private:
    QPointer<CashController> _c;
    CashRowsModel* _model;
    ListPageScaffold* _page;
    CashDesktopFilterBar* _desktopBar;
};
