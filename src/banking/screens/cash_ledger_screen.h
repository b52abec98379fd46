#pragma once

#include "banking/controllers/cash_controller.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class CashDesktopFilterBar;
class CashMobileActionBar;
class ListPageScaffold;
class PlainLabel;

// The ledger rows as a table and as cards; a card's accessible description
// is "cash-row-<index>".
class CashRowsModel : public ColumnTableModel<QJsonObject> {
public:
    explicit CashRowsModel(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;
    // Replaces the rows, or appends when the new rows extend the old ones
    // (a next page on narrow windows keeps its scroll).
    void showRows(const QList<QJsonObject>& rows);
};

// The agent's cash ledger: the filter bar (wide) or the action bar and
// filter sheet (narrow), the table with its pager or the cards that load
// further pages, the adjustment and export dialogs.
class CashLedgerScreen : public QWidget {
    Q_OBJECT
public:
    explicit CashLedgerScreen(QWidget* parent = nullptr);

    CashController* controller() const { return _c; }
    ListPageScaffold* scaffold() const { return _page; }
    CashRowsModel* model() const { return _model; }
    CashDesktopFilterBar* filterBar() const { return _desktopBar; }
    CashMobileActionBar* actionBar() const { return _mobileBar; }

    // The export dialog, then the export in the chosen format.
    QCoro::Task<void> openExport();
    // The adjustment dialog.
    QCoro::Task<void> openAdjustment();

private:
    void sync();
    void updateWidthClass();

    QPointer<CashController> _c;
    CashRowsModel* _model;
    ListPageScaffold* _page;
    CashDesktopFilterBar* _desktopBar;
    CashMobileActionBar* _mobileBar;
    PlainLabel* _cardsHeading;
};
