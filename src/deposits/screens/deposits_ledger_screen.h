#pragma once

#include "deposits/controllers/deposits_ledger_controller.h"
#include "foundation/list/export_flow.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DateField;
class DelayedSearchField;
class DepositsLedgerController;
class DepositsSectionBar;
class ListPageScaffold;
class PickField;
class PlainLabel;
class QComboBox;
class QPushButton;
class QToolButton;
class TenantController;

// One set of the ledger's filter controls (the bar's or the sheet's): the
// search, tenant, lease and two date fields, the download button and the
// reset. They write into the ledger controller and show what it holds.
class LedgerFilterControls : public QObject {
    Q_OBJECT
public:
    LedgerFilterControls(DepositsLedgerController* ledger, TenantController* tenants, const QString& prefix, QObject* parent);

    DelayedSearchField* search() const { return _search; }
    PickField* tenant() const { return _tenant; }
    QComboBox* lease() const { return _lease; }
    DateField* startDate() const { return _start; }
    DateField* endDate() const { return _end; }
    QToolButton* download() const { return _download; }
    // The controls show the controller's filters (the search field only when asked: it holds what is typed).
    void sync(bool searchToo);
    // Drops a search still waiting for its pause.
    void cancelPendingSearch();

Q_SIGNALS:
    void downloadRequested();

private:
    QPointer<DepositsLedgerController> _ledger;
    QPointer<TenantController> _tenants;
    DelayedSearchField* _search;
    PickField* _tenant;
    QComboBox* _lease;
    DateField* _start;
    DateField* _end;
    QToolButton* _download;
};

// The agent's held-deposit ledger: the deposits section bar below desktop
// widths, the panel with its filter bar, the table and pager (from 600 px) or
// the cards that load further pages, the filter sheet and the download.
// Ledger rows have no details: a row leads nowhere.
class DepositsLedgerScreen : public QWidget {
    Q_OBJECT
public:
    explicit DepositsLedgerScreen(QWidget* parent = nullptr);

    DepositsLedgerController* controller() const { return _c; }
    ListPageScaffold* scaffold() const { return _page; }
    ColumnTableModel<QJsonObject>* model() const { return _model; }
    DepositsSectionBar* sectionBar() const { return _bar; }
    LedgerFilterControls* filterBar() const { return _barControls; }
    // The open filter sheet's controls (null while it is closed).
    LedgerFilterControls* sheetControls() const { return _sheetControls; }
    QWidget* filterSheet() const;
    PlainLabel* totalLabel() const { return _total; }

    // The columns of the table (the page's and its tests').
    static QList<ColumnTableModel<QJsonObject>::Column> columns();

    // How the ledger's file is asked for, named and reported.
    static ExportSpec exportSpec();
    // The export dialog, then the download in the chosen format.
    QCoro::Task<void> openExport();
    // The filter sheet (below desktop widths).
    QCoro::Task<void> openFilterSheet();
    // "Reset" and "Clear All": every filter and the search go, one load of page 1.
    QCoro::Task<void> resetFilters();

private:
    void sync();

    QPointer<DepositsLedgerController> _c;
    QPointer<TenantController> _tenants;
    ColumnTableModel<QJsonObject>* _model;
    ListPageScaffold* _page;
    DepositsSectionBar* _bar;
    LedgerFilterControls* _barControls;
    QPointer<LedgerFilterControls> _sheetControls;
    QPushButton* _reset = nullptr;
    PlainLabel* _total;
};
