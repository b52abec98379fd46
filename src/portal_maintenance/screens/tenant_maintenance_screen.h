#pragma once

#include "portal_maintenance/controllers/tenant_maintenance_controller.h"
#include "ui/list/column_table_model.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DelayedSearchField;
class ListCardView;
class ListPageScaffold;
class ListTableView;
class PlainLabel;
class QComboBox;
class QPushButton;
class SlideUpPanel;
class UnifiedTablePagination;

using TenantMaintenanceTableModel = ColumnTableModel<MaintenanceListItem>;

// "My Maintenance Requests": the signed-in tenant's own requests on the kit's
// list frame. From 1025 px the search field, the status and priority
// pick-lists, the table and the pager; below, the search line with the
// filter button and its sheet, the cards (the next page joins them at the
// end) and the floating add button. The page keeps only its search field;
// rows, filters and paging are the controller's.
class TenantMaintenanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit TenantMaintenanceScreen(QWidget* parent = nullptr);

    static QList<TenantMaintenanceTableModel::Column> columns();
    // What a narrow card paints (the first column's value).
    static QVariantMap cardValues(const MaintenanceListItem& item);

    TenantMaintenanceController* controller() const { return _c; }
    ListPageScaffold* scaffold() const { return _scaffold; }
    TenantMaintenanceTableModel* model() const { return _model; }
    bool isWide() const;
    DelayedSearchField* searchField() const;
    DelayedSearchField* wideSearch() const { return _wideSearch; }
    DelayedSearchField* narrowSearch() const { return _narrowSearch; }
    QComboBox* statusBox() const { return _status; }
    QComboBox* priorityBox() const { return _priority; }
    ListTableView* table() const;
    ListCardView* cards() const;
    UnifiedTablePagination* pager() const;
    QPushButton* addButton() const;
    PlainLabel* countLabel() const { return _count; }
    SlideUpPanel* filterSheet() const;
    // The sheet of the narrow filter button.
    QCoro::Task<void> openFilterSheet();
    QCoro::Task<void> openAddDialog();

private:
    void syncFilters();
    void syncCount();
    void openRow(int row);
    void choose(QComboBox* box, bool status);

    TenantMaintenanceController* _c;
    TenantMaintenanceTableModel* _model;
    ListPageScaffold* _scaffold;
    DelayedSearchField* _wideSearch;
    DelayedSearchField* _narrowSearch;
    QComboBox* _status;
    QComboBox* _priority;
    PlainLabel* _count;
    QPointer<SlideUpPanel> _sheet;
    bool _dialogOpen = false;
};
