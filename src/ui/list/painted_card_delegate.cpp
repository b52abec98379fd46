/*
 * Paints a list row as one rounded card: title and status chip on top, then tags, metric boxes, a
 * strip and buttons. Nothing about a row is kept between calls: sizing, painting and hit testing
 * each fetch the row's spec anew and run it through the same layout function. That shared geometry
 * makes the reserved height, the drawn boxes and the clickable areas agree, so a new block belongs
 * in the layout first and in the painting second. The callback that supplies the specs runs on
 * each of these calls and should answer quickly and alike for an unchanged row.
 */
#include "ui/list/painted_card_delegate.h"

#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace paintedcards {

constexpr int kMargin = 6;   // around a card
constexpr int kPadding = 16; // inside a card
// The one spacing used between neighbouring chips, metric boxes and buttons, and also between the
// lines they wrap into.
constexpr int kGap = 8;
constexpr int kChipPadX = 8;
constexpr int kChipPadY = 4;
constexpr int kTagIcon = 14;
constexpr int kTagPadX = 10;
constexpr int kTagPadY = 4;
constexpr int kMetricPad = 10;
constexpr int kStripHeight = 40;
constexpr int kButtonHeight = 36;
constexpr int kButtonIcon = 16;

// Each font comes from one function because the same font has to measure a text and draw it; a
// size changed at only one of the two would cut or misplace the text.
QFont titleFont() { return AppFonts::font(16, 700); }
QFont chipFont()
{
    QFont f = AppFonts::font(11, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}
QFont tagFont() { return AppFonts::font(12, 500); }
QFont metricLabelFont()
{
    QFont f = AppFonts::font(11, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}
QFont metricValueFont() { return AppFonts::font(15, 700); }
QFont buttonFont() { return AppFonts::font(13, 600); }

// Measured with the letter spacing included, so the chip text is drawn without being elided.
QSize chipSize(const QString& text)
{
    const QFontMetrics fm(chipFont());
    return {fm.horizontalAdvance(text) + 2 * kChipPadX, fm.height() + 2 * kChipPadY};
}

// Replaces the colour's own alpha instead of scaling it, so a half transparent input comes out no
// fainter. The dark theme gets twice the opacity of the light one.
QColor tinted(QColor c, bool dark)
{
    c.setAlphaF(dark ? 0.2 : 0.1);
    return c;
}

// Lays `sizes` out left to right from `origin`, wrapping at `width`; returns the rects.
QList<QRect> flow(const QList<QSize>& sizes, QPoint origin, int width, int* bottom)
{
    // For example, widths 40, 50 and 30, all 20 high, in a width of 100: the second starts at 48
    // and ends at 98, the third would end at 136 and so wraps to y 28, and `bottom` becomes 48.
    // `bottom` is the first y below the last line with no gap added; for an empty list it is the
    // origin's y.
    QList<QRect> out;
    int x = origin.x();
    int y = origin.y();
    int lineHeight = 0;
    for (const QSize& s : sizes) {
        // An item wider than the whole line is cut to the line's width; the painters elide its
        // text to the rect they get.
        const int w = std::min(s.width(), width);
        // The first item of a line never wraps, so an item as wide as the line does not leave an
        // empty line above itself.
        if (x > origin.x() && x + w > origin.x() + width) {
            x = origin.x();
            y += lineHeight + kGap;
            lineHeight = 0;
        }
        out.append(QRect(x, y, w, s.height()));
        x += w + kGap;
        lineHeight = std::max(lineHeight, s.height());
    }
    *bottom = out.isEmpty() ? origin.y() : y + lineHeight;
    return out;
}


} // namespace paintedcards

PaintedCardDelegate::PaintedCardDelegate(SpecFor specFor, QObject* parent)
    : CardActionDelegate(parent), _specFor(std::move(specFor))
{
}

PaintedCardDelegate* PaintedCardDelegate::install(ListCardView* cards, SpecFor specFor)
{
    // The view does not take ownership of a delegate set on it, so the parent given here is what
    // deletes it.
    auto* delegate = new PaintedCardDelegate(std::move(specFor), cards);
    cards->setItemDelegate(delegate);
    // Cards differ in height with their tags, metrics and buttons; uniform sizes would give every
    // row the height of one.
    cards->setUniformItemSizes(false);
    // A new width can wrap chips differently and change heights, so the items are laid out again
    // on resize. The flag is read once, here, so setFitsContent has to come before install to
    // count.
    if (!cards->fitsContent())
        cards->setResizeMode(QListView::Adjust);
    return delegate;
}

// Padding, icon, a gap of 4 and the text: a 50 wide text gives 88. _buildTagChip takes the same
// parts off again to find its text rect, so the two change together.
QSize PaintedCardDelegate::tagChipSize(const QString& text)
{
    const QFontMetrics fm(paintedcards::tagFont());
    return {2 * paintedcards::kTagPadX + paintedcards::kTagIcon + 4 + fm.horizontalAdvance(text),
            std::max(paintedcards::kTagIcon, fm.height()) + 2 * paintedcards::kTagPadY};
}

// Label line, a gap of 4 and value line inside the padding, the same steps _buildMetricCard draws
// by.
int PaintedCardDelegate::metricCardHeight()
{
    return 2 * paintedcards::kMetricPad + QFontMetrics(paintedcards::metricLabelFont()).height() + 4
        + QFontMetrics(paintedcards::metricValueFont()).height();
}

// Works from the rect's top, left and width only; its height is not read, which lets sizeHint pass
// a rect of height 0 to learn the height. `y` runs down the card as the next free line, and each
// block present adds its own height plus 12 below it.
PaintedCardDelegate::Layout PaintedCardDelegate::layout(const PaintedCardSpec& spec, const QRect& rect)
{
    using namespace paintedcards;
    Layout l;
    l.card = rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QRect area = l.card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const int inner = std::max(1, area.width());
    // Title and its tags on the left, the status chip on the right.
    const QSize chip = chipSize(spec.chipText);
    // QRect's right() is the last pixel inside, hence the + 1 to end the chip flush with the area.
    l.chip = QRect(area.right() - chip.width() + 1, area.top(), chip.width(), chip.height());
    // The title and its tags share what the chip leaves: with 276 inside and a chip of 80, that is
    // 188.
    const int left = std::max(1, inner - chip.width() - kGap);
    const int titleHeight = QFontMetrics(titleFont()).height();
    l.title = QRect(area.left(), area.top(), left, titleHeight);
    int y = area.top() + titleHeight;
    if (!spec.titleTags.isEmpty()) {
        QList<QSize> sizes;
        for (const PaintedCardTag& t : spec.titleTags)
            sizes.append(tagChipSize(t.text));
        l.titleTags = flow(sizes, QPoint(area.left(), y + 6), left, &y);
    }
    // The header ends at the lower of the title side and the chip, so a tall chip is not
    // overlapped by what follows.
    y = std::max(y, l.chip.bottom() + 1) + 12;
    // The line sits 6 below the header, and the added 6 leaves 12 between it and the next block.
    if (spec.titleDivider) {
        l.dividerY = y - 6;
        y += 6;
    }
    QList<QSize> metrics;
    // Half width wins over a set width, and with neither the box takes the full line. Two halves
    // fit exactly: 276 inside gives 134 each, and 134 + 8 + 134 is 276, which flow does not wrap.
    for (const PaintedCardMetric& m : spec.metrics)
        metrics.append(QSize(m.halfWidth ? std::max(1, (inner - kGap) / 2) : (m.width > 0 ? m.width : inner), metricCardHeight()));
    if (!metrics.isEmpty()) {
        l.metrics = flow(metrics, QPoint(area.left(), y), inner, &y);
        y += 12;
    }
    if (!spec.tags.isEmpty()) {
        QList<QSize> sizes;
        for (const PaintedCardTag& t : spec.tags)
            sizes.append(tagChipSize(t.text));
        l.tags = flow(sizes, QPoint(area.left(), y), inner, &y);
        y += 12;
    }
    if (spec.hasStrip) {
        l.strip = QRect(area.left(), y, inner, kStripHeight);
        y += kStripHeight + 12;
    }
    const int n = int(spec.actions.size());
    for (int i = 0; i < n; ++i) {
        if (spec.stackedActions) {
            l.actions.append(QRect(area.left(), y, inner, kButtonHeight));
            y += kButtonHeight + (i + 1 < n ? kGap : 0);
        } else {
            // Integer division may leave a few pixels free at the right: three buttons in 276 are
            // 86 wide and fill 274.
            const int w = (inner - (n - 1) * kGap) / n;
            l.actions.append(QRect(area.left() + i * (w + kGap), y, w, kButtonHeight));
        }
    }
    if (n > 0 && !spec.stackedActions)
        y += kButtonHeight;
    // With no buttons the last block's trailing 12 would add to the bottom padding, so it is taken
    // back.
    if (n == 0)
        y -= 12;
    // Taking off the rect's top makes the height independent of where the row is scrolled to. The
    // top margin and padding are already in `y`; these are the bottom ones.
    l.height = y - rect.top() + kPadding + kMargin;
    return l;
}

// The window's width, not the card's, goes to the callback, so a spec can vary with the window
// size. Without a callback the card is drawn from a default spec.
PaintedCardSpec PaintedCardDelegate::specFor(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return _specFor ? _specFor(index.row(), Responsive::windowWidth(option.widget)) : PaintedCardSpec{};
}

QSize PaintedCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The height depends on where chips wrap, so the viewport's width is preferred over the
    // option's rect. 320 stands in while neither gives a usable width.
    int width = option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        width = view->viewport()->width();
    if (width <= 0)
        width = 320;
    return QSize(width, layout(specFor(option, index), QRect(0, 0, width, 0)).height);
}

QString PaintedCardDelegate::actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const
{
    // `option.rect` must be the rect the row is painted in, in the same coordinates as `pos`;
    // otherwise the button areas are shifted. A point in the gap between two buttons gives an
    // empty key.
    const PaintedCardSpec spec = specFor(option, index);
    const Layout l = layout(spec, option.rect);
    for (int i = 0; i < l.actions.size() && i < spec.actions.size(); ++i)
        if (l.actions.at(i).contains(pos))
            return spec.actions.at(i).key;
    return {};
}

void PaintedCardDelegate::_buildMetricCard(QPainter* painter, bool isDark, const QString& label, const QString& value,
                                           const QRect& rect, const QColor& accentColor)
{
    using namespace paintedcards;
    const AppTheme theme = ThemeController::current();
    QPainterPath path;
    // The half pixel inset centres the 1 wide outline on whole pixels, keeping it sharp and inside
    // the rect.
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->fillPath(path, isDark ? Material::grey800 : Material::grey50);
    painter->setPen(QPen(isDark ? Material::grey700 : Material::grey200, 1));
    painter->drawPath(path);
    const QRect inner = rect.adjusted(kMetricPad, kMetricPad, -kMetricPad, -kMetricPad);
    const QFontMetrics labelMetrics(metricLabelFont());
    painter->setFont(metricLabelFont());
    painter->setPen(isDark ? Material::grey400 : Material::grey600);
    painter->drawText(QRect(inner.left(), inner.top(), inner.width(), labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      labelMetrics.elidedText(label, Qt::ElideRight, inner.width()));
    const QFontMetrics valueMetrics(metricValueFont());
    painter->setFont(metricValueFont());
    // An invalid accent means the metric has none, and the value takes the normal text colour.
    painter->setPen(accentColor.isValid() ? accentColor : theme.textPrimary);
    painter->drawText(QRect(inner.left(), inner.top() + labelMetrics.height() + 4, inner.width(), valueMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, valueMetrics.elidedText(value, Qt::ElideRight, inner.width()));
}

void PaintedCardDelegate::_buildTagChip(QPainter* painter, const QString& icon, const QString& text, bool isDark, const QRect& rect)
{
    using namespace paintedcards;
    QPainterPath path;
    // Half the height as radius makes the ends full half circles.
    const qreal radius = rect.height() / 2.0;
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->fillPath(path, isDark ? Material::grey800 : Material::grey100);
    painter->setPen(QPen(isDark ? Material::grey700 : Material::grey300, 1));
    painter->drawPath(path);
    const QColor ink = isDark ? Material::grey300 : Material::grey800;
    const int iconX = rect.left() + kTagPadX;
    const QPixmap pm = UiKit::icon(icon, QStringLiteral("info-circle"), ink, kTagIcon).pixmap(kTagIcon, kTagIcon);
    painter->drawPixmap(iconX, rect.top() + (rect.height() - kTagIcon) / 2, pm);
    // Leaves the chip's width less 38 for the text. In a chip narrower than that the width stops
    // at 0 instead of going negative.
    const QRect textRect(iconX + kTagIcon + 4, rect.top(), std::max(0, rect.right() - kTagPadX - iconX - kTagIcon - 4 + 1), rect.height());
    painter->setFont(tagFont());
    painter->setPen(ink);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(tagFont()).elidedText(text, Qt::ElideRight, textRect.width()));
}

void PaintedCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using namespace paintedcards;
    const AppTheme theme = ThemeController::current();
    const bool dark = theme.dark;
    const PaintedCardSpec spec = specFor(option, index);
    const Layout l = layout(spec, option.rect);
    // The view hands the same painter to the next row, so pen, font and render hint must be put
    // back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(card, theme.cardColor);
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->setPen(QPen(focused ? Material::blue : (dark ? Material::grey800 : Material::grey200), focused ? 2 : 1));
    painter->drawPath(card);
    if (spec.edgeColor.isValid()) {
        // The bar is clipped to the card's path to follow its rounded corners. The inner save and
        // restore drop the clip again before the rest is drawn.
        painter->save();
        painter->setClipPath(card);
        painter->fillRect(QRect(l.card.left(), l.card.top(), 4, l.card.height()), spec.edgeColor);
        painter->restore();
    }
    if (l.dividerY >= 0) {
        painter->setPen(QPen(dark ? Material::grey800 : Material::grey200, 1));
        painter->drawLine(l.card.left() + kPadding, l.dividerY, l.card.right() - kPadding, l.dividerY);
    }

    painter->setFont(titleFont());
    painter->setPen(theme.textPrimary);
    painter->drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont()).elidedText(spec.title, Qt::ElideRight, l.title.width()));
    QPainterPath chip;
    chip.addRoundedRect(QRectF(l.chip), 6, 6);
    painter->fillPath(chip, tinted(spec.chipColor, dark));
    painter->setFont(chipFont());
    painter->setPen(spec.chipColor);
    painter->drawText(l.chip, Qt::AlignCenter, spec.chipText);

    for (int i = 0; i < l.titleTags.size(); ++i)
        _buildTagChip(painter, spec.titleTags.at(i).icon, spec.titleTags.at(i).text, dark, l.titleTags.at(i));
    // The layout holds one rect per metric in the spec's order, so one index serves both lists;
    // tags and buttons rely on the same.
    for (int i = 0; i < l.metrics.size(); ++i) {
        const PaintedCardMetric& m = spec.metrics.at(i);
        _buildMetricCard(painter, dark, m.label, m.value, l.metrics.at(i), m.accent);
    }
    for (int i = 0; i < l.tags.size(); ++i)
        _buildTagChip(painter, spec.tags.at(i).icon, spec.tags.at(i).text, dark, l.tags.at(i));
    if (spec.hasStrip) {
        QPainterPath strip;
        strip.addRoundedRect(QRectF(l.strip), 8, 8);
        painter->fillPath(strip, tinted(spec.stripColor, dark));
        const QRect inner = l.strip.adjusted(12, 0, -12, 0);
        painter->setFont(AppFonts::font(13, 600));
        painter->setPen(theme.textPrimary);
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, spec.stripLabel);
        painter->setFont(AppFonts::font(14, 700));
        painter->setPen(spec.stripColor);
        painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, spec.stripValue);
    }
    for (int i = 0; i < l.actions.size(); ++i) {
        const PaintedCardAction& a = spec.actions.at(i);
        const QRect r = l.actions.at(i);
        // Only the first action is filled with the primary colour; the others are outlined.
        const bool filled = i == 0;
        QPainterPath button;
        button.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (filled)
            painter->fillPath(button, theme.primary);
        painter->setPen(QPen(filled ? theme.primary : (dark ? Material::grey600 : Material::grey400), 1));
        painter->drawPath(button);
        const QColor ink = filled ? QColor(Qt::white) : theme.textPrimary;
        const QFontMetrics fm(buttonFont());
        const int iconW = a.icon.isEmpty() ? 0 : kButtonIcon + 6;
        // The text is cut so that icon and text leave at least 8 free on each side: a button 86
        // wide with an icon has 86 - 22 - 16 = 48 for it.
        const int textW = std::min(fm.horizontalAdvance(a.text), std::max(0, r.width() - iconW - 16));
        // Icon and text are centred as one group: in a button 134 wide with a 40 wide text, the
        // icon starts 36 from the left.
        int x = r.left() + (r.width() - iconW - textW) / 2;
        if (!a.icon.isEmpty()) {
            const QPixmap pm = UiKit::icon(a.icon, QStringLiteral("check"), ink, kButtonIcon).pixmap(kButtonIcon, kButtonIcon);
            painter->drawPixmap(x, r.top() + (r.height() - kButtonIcon) / 2, pm);
            x += iconW;
        }
        painter->setFont(buttonFont());
        painter->setPen(ink);
        painter->drawText(QRect(x, r.top(), textW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(a.text, Qt::ElideRight, textW + 1));
    }
    painter->restore();
}
