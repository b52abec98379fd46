#pragma once

#include "maintenance/controllers/maintenance_controller.h"
#include "ui/list/column_table_model.h"
#include "ui/list/filter_set.h"
#include "ui/list/register_bars.h"
#include "ui/list/list_page_scaffold.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;

using MaintenanceTableModel = ColumnTableModel<MaintenanceListItem>;

// The agency's maintenance request list: the controller's request list on the
// kit's list frame, with a filter bar, the table and the pager from 1025 px
// and a search field, filter chips and cards below. The page keeps only its
// search fields; term, filters and page size are the list's.
class MaintenanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceScreen(QWidget* parent = nullptr);

    static QList<MaintenanceTableModel::Column> columns();
    // The values a narrow card paints (the title column's ValueRole).
    static QVariantMap cardValues(const MaintenanceListItem& item);

    MaintenanceController* controller() const { return _c; }
    ListPageScaffold* scaffold() const { return _scaffold; }
    RegisterBars* bars() const { return _bars; }
    MaintenanceTableModel* model() const { return _model; }
    bool isWide() const { return _scaffold->isWide(); }
    QLineEdit* searchField() const { return _bars->searchField(); }
    ListTableView* table() const { return _scaffold->table(); }
    ListCardView* cards() const { return _scaffold->cards(); }
    QWidget* emptyState() const { return _scaffold->emptyPanel(); }
    QPushButton* resetButton() const { return _reset; }
    QPushButton* addButton() const { return _scaffold->floatingButton(); }
    QComboBox* propertyBox() const;

private:
    void syncFilters();
    void requestPropertiesOnce();
    void openRequest(int row);
    QCoro::Task<void> openChip(FilterSet::Choice choice);
    QCoro::Task<void> openAddDialog();

    MaintenanceController* _c;
    MaintenanceRequestList* _list;
    MaintenanceTableModel* _model;
    ListPageScaffold* _scaffold;
    RegisterBars* _bars;
    QPushButton* _reset;
    bool _propertiesAsked = false;
};
