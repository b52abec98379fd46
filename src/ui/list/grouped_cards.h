#pragma once

#include "foundation/list/alphabetical_groups.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class QAbstractItemView;
class QVBoxLayout;

// The rows of a list model grouped by letter for the narrow registers: a
// header entry ("A", ..., "#") before each group, the groups and their rows
// in the order of AlphabeticalGroups over each row's name. A row's entry
// carries that row's cells and actions; a header has neither, and a row
// action asked of an entry reaches the rows' model for its row.
class GroupedRowsModel : public ColumnModelBase {
    Q_OBJECT
public:
    // True on header entries; their DisplayRole is the letter.
    static constexpr int HeaderRole = Qt::UserRole + 64;

    GroupedRowsModel(ColumnModelBase* rows, std::function<QString(int row)> nameOf, QObject* parent = nullptr);

    ColumnModelBase* rowsModel() const { return _rows; }
    // The row an entry shows, -1 for a header.
    int rowOf(int entry) const;
    // The entry of a row, -1 when there is none.
    int entryOf(int row) const;
    // The header entry of a letter, -1 when it heads no group.
    int headerOf(const QString& letter) const;
    const QList<AlphabeticalEntry>& entries() const { return _entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    int actionsColumn() const override;
    QList<RowAction> rowActions(int entry) const override;
    int cardTitleColumn() const override;

private:
    void regroup();

    QPointer<ColumnModelBase> _rows;
    std::function<QString(int)> _nameOf;
    QList<AlphabeticalEntry> _entries;
};

// The index down a grouped list's right edge: "A" to "Z" and "#". With
// `jumps`, a letter that heads a group is a button ("indexLetter_" + letter)
// that scrolls the list to it; the others, and every letter without `jumps`,
// are plain marks (then `groups` may be null).
class GroupIndexBar : public QWidget {
    Q_OBJECT
public:
    GroupIndexBar(GroupedRowsModel* groups, QAbstractItemView* view, bool jumps, QWidget* parent = nullptr);

private:
    void rebuild();

    GroupedRowsModel* _groups;
    QAbstractItemView* _view;
    bool _jumps;
    QVBoxLayout* _column;
};

// The card of a person on the narrow registers (landlords, staff) and the
// group headers between them: a round initials avatar coloured by the name
// (the card's title), the name in bold and, under it, the non-empty card
// texts of the other card columns, one line each. With a menu tooltip the
// card ends in a "more" button that opens the row's actions menu (the rest
// of the card runs its first action).
class PersonCardDelegate : public CardActionDelegate {
    Q_OBJECT
public:
    struct Options {
        int cardHeight = 84;
        int headerHeight = 36;
        QString menuTooltip{};
    };
    explicit PersonCardDelegate(Options options, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QString actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const override;
    QString menuName() const override { return _options.menuTooltip; }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The "more" button on a card drawn in `item` (empty without a menu tooltip).
    QRect menuRect(const QRect& item) const;

    // The title and lines a card of this entry shows.
    static QString titleOf(const QModelIndex& index);
    static QStringList linesOf(const QModelIndex& index);

private:
    Options _options;
};
