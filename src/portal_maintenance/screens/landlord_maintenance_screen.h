#pragma once

#include "maintenance/models/maintenance_records.h"
#include "ui/list/column_table_model.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class DelayedSearchField;
class LandlordMaintenanceController;
class ListPageScaffold;
class PlainLabel;
class QComboBox;
class QPushButton;

using LandlordMaintenanceTableModel = ColumnTableModel<MaintenanceListItem>;

// The landlord's maintenance requests ("/landlord/maintenance"): from 1025 px
// one panel with the title and count, the filter line (search, status,
// priority, Reset) and the nine-column table over the pager; narrower, the
// search line with the filter button and its sheet, and cards that load the
// next page at their end, with a floating add button. Rows, paging, search
// and filters live in the controller; the page keeps only its search fields.
class LandlordMaintenanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit LandlordMaintenanceScreen(QWidget* parent = nullptr);

    static QList<LandlordMaintenanceTableModel::Column> columns();
    static QList<RowAction> actionsOf(const MaintenanceListItem& row);
    // "KES 12,500": whole shillings, grouped.
    static QString money(const Money& amount);
    // The cost cell: the actual cost, else "Est: KES 12,500", else "N/A".
    static QString costText(const MaintenanceListItem& row);

    ListPageScaffold* scaffold() const { return _scaffold; }
    DelayedSearchField* searchField() const;
    QComboBox* statusBox() const { return _status; }
    QComboBox* priorityBox() const { return _priority; }
    QPushButton* resetButton() const { return _reset; }
    LandlordMaintenanceTableModel* model() const { return _model; }

    // The row's actions: "view", "edit" (loads the whole request first), "delete".
    void runAction(int row, const QString& key);
    QCoro::Task<void> openFilterSheet();

private:
    QCoro::Task<void> editRow(MaintenanceListItem row);
    QCoro::Task<void> openAdd();
    void syncTexts();
    void syncFilters();
    void clearEverything();
    void applyFromBox(QComboBox* box);

    LandlordMaintenanceController* _c;
    LandlordMaintenanceTableModel* _model;
    ListPageScaffold* _scaffold;
    DelayedSearchField* _wideSearch;
    DelayedSearchField* _narrowSearch;
    QComboBox* _status;
    QComboBox* _priority;
    QPushButton* _reset;
    PlainLabel* _title;
    PlainLabel* _count;
    PlainLabel* _statusLabel;
    PlainLabel* _priorityLabel;
};
