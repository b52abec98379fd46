#pragma once

#include <QList>
#include <QListView>
#include <QPair>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QTableView>

#include "ui/widgets/elision_report.h"

#include <functional>

class ColumnModelBase;
class ListTableView;
struct RowAction;
class QHelpEvent;
class QMenu;

// Opens the row's actions: the one action at once, or a menu of them
// ("rowActionsMenu", one QAction per entry named by its key) at `globalPos`.
// With `menuAlways` a single action is offered as a menu too.
QMenu* openRowActions(QAbstractItemView* view, ColumnModelBase* model, int row, QPoint globalPos, bool menuAlways);

// The menu of a row's actions, not yet shown ("rowActionsMenu", deleted on
// close): one QAction per entry named by its key, a separator before an entry
// that asks for one. An entry's icon is drawn in its colour, and so is its text
// with `colorText`. `run` gets the chosen key.
QMenu* rowActionsMenu(QWidget* parent, const QList<RowAction>& actions, std::function<void(const QString&)> run);

// The view is scrolled within one row of its end (also when its rows do not
// fill it): the rule of every list that loads its next page at its end.
bool isScrolledNearEnd(const QAbstractItemView* view);
// Runs `reached` whenever `view` is within one row of its end: after a
// scroll, a change of its range (a resize), rows arriving and the view
// being shown; never while it is hidden or empty.
void watchNearEnd(QAbstractItemView* view, std::function<void()> reached);
// Hands a row to `open` when it is clicked, or when it is the current row on Enter or Return.
void openRowsOnActivate(QAbstractItemView* view, std::function<void(int row)> open);

// Icon buttons in each row's actions cell of `table`, one per key of `keys` in
// that order (its RowAction's icon and colour, its text as tooltip and
// accessible name unless the action has its own, off when the action is),
// named namePrefix + row + "_" + key; a press asks that action of the row.
// Placed again after each reset of the model.
void showRowButtons(ListTableView* table, QStringList keys, QString namePrefix);
// The table's columns fill its width: the fixed ones keep the widths given
// (column, width), the others grow from their content's width
// (ListTableView::fitColumns).
void stretchColumns(ListTableView* table, const QList<QPair<int, int>>& fixed);

// Shows the tooltip of the cell under a help event as plain text (server text
// that looks like markup is shown as written); false when the cell has none.
bool showPlainItemTip(QAbstractItemView* view, QHelpEvent* event);

// Draws badge cells as tinted pills, cells with a second line as two lines
// (the second smaller and grey); every other cell as plain text.
class ColumnSpecDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // The view draws the focused row whole; no cell draws a focus frame of its own.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    // The width a plain text cell needs to draw its text whole (`o` initialised for the cell).
    static int plainCellWidth(const QStyleOptionViewItem& o);
    // The widest line of the cell's text, in its type.
    static qreal widestLine(const QStyleOptionViewItem& o);
    // Tells the elision report of a cell's text drawn cut.
    static void reportCut(const QStyleOptionViewItem& option, const QModelIndex& index, ElisionReport::Kind kind,
                          const QString& text, int room, int wanted);
};

// A list table's column headings: as Qt draws them, each heading it cuts
// short told to the elision report.
class ListHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit ListHeaderView(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Paints the keyboard mark of a list's current row over what its delegates
// drew (the theme's focus colour, while the view has focus).
void paintFocusedRow(QAbstractItemView* view, const QRect& row, int radius);
// The same with a painter already open on the view's viewport (a delegate's):
// a second painter on one device would break the first.
void paintFocusedRow(QPainter* painter, QAbstractItemView* view, const QRect& row, int radius);

// The wide form of a list: one row per record, 52 high, no selection. Row
// actions come from a click on the actions cell, Enter (the first action) and
// the context-menu key, Shift+F10 or a right click (the menu). The table is
// one Tab stop: Tab enters on its current row (the first when none) and the
// next Tab leaves it; Up/Down, Page Up/Down and Home/End move between rows.
class ListTableView : public QTableView {
    Q_OBJECT
public:
    explicit ListTableView(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    ColumnModelBase* columnModel() const;
    // One more row after the last while a load runs: a small ring in its
    // first cell, the rows already shown staying above it.
    void setLoadingRow(bool shown);
    QWidget* loadingRow() const { return _loadingRow; }
    // Shares the table's width between the columns, the one rule of every
    // table: each is as wide as its heading and its content (the texts of at
    // most 100 rows around the visible ones, the buttons placed in its cells).
    // Room to spare goes to the long text columns (names, descriptions,
    // e-mails), never to the actions. When they do not fit, the long texts
    // give up width down to their headings (elided, their whole text a plain
    // tooltip), then the other columns the ends of their headings, then the
    // texts more; status, badge, figure, actions and short columns keep their
    // content whole, and only then does the table scroll sideways. Columns a
    // page made Fixed keep their width; every column stays resizable by hand
    // until the next fit. Runs on every resize and every change of the rows.
    void fitColumns();
    // How wide the table must be for every column to show its heading and
    // content whole, as the last fit measured it (0 before the first).
    int wholeWidth() const { return _wholeWidth; }

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void placeLoadingRow();
    QWidget* _loadingRow = nullptr;
    bool _fitting = false;
    int _wholeWidth = 0;
};

// After a frame's height is set while it lays itself out, its viewport may
// keep the old height: placed again once the event loop is back, when it
// reaches beyond the frame.
void placeViewportLater(QAbstractScrollArea* area);

// A column keeps its content whole (never elided by fitColumns): a badge,
// the actions, a right-aligned figure, an amount of money, or one drawn by a
// delegate of its own.
bool keepsContentWhole(const QAbstractItemView* view, const QModelIndex& index);

// The icon an actions cell with no words of its own is drawn with: its single
// action's (empty when the cell has words, or several actions, or no icon).
QString actionsCellIcon(const QModelIndex& index);

// The narrow form of the same rows: one painted card per row (the title
// column on top, the other card columns as label/value pairs), never a widget
// per row. A click or Enter runs the first action; the context-menu key or a
// right click opens the menu; it is one Tab stop like the table. `nearEnd` fires when the view is scrolled
// within one row of its end (also when the rows do not fill it).
class ListCardView : public QListView {
    Q_OBJECT
public:
    explicit ListCardView(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    ColumnModelBase* columnModel() const;
    // Checks the end now (the scaffold asks again once a page has arrived).
    void checkNearEnd();
    // Inside a page that scrolls as a whole: no scroll of its own, as high as
    // its cards (rows of different heights allowed).
    void setFitsContent(bool fits);
    bool fitsContent() const { return _fitsContent; }
    // Inside a page that scrolls as a whole (with setFitsContent): `nearEnd`
    // fires when the area is scrolled to within one row of the view's end.
    void followScroll(QScrollArea* area);

Q_SIGNALS:
    void nearEnd();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void updateGeometries() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void fitHeight();
    void runClickedAction(const QModelIndex& index);
    // A row menu opened on a card whose delegate names it takes that name.
    void nameMenu(const QModelIndex& index, QMenu* menu) const;
    bool _fitsContent = false;
    QPointer<QScrollArea> _outerScroll;
    QPoint _releasePos;
};

// A card delegate whose cards paint buttons of their own: a click on one of
// them runs that action instead of the row's first one. The keyboard keeps the
// view's rules (Enter, the context-menu key), so the row's actions should list
// what the buttons offer.
class CardActionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The action key under `pos` (viewport coordinates), empty when none.
    virtual QString actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const = 0;
    // What actionAt answers for a button that opens the row's actions menu.
    static QString menuKey() { return QStringLiteral("rowActionsMenu"); }
    // That menu's accessible name (its button's tooltip); empty: none.
    virtual QString menuName() const { return {}; }
};

class CardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The label/value pairs of a card, in column order.
    static QList<QPair<QString, QString>> pairs(const QModelIndex& index);
};
