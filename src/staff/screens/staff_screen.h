#pragma once

#include "staff/models/staff.h"
#include "staff/models/staff_groups.h"
#include "ui/list/delayed_search_field.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <qcoro/qcorotask.h>

class StaffController;
class ListTableView;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class UnifiedTablePagination;
template <class Row>
class ColumnTableModel;

// One row of the wide table: a member, or the loading row at the end.
struct StaffTableRow {
    StaffListItem item;
    bool loading = false;
};

class StaffDesktopScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffDesktopScreen(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _search; }
    QComboBox* statusBox() const { return _status; }
    QComboBox* roleBox() const { return _role; }
    ColumnTableModel<StaffTableRow>* tableModel() const { return _model; }
    ListTableView* table() const { return _table; }
    UnifiedTablePagination* pager() const { return _pager; }

private:
    void sync();
    void syncRoles();
    void rowAction(int row, const QString& key);

    StaffController* _c;
    DelayedSearchField* _search;
    QComboBox* _status;
    QComboBox* _role;
    ColumnTableModel<StaffTableRow>* _model;
    ListTableView* _table;
    UnifiedTablePagination* _pager;
};

// The narrow list's entries: letter headings, member cards and the loading entry.
class StaffGroupModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { HeaderRole = Qt::UserRole + 1, LoadingRole, NameRole, SubtitleRole, PictureRole };
    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<StaffListItem>& rows, bool loading);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    std::optional<StaffListItem> itemAt(int row) const;

private:
    QList<StaffListItem> _rows;
    QList<StaffGroupEntry> _entries;
    bool _loading = false;
};

class StaffCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class StaffMobileScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffMobileScreen(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _search; }
    QPushButton* roleChip() const { return _roleChip; }
    QPushButton* statusChip() const { return _statusChip; }
    StaffGroupModel* groupModel() const { return _groups; }
    QListView* list() const { return _list; }
    PlainLabel* emptyTitle() const { return _emptyTitle; }
    QStackedWidget* body() const { return _body; }
    // The filter sheet titled "Role" or "Status".
    QCoro::Task<void> openSheet(bool role);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void checkNearEnd();

    StaffController* _c;
    DelayedSearchField* _search;
    QPushButton* _roleChip;
    QPushButton* _statusChip;
    StaffGroupModel* _groups;
    QListView* _list;
    QStackedWidget* _body;
    PlainLabel* _emptyTitle;
    PlainLabel* _emptyHint;
    QPushButton* _fab;
};

// The staff page: the table from 1025 px, the lettered list below.
class StaffScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffScreen(QWidget* parent = nullptr);
    bool isWide() const { return _wide; }
    StaffDesktopScreen* desktop() const { return _desktop; }
    StaffMobileScreen* mobile() const { return _mobile; }
    StaffController* controller() const { return _c; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    StaffController* _c;
    QStackedWidget* _stack;
    StaffDesktopScreen* _desktop;
    StaffMobileScreen* _mobile;
    bool _wide = true;
};
