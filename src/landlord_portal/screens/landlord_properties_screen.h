#pragma once

#include "properties/models/property_list_response.h"
#include "ui/list/column_table_model.h"

#include <QColor>
#include <QWidget>
#include <optional>

class DelayedSearchField;
class LandlordPropertiesController;
class ListPageScaffold;
class PlainLabel;
class QComboBox;
class QPushButton;

using LandlordPropertyTableModel = ColumnTableModel<PropertyListItem>;

// The landlord's own properties at "/landlord/properties": on windows of
// 1025 px and wider a table with the pager, narrower a column of cards that
// loads more near its end; the search (one second after the last change)
// and the status and type filters. Texts follow the language in force.
class LandlordPropertiesScreen : public QWidget {
    Q_OBJECT

public:
    explicit LandlordPropertiesScreen(QWidget* parent = nullptr);

    // "mixed_use" reads "Mixed Use", "MIXED_USE" "MIXED USE"; none "N/A".
    static QString formatPropertyType(const std::optional<QString>& type);
    // City and county, each when not empty, joined by ", "; neither: "N/A".
    static QString formatLocation(const std::optional<QString>& city, const std::optional<QString>& county);
    // The status in capitals ("N/A" when none); active green, inactive orange, else grey.
    static QString statusChipText(const std::optional<QString>& status);
    static QColor statusChipColor(const std::optional<QString>& status);
    // The card tile's colour by the lower-cased type.
    static QColor typeColor(const std::optional<QString>& type);
    // "dd/MM/yyyy" of the date as written; empty when it does not read, "N/A" when none.
    static QString formatCreated(const std::optional<QString>& createdAt);
    static QList<LandlordPropertyTableModel::Column> columns();

    LandlordPropertiesController* controller() const { return _controller; }
    ListPageScaffold* scaffold() const { return _page; }
    LandlordPropertyTableModel* model() const { return _model; }
    DelayedSearchField* searchField() const;
    QPushButton* resetButton() const { return _reset; }

private:
    QWidget* buildToolbar(bool wide);
    void syncFilters();
    void syncTexts();
    void openFilterSheet();
    void search(const QString& text);

    LandlordPropertiesController* _controller;
    LandlordPropertyTableModel* _model;
    ListPageScaffold* _page;
    DelayedSearchField* _wideSearch = nullptr;
    DelayedSearchField* _narrowSearch = nullptr;
    QComboBox* _status = nullptr;
    QComboBox* _type = nullptr;
    QPushButton* _reset = nullptr;
    PlainLabel* _title = nullptr;
    PlainLabel* _count = nullptr;
    PlainLabel* _empty = nullptr;
};
