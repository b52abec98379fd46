/*
 * Measures and paints cards made of a head line with a pill, a wrapped title, body lines and a
 * foot of marks. Both sizeHint() and paint() ask the style function for the card of the index,
 * then go through the same blocks from top to bottom, one adding up heights and the other moving
 * y. They share the font and height helpers, but the gaps (12 after the head, 8 after the title,
 * 12 before the foot) are written in both and must change together, or rows stop fitting their
 * content.
 */
#include "ui/list/stacked_card_delegate.h"

#include "ui/list/card_painter.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kStackInset = 16; // inside a card
// Belongs to the row's height but stays unpainted, which makes the gap between cards.
constexpr int kStackBelow = 16; // under each card
constexpr int kStackRadius = 12;
constexpr int kStackIcon = 14;

QFont stackHeadFont() { return AppFonts::font(14, 700); }
QFont stackPillFont() { return AppFonts::font(11, 700); }
QFont stackTitleFont() { return AppFonts::font(16, 700); }
QFont stackBodyFont() { return AppFonts::font(14, 400); }
QFont stackMarkFont(bool strong) { return AppFonts::font(12, strong ? 600 : 400); }

int stackViewWidth(const QStyleOptionViewItem& option)
{
    // The viewport's width leaves out a visible scroll bar, and it is known even when the option's
    // rectangle is still empty during measuring.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width() > 0 ? option.rect.width() : 320;
}

bool stackHasHead(const StackedCard& c) { return !c.head.isEmpty() || !c.pill.isEmpty(); }
bool stackHasFoot(const StackedCard& c) { return !c.marks.isEmpty() || !c.end.isEmpty(); }

int stackHeadHeight()
{
    // The pill's text gets 4 pixels above and below. The height is the same without a pill: with
    // text heights of 17 and 14 it is max(17, 22) = 22 either way.
    return std::max(QFontMetrics(stackHeadFont()).height(), QFontMetrics(stackPillFont()).height() + 8);
}

// Measured with the strong font whatever the marks use, so the foot's height does not depend on
// them.
int stackFootHeight() { return std::max(kStackIcon, QFontMetrics(stackMarkFont(true)).height()); }

int stackTitleHeight(const QString& title, int width)
{
    // The huge height leaves the wrapping limited by width alone, so the result is the full height
    // of all lines.
    return QFontMetrics(stackTitleFont()).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, title).height();
}

} // namespace

StackedCardDelegate::StackedCardDelegate(Style style, QObject* parent) : QStyledItemDelegate(parent), _style(std::move(style)) {}

// At least 1, so a very narrow view never gives a zero or negative width: 320 gives 288, while 20
// gives 1.
int StackedCardDelegate::textWidth(int viewWidth) { return std::max(1, viewWidth - 2 * kStackInset); }

QStringList StackedCardDelegate::bodyLines(const QString& text, int width, int most)
{
    // A limit of zero or less means no body at all, and it then takes no height.
    return most > 0 ? ElidedLabel::layoutLines(text, stackBodyFont(), width, most) : QStringList();
}

QSize StackedCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const StackedCard c = _style(index);
    const int width = stackViewWidth(option);
    const int inner = textWidth(width);
    // The part each card has whatever it shows: 16 above and below the content plus 16 under the
    // card, 48 in all.
    int h = 2 * kStackInset + kStackBelow;
    if (stackHasHead(c))
        h += stackHeadHeight() + 12;
    if (!c.title.isEmpty())
        h += stackTitleHeight(c.title, inner) + 8;
    h += int(bodyLines(c.body, inner, c.bodyLines).size()) * QFontMetrics(stackBodyFont()).lineSpacing();
    if (stackHasFoot(c))
        h += 12 + stackFootHeight();
    return QSize(width, h);
}

void StackedCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const StackedCard c = _style(index);
    const AppTheme theme = ThemeController::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(0, 0, 0, -kStackBelow);
    QPainterPath path;
    // A pen is centred on its path, so the half pixel inset lets the one pixel border cover whole
    // pixels and stay sharp.
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kStackRadius, kStackRadius);
    painter->fillPath(path, theme.dark ? Material::grey900 : Material::grey50);
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->setPen(QPen(focused ? Material::blue : (theme.dark ? Material::grey800 : Material::grey200), focused ? 2 : 1));
    painter->drawPath(path);

    const QRect area = card.adjusted(kStackInset, kStackInset, -kStackInset, -kStackInset);
    int y = area.top();
    if (stackHasHead(c)) {
        const int head = stackHeadHeight();
        int pillWidth = 0;
        if (!c.pill.isEmpty()) {
            const QFontMetrics metrics(stackPillFont());
            const QSize pill(metrics.horizontalAdvance(c.pill) + 16, metrics.height() + 8);
            // QRect::right() is the last pixel inside, hence the + 1. With an area from 16 to 303
            // and a pill 60 wide, x is 244 and the pill ends exactly on 303.
            CardPainter::badge(painter, QRect(QPoint(area.right() - pill.width() + 1, y), pill), c.pill, stackPillFont(), c.pillFill,
                               c.pillInk, 6);
            // Narrows the head text by the pill and a gap of 8, so the two cannot overlap.
            pillWidth = pill.width() + 8;
        }
        CardPainter::text(painter, QRect(area.left(), y, area.width() - pillWidth, head), c.head, stackHeadFont(),
                          c.headColour.isValid() ? c.headColour : Material::blue);
        y += head + 12;
    }
    if (!c.title.isEmpty()) {
        // This is the row's width less 32, which matches what sizeHint() wrapped at as long as the
        // row is as wide as the viewport; a different width could wrap into another number of
        // lines.
        const int titleHeight = stackTitleHeight(c.title, area.width());
        painter->setFont(stackTitleFont());
        painter->setPen(theme.textPrimary);
        painter->drawText(QRect(area.left(), y, area.width(), titleHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, c.title);
        y += titleHeight + 8;
    }
    painter->setFont(stackBodyFont());
    painter->setPen(Material::grey600);
    const int lineSpacing = QFontMetrics(stackBodyFont()).lineSpacing();
    // Each line takes exactly one line spacing, the same step sizeHint() multiplies by the number
    // of lines.
    for (const QString& line : bodyLines(c.body, area.width(), c.bodyLines)) {
        painter->drawText(QRect(area.left(), y, area.width(), lineSpacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineSpacing;
    }
    if (stackHasFoot(c)) {
        y += 12;
        const int footHeight = stackFootHeight();
        // x runs along the foot from mark to mark. A first mark with an icon and a text 50 wide
        // has its text at 18 and ends at 68, so the next one starts at 84, all counted from the
        // area's left edge.
        int x = area.left();
        for (int i = 0; i < c.marks.size(); ++i) {
            const StackedCard::Mark& mark = c.marks.at(i);
            if (i > 0)
                x += 16;
            if (!mark.icon.isEmpty()) {
                painter->drawPixmap(x, y + (footHeight - kStackIcon) / 2,
                                    UiKit::icon(mark.icon, mark.fallbackIcon, mark.colour, kStackIcon).pixmap(kStackIcon, kStackIcon));
                x += kStackIcon + 4;
            }
            const QFont font = stackMarkFont(mark.strong);
            const int w = QFontMetrics(font).horizontalAdvance(mark.text);
            painter->setFont(font);
            painter->setPen(mark.colour);
            // One spare pixel keeps the last glyph from being clipped; x still moves on by the
            // measured width.
            painter->drawText(QRect(x, y, w + 1, footHeight), Qt::AlignLeft | Qt::AlignVCenter, mark.text);
            x += w;
        }
        if (!c.end.isEmpty()) {
            painter->setFont(stackMarkFont(false));
            painter->setPen(Material::grey600);
            // The end text gets the room the marks leave, starting 8 after the last one, and is
            // aligned to the right.
            painter->drawText(QRect(x + 8, y, area.right() - x - 8, footHeight), Qt::AlignRight | Qt::AlignVCenter, c.end);
        }
    }
    painter->restore();
}
