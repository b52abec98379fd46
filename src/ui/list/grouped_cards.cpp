/*
 * Shows a column model as alphabetical groups of cards. The model regroups the source's rows into
 * one flat list of headings and rows, and maps every entry back to its source row for data and
 * actions. The index bar looks up headings in that model to scroll the view, and when it jumps it
 * is rebuilt after each regrouping. The delegate tells the two kinds of entry apart by HeaderRole
 * and reads a card's texts from the entry's other columns. One rectangle serves painting, presses
 * and the tooltip of the card's menu button.
 */
#include "ui/list/grouped_cards.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- model

GroupedRowsModel::GroupedRowsModel(ColumnModelBase* rows, std::function<QString(int row)> nameOf, QObject* parent)
    : ColumnModelBase(parent), _rows(rows), _nameOf(std::move(nameOf))
{
    if (rows) {
        connect(rows, &QAbstractItemModel::modelReset, this, &GroupedRowsModel::regroup);
        connect(rows, &QAbstractItemModel::layoutChanged, this, &GroupedRowsModel::regroup);
        connect(rows, &QAbstractItemModel::rowsInserted, this, &GroupedRowsModel::regroup);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &GroupedRowsModel::regroup);
        // A changed cell may be part of a name, which can move its row to another group, so even
        // this signal regroups everything.
        connect(rows, &QAbstractItemModel::dataChanged, this, &GroupedRowsModel::regroup);
    }
    // An entry's action is its row's.
    connect(this, &ColumnModelBase::rowActionRequested, this, [this](int entry, const QString& key) {
        // Requests come in with an entry number, but the source knows only its own rows; an entry
        // that maps to no row is dropped here.
        const int row = rowOf(entry);
        if (_rows && row >= 0)
            _rows->requestRowAction(row, key);
    });
    // The source may be filled already, and would then send no signal to bring its rows in.
    regroup();
}

void GroupedRowsModel::regroup()
{
    // A full reset, so views drop their selection and current index whenever the source changes.
    beginResetModel();
    QStringList names;
    const int count = _rows ? _rows->rowCount() : 0;
    // Each row adds a name, an empty one if need be, so that a position in `names` is also the
    // source row that the entries refer to.
    for (int row = 0; row < count; ++row)
        names << (_nameOf ? _nameOf(row) : QString());
    _entries = AlphabeticalGroups::build(names);
    endResetModel();
}

int GroupedRowsModel::rowOf(int entry) const
{
    return entry >= 0 && entry < _entries.size() ? _entries.at(entry).row : -1;
}

int GroupedRowsModel::entryOf(int row) const
{
    // The reverse of rowOf: with a heading first, then source rows 2 and 0, row 0 is entry 2. The
    // test for `row >= 0` keeps a lookup of -1 from matching an entry that has no row.
    for (int i = 0; i < _entries.size(); ++i)
        if (_entries.at(i).row == row && row >= 0)
            return i;
    return -1;
}

int GroupedRowsModel::headerOf(const QString& letter) const { return AlphabeticalGroups::headerRow(_entries, letter); }

int GroupedRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_entries.size()); }

int GroupedRowsModel::columnCount(const QModelIndex& parent) const
{
    // The source's columns are kept as they are, so the delegate can step sideways from an entry
    // to its title and other cells.
    return parent.isValid() || !_rows ? 0 : _rows->columnCount();
}

QVariant GroupedRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !_rows || index.row() >= _entries.size())
        return {};
    const AlphabeticalEntry& e = _entries.at(index.row());
    if (role == HeaderRole)
        return e.isHeader();
    // A heading is answered here in full, with the same text in every column, and never reaches
    // the source, where it has no row.
    if (e.isHeader()) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case CardTextRole:
            return e.header;
        case OnCardRole:
        case ActionsCellRole:
        case BadgeRole:
            return false;
        default:
            return {};
        }
    }
    return _rows->data(_rows->index(e.row, index.column()), role);
}

QVariant GroupedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return _rows ? _rows->headerData(section, orientation, role) : QVariant();
}

int GroupedRowsModel::actionsColumn() const { return _rows ? _rows->actionsColumn() : -1; }

QList<RowAction> GroupedRowsModel::rowActions(int entry) const
{
    const int row = rowOf(entry);
    return _rows && row >= 0 ? _rows->rowActions(row) : QList<RowAction>();
}

int GroupedRowsModel::cardTitleColumn() const { return _rows ? _rows->cardTitleColumn() : 0; }

// ---------------------------------------------------------------- index bar

GroupIndexBar::GroupIndexBar(GroupedRowsModel* groups, QAbstractItemView* view, bool jumps, QWidget* parent)
    : QWidget(parent), _groups(groups), _view(view), _jumps(jumps)
{
    setObjectName(QStringLiteral("groupIndexBar"));
    setFixedWidth(32);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // Without jumps the letters are plain marks that don't depend on the entries, so there is
    // nothing to follow.
    if (_jumps)
        connect(groups, &QAbstractItemModel::modelReset, this, &GroupIndexBar::rebuild);
    rebuild();
}

void GroupIndexBar::rebuild()
{
    // takeAt gives up the layout item but not its widget, so each is disposed of separately. The
    // widget is hidden at once because deleteLater leaves it in place until the event loop runs
    // again.
    while (QLayoutItem* item = _column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const QString& letter : AlphabeticalGroups::indexLetters()) {
        // A letter with no heading gets a label instead of a button. Both take stretch 1, so the
        // letters share the height evenly whatever groups exist.
        if (!_jumps || _groups->headerOf(letter) < 0) {
            auto* mark = PlainLabel::make(letter, 10, _jumps ? 500 : 600, _jumps ? Material::grey400 : Material::grey600);
            mark->setAlignment(Qt::AlignCenter);
            _column->addWidget(mark, 1);
            continue;
        }
        auto* b = new QToolButton();
        b->setObjectName(QStringLiteral("indexLetter_") + letter);
        b->setText(letter);
        b->setToolTip(letter);
        b->setAccessibleName(letter);
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("font-size:10px;font-weight:700;"));
        connect(b, &QToolButton::clicked, this, [this, letter] {
            // Looked up at the click, as regrouping moves the headings.
            const int header = _groups->headerOf(letter);
            if (header >= 0)
                _view->scrollTo(_groups->index(header, 0), QAbstractItemView::PositionAtTop);
        });
        _column->addWidget(b, 1);
    }
}

// ---------------------------------------------------------------- card

PersonCardDelegate::PersonCardDelegate(Options options, QObject* parent)
    : CardActionDelegate(parent), _options(std::move(options))
{
}

QRect PersonCardDelegate::menuRect(const QRect& item) const
{
    // The empty rectangle means no button: it contains no point, and paint leaves the button out
    // and widens the text.
    if (_options.menuTooltip.isEmpty())
        return {};
    const QRect card = item.adjusted(12, 4, -4, -4);
    // For an item of 360 by 80 at the origin the card's right edge is 355 and its middle 39, so
    // the button starts at 311, 23.
    return QRect(card.right() - 44, card.center().y() - 16, 32, 32);
}

QString PersonCardDelegate::actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const
{
    if (index.data(GroupedRowsModel::HeaderRole).toBool() || !menuRect(option.rect).contains(pos))
        return {};
    return menuKey();
}

bool PersonCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // Only the button names itself: the rest of the card is the row.
    if (event->type() == QEvent::ToolTip && !_options.menuTooltip.isEmpty() &&
        !index.data(GroupedRowsModel::HeaderRole).toBool()) {
        if (menuRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), _options.menuTooltip, view->viewport());
            return true;
        }
        // Returning true off the button as well keeps the base class from showing the cell's own
        // tooltip.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QString PersonCardDelegate::titleOf(const QModelIndex& index)
{
    const auto* m = qobject_cast<const ColumnModelBase*>(index.model());
    const int title = m ? m->cardTitleColumn() : 0;
    return index.siblingAtColumn(title).data(ColumnModelBase::CardTextRole).toString();
}

QStringList PersonCardDelegate::linesOf(const QModelIndex& index)
{
    QStringList lines;
    const auto* m = qobject_cast<const ColumnModelBase*>(index.model());
    if (!m)
        return lines;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QModelIndex cell = index.siblingAtColumn(c);
        // The title is skipped because the card draws it as the name.
        if (c == m->cardTitleColumn() || !cell.data(ColumnModelBase::OnCardRole).toBool())
            continue;
        const QString text = cell.data(ColumnModelBase::CardTextRole).toString();
        if (!text.isEmpty())
            lines << text;
    }
    return lines;
}

QSize PersonCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool header = index.data(GroupedRowsModel::HeaderRole).toBool();
    // The height is fixed by the options and doesn't grow with the lines, so `cardHeight` has to
    // fit the most lines a card can have.
    return {option.rect.width(), header ? _options.headerHeight : _options.cardHeight};
}

void PersonCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme theme = ThemeController::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QFont f = option.font;
    if (index.data(GroupedRowsModel::HeaderRole).toBool()) {
        f.setPixelSize(15);
        f.setWeight(QFont::Bold);
        painter->setFont(f);
        painter->setPen(theme.textPrimary);
        painter->drawText(option.rect.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
        return;
    }
    // These insets must match the ones in menuRect, or the button would no longer sit on the card
    // as drawn.
    const QRect card = option.rect.adjusted(12, 4, -4, -4);
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    painter->fillPath(path, theme.cardColor);
    painter->setPen(theme.divider);
    painter->drawPath(path);
    const QString name = titleOf(index);
    const QRect avatar(card.left() + 12, card.center().y() - 24, 48, 48);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AvatarUtils::getColorFromName(name));
    painter->drawEllipse(avatar);
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    painter->setFont(f);
    painter->setPen(Qt::white);
    painter->drawText(avatar, Qt::AlignCenter, AvatarUtils::getInitials(name));
    const int x = avatar.right() + 12;
    const QRect menu = menuRect(option.rect);
    // In an item 360 wide the text starts at 83; it gets 220 pixels up to the button at 311, or
    // 260 without one.
    const int w = (menu.isEmpty() ? card.right() - 12 : menu.left() - 8) - x;
    // Metrics are taken before `f` shrinks for the lines; the painter itself stays bold until the
    // name is drawn.
    const QFontMetrics bold(f);
    const QStringList lines = linesOf(index);
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    const QFontMetrics normal(f);
    // The name and its lines sit in the middle of the card.
    const int block = bold.height() + int(lines.size()) * (normal.height() + 2);
    // With heights of 17 and 15 and two lines the block is 17 + 2 * 17 = 51, so a card centred at
    // 39 starts its name at 14.
    int y = card.center().y() - block / 2;
    painter->setPen(theme.textPrimary);
    painter->drawText(QRect(x, y, w, bold.height()), Qt::AlignLeft, bold.elidedText(name, Qt::ElideRight, w));
    y += bold.height() + 2;
    painter->setFont(f);
    painter->setPen(Material::grey600);
    for (const QString& line : lines) {
        painter->drawText(QRect(x, y, w, normal.height()), Qt::AlignLeft, normal.elidedText(line, Qt::ElideRight, w));
        y += normal.height() + 2;
    }
    // The icon is 20 pixels, the 32 of the press area less 6 on each side.
    if (!menu.isEmpty())
        painter->drawPixmap(menu.adjusted(6, 6, -6, -6),
                            UiKit::icon(QStringLiteral("dots-vertical"), QStringLiteral("dots"), theme.textPrimary, 20).pixmap(20, 20));
    painter->restore();
}
