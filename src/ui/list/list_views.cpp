/*
 * Shows the rows of one column model as a table or as cards and turns clicks, keys and context
 * menus into requests for the model's row actions. The delegates read the cells through the
 * model's roles, and their size hints feed both the column fit and the card heights, so measuring
 * and painting have to agree. An action chosen goes back to the model by row number and key; the
 * views carry nothing out themselves. The table fits its columns again whenever its rows, font or
 * viewport width change, with a flag that stops the fit from starting itself again. The card view
 * also tells its listeners when the end of the list comes near, in its own scroll bar or in an
 * outer scroll area. The free helpers that listen to a view's model connect to the one set at that
 * moment, so the model goes in first.
 */
#include "ui/list/list_views.h"

#include "ui/theme/app_fonts.h"
#include "ui/list/column_table_model.h"
#include "ui/icons/icons.h"
#include "ui/dialogs/loading_card.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/entry_colour_menu.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/elision_report.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QStyleOptionMenuItem>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// The height of a table row, the least height of the header and the height of the loading row; it
// also stands in for a row's height where the first row cannot be measured.
constexpr int kRowHeight = 52;
constexpr int kFitRows = 100;
// Used when a card is measured, painted and ringed for focus, so a change here moves all three
// together. The padding below is shared by the measuring and the painting.
constexpr int kCardMargin = 6;
constexpr int kCardPadding = 14;

// Only the first action counts: when it is disabled nothing runs, and the second one is not tried
// in its place.
void runFirstAction(ColumnModelBase* model, int row)
{
    if (!model || row < 0)
        return;
    const QList<RowAction> actions = model->rowActions(row);
    if (!actions.isEmpty() && actions.first().enabled)
        model->requestRowAction(row, actions.first().key);
}

// Tab arrives on the current row, the first one when there is none.
void enterOnCurrentRow(QAbstractItemView* view)
{
    QAbstractItemModel* m = view->model();
    if (!m || m->rowCount() == 0 || view->currentIndex().isValid())
        return;
    view->setCurrentIndex(m->index(0, 0));
}

// A reload keeps the keyboard's place: the row with the same first cell, else the same place.
void keepCurrentRowAcrossResets(QAbstractItemView* view, QAbstractItemModel* model)
{
    // Shared between the two handlers below: the first fills it before the reset, the second reads
    // it afterwards. A row of -1 means there was no current row to keep.
    auto held = std::make_shared<std::pair<int, QString>>(-1, QString());
    // The row and its text are copied out before the reset, because indexes taken from the model
    // are invalid once it is over.
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, view, [view, held] {
        const QModelIndex at = view->currentIndex();
        *held = at.isValid() ? std::make_pair(at.row(), at.siblingAtColumn(0).data().toString())
                             : std::make_pair(-1, QString());
    });
    // Connected after the view's own setModel, so it runs after the view has handled the reset and
    // dropped its current index; the other way round the row set here would be lost again.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view, model, held] {
        if (held->first < 0 || model->rowCount() == 0)
            return;
        // The fallback when the text is not found: the old place, or the last row if the list
        // became shorter. Row 7 held and 5 rows now gives min(7, 4) = 4. The search below
        // overrides it with the first row whose text matches, so of several equal texts the
        // topmost wins.
        int row = std::min(held->first, model->rowCount() - 1);
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == held->second) {
                row = r;
                break;
            }
        view->setCurrentIndex(model->index(row, 0));
    });
}

// Shift+F10, or the menu key itself: not every platform turns that key into a
// context-menu event.
bool isRowMenuKey(const QKeyEvent* event)
{
    // The modifiers are compared whole, so Ctrl+Shift+F10 or Shift with the menu key does not
    // count.
    return (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) ||
           (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier);
}

// The keyboard's way to the menu: it opens at the middle of the current row, or at the viewport's
// top left corner when the row has no valid rectangle. It opens even for a single action, so a key
// press never runs one unseen.
void openMenuOfCurrentRow(QAbstractItemView* view, ColumnModelBase* model)
{
    const QModelIndex index = view->currentIndex();
    if (!index.isValid())
        return;
    const QRect r = view->visualRect(index);
    openRowActions(view, model, index.row(), view->viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint(0, 0)), true);
}

// A mouse event opens the menu at the pointer. One from the keyboard says nothing useful about the
// row's place, so the middle of the row is taken instead.
QPoint menuPoint(QAbstractItemView* view, QContextMenuEvent* event, const QModelIndex& index)
{
    if (event->reason() != QContextMenuEvent::Keyboard)
        return event->globalPos();
    const QRect r = view->visualRect(index);
    return view->viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint(0, 0));
}
}

// Runs a lone action at once or opens a menu, depending on `menuAlways`. The answer is null
// whenever no menu opened, also after a lone action was run, so callers must check it before
// touching the menu. One enabled action with `menuAlways` false is requested directly; the same
// action with true gives a menu of one entry.
QMenu* openRowActions(QAbstractItemView* view, ColumnModelBase* model, int row, QPoint globalPos, bool menuAlways)
{
    // The row is checked against the model as it is now, since the caller's index may come from an
    // event handled after the rows changed.
    if (!model || row < 0 || row >= model->rowCount())
        return nullptr;
    const QList<RowAction> actions = model->rowActions(row);
    if (actions.isEmpty())
        return nullptr;
    if (actions.size() == 1 && !menuAlways) {
        if (!actions.first().enabled)
            return nullptr;
        model->requestRowAction(row, actions.first().key);
        return nullptr;
    }
    // popup() below returns while the menu is still open, so the model may be gone by the time an
    // entry is chosen; the guarded pointer then turns the choice into nothing.
    QPointer<ColumnModelBase> target(model);
    QMenu* menu = rowActionsMenu(view, actions, [target, row](const QString& key) {
        if (target)
            target->requestRowAction(row, key);
    });
    menu->popup(globalPos);
    return menu;
}

// Builds the menu without opening it; the caller pops it up. The menu deletes itself when it
// closes, so a pointer to it must not be kept beyond that.
QMenu* rowActionsMenu(QWidget* parent, const QList<RowAction>& actions, std::function<void(const QString&)> run)
{
    auto* menu = new EntryColourMenu(parent);
    menu->setObjectName(QStringLiteral("rowActionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    // One copy of `run` serves all the entries: each handler holds a share, and it goes when the
    // last of them does.
    auto shared = std::make_shared<std::function<void(const QString&)>>(std::move(run));
    for (const RowAction& a : actions) {
        // A divider asked for by the first entry is dropped, so the menu never starts with a line.
        if (a.dividerBefore && !menu->isEmpty())
            menu->addSeparator();
        QAction* act = menu->addAction(a.text);
        act->setObjectName(a.key);
        act->setEnabled(a.enabled);
        // An icon without a colour of its own takes the menu's text colour, which keeps it
        // readable in light and dark themes.
        if (!a.icon.isEmpty())
            act->setIcon(Icons::icon(a.icon, a.color.isValid() ? a.color : menu->palette().color(QPalette::Text), 18));
        // The words are coloured only when the action asks for it and has a valid colour;
        // otherwise the colour goes to the icon alone.
        if (a.colorText && a.color.isValid())
            EntryColourMenu::setEntryColour(act, a.color);
        if (!a.tooltip.isEmpty())
            act->setToolTip(a.tooltip);
        // The key is copied into the handler, because `a` refers to the caller's list, which may
        // be gone when the entry is chosen.
        QObject::connect(act, &QAction::triggered, menu, [shared, key = a.key] { (*shared)(key); });
    }
    return menu;
}

namespace {
// A pill's text and what lies round it: 10 px inside the pill on each side, 4 px outside.
constexpr int kPillPadding = 28;
// The size hint and the painting both take the icon's size from here, so the room reserved matches
// the glyph drawn.
constexpr int kActionIconSize = 16;

// Both sizeHint and paint use this font. Measuring with the cell's own font instead would reserve
// the wrong width and cut the pill's words.
QFont pillFont(const QFont& base) { return AppFonts::sized(base, 12, QFont::DemiBold); }

// The font of the second line in a two-line cell, shared by sizeHint and paint for the same reason
// as the pill's.
QFont columnSubTextFont(const QFont& base) { return AppFonts::sized(base, 11, QFont::Normal); }
} // namespace

// For use inside a view's paintEvent, after the view has drawn its rows: it opens a painter on the
// viewport, which Qt allows only while that widget is being painted.
void paintFocusedRow(QAbstractItemView* view, const QRect& row, int radius)
{
    if (!view->hasFocus() || !row.isValid())
        return;
    QPainter p(view->viewport());
    paintFocusedRow(&p, view, row, radius);
}

// Draws with a painter the caller already has and leaves its state as it was. Nothing is drawn
// while the view lacks the focus, so the mark shows only where the keys go.
void paintFocusedRow(QPainter* painter, QAbstractItemView* view, const QRect& row, int radius)
{
    if (!view->hasFocus() || !row.isValid())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor ring = ThemeController::current().focusColor;
    QColor wash = ring;
    // The wash is laid over cells already painted, so it has to stay thin enough for their text to
    // show through; dark themes get a stronger one.
    wash.setAlphaF(ThemeController::current().dark ? 0.18 : 0.10);
    QPainterPath path;
    // Inset by 1 px because the 2 px pen runs along the middle of the path: its outer half then
    // ends at the row's edge instead of being clipped.
    const QRectF box = QRectF(row).adjusted(1, 1, -1, -1);
    path.addRoundedRect(box, radius, radius);
    painter->fillPath(path, wash);
    painter->setPen(QPen(ring, 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
    painter->restore();
}

// Takes the focus flag away so the style draws no frame round a single cell; the view's paintEvent
// marks the whole row instead.
void ColumnSpecDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
}

// Answers the room a cell wants, which the table's column fit and the hover tooltip both rely on.
// Cells holding a widget come first, then plain text by a short way, then pills and two-line
// cells, whose fonts and paddings the style knows nothing about. The width of 0 for a cell with a
// widget leaves the column to the widget's own size hint, which Qt takes into account.
QSize ColumnSpecDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Buttons placed in the cell stand for its text: the buttons alone ask for room.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget); view && view->indexWidget(index))
        return {0, kRowHeight};
    // An actions cell counts as a pill here even when it shows an icon or a second line; the
    // branches further down tell these apart.
    const bool pill = index.data(ColumnModelBase::BadgeRole).toBool() || index.data(ColumnModelBase::ActionsCellRole).toBool();
    if (!pill && index.data(ColumnModelBase::SubTextRole).toString().isEmpty() && !index.data(Qt::SizeHintRole).isValid()) {
        // A plain cell is measured as the style draws it (one pass over the row's data: a fit measures many).
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // Both kinds of line break are counted, since the base delegate turns newlines into line
        // separators when it prepares the text. A name over an e-mail has one break and so counts
        // as two lines.
        const int lines = int(o.text.count(QChar::LineSeparator) + o.text.count(QLatin1Char('\n'))) + 1;
        const int high = std::max(lines * o.fontMetrics.height(),
                                  o.features & QStyleOptionViewItem::HasDecoration ? o.decorationSize.height() : 0);
        // With two lines of 15 px and no icon the height is 30 + 2 = 32. An icon taller than the
        // text decides the height instead.
        return {plainCellWidth(o), high + 2};
    }
    // The base answers the model's own size hint when one is set, so the widths below only ever
    // raise it and never shrink a width the model asked for.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A pill (a badge, the actions' word) is drawn in its own type with its padding round the text.
    if (index.data(ColumnModelBase::BadgeRole).toBool() ||
        (index.data(ColumnModelBase::ActionsCellRole).toBool() && index.data(ColumnModelBase::SubTextRole).toString().isEmpty())) {
        // A word 40 px wide asks for 40 + 28 = 68 px. The painting then takes 8 px off for the
        // space outside the pill and has 60 left, exactly the word plus 20. An empty cell with a
        // lone action's icon asks for 16 + 28 = 44.
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty())
            size.setWidth(std::max(size.width(), QFontMetrics(pillFont(option.font)).horizontalAdvance(text) + kPillPadding));
        else if (!actionsCellIcon(index).isEmpty())
            size.setWidth(std::max(size.width(), kActionIconSize + kPillPadding));
        return size;
    }
    const QString sub = index.data(ColumnModelBase::SubTextRole).toString();
    if (!sub.isEmpty()) {
        // Both lines are drawn 8 px in from the cell's sides.
        QStyleOptionViewItem o = option;
        // Fills in the font the model may give the cell, so the top line is measured in the type
        // it is drawn in.
        initStyleOption(&o, index);
        const int top = QFontMetrics(o.font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
        const int bottom = QFontMetrics(columnSubTextFont(option.font)).horizontalAdvance(sub);
        // The wider of the two lines decides, plus 8 px on either side: lines of 90 and 120 px ask
        // for 136.
        size.setWidth(std::max(size.width(), std::max(top, bottom) + 16));
    }
    return size;
}

// Draws a cell in one of three ways: two lines by hand, plain text by the style, or a pill. The
// order of the tests matters: a badge with a second line is still drawn as a pill, while an
// actions cell with a second line is drawn as two lines.
void ColumnSpecDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A row's own background under every kind of cell.
    if (const QVariant background = index.data(Qt::BackgroundRole); background.canConvert<QColor>())
        painter->fillRect(option.rect, background.value<QColor>());
    const QString sub = index.data(ColumnModelBase::SubTextRole).toString();
    if (!sub.isEmpty() && !index.data(ColumnModelBase::BadgeRole).toBool()) {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString text = o.text;
        // The text is taken out before the style draws, so the style lays down only what belongs
        // behind it, such as the selection and the icon. Left in, it would show beneath the two
        // lines drawn below.
        o.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
        painter->save();
        const QRect area = option.rect.adjusted(8, 0, -8, 0);
        const QFontMetrics top(o.font);
        const QFont subFont = columnSubTextFont(option.font);
        const QFontMetrics bottom(subFont);
        // Centres the two lines and the 2 px between them as one block: heights of 16 and 14 give
        // (16 + 2 + 14) / 2 = 16, so the block starts 16 px above the middle.
        const int y = area.center().y() - (top.height() + 2 + bottom.height()) / 2;
        // The model's colour goes to the top line only; the second line is always grey.
        const QColor ink = index.data(Qt::ForegroundRole).value<QColor>();
        painter->setFont(o.font);
        painter->setPen(ink.isValid() ? ink : option.palette.color(QPalette::Text));
        painter->drawText(QRect(area.left(), y, area.width(), top.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          top.elidedText(text, Qt::ElideRight, area.width()));
        // The uncut widths are worked out only while someone listens, so ordinary painting does
        // not pay for them.
        if (ElisionReport::listening()) {
            const int wanted = std::max(top.horizontalAdvance(text), bottom.horizontalAdvance(sub));
            if (wanted > area.width())
                reportCut(option, index, ElisionReport::Kind::Cell, text + QLatin1Char('\n') + sub, area.width(), wanted + 16);
        }
        painter->setFont(subFont);
        painter->setPen(Material::grey600);
        painter->drawText(QRect(area.left(), y + top.height() + 2, area.width(), bottom.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          bottom.elidedText(sub, Qt::ElideRight, area.width()));
        painter->restore();
        return;
    }
    // Buttons placed in the cell stand for its text: nothing is drawn under them.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget); view && view->indexWidget(index))
        return;
    if (!index.data(ColumnModelBase::BadgeRole).toBool() && !index.data(ColumnModelBase::ActionsCellRole).toBool()) {
        if (ElisionReport::listening()) {
            QStyleOptionViewItem o = option;
            initStyleOption(&o, index);
            const QWidget* widget = option.widget;
            const QStyle* style = widget ? widget->style() : QApplication::style();
            // The style elides within the text's rectangle less its margins.
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &o, widget).width() - 2 * margin;
            const qreal widest = widestLine(o);
            // What the cell would need to show its text whole: its present width, less the room
            // for text, plus the text. A cell of 100 with 90 for text and a line of 120.4 wants
            // 100 - 90 + 121 = 131.
            const int wanted = option.rect.width() - room + int(std::ceil(widest));
            if (widest > room) {
                QString text = o.text;
                reportCut(option, index, ElisionReport::Kind::Cell, text.replace(QChar::LineSeparator, QLatin1Char('\n')),
                          option.rect.width(), wanted);
            }
        }
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool actions = index.data(ColumnModelBase::ActionsCellRole).toBool();
    // The model's colour serves both the words and, thinned out, the pill behind them. Without
    // one, an actions cell is blue and a badge takes the normal text colour.
    QColor color = index.data(Qt::ForegroundRole).value<QColor>();
    if (!color.isValid())
        color = actions ? Material::blue : option.palette.color(QPalette::Text);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont f = pillFont(option.font);
    painter->setFont(f);
    const QFontMetrics fm(f);
    // A cell with no words shows its single action's icon.
    const QString iconName = text.isEmpty() ? actionsCellIcon(index) : QString();
    // What the pill is built round: the word's width, or the icon's when the cell has no word.
    const int content = iconName.isEmpty() ? fm.horizontalAdvance(text) : kActionIconSize;
    // Ten pixels on either side of the content, but never beyond the cell less 4 px at each end. A
    // 40 px word in a 100 px cell gives min(92, 60) = 60; in a 50 px cell the pill shrinks to 42
    // and the word is elided.
    const int w = std::min(option.rect.width() - 8, content + 20);
    const int h = fm.height() + 8;
    const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    // Starts from the left edge, which also serves a cell with no alignment set. Only the
    // horizontal part of the alignment is followed; the pill is always centred vertically.
    int x = option.rect.left() + 4;
    if (align & Qt::AlignHCenter)
        x = option.rect.center().x() - w / 2;
    else if (align & Qt::AlignRight)
        x = option.rect.right() - 4 - w;
    const QRect pill(x, option.rect.center().y() - h / 2, w, h);
    QColor tint = color;
    tint.setAlphaF(ThemeController::current().dark ? 0.25 : 0.12);
    QPainterPath path;
    // A radius of half the height makes both ends of the pill full half circles.
    path.addRoundedRect(pill, h / 2.0, h / 2.0);
    painter->fillPath(path, tint);
    if (!iconName.isEmpty()) {
        // Asked for at the pixel ratio of the device painted on, so the glyph stays sharp on
        // scaled screens.
        const QPixmap glyph = UiKit::icon(iconName, QStringLiteral("eye"), color, kActionIconSize)
                                  .pixmap(QSize(kActionIconSize, kActionIconSize), painter->device()->devicePixelRatioF());
        const QRect at(QPoint(0, 0), QSize(kActionIconSize, kActionIconSize));
        // Moves the icon's square so that its middle falls on the pill's middle.
        painter->drawPixmap(at.translated(pill.center() - at.center()), glyph);
        painter->restore();
        return;
    }
    painter->setPen(color);
    // Leaves 6 px at each end, less than the 10 the pill was given, so a word in a pill of full
    // width is not elided by a rounding difference.
    const QString shown = fm.elidedText(text, Qt::ElideRight, pill.width() - 12);
    painter->drawText(pill, Qt::AlignCenter, shown);
    painter->restore();
    // Comparing the drawn text with the whole one tells whether anything was cut; the width
    // reported is the one sizeHint would ask for.
    if (shown != text && ElisionReport::listening())
        reportCut(option, index, actions ? ElisionReport::Kind::Cell : ElisionReport::Kind::Chip, text, option.rect.width(),
                  fm.horizontalAdvance(text) + kPillPadding);
}

// The width of the longest line, 0 for an empty text. The column fit and the check for cut text
// both use it, so a column fitted to its texts is not then reported as too narrow.
qreal ColumnSpecDelegate::widestLine(const QStyleOptionViewItem& o)
{
    // Measured in fractions of a pixel: the style elides a text a fraction too wide.
    const QFontMetricsF metrics(o.font);
    QString text = o.text;
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The width at which the style draws the cell without eliding. With a margin of 3 and no icon, a
// line of 80.3 px gives 81 + 1 + 6 = 88; an icon of 16 adds 16 + 6 = 22 before the text. A cell
// without text needs only its icon's part, which is 0 if it has none.
int ColumnSpecDelegate::plainCellWidth(const QStyleOptionViewItem& o)
{
    const QWidget* widget = o.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The style lays a cell out as its icon and its text, each with a margin
    // on both sides, and draws a text of several lines (a name over its
    // e-mail) line by line.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The flag is tested because the option carries a decoration size even when the cell has no
    // icon.
    const int icon = o.features & QStyleOptionViewItem::HasDecoration ? o.decorationSize.width() + 2 * margin : 0;
    if (o.text.isEmpty())
        return icon;
    return icon + int(std::ceil(widestLine(o))) + 1 + 2 * margin;
}

void ColumnSpecDelegate::reportCut(const QStyleOptionViewItem& option, const QModelIndex& index, ElisionReport::Kind kind,
                                   const QString& text, int room, int wanted)
{
    ElisionReport::report({.widget = option.widget, .kind = kind, .text = text, .row = index.row(), .column = index.column(),
                           .room = room, .wanted = wanted});
}

// The heading is drawn first and the check changes nothing on screen. The width compared is the
// one the header itself asks for the section, so whatever the style adds round the words is
// included.
void ListHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (!ElisionReport::listening() || !model())
        return;
    const int wanted = sectionSizeFromContents(logicalIndex).width();
    if (wanted > rect.width())
        ElisionReport::report({.widget = parentWidget(), .kind = ElisionReport::Kind::Heading,
                               .text = model()->headerData(logicalIndex, orientation()).toString(), .column = logicalIndex,
                               .room = rect.width(), .wanted = wanted});
}

// The header is replaced before anything else is set, because the later calls to
// horizontalHeader() must reach the new one: settings made earlier would go with the header thrown
// away.
ListTableView::ListTableView(QWidget* parent) : QTableView(parent)
{
    auto* heading = new ListHeaderView(this);
    // A header made by hand is not clickable until told so, unlike the one a table view creates
    // for itself.
    heading->setSectionsClickable(true);
    setHorizontalHeader(heading);
    setObjectName(QStringLiteral("listTable"));
    setItemDelegate(new ColumnSpecDelegate(this));
    // Nothing can be selected; the current index alone carries the keyboard's place, and
    // paintEvent draws it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    // One Tab stop: the arrows move between rows, Tab goes on to the pager.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    setAlternatingRowColors(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Rows keep one fixed height, which the loading row's place and the scroll range in
    // updateGeometries count on.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setMinimumHeight(kRowHeight);
    // The fit fills the width itself, giving what is spare to the text columns.
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    // Fitting a column to its texts measures this many rows around the visible
    // ones (Qt's default is 1000 per column on every reset): a page of a server
    // list is measured whole, a long list costs no more than a page.
    horizontalHeader()->setResizeContentsPrecision(kFitRows);
    // Only the actions column answers a click here. A lone action runs at once, several open a
    // menu at the middle of the cell.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        ColumnModelBase* m = columnModel();
        if (m && index.column() == m->actionsColumn())
            openRowActions(this, m, index.row(), viewport()->mapToGlobal(visualRect(index).center()), false);
    });
}

void ListTableView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    if (!model)
        return;
    // Starting widths come from the size hints of the first row, so a model without rows gives
    // none. The fit below reads the same hints again and has the last word on columns it may
    // resize.
    for (int c = 0; c < model->columnCount(); ++c) {
        const QSize hint = model->index(0, c).isValid() ? model->data(model->index(0, c), Qt::SizeHintRole).toSize() : QSize();
        if (hint.width() > 0)
            setColumnWidth(c, hint.width());
    }
    // The widths follow the texts when no width is given.
    auto fit = [this] { fitColumns(); };
    // Fits are tied to resets and inserted rows, not to dataChanged, so a text that grows in place
    // does not move the columns by itself.
    connect(model, &QAbstractItemModel::modelReset, this, fit);
    connect(model, &QAbstractItemModel::rowsInserted, this, fit);
    fit();
    // Has to come after QTableView::setModel above, so that its handler runs after the view's own
    // on a reset.
    keepCurrentRowAcrossResets(this, model);
}

// Null without a model or when the model is of another class, such as a proxy. Callers have to
// allow for that; the row action helpers do.
ColumnModelBase* ListTableView::columnModel() const
{
    return qobject_cast<ColumnModelBase*>(model());
}

// The loading row is a widget laid over the viewport, not a row of the model, so row counts, keys
// and actions know nothing of it. It is made the first time it is needed and only hidden
// afterwards.
void ListTableView::setLoadingRow(bool shown)
{
    if (shown && !_loadingRow) {
        _loadingRow = new QWidget(viewport());
        _loadingRow->setObjectName(QStringLiteral("tableLoadingRow"));
        auto* row = new QHBoxLayout(_loadingRow);
        row->setContentsMargins(16, 0, 0, 0);
        auto* ring = new DotSpinner(Material::blue, 20);
        ring->setAccessibleName(QStringLiteral("Loading"));
        row->addWidget(ring, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    // Asks whether the row would show inside the viewport, not whether it is on screen, so the
    // answer is right while the table itself is still hidden. Hiding a row that was never made
    // ends here too.
    if (!_loadingRow || _loadingRow->isVisibleTo(viewport()) == shown)
        return;
    _loadingRow->setVisible(shown);
    // Makes or takes back the extra scroll room and puts the row in its place.
    updateGeometries();
}

// Puts the loading row right under the last row, or at the top of the viewport when there are
// none. Three rows of 52 px, not scrolled, put it at 104 + 52 = 156.
void ListTableView::placeLoadingRow()
{
    if (!_loadingRow || _loadingRow->isHidden())
        return;
    const int rows = model() ? model()->rowCount() : 0;
    const int top = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    _loadingRow->setGeometry(0, top, viewport()->width(), kRowHeight);
    // Keeps it above other widgets in the viewport, such as buttons placed in cells.
    _loadingRow->raise();
}

// The base works out the scroll range from the model's rows alone and must run first, or it would
// overwrite the range set here.
void ListTableView::updateGeometries()
{
    QTableView::updateGeometries();
    if (_loadingRow && !_loadingRow->isHidden() && model()) {
        // Room to scroll the loading row into view under the last row.
        const int fit = std::max(1, viewport()->height() / kRowHeight);
        // The loading row counts as one row more. A viewport of 520 px fits 10 rows, so 12 rows
        // give a maximum of 12 + 1 - 10 = 3 instead of 2. When everything fits the maximum is 0.
        verticalScrollBar()->setRange(0, std::max(0, model()->rowCount() + 1 - fit));
    }
    placeLoadingRow();
}

// The loading row has to be placed again after a scroll: it follows the last row up and down but
// stays at the left edge and at full width when the columns move sideways.
void ListTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    placeLoadingRow();
}

void ListTableView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // A style sheet's type arrives when the table is polished: the texts measure anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitColumns();
}

// The base handles the polish first, so the style sheet's font is in force by the time the texts
// are measured.
bool ListTableView::event(QEvent* event)
{
    const bool handled = QTableView::event(event);
    if (event->type() == QEvent::Polish)
        fitColumns();
    return handled;
}

void ListTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
    placeLoadingRow();
}

// Sets right a viewport left outside its frame after a change of height. The check is queued so
// that the layout under way can finish first, and with the area as its context it is dropped if
// the area is destroyed before then.
void placeViewportLater(QAbstractScrollArea* area)
{
    QMetaObject::invokeMethod(area, [area] {
        // A viewport already inside the frame needs nothing, which spares most calls the extra
        // resize.
        if (area->contentsRect().contains(area->viewport()->geometry()))
            return;
        // The frame places its viewport on a resize of its own.
        QResizeEvent again(area->size(), area->size());
        QCoreApplication::sendEvent(area, &again);
    }, Qt::QueuedConnection);
}

// Gives an icon only for an actions cell without words in a row with exactly one action. With none
// or several no single icon could stand for them, so the answer is empty. The size hint and the
// painting both ask here and so agree on whether an icon is shown.
QString actionsCellIcon(const QModelIndex& index)
{
    if (!index.data(ColumnModelBase::ActionsCellRole).toBool() || !index.data(Qt::DisplayRole).toString().isEmpty())
        return {};
    const auto* model = qobject_cast<const ColumnModelBase*>(index.model());
    if (!model)
        return {};
    const QList<RowAction> actions = model->rowActions(index.row());
    return actions.size() == 1 ? actions.first().icon : QString();
}

// True for cells that lose their meaning when cut. fitColumns asks it about the first row to class
// the whole column, and the tooltip code skips such cells. A column with a delegate of its own
// counts as well, since its text may not be what is drawn.
bool keepsContentWhole(const QAbstractItemView* view, const QModelIndex& index)
{
    // An amount of money reads whole wherever it is aligned.
    const QString text = index.data(Qt::DisplayRole).toString();
    // Only the start of the text counts: "KSh 1,200" and "-KSh 300" are amounts, "Total KSh 300"
    // is not.
    const bool amount = text.startsWith(QLatin1String("KSh ")) || text.startsWith(QLatin1String("-KSh "));
    return index.data(ColumnModelBase::BadgeRole).toBool() || index.data(ColumnModelBase::ActionsCellRole).toBool() ||
           (Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight) || amount ||
           view->itemDelegateForColumn(index.column()) != nullptr;
}

namespace {
// What a column holds, for sharing the width.
enum class ColumnKind { Fixed, Actions, Whole, ShortText, Text };
} // namespace

// Shares the viewport's width among the visible columns in three passes: measure what each one
// wants, take from or add to those widths until they fill the room, then set the ones that
// changed. Columns of kind Fixed count towards the total but are never resized.
void ListTableView::fitColumns()
{
    ColumnModelBase* m = columnModel();
    // Setting a width can bring or remove a scroll bar, which resizes the viewport and calls this
    // again; the flag ends that inner call at once.
    if (!m || _fitting)
        return;
    // Up to this wide a text column counts as short (a date, a code) and stays whole.
    constexpr int kShortColumn = 110;
    // The least width for the words of a long text column in the first round of shrinking, for
    // columns whose heading is shorter than this.
    constexpr int kTextFloor = 72;
    _fitting = true;
    QHeaderView* header = horizontalHeader();
    const int n = m->columnCount();
    // Three widths per column: what it wants, what it keeps in the first round of shrinking, and
    // what its cells need without the heading. Hidden columns stay at 0.
    QList<int> natural(n, 0), floor(n, 0), cellsOf(n, 0);
    // Fixed is the starting kind, and hidden columns and those not open to resizing keep it, which
    // leaves them out of both the giving and the taking below.
    QList<ColumnKind> kind(n, ColumnKind::Fixed);
    // No section is drawn narrower than this, whatever is asked of it.
    const int least = header->minimumSectionSize();
    int total = 0;
    for (int c = 0; c < n; ++c) {
        if (isColumnHidden(c))
            continue;
        // A column spread by hand is fitted like the others: all stay resizable.
        if (header->sectionResizeMode(c) == QHeaderView::Stretch)
            header->setSectionResizeMode(c, QHeaderView::Interactive);
        // A column with a fixed width, such as one set through stretchColumns, takes part with the
        // width it has now.
        if (header->sectionResizeMode(c) != QHeaderView::Interactive) {
            natural[c] = floor[c] = columnWidth(c);
            total += natural[c];
            continue;
        }
        // The first row speaks for the whole column: its hint, its roles and its text decide the
        // kind. Without rows the kind comes from the heading's width alone.
        const QModelIndex first = m->index(0, c);
        const int given = first.isValid() ? first.data(Qt::SizeHintRole).toSize().width() : 0;
        // Measured through the delegate's sizeHint over the rows the resize precision allows, so
        // its rules for pills and second lines apply here too.
        const int cells = sizeHintForColumn(c);
        const int heading = header->sectionSizeHint(c);
        const int content = std::max(cells, heading);
        const bool actions = first.isValid() && first.data(ColumnModelBase::ActionsCellRole).toBool();
        if (actions)
            kind[c] = ColumnKind::Actions;
        else if (first.isValid() && keepsContentWhole(this, first))
            kind[c] = ColumnKind::Whole;
        else
            kind[c] = content <= kShortColumn ? ColumnKind::ShortText : ColumnKind::Text;
        const bool text = kind[c] == ColumnKind::Text;
        // A width given by the model counts only for a long text column; any other kind is as wide
        // as its content. Given 200 with content of 340 starts at 200, while a date column of 90
        // stays at 90 whatever is given.
        natural[c] = std::max(given > 0 && text ? given : content, least);
        // What a column keeps when room is short: a text column its heading
        // (or a few words), any other its content and its heading.
        floor[c] = text ? std::min(natural[c], std::max(heading, kTextFloor)) : natural[c];
        cellsOf[c] = std::max(cells, least);
        total += natural[c];
    }
    const int room = viewport()->width();
    // The width the whole widget would need to show every column as wide as it wants: the columns
    // plus what lies outside the viewport, such as the frame and the scroll bar. Columns of 900 in
    // a widget of 820 with a viewport of 800 make 920.
    _wholeWidth = total + width() - room;
    QList<int> widths = natural;
    // Takes up to `want` pixels from the columns `from` admits, each down to
    // `low(c)` and in proportion to what it can give; answers what it took.
    auto giveUp = [&](int want, const std::function<bool(int)>& from, const std::function<int(int)>& low) {
        // First the sum of what the admitted columns can give at all; asking for more than that
        // takes just that much.
        int can = 0;
        for (int c = 0; c < n; ++c)
            if (from(c))
                can += std::max(0, widths[c] - low(c));
        const int take = std::min(want, can);
        int taken = 0;
        // The test on `can` keeps the division below from dividing by zero when no column has
        // anything to give.
        for (int c = 0; c < n && can > 0; ++c)
            if (from(c)) {
                // Rounded down, so the parts may fall short. Columns able to give 100 and 50,
                // asked for 40 together, give 26 and 13, which is 39. The product is worked out in
                // 64 bits so that it cannot overflow.
                const int part = int(qint64(std::max(0, widths[c] - low(c))) * take / can);
                widths[c] -= part;
                taken += part;
            }
        // Takes the pixels lost to rounding from the rightmost columns that still have some to
        // give, so the total comes out exact.
        for (int c = n - 1; c >= 0 && taken < take; --c)
            if (from(c) && widths[c] > low(c)) {
                const int more = std::min(widths[c] - low(c), take - taken);
                widths[c] -= more;
                taken += more;
            }
        return taken;
    };
    const auto isText = [&](int c) { return kind[c] == ColumnKind::Text; };
    if (total > room) {
        // Too wide: the long texts give up width first, down to their headings
        // (a few words at least); then the other columns their headings' ends;
        // then the texts their last words (the whole text stays in the
        // tooltip); only then does the table scroll.
        int over = total - room;
        // Each round asks only for what the one before left over, and a round asked for 0 changes
        // nothing. With 1000 wanted in 800, a text column of 400 whose floor is 120 gives the
        // whole 200, and the other columns stay as they are.
        over -= giveUp(over, isText, [&](int c) { return floor[c]; });
        over -= giveUp(over, [&](int c) { return kind[c] == ColumnKind::Whole || kind[c] == ColumnKind::ShortText; },
                       [&](int c) { return cellsOf[c]; });
        // The actions column is in none of the three rounds, so its buttons stay whole. Whatever
        // is still missing after this is left to the horizontal scroll bar.
        giveUp(over, isText, [&](int) { return least; });
    } else if (total < room) {
        // Room to spare: it goes to the long texts (names, descriptions,
        // addresses), else to the short ones, else to every column but the actions.
        QList<bool> takes(n, false);
        // The first kind with a visible column takes all the spare width, so short columns grow
        // only in a table without long texts.
        for (const auto& admits : {std::function<bool(int)>(isText),
                                  std::function<bool(int)>([&](int c) { return kind[c] == ColumnKind::ShortText; }),
                                  std::function<bool(int)>([&](int c) { return kind[c] == ColumnKind::Whole; })}) {
            for (int c = 0; c < n; ++c)
                takes[c] = !isColumnHidden(c) && admits(c);
            if (takes.contains(true))
                break;
        }
        // The widths the takers want are the weights for sharing; 64 bits here also keep the
        // product further down from overflowing.
        qint64 base = 0;
        for (int c = 0; c < n; ++c)
            if (takes[c])
                base += natural[c];
        const int spare = room - total;
        int given = 0;
        int last = -1;
        for (int c = 0; c < n && base > 0; ++c)
            if (takes[c]) {
                // Spare width goes out in proportion and is rounded down. Columns of 200 and 100
                // sharing 100 get 66 and 33; the last taker then gets the 1 px left, so the
                // columns end exactly at the viewport's edge.
                const int part = int(natural[c] * spare / base);
                widths[c] += part;
                given += part;
                last = c;
            }
        // Without a taker, as in a table of actions and fixed columns only, the spare width stays
        // empty.
        if (last >= 0)
            widths[last] += spare - given;
    }
    // Widths already right are not set again, which avoids needless layout work and signals on the
    // many calls that change nothing.
    for (int c = 0; c < n; ++c)
        if (!isColumnHidden(c) && kind[c] != ColumnKind::Fixed && columnWidth(c) != widths[c])
            setColumnWidth(c, widths[c]);
    _fitting = false;
}

bool ListTableView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // The base goes first so that the fit reads the viewport's new width.
        const bool handled = QTableView::viewportEvent(event);
        // The vertical scroll bar came or went: the room changed.
        fitColumns();
        return handled;
    }
    // A tooltip set by the model comes first. Only a cell without one, whose text may be cut, gets
    // the tooltip made here.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // A cell's own tooltip, as plain text.
        if (showPlainItemTip(this, static_cast<QHelpEvent*>(event)))
            return true;
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && !index.data(Qt::ToolTipRole).isValid() && !keepsContentWhole(this, index)) {
            // A cut text cell shows its whole text on hover, as plain text.
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            const QString text = index.data(Qt::DisplayRole).toString();
            // The delegate's own size hint decides whether the text is cut, the same measure the
            // fit uses, so a column given its full width shows no needless tooltip.
            const int wanted = itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (!text.isEmpty() && wanted > option.rect.width()) {
                // The cell's rectangle is passed along so that the tooltip goes away once the
                // pointer leaves the cell.
                QToolTip::showText(help->globalPos(), PlainLabel::plainToolTip(text, Qt::WhiteSpacePre),
                                   viewport(), option.rect);
                return true;
            }
        }
    }
    return QTableView::viewportEvent(event);
}

void ListTableView::keyPressEvent(QKeyEvent* event)
{
    // With a current row, Enter ends here even if its first action is disabled; without one the
    // key goes on to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (currentIndex().isValid()) {
            runFirstAction(columnModel(), currentIndex().row());
            return;
        }
    }
    // Handled before the base class so the menu opens on platforms that send no context-menu event
    // for these keys.
    if (isRowMenuKey(event)) {
        openMenuOfCurrentRow(this, columnModel());
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex ListTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and last row (a table's own go along the row).
    const int rows = model() ? model()->rowCount() : 0;
    if ((action == MoveHome || action == MoveEnd) && rows > 0) {
        // Keeps the column the cursor was in. Without a current index the column is -1, which is
        // raised to 0 to give a valid cell.
        const int column = std::max(0, currentIndex().column());
        return model()->index(action == MoveHome ? 0 : rows - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

void ListTableView::focusInEvent(QFocusEvent* event)
{
    // A click picks its own row, so only focus that comes another way, such as Tab, needs a
    // starting row. Setting one on a click would mark the first row for a moment.
    if (event->reason() != Qt::MouseFocusReason)
        enterOnCurrentRow(this);
    QTableView::focusInEvent(event);
    // The focus mark spans the whole row and depends on the focus, so the viewport is painted
    // again when focus comes and when it goes.
    viewport()->update();
}

void ListTableView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void ListTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The base repaints the cells it knows to have changed, but the ring runs across the whole
    // row; without a full update, parts of the old ring could stay behind.
    viewport()->update();
}

// The cells are drawn first and the ring goes over them. It covers at least the viewport's width:
// columns ending at 500 in a viewport of 800 still get a ring as far as 799, and one scrolled 50
// px to the left starts at -50.
void ListTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QModelIndex at = currentIndex();
    if (!at.isValid() || !model())
        return;
    const QRect first = visualRect(model()->index(at.row(), 0));
    const QRect last = visualRect(model()->index(at.row(), model()->columnCount() - 1));
    paintFocusedRow(this, QRect(QPoint(std::min(first.left(), 0), first.top()),
                                QPoint(std::max(last.right(), viewport()->width() - 1), first.bottom())), 6);
}

void ListTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key means the current row wherever the pointer is, a mouse click the row beneath
    // it. Empty space below the rows gives an invalid index and no menu.
    const QModelIndex index = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid())
        return;
    openRowActions(this, columnModel(), index.row(), menuPoint(this, event, index), true);
}

// Sets up a column of cards of differing heights with the same keyboard habits as the table.
// Nothing is selectable; a click goes to runClickedAction, which decides between the card's
// buttons and its first action.
ListCardView::ListCardView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("listCards"));
    setItemDelegate(new CardDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Each card is measured for itself (cards differ in their lines) at the
    // view's width, again on each resize: never wider than the view, so
    // nothing at a card's end scrolls out of sight.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    viewport()->setAutoFillBackground(false);
    connect(this, &QAbstractItemView::clicked, this, &ListCardView::runClickedAction);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ListCardView::checkNearEnd);
    // The range is watched as well as the value, because rows added or a change of height can
    // bring the end near without any scrolling.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &ListCardView::checkNearEnd);
}

void ListCardView::setModel(QAbstractItemModel* model)
{
    QListView::setModel(model);
    if (!model)
        return;
    // Checked after the layout has placed the new rows.
    auto later = [this] { QTimer::singleShot(0, this, &ListCardView::checkNearEnd); };
    // A list too short to scroll never moves its scroll bar, so new rows have to start a check
    // themselves; otherwise a first page that does not fill the view would never ask for more.
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(model, &QAbstractItemModel::rowsInserted, this, later);
    keepCurrentRowAcrossResets(this, model);
}

ColumnModelBase* ListCardView::columnModel() const
{
    return qobject_cast<ColumnModelBase*>(model());
}

namespace {

// Runs `shown` after each Show event of the object it watches.
class NearEndShowWatcher : public QObject {
public:
    // The watcher is a child of the object it watches and is destroyed with it, so nobody has to
    // remove the filter.
    NearEndShowWatcher(QObject* parent, std::function<void()> shown) : QObject(parent), _shown(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Show)
            _shown();
        // Never swallows the event: the view still has to handle its own showing.
        return false;
    }

private:
    std::function<void()> _shown;
};

// Hands the current row to `open` on Enter or Return.
class RowEnterWatcher : public QObject {
public:
    RowEnterWatcher(QAbstractItemView* view, std::function<void(int)> open) : QObject(view), _view(view), _open(std::move(open)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != _view || event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Other keys, and Enter without a current row, pass through to the view as usual.
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !_view->currentIndex().isValid())
            return false;
        _open(_view->currentIndex().row());
        // Stops the key here, so the view does not also run the row's first action in its own
        // keyPressEvent.
        return true;
    }

private:
    QAbstractItemView* _view;
    std::function<void(int)> _open;
};

} // namespace

// Opens a row on a click or on Enter through the same function. The click handler copies `open`
// before the next line moves it into the watcher, so these two lines must keep their order.
void openRowsOnActivate(QAbstractItemView* view, std::function<void(int)> open)
{
    QObject::connect(view, &QAbstractItemView::clicked, view, [open](const QModelIndex& index) { open(index.row()); });
    view->installEventFilter(new RowEnterWatcher(view, std::move(open)));
}

// True when no more than one row's height is left to scroll. With a maximum of 1000, a value of
// 960 and rows of 52, the 40 left count as near. A list that does not scroll has 0 left and so
// counts as well; an empty or hidden one never does.
bool isScrolledNearEnd(const QAbstractItemView* view)
{
    if (!view || !view->model() || view->model()->rowCount() == 0 || !view->isVisible())
        return false;
    const QScrollBar* bar = view->verticalScrollBar();
    const int rowHeight = view->sizeHintForRow(0) > 0 ? view->sizeHintForRow(0) : kRowHeight;
    return bar->maximum() - bar->value() <= rowHeight;
}

// Gives other item views the near-end signal ListCardView has built in. The model must be set
// before the call, since only the one present now is watched. `reached` can run many times for the
// same end, as nothing here remembers a call, so the receiver has to tell whether a load is
// wanted.
void watchNearEnd(QAbstractItemView* view, std::function<void()> reached)
{
    auto check = [view, reached = std::move(reached)] {
        if (isScrolledNearEnd(view))
            reached();
    };
    // Checked after the layout has placed what changed.
    auto later = [view, check] { QTimer::singleShot(0, view, check); };
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, check);
    QObject::connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, view, later);
    if (QAbstractItemModel* model = view->model()) {
        QObject::connect(model, &QAbstractItemModel::modelReset, view, later);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, view, later);
    }
    // Rows that came before the view was shown are checked once it shows.
    view->installEventFilter(new NearEndShowWatcher(view, later));
}

// Emits nearEnd by one of two measures: the view's own scroll bar, or, when the page around it
// scrolls, where the bottom of the cards lies in that page. It can emit again and again while the
// end stays in view.
void ListCardView::checkNearEnd()
{
    if (!model() || model()->rowCount() == 0 || !isVisible())
        return;
    const int rowHeight = sizeHintForRow(0) > 0 ? sizeHintForRow(0) : kRowHeight;
    if (_outerScroll) {
        QWidget* port = _outerScroll->viewport();
        // mapTo further down needs the port to be an ancestor of this view; until the cards are
        // put inside the area there is nothing to measure.
        if (!port->isAncestorOf(this))
            return;
        // Not placed yet: a view without the height of its first card says nothing about its end.
        if (height() < rowHeight)
            return;
        // How far the bottom of the cards lies below the visible part of the page. A bottom at 640
        // in a port of 600 leaves 40, which is within a row of 52 and emits. Cards that end higher
        // up give a negative number and emit too.
        if (mapTo(port, QPoint(0, height())).y() - port->height() <= rowHeight)
            Q_EMIT nearEnd();
        return;
    }
    if (isScrolledNearEnd(this))
        Q_EMIT nearEnd();
}

void ListCardView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        runFirstAction(columnModel(), currentIndex().row());
        return;
    }
    if (isRowMenuKey(event)) {
        openMenuOfCurrentRow(this, columnModel());
        return;
    }
    QListView::keyPressEvent(event);
}

void ListCardView::focusInEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::MouseFocusReason)
        enterOnCurrentRow(this);
    QListView::focusInEvent(event);
    viewport()->update();
}

void ListCardView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void ListCardView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    viewport()->update();
}

void ListCardView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    const QModelIndex at = currentIndex();
    // The ring stands 2 px outside the card's edge: the item's rectangle is drawn in by 6 - 2 = 4
    // px a side, where the card itself is drawn in by 6.
    if (at.isValid())
        paintFocusedRow(this, visualRect(at).adjusted(kCardMargin - 2, kCardMargin - 2, 2 - kCardMargin, 2 - kCardMargin), 12);
}

void ListCardView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid())
        return;
    nameMenu(index, openRowActions(this, columnModel(), index.row(), menuPoint(this, event, index), true));
}

// Gives the menu the name a card's button delegate has for it, for screen readers. `menu` may be
// null, since openRowActions opens none for a row without actions; cards with another kind of
// delegate keep an unnamed menu.
void ListCardView::nameMenu(const QModelIndex& index, QMenu* menu) const
{
    const auto* buttons = dynamic_cast<const CardActionDelegate*>(itemDelegateForIndex(index));
    if (menu && buttons && !buttons->menuName().isEmpty())
        menu->setAccessibleName(buttons->menuName());
}

void ListCardView::mouseReleaseEvent(QMouseEvent* event)
{
    // Stored before the base handles the release, because the base emits clicked from there and
    // that signal carries only the index. runClickedAction needs the point to tell which button
    // was hit.
    _releasePos = event->position().toPoint();
    QListView::mouseReleaseEvent(event);
}

// Asks the delegate what lies under the stored point: its menu button opens the row's menu,
// another button requests its own action, and an empty key means the rest of the card, which runs
// the first action like a card without buttons.
void ListCardView::runClickedAction(const QModelIndex& index)
{
    if (const auto* buttons = dynamic_cast<const CardActionDelegate*>(itemDelegateForIndex(index))) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // The delegate gets the item's present rectangle in viewport coordinates, the same ones
        // the stored point is in, so the two can be compared.
        option.rect = visualRect(index);
        const QString key = buttons->actionAt(option, index, _releasePos);
        if (key == CardActionDelegate::menuKey()) {
            nameMenu(index, openRowActions(this, columnModel(), index.row(), viewport()->mapToGlobal(_releasePos), true));
            return;
        }
        if (!key.isEmpty()) {
            if (ColumnModelBase* m = columnModel())
                m->requestRowAction(index.row(), key);
            return;
        }
    }
    runFirstAction(columnModel(), index.row());
}

void ListCardView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // A taller view may show the end of the list without any scrolling.
    checkNearEnd();
}

// Makes checkNearEnd measure against the page's scroll area from now on. Null returns to the
// view's own scroll bar.
void ListCardView::followScroll(QScrollArea* area)
{
    _outerScroll = area;
    if (!area)
        return;
    // Checked once the layout has placed what changed.
    auto later = [this] { QTimer::singleShot(0, this, &ListCardView::checkNearEnd); };
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, later);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, later);
}

// Switches between a view that scrolls and one as tall as its cards for a page that scrolls as a
// whole. The horizontal policy is kept, and fitHeight does nothing when `fits` is false.
void ListCardView::setFitsContent(bool fits)
{
    _fitsContent = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(sizePolicy().horizontalPolicy(), fits ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    fitHeight();
}

// Runs whenever the view works out its layout, so the height follows changes in the rows and in
// the width. Setting the height leads back here, but the second pass finds it right already and
// stops.
void ListCardView::updateGeometries()
{
    QListView::updateGeometries();
    fitHeight();
}

void ListCardView::fitHeight()
{
    if (!_fitsContent)
        return;
    int height = 0;
    // Adds up the size hints of the rows, so three cards of 100 px in a view without a frame make
    // 300. Without a model only the frame's height is left.
    if (model())
        for (int row = 0; row < model()->rowCount(); ++row)
            height += std::max(0, sizeHintForRow(row));
    height += frameWidth() * 2;
    // Acts only on a real change; without this test the call from updateGeometries would keep
    // causing itself.
    if (height != this->height()) {
        setFixedHeight(height);
        placeViewportLater(this);
    }
}

// The label and text of the columns a card shows under its title, in column order. sizeHint counts
// this list while paint walks the columns itself, so a change to which columns are admitted has to
// be made in both or the card's height will not match its lines.
QList<QPair<QString, QString>> CardDelegate::pairs(const QModelIndex& index)
{
    QList<QPair<QString, QString>> out;
    const QAbstractItemModel* m = index.model();
    const auto* spec = qobject_cast<const ColumnModelBase*>(m);
    if (!m)
        return out;
    // A model that is not a ColumnModelBase has its first column taken as the title, here and in
    // paint.
    const int title = spec ? spec->cardTitleColumn() : 0;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QModelIndex cell = m->index(index.row(), c);
        if (c == title || !cell.data(ColumnModelBase::OnCardRole).toBool())
            continue;
        out.append({cell.data(ColumnModelBase::CardLabelRole).toString(), cell.data(ColumnModelBase::CardTextRole).toString()});
    }
    return out;
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics fm(option.font);
    const int lines = int(pairs(index).size());
    // Margins, padding, the title line and one line per pair. With a font height of 16 and three
    // pairs: 12 + 28 + 22 + 3 * 22 = 128. The steps of font height plus 6 are the ones paint moves
    // down by.
    const int h = 2 * kCardMargin + 2 * kCardPadding + fm.height() + 6 + lines * (fm.height() + 6);
    // The 320 stands in while the option carries no width yet.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 320, h);
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme theme = ThemeController::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The margin lies inside the item's rectangle, so two neighbouring cards stand 12 px apart
    // without any spacing from the view.
    const QRect card = option.rect.adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    painter->fillPath(path, theme.cardColor);
    // The view marks the focused card itself.
    painter->setPen(QPen(theme.dark ? Material::grey800 : Material::grey200, 1));
    painter->drawPath(path);

    const QAbstractItemModel* m = index.model();
    const auto* spec = qobject_cast<const ColumnModelBase*>(m);
    const QModelIndex titleCell = m->index(index.row(), spec ? spec->cardTitleColumn() : 0);
    // The title's line, inside the padding. It is cut to one line's height below and then serves
    // as the pattern the other lines are shifted from.
    QRect line = card.adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding);
    QFont bold = option.font;
    bold.setWeight(QFont::Bold);
    const QFontMetrics fm(option.font);
    line.setHeight(fm.height());
    painter->setFont(bold);
    const QColor titleColor = titleCell.data(Qt::ForegroundRole).value<QColor>();
    painter->setPen(titleColor.isValid() ? titleColor : theme.textPrimary);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(titleCell.data(ColumnModelBase::CardTextRole).toString(), Qt::ElideRight, line.width()));
    painter->setFont(option.font);
    int row = 0;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QModelIndex cell = m->index(index.row(), c);
        if (cell == titleCell || !cell.data(ColumnModelBase::OnCardRole).toBool())
            continue;
        // The counter goes up before it is used, so the first pair lands one step under the title
        // and skipped columns leave no gap.
        QRect r = line.translated(0, (fm.height() + 6) * (++row));
        const QString label = cell.data(ColumnModelBase::CardLabelRole).toString();
        painter->setPen(Material::grey600);
        // The label gets its own width plus 12 px of space, but at most half the line, so a long
        // label cannot push the value out. On a line of 300 a label of 60 takes 72 and leaves 228;
        // one of 200 is held to 150.
        const int labelWidth = std::min(r.width() / 2, fm.horizontalAdvance(label) + 12);
        painter->drawText(QRect(r.left(), r.top(), labelWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(label, Qt::ElideRight, labelWidth));
        const QColor color = cell.data(ColumnModelBase::CardColorRole).value<QColor>();
        painter->setPen(color.isValid() ? color : theme.textPrimary);
        const QRect valueRect(r.left() + labelWidth, r.top(), r.width() - labelWidth, r.height());
        painter->drawText(valueRect, Qt::AlignRight | Qt::AlignVCenter,
                          fm.elidedText(cell.data(ColumnModelBase::CardTextRole).toString(), Qt::ElideRight, valueRect.width()));
    }
    painter->restore();
}

// Fills the table's actions column with real buttons, one widget per row. Once a widget sits in a
// cell, the delegate draws no text there and leaves the measuring to the widget.
void showRowButtons(ListTableView* table, QStringList keys, QString namePrefix)
{
    // Built anew after every reset, because the view drops its cell widgets when the model resets.
    // It does nothing while the model has no actions column.
    auto place = [table, keys, namePrefix] {
        ColumnModelBase* model = table->columnModel();
        const int column = model ? model->actionsColumn() : -1;
        if (column < 0)
            return;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QList<RowAction> actions = model->rowActions(row);
            auto* cell = new QWidget();
            auto* buttons = new QHBoxLayout(cell);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->setSpacing(2);
            // The buttons follow the order of `keys`, not that of the row's actions. A key the row
            // has no action for adds no button, so rows may show different numbers of them.
            for (const QString& key : keys)
                for (const RowAction& a : actions) {
                    if (a.key != key)
                        continue;
                    QToolButton* b = UiKit::iconButton(a.icon, a.icon, a.text, a.color, 18);
                    // Gives each button a name of its own from prefix, row and key: a prefix of
                    // "run", row 2 and the key "open" make "run2_open".
                    b->setObjectName(namePrefix + QString::number(row) + QLatin1Char('_') + key);
                    // A row's own words (a run's reference) over the action's bare text.
                    if (!a.tooltip.isEmpty())
                        b->setToolTip(a.tooltip);
                    if (!a.accessibleName.isEmpty())
                        b->setAccessibleName(a.accessibleName);
                    b->setEnabled(a.enabled);
                    // The model is the receiver, so the connection ends with it and the handler
                    // never runs on a model already destroyed.
                    QObject::connect(b, &QToolButton::clicked, model,
                                     [model, row, key] { model->requestRowAction(row, key); });
                    buttons->addWidget(b);
                }
            // Takes up the spare width, so the buttons stay together at the left of the cell.
            buttons->addStretch();
            // The table takes ownership of the widget and removes any earlier one in that cell.
            table->setIndexWidget(model->index(row, column), cell);
        }
        // The column makes room for the buttons.
        table->fitColumns();
    };
    // Connected after the table's own reset handling, so the new buttons are not cleared away with
    // the old ones. The table needs its model before this call.
    if (table->model())
        QObject::connect(table->model(), &QAbstractItemModel::modelReset, table, place);
    // Serves the rows already there, for which no reset will come.
    place();
}

// Pins the columns listed in `fixed`, given as column and width, and leaves the rest to the fit. A
// pair of 4 and 120 holds column 4 at 120 px: the fit counts it in the total but neither widens
// nor narrows it. The columns must exist already, so the model goes in first.
void stretchColumns(ListTableView* table, const QList<QPair<int, int>>& fixed)
{
    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    for (const auto& [column, width] : fixed) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        table->setColumnWidth(column, width);
    }
    // Shares out what the pinned columns leave, since changing them does not by itself start a
    // fit.
    table->fitColumns();
}

// Answers true once it has shown a tooltip, so the caller can stop there. False means that no cell
// was hit or the model gave no tooltip text, and the event is still the caller's to handle.
bool showPlainItemTip(QAbstractItemView* view, QHelpEvent* event)
{
    const QModelIndex index = view->indexAt(event->pos());
    const QString tip = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    if (tip.isEmpty())
        return false;
    // Escaped and wrapped, so QToolTip never takes the text for markup.
    QToolTip::showText(event->globalPos(), PlainLabel::plainToolTip(tip), view->viewport(),
                       view->visualRect(index));
    return true;
}

