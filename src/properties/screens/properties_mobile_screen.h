#pragma once

#include "properties/models/property_list_response.h"
#include "ui/list/column_table_model.h"

#include <QWidget>

class BusyButton;
class ListCardView;
class PropertyController;
class QLineEdit;
class QPushButton;
class QTimer;
class QVariantAnimation;

using PropertyCardModel = ColumnTableModel<PropertyListItem>;

// A placeholder card: grey blocks under one moving gradient band (1.3 s a sweep).
class PropertyShimmerCard : public QWidget {
    Q_OBJECT
public:
    PropertyShimmerCard(bool grid, QVariantAnimation* shimmer, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool _grid;
    QVariantAnimation* _shimmer;
};

// The narrow layout of the property list: search, filter chips with their
// slide-up panels, list or grid cards with load-more at the end, and "+".
class PropertiesMobileScreen : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesMobileScreen(PropertyController* controller, QWidget* parent = nullptr);

    // "#" + the type label without blanks, then "|  +" (list) or "| +" (grid) and the units.
    static QString typeLine(const PropertyListItem& row, bool grid);
    static QList<PropertyCardModel::Column> cardColumns(bool grid);

    bool isGrid() const { return _grid; }
    void setGrid(bool grid);
    ListCardView* cards() const { return _cards; }
    PropertyCardModel* model() const { return _grid ? _gridModel : _listModel; }
    QLineEdit* searchField() const { return _search; }
    QPushButton* typeChip() const { return _typeChip; }
    QPushButton* statusChip() const { return _statusChip; }
    QPushButton* landlordChip() const { return _landlordChip; }
    BusyButton* downloadChip() const { return _download; }
    QWidget* placeholders() const { return _placeholders; }
    QVariantAnimation* shimmer() const { return _shimmer; }

    enum class Sheet { propertyType, status, landlord };
    // Opens one filter's panel; completes when it closed.
    QCoro::Task<void> _showSingleFilterSheet(Sheet sheet);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void syncChips();
    void rebuildPlaceholders();

    PropertyController* _controller;
    bool _grid = false;
    PropertyCardModel* _listModel;
    PropertyCardModel* _gridModel;
    ListCardView* _cards;
    QLineEdit* _search;
    QTimer* _searchDelay;
    QPushButton* _typeChip;
    QPushButton* _statusChip;
    QPushButton* _landlordChip;
    QPushButton* _toggle;
    QPushButton* _plus;
    BusyButton* _download;
    QWidget* _placeholders;
    QVariantAnimation* _shimmer;
};
