#pragma once

#include "billing/controllers/billing_controller.h"
#include "ui/list/column_table_model.h"
#include "ui/list/filter_set.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class DelayedSearchField;
class ListPageScaffold;
class PlainLabel;
class QPushButton;

using BillsModel = ColumnTableModel<BillListItem>;

// The bills section over the controller's bills list: on wide windows the
// filter bar (search, the bill filters, "Reset", refresh, "Download", "Add
// Bill"), the table and its pager; on narrow ones the count and the cards
// that load the next page at the end (the page's own row and sheet filter there).
class BillsListTab : public QWidget {
    Q_OBJECT
public:
    explicit BillsListTab(BillingController* controller, QWidget* parent = nullptr);

    static QList<BillsModel::Column> columns();
    // The applied filters as the export dialog lists them.
    static QList<QPair<QString, QString>> exportSummary(const BillingController& c);

    BillsModel* model() const { return _model; }
    ListPageScaffold* page() const { return _page; }
    DelayedSearchField* searchField() const { return _search; }
    // The bill filters' controls ("billTypeBox", "billStatusBox", "billTenantField", "billStartDateField", ...).
    QWidget* filterBar() const { return _filters; }
    QPushButton* resetButton() const { return _reset; }
    QPushButton* downloadButton() const { return _download; }
    PlainLabel* countLabel() const { return _count; }

    // Everything cleared first, then one reload.
    void reset();
    void openExport();

Q_SIGNALS:
    void addBillRequested();

private:
    void sync();

    BillingController* _c;
    BillsModel* _model;
    ListPageScaffold* _page;
    QWidget* _bar;
    // The bill filters over the list; drawn once into `_filters` and refreshed there.
    FilterSet _filterSet;
    QWidget* _filters;
    DelayedSearchField* _search;
    QPushButton* _reset;
    QPushButton* _download;
    PlainLabel* _count;
};

// The bills export dialog and, on "Download Now", the export.
void openBillsExport(QWidget* context, BillingController* controller);
