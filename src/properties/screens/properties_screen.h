#pragma once

#include "properties/models/property_list_response.h"
#include "ui/list/column_table_model.h"

#include <QWidget>
#include <memory>

class BusyButton;
class DelayedSearchField;
class LandlordPickerField;
class ListPageScaffold;
class PropertyController;
class QPushButton;
class RegisterBars;
class ShimmerCards;

using PropertyTableModel = ColumnTableModel<PropertyListItem>;

// The agent's property list at "/agent/properties" on the list kit. On
// desktop widths (1025 and over): search, landlord and status filters,
// Reset, Download and "Add Property" over the server-paged table. Below
// them: search, the filter chips with their sheets and Download over list or
// grid cards that load more at the end, and a floating "+". Crossing the
// width keeps the rows, filters and search (they live in the controller's
// list); the narrow layout opens in list mode.
class PropertiesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesScreen(QWidget* parent = nullptr);

    // The table's columns, then the card-only ones (hidden in the table).
    static QList<PropertyTableModel::Column> columns(std::shared_ptr<const bool> grid);
    // "#" + the type label without blanks, then "|  +" (list) or "| +" (grid) and the units.
    static QString typeLine(const PropertyListItem& row, bool grid);

    PropertyController* controller() const { return _controller; }
    bool isWide() const;
    ListPageScaffold* scaffold() const { return _page; }
    RegisterBars* bars() const { return _bars; }
    PropertyTableModel* model() const { return _model; }
    DelayedSearchField* searchField() const;
    LandlordPickerField* landlordFilter() const { return _landlord; }
    // The download control on show.
    BusyButton* downloadButton() const;
    bool isGrid() const { return *_grid; }
    void setGrid(bool grid);
    QPushButton* layoutToggle() const { return _toggle; }
    ShimmerCards* placeholders() const { return _placeholders; }

    // The row menu's choice; a row without an id does nothing.
    void _handleMenuSelection(const QString& action, const PropertyListItem& row);

private:
    void buildBars();
    QWidget* buildHeading();

    PropertyController* _controller;
    std::shared_ptr<bool> _grid;
    PropertyTableModel* _model;
    ListPageScaffold* _page;
    RegisterBars* _bars = nullptr;
    LandlordPickerField* _landlord = nullptr;
    BusyButton* _download = nullptr;
    BusyButton* _downloadChip = nullptr;
    QWidget* _heading = nullptr;
    QPushButton* _toggle = nullptr;
    ShimmerCards* _placeholders = nullptr;
};
