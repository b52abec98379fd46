#pragma once

#include "maintenance/models/maintenance_records.h"
#include "ui/list/column_table_model.h"
#include "ui/list/delayed_search_field.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ListCardView;
class ListTableView;
class MaintenanceController;
class PlainLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class UnifiedTablePagination;

using MaintenanceTableModel = ColumnTableModel<MaintenanceListItem>;

// The narrow list's card of one request, painted from the title column's value.
class MaintenanceRequestCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The agency's maintenance request list: a filter bar, a table and the pager
// from 1025 px, a search field, filter chips and cards below. Everything it
// shows is the shared MaintenanceController's; it keeps only its search field
// and the search pause.
class MaintenanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceScreen(QWidget* parent = nullptr);
    ~MaintenanceScreen() override;

    static QList<MaintenanceTableModel::Column> columns();
    // The values a narrow card paints (the title column's ValueRole).
    static QVariantMap cardValues(const MaintenanceListItem& item);

    bool isWide() const;
    QLineEdit* searchField() const;
    MaintenanceTableModel* model() const { return _model; }
    ListTableView* table() const { return _table; }
    ListCardView* cards() const { return _cards; }
    UnifiedTablePagination* pager() const { return _pager; }
    QWidget* loadingRow() const { return _loadingRow; }
    QWidget* emptyState() const { return _empty; }
    QPushButton* resetButton() const { return _reset; }
    QToolButton* addButton() const { return _fab; }
    QComboBox* propertyBox() const { return _propertyBox; }
    QPushButton* chip(const QString& name) const;

    // The narrow chips' texts (tests read them too).
    QString statusChipText() const;
    QString priorityChipText() const;
    QString propertyChipText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildWide();
    QWidget* buildNarrow();
    void updateLayout();
    void sync();
    void syncFilters();
    void resetAll();
    void openRequest(int row);
    void requestPropertiesOnce();
    QCoro::Task<void> openAddDialog();
    QCoro::Task<void> openChipSheet(QString which);

    MaintenanceController* _c;
    QStackedWidget* _stack = nullptr;
    MaintenanceTableModel* _model = nullptr;
    // Wide.
    DelayedSearchField* _wideSearch = nullptr;
    QComboBox* _statusBox = nullptr;
    QComboBox* _priorityBox = nullptr;
    QComboBox* _propertyBox = nullptr;
    QPushButton* _reset = nullptr;
    ListTableView* _table = nullptr;
    QWidget* _loadingRow = nullptr;
    UnifiedTablePagination* _pager = nullptr;
    // Narrow.
    DelayedSearchField* _narrowSearch = nullptr;
    QPushButton* _statusChip = nullptr;
    QPushButton* _priorityChip = nullptr;
    QPushButton* _propertyChip = nullptr;
    ListCardView* _cards = nullptr;
    QWidget* _narrowLoading = nullptr;
    QWidget* _empty = nullptr;
    PlainLabel* _emptyHint = nullptr;
    QPushButton* _emptyAdd = nullptr;
    QLabel* _emptyIcon = nullptr;
    QToolButton* _fab = nullptr;

    bool _propertiesAsked = false;
    bool _wide = true;
};
