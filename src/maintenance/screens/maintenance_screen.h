#pragma once

#include "maintenance/controllers/maintenance_controller.h"
#include "ui/list/column_list_page.h"
#include "ui/list/filter_set.h"
#include "ui/list/register_bars.h"

#include <qcoro/qcorotask.h>

class QComboBox;

using MaintenanceTableModel = ColumnTableModel<MaintenanceListItem>;

// The agency's maintenance request list: the controller's request list on the
// kit's list frame, with a filter bar, the table and the pager from 1025 px
// and a search field, filter chips and cards below. The page keeps only its
// search fields; term, filters and page size are the list's.
class MaintenanceScreen : public ColumnListPage<MaintenanceListItem> {
    Q_OBJECT
public:
    explicit MaintenanceScreen(QWidget* parent = nullptr);

    static QList<MaintenanceTableModel::Column> columns();
    // The values a narrow card paints (the title column's ValueRole).
    static QVariantMap cardValues(const MaintenanceListItem& item);

    MaintenanceController* controller() const { return _c; }
    RegisterBars* bars() const { return _bars; }
    bool isWide() const { return _page->isWide(); }
    QLineEdit* searchField() const { return _bars->searchField(); }
    ListTableView* table() const { return _page->table(); }
    ListCardView* cards() const { return _page->cards(); }
    QWidget* emptyState() const { return _page->emptyPanel(); }
    QPushButton* resetButton() const { return _reset; }
    QPushButton* addButton() const { return _page->floatingButton(); }
    QComboBox* propertyBox() const;

private:
    void requestPropertiesOnce();
    void rowAction(const MaintenanceListItem& item, const QString& key) override;
    QCoro::Task<void> openChip(FilterSet::Choice choice);
    QCoro::Task<void> openAddDialog();

    MaintenanceController* _c;
    MaintenanceRequestList* _list;
    RegisterBars* _bars;
    QPushButton* _reset;
    bool _propertiesAsked = false;
};
