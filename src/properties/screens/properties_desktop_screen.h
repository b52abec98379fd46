#pragma once

#include "properties/models/property_list_response.h"
#include "ui/list/column_table_model.h"

#include <QWidget>

class BusyButton;
class LandlordPickerField;
class ListTableView;
class PropertyController;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class UnifiedTablePagination;

using PropertyTableModel = ColumnTableModel<PropertyListItem>;

// The wide layout of the property list: search, landlord and status filters,
// Reset, Download and "Add Property" over a server-paged table.
class PropertiesDesktopScreen : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesDesktopScreen(PropertyController* controller, QWidget* parent = nullptr);

    static QList<PropertyTableModel::Column> columns();

    PropertyTableModel* model() const { return _model; }
    ListTableView* table() const { return _table; }
    QLineEdit* searchField() const { return _search; }
    QComboBox* statusFilter() const { return _status; }
    LandlordPickerField* landlordFilter() const { return _landlord; }
    BusyButton* downloadButton() const { return _download; }
    UnifiedTablePagination* pager() const { return _pager; }
    QWidget* loadingRow() const { return _loadingRow; }

    // The row menu's choice; a row without an id does nothing.
    void _handleMenuSelection(const QString& action, const PropertyListItem& row);

private:
    void sync();
    void syncFilters();

    PropertyController* _controller;
    PropertyTableModel* _model;
    ListTableView* _table;
    QLineEdit* _search;
    QTimer* _searchDelay;
    LandlordPickerField* _landlord;
    QComboBox* _status;
    BusyButton* _download;
    UnifiedTablePagination* _pager;
    QWidget* _loadingRow;
};
