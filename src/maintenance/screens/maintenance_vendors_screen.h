#pragma once

#include "maintenance/models/maintenance_records.h"
#include "ui/list/column_table_model.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_views.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class MaintenanceController;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class UnifiedTablePagination;

using MaintenanceVendorTableModel = ColumnTableModel<MaintenanceVendor>;

// One entry of the narrow directory: a letter heading or a vendor's card.
struct VendorDirectoryEntry {
    QString header;
    std::optional<MaintenanceVendor> vendor;
};
using VendorDirectoryModel = ColumnTableModel<VendorDirectoryEntry>;

namespace VendorDirectory {
// The vendors sorted by their lower-cased name (a missing name counts as empty), each letter's heading before its
// first vendor: the trimmed name's first character upper-cased, "#" for a blank name.
QList<VendorDirectoryEntry> lettered(QList<MaintenanceVendor> vendors);
// "3 open / 7 done": the open count, then completed_jobs_total, else completed_jobs, else 0.
QString jobsText(const MaintenanceVendor& v);
// "Plumbing • Active • 4.5 stars".
QString cardSummary(const MaintenanceVendor& v);
// The contact name, else the phone, else "No contact".
QString cardContact(const MaintenanceVendor& v);
}

// The narrow directory's entries: headings, and cards with a menu button.
class VendorDirectoryDelegate : public CardActionDelegate {
    Q_OBJECT
public:
    using CardActionDelegate::CardActionDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QString actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const override;
};

// The agency's vendor directory: filters, a table and the pager from 1025 px;
// a search field, filter chips and a lettered list below. Its state is the
// shared MaintenanceController's.
class MaintenanceVendorsScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceVendorsScreen(QWidget* parent = nullptr);
    ~MaintenanceVendorsScreen() override;

    static QList<MaintenanceVendorTableModel::Column> columns();

    bool isWide() const { return _wide; }
    QLineEdit* searchField() const { return _wide ? _wideSearch : _narrowSearch; }
    MaintenanceVendorTableModel* model() const { return _model; }
    VendorDirectoryModel* directory() const { return _directory; }
    ListTableView* table() const { return _table; }
    ListCardView* list() const { return _list; }
    QPushButton* resetButton() const { return _reset; }
    QWidget* stateRow() const { return _stateRow; }
    UnifiedTablePagination* pager() const { return _pager; }
    QPushButton* chip(const QString& name) const;
    QString ratingChipText() const;
    QString emergencyChipText() const;
    QString statusChipText() const;
    QString tradeChipText() const;

    // The card menu's archive: asks first, then archives.
    QCoro::Task<void> archiveFromCard(MaintenanceVendor vendor);
    QCoro::Task<void> openForm(std::optional<MaintenanceVendor> vendor);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildWide();
    QWidget* buildNarrow();
    void updateLayout();
    QToolButton* refreshButton(const QString& name);
    // Both fields empty, no search waiting and none sent (the caller loads).
    void clearSearchFields();
    void sync();
    void syncFilters();
    void openVendor(const MaintenanceVendor& v);
    void resetNarrow();
    void openCardMenu(int row);
    QCoro::Task<void> openChipSheet(QString which);

    MaintenanceController* _c;
    QStackedWidget* _stack = nullptr;
    MaintenanceVendorTableModel* _model = nullptr;
    VendorDirectoryModel* _directory = nullptr;
    DelayedSearchField* _wideSearch = nullptr;
    QComboBox* _tradeBox = nullptr;
    QComboBox* _statusBox = nullptr;
    QComboBox* _emergencyBox = nullptr;
    QComboBox* _ratingBox = nullptr;
    QPushButton* _reset = nullptr;
    ListTableView* _table = nullptr;
    QWidget* _stateRow = nullptr;
    QWidget* _stateSpinner = nullptr;
    PlainLabel* _stateText = nullptr;
    UnifiedTablePagination* _pager = nullptr;
    DelayedSearchField* _narrowSearch = nullptr;
    QPushButton* _tradeChip = nullptr;
    QPushButton* _statusChip = nullptr;
    QPushButton* _emergencyChip = nullptr;
    QPushButton* _ratingChip = nullptr;
    ListCardView* _list = nullptr;
    QWidget* _narrowSpinner = nullptr;
    QToolButton* _wideRefresh = nullptr;
    QToolButton* _narrowRefresh = nullptr;
    QWidget* _narrowEmpty = nullptr;
    QToolButton* _fab = nullptr;
    bool _wide = true;
};
