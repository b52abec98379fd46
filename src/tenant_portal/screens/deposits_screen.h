#pragma once

#include "deposits/models/deposit.h"
#include "ui/list/column_table_model.h"
#include "ui/list/filter_set.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DelayedSearchField;
class ListPageScaffold;
class PlainLabel;
class TenantDepositsController;

// The movements on the tenant's deposits: searched at once on every edit and
// again after the pause, filtered by status (a drop-down on desktop widths,
// the Filters sheet below them), as a paged table from 1025 px and as cards
// below, which append the next page at their end.
class DepositsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DepositsScreen(QWidget* parent = nullptr);

    ListPageScaffold* scaffold() const { return _page; }
    DelayedSearchField* searchField() const { return _search; }
    DelayedSearchField* narrowSearchField() const { return _narrowSearch; }
    QCoro::Task<void> openFilterSheet();

private:
    void sync();
    DelayedSearchField* makeSearch(const QString& name);

    QPointer<TenantDepositsController> _c;
    ColumnTableModel<Deposit>* _model;
    ListPageScaffold* _page;
    PlainLabel* _count;
    PlainLabel* _narrowCount;
    DelayedSearchField* _search;
    DelayedSearchField* _narrowSearch;
    QWidget* _toolbar;
    FilterSet _filters;
};
