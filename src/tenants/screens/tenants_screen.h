#pragma once

#include "foundation/list/alphabetical_groups.h"
#include "tenants/models/tenant_list.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

struct RowAction;
class TenantController;
class ListTableView;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class UnifiedTablePagination;
template <class Row>
class ColumnTableModel;

// One row of the wide table: a tenant, or the loading row at the end.
struct TenantTableRow {
    TenantListItem item;
    bool loading = false;
};

// What the tenant list shows of a row, worked out without widgets.
namespace TenantListText {
struct ChipColors {
    QColor fill;
    QColor dot;
    QColor text;
};
// Green for "active", blue for "prospect" (any case), red otherwise.
ChipColors statusChip(const std::optional<QString>& status);
// The row menu: entries, conditions (statuses as the record holds them),
// colours and dividers.
QList<RowAction> rowActions(const TenantListItem& item);
// The trimmed occupation, or "Tenant".
QString occupationOf(const TenantListItem& item);
}

// The narrow list's entries: letter headers, tenant cards, the loading entry.
class TenantGroupModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { HeaderRole = Qt::UserRole + 1, LoadingRole, NameRole, OccupationRole };
    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<TenantListItem>& rows, bool loading);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    std::optional<TenantListItem> itemAt(int row) const;
    int headerRow(const QString& letter) const { return AlphabeticalGroups::headerRow(_entries, letter); }
    const QList<AlphabeticalEntry>& entries() const { return _entries; }

private:
    QList<TenantListItem> _rows;
    QList<AlphabeticalEntry> _entries;
    bool _loading = false;
};

class TenantCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The menu button's area on a card.
    static QRect menuRect(const QRect& item);
};

class TenantsScreen;

// The wide layout: a toolbar over the table, then the pager.
class TenantsDesktopScreen : public QWidget {
    Q_OBJECT
public:
    explicit TenantsDesktopScreen(TenantsScreen* screen);
    QLineEdit* searchField() const { return _search; }
    QComboBox* statusBox() const { return _status; }
    QPushButton* resetButton() const { return _reset; }
    ColumnTableModel<TenantTableRow>* tableModel() const { return _model; }
    ListTableView* table() const { return _table; }
    UnifiedTablePagination* pager() const { return _pager; }
    QWidget* emptyState() const { return _empty; }
    void sync();

private:
    TenantsScreen* _screen;
    TenantController* _c;
    QLineEdit* _search;
    QComboBox* _status;
    QPushButton* _reset;
    ColumnTableModel<TenantTableRow>* _model;
    ListTableView* _table;
    UnifiedTablePagination* _pager;
    QStackedWidget* _body;
    QWidget* _empty;
    PlainLabel* _emptyTitle;
    QWidget* _emptyAdd;
};

// The narrow layout: search field, chips, the grouped cards with the index
// bar, the "+" button.
class TenantsMobileScreen : public QWidget {
    Q_OBJECT
public:
    explicit TenantsMobileScreen(TenantsScreen* screen);
    QLineEdit* searchField() const { return _search; }
    QPushButton* statusChip() const { return _statusChip; }
    TenantGroupModel* groupModel() const { return _groups; }
    QListView* cardList() const { return _list; }
    QWidget* indexBar() const { return _index; }
    QWidget* emptyState() const { return _empty; }
    QCoro::Task<void> openStatusSheet();
    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkNearEnd();
    void openMenu(const TenantListItem& item, const QPoint& globalPos);

    TenantsScreen* _screen;
    TenantController* _c;
    QLineEdit* _search;
    QPushButton* _statusChip;
    TenantGroupModel* _groups;
    QListView* _list;
    QWidget* _index;
    QVBoxLayout* _indexColumn;
    QStackedWidget* _body;
    QWidget* _empty;
    PlainLabel* _emptyTitle;
    QWidget* _emptyAdd;
    QPushButton* _fab;
};

// The agent's tenant register at "/agent/tenants": the table and pager on
// wide windows (1025 and over), the alphabetical cards below. Opening the
// page, and swapping the layout, sends one list request.
class TenantsScreen : public QWidget {
    Q_OBJECT
public:
    explicit TenantsScreen(QWidget* parent = nullptr);

    bool isWide() const { return _wide; }
    TenantController* controller() const { return _c; }
    TenantsDesktopScreen* desktop() const { return _desktop; }
    TenantsMobileScreen* mobile() const { return _mobile; }
    QLineEdit* searchField() const;
    bool isEditing() const { return _editing; }

    // A row's menu entry, from either layout.
    void runAction(const QString& key, const TenantListItem& item);
    QCoro::Task<void> editTenant(TenantListItem item);
    QCoro::Task<void> archiveTenant(TenantListItem item);
    QCoro::Task<void> vacateTenant(TenantListItem item);
    void addTenant();
    static void openTenant(const TenantListItem& item);

    // Typed text: at once, and again a second after the last change.
    void searchEdited(QLineEdit* field, const QString& text);
    // The field's clear icon.
    void searchCleared(QLineEdit* field);
    void restartSearchTimer(QLineEdit* field);
    // The one-second search after the last change.
    const QTimer& searchTimer() const { return _searchTimer; }

private:
    void updateWidthClass();
    void sync();

    TenantController* _c;
    bool _wide = true;
    bool _editing = false;
    QStackedWidget* _stack;
    TenantsDesktopScreen* _desktop;
    TenantsMobileScreen* _mobile;
    QTimer _searchTimer;
};
