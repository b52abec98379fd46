#pragma once

#include "landlords/models/landlord.h"
#include "landlords/models/landlord_groups.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class LandlordController;
class ListTableView;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class UnifiedTablePagination;
template <class Row>
class ColumnTableModel;

// One row of the wide table: a landlord, or the loading row at the end.
struct LandlordTableRow {
    LandlordListItem item;
    bool loading = false;
};

// The narrow register's entries: letter headers, landlord cards, and the
// loading entry at the end.
class LandlordGroupModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { HeaderRole = Qt::UserRole + 1, LoadingRole, NameRole, ContactRole, PhoneRole };
    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<LandlordListItem>& rows, bool loading);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The entry of a card, or none for a header or the loading entry.
    std::optional<LandlordListItem> itemAt(int row) const;
    // The entry index of a letter's header, -1 when the letter has no group.
    int headerRow(const QString& letter) const;
    const QList<LandlordGroupEntry>& entries() const { return _entries; }

private:
    QList<LandlordListItem> _rows;
    QList<LandlordGroupEntry> _entries;
    bool _loading = false;
};

class LandlordCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The agent's landlord register: a filter bar over a table and the pager on
// wide windows (1025 and over); a search field, chips and a grouped card list
// with an index bar and load-more on narrower ones.
class LandlordsScreen : public QWidget {
    Q_OBJECT
public:
    explicit LandlordsScreen(QWidget* parent = nullptr);

    bool isWide() const { return _wide; }
    LandlordController* controller() const { return _c; }
    QLineEdit* searchField() const;
    ColumnTableModel<LandlordTableRow>* tableModel() const { return _model; }
    ListTableView* table() const { return _table; }
    UnifiedTablePagination* pager() const { return _pager; }
    QComboBox* statusBox() const { return _status; }
    LandlordGroupModel* groupModel() const { return _groups; }
    QListView* cardList() const { return _list; }
    QWidget* emptyState() const { return _empty; }
    QPushButton* statusChip() const { return _statusChip; }
    QWidget* indexBar() const { return _index; }

    // Opens a row's details page; a row without an id goes nowhere.
    static void openLandlord(const LandlordListItem& item);
    // Green for "active" (any case), red otherwise.
    static QColor statusChipColor(const std::optional<QString>& status);
    QCoro::Task<void> openStatusSheet();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildWide();
    QWidget* buildNarrow();
    void updateWidthClass();
    void sync();
    void searchEdited(const QString& text);
    void checkNearEnd();

    LandlordController* _c;
    bool _wide = true;
    QStackedWidget* _stack;
    QTimer _searchTimer;
    QLineEdit* _wideSearch = nullptr;
    QLineEdit* _narrowSearch = nullptr;
    QComboBox* _status = nullptr;
    ColumnTableModel<LandlordTableRow>* _model = nullptr;
    ListTableView* _table = nullptr;
    UnifiedTablePagination* _pager = nullptr;
    QPushButton* _statusChip = nullptr;
    LandlordGroupModel* _groups = nullptr;
    QListView* _list = nullptr;
    QWidget* _empty = nullptr;
    PlainLabel* _emptyTitle = nullptr;
    QWidget* _emptyAdd = nullptr;
    QStackedWidget* _narrowBody = nullptr;
    QWidget* _index = nullptr;
    QVBoxLayout* _indexColumn = nullptr;
};
