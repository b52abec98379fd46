/*
 * Lays out and paints list rows as rounded cards: a header with tile, title, wrapped subtitle and
 * a badge or amount, then label rows, a tinted panel and a foot with texts and buttons. For a row,
 * the style callback supplies the card data, sizeHint() adds up the height, paint() draws the
 * parts and actionAt() finds the button under a point. The free functions measure the single
 * parts; sizeHint() and paint() both rely on them, so the height reserved by one is the height
 * used by the other.
 */
#include "ui/list/accent_card_delegate.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Margin lies between the row's edge and the card, padding between the card and its contents.
constexpr int kAccentMargin = 6;
constexpr int kAccentPadding = 14;
constexpr int kAccentBar = 4;
constexpr int kAccentTile = 42;
constexpr int kAccentGap = 8;

constexpr int kAccentButton = 36;
constexpr int kAccentBadgeDot = 6;

// The subtitle as it is drawn: wrapped at words over at most `c.subtitleLines`
// lines of `width`, the last one cut with an ellipsis when more text follows.
QStringList accentSubtitleLines(const QFontMetrics& fm, const AccentCard& c, int width)
{
    if (c.subtitle.isEmpty())
        return {};
    const int most = std::max(1, c.subtitleLines);
    if (most == 1 || width <= 0)
        return {width > 0 ? fm.elidedText(c.subtitle, Qt::ElideRight, width) : c.subtitle};
    QStringList lines;
    QString rest = c.subtitle.simplified();
    // Fills up to one line fewer than the limit; what is left becomes the elided last line. With a
    // limit of 3, two lines are wrapped here and the third is cut after the loop.
    while (!rest.isEmpty() && lines.size() < most - 1) {
        if (fm.horizontalAdvance(rest) <= width) {
            lines << rest;
            rest.clear();
            break;
        }
        // The longest run of whole words that fits (or as many characters when one word is too long).
        int cut = 0;
        // Remembers the last word end that still fits. With room for 8 equal characters, "Main
        // street 5" reaches i = 8 inside "street" and keeps cut = 4, so the line is "Main" and
        // "street 5" goes on.
        for (int i = 1; i <= rest.size(); ++i) {
            if (fm.horizontalAdvance(rest.left(i)) > width)
                break;
            if (i == rest.size() || rest.at(i).isSpace())
                cut = i;
        }
        if (cut == 0)
            while (cut < rest.size() && fm.horizontalAdvance(rest.left(cut + 1)) <= width)
                ++cut;
        // At least one character is taken even when none fits; otherwise `rest` would not shrink
        // and the loop would not end.
        cut = std::max(cut, 1);
        lines << rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    if (!rest.isEmpty())
        lines << fm.elidedText(rest, Qt::ElideRight, width);
    return lines;
}

// Four pixels larger than the base font but at least 16: a base of 13 gives 17, one of 10 gives
// 16. A font set in points reports a pixel size of -1 and gets 18.
QFont accentFootFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(std::max(16, base.pixelSize() > 0 ? base.pixelSize() + 4 : 18));
    f.setWeight(QFont::Bold);
    return f;
}

// Zero means the card has no foot, which sizeHint() and paint() test. The label stands above the
// value and the buttons beside both, so the height is the larger of the text stack and the button.
int accentFootHeight(const QFont& font, const AccentCard& c)
{
    if (c.footLabel.isEmpty() && c.footValue.isEmpty() && c.buttons.isEmpty())
        return 0;
    const QFontMetrics fm(font);
    const QFontMetrics big(accentFootFont(font));
    const int texts = (c.footLabel.isEmpty() ? 0 : fm.height() + 2) + (c.footValue.isEmpty() ? 0 : big.height());
    return std::max(texts, c.buttons.isEmpty() ? 0 : kAccentButton);
}

int accentHeaderHeight(const QFontMetrics& fm, const AccentCard& c, int textWidth)
{
    const int lines = int(accentSubtitleLines(fm, c, textWidth).size());
    const int texts = fm.height() + (lines == 0 ? 0 : lines * fm.height() + 2);
    return std::max(c.icon.isEmpty() ? 0 : kAccentTile, texts);
}

// The parts of the panel side by side in a line: all of them while each
// label and amount fits its share, else half of them (two lines), else one.
int accentPanelColumns(const QFont& font, const AccentCard& c, int width)
{
    const int parts = int(c.panel.size());
    if (parts <= 1)
        return 1;
    const QFontMetrics fm(font);
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QFontMetrics bfm(bold);
    // Tries one line, then half as many columns, before falling back to one. Four parts in 400
    // pixels get cells of 400 / 4 - 24 = 76, then 400 / 2 - 24 = 176; the 24 is the 12-pixel inset
    // that paint() leaves on both sides of a cell.
    for (const int columns : {parts, (parts + 1) / 2}) {
        const int cell = width / columns - 24;
        bool fits = true;
        for (const AccentCard::Part& part : c.panel)
            fits = fits && fm.horizontalAdvance(part.label) <= cell && bfm.horizontalAdvance(part.text) + 2 <= cell;
        if (fits)
            return columns;
    }
    return 1;
}

int accentPanelHeight(const QFont& font, const AccentCard& c, int width)
{
    if (c.panel.isEmpty())
        return 0;
    const int columns = accentPanelColumns(font, c, width);
    // Rounds up: five parts in three columns need (5 + 3 - 1) / 3 = 2 lines. With a font height of
    // 16 a line of cells is 36, so the panel is 2 * 36 + 8 + 16 = 96 high.
    const int lines = (int(c.panel.size()) + columns - 1) / columns;
    const int line = 2 * QFontMetrics(font).height() + 4;
    return lines * line + (lines - 1) * 8 + 16;
}

// The inner rectangle of a card drawn in `rect`.
QRect accentInner(const AccentCard& c, const QRect& rect)
{
    // paint() repeats this arithmetic for its own `inner`, so both must change together. A
    // 320-pixel row gives a 308-pixel card and, with an accent bar, 276 pixels of content.
    const QRect card = rect.adjusted(kAccentMargin, kAccentMargin, -kAccentMargin, -kAccentMargin);
    return card.adjusted(kAccentPadding + (c.accent.isValid() ? kAccentBar : 0), kAccentPadding, -kAccentPadding, -kAccentPadding);
}

// The width the title and subtitle have beside the tile and the top-right value.
int accentTextWidth(const QFont& font, const AccentCard& c, int innerWidth)
{
    if (innerWidth <= 0)
        return 0;
    const QFontMetrics fm(font);
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QFontMetrics bfm(bold);
    // Takes off the widths that paint() uses: tile 42 plus gap 12, trailing icon 32 plus gap 8,
    // badge text plus 18 of padding plus gap 8. From 276 pixels, a tile and a trailing icon leave
    // 276 - 54 - 40 = 182.
    int w = innerWidth - (c.icon.isEmpty() ? 0 : kAccentTile + 12);
    if (!c.trailingIcon.isEmpty())
        w -= 40;
    if (!c.badge.isEmpty()) {
        QFont f = font;
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        w -= QFontMetrics(f).horizontalAdvance(c.badge) + 18 + 8 + (c.badgeDot ? kAccentBadgeDot + 4 : 0);
    } else if (!c.trailing.isEmpty()) {
        // The amount may take at most half of the remaining width, so the title keeps some room:
        // of 222 pixels a long amount gets 111 and the texts 222 - 111 - 8 = 103.
        w -= std::min(bfm.horizontalAdvance(c.trailing) + 4, w / 2) + 8;
    }
    return std::max(0, w);
}

} // namespace

// The callback is asked again for the row in sizeHint(), actionAt() and paint(). It must give the
// same card while the data is unchanged, or the reserved height and the button areas won't match
// what is drawn.
AccentCardDelegate::AccentCardDelegate(Style style, QObject* parent) : CardActionDelegate(parent), _style(std::move(style)) {}

QSize AccentCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AccentCard c = _style(index.row());
    const QFontMetrics fm(option.font);
    const int width = option.rect.width() > 0 ? option.rect.width() : 320;
    const QRect inner = accentInner(c, QRect(0, 0, width, 100));
    // Follows the vertical steps of paint(). With a font height of 16 and no tile, a title alone
    // needs 12 + 28 + 16 = 56; two label rows add 44, and a foot holding one button adds 8 + 4 +
    // 36 = 48, giving 148.
    int h = 2 * kAccentMargin + 2 * kAccentPadding + accentHeaderHeight(fm, c, accentTextWidth(option.font, c, inner.width()));
    h += int(c.rows.size()) * (fm.height() + 6);
    if (!c.panel.isEmpty())
        h += kAccentGap + accentPanelHeight(option.font, c, inner.width());
    if (const int foot = accentFootHeight(option.font, c))
        h += kAccentGap + 4 + foot;
    return QSize(width, h);
}

// paint() and actionAt() both take the rectangles from here, so the drawn and the clickable areas
// agree. The result keeps the order of `c.buttons`, because both use its indexes to look up the
// buttons.
QList<QRect> AccentCardDelegate::buttonRects(const AccentCard& c, const QRect& rect, const QFont& font)
{
    QList<QRect> out;
    if (c.buttons.isEmpty())
        return out;
    const QFontMetrics fm(font);
    const QRect inner = accentInner(c, rect);
    const int foot = accentFootHeight(font, c);
    // QRect::bottom() is the last row inside, hence the + 1. The foot sits on the lower edge of
    // `inner`, and the buttons are centred in it: texts 42 high move them down by 3.
    const int top = inner.bottom() + 1 - foot + (foot - kAccentButton) / 2;
    if (c.buttonsFullWidth) {
        const int n = int(c.buttons.size());
        const int w = (inner.width() - 8 * (n - 1)) / n;
        for (int i = 0; i < n; ++i)
            out.append(QRect(inner.left() + i * (w + 8), top, w, kAccentButton));
        return out;
    }
    int right = inner.right() + 1;
    QList<QRect> reversed;
    // Placed from the right edge leftwards, so the last button ends flush right; prepending
    // restores the order. Two icon buttons ending at x = 300 start at 264 and 220.
    for (int i = int(c.buttons.size()) - 1; i >= 0; --i) {
        const AccentCard::Button& b = c.buttons.at(i);
        int w = kAccentButton;
        if (!b.text.isEmpty())
            w = fm.horizontalAdvance(b.text) + 28 + (b.icon.isEmpty() ? 0 : 22);
        reversed.prepend(QRect(right - w, top, w, kAccentButton));
        right -= w + 8;
    }
    out = reversed;
    return out;
}

QString AccentCardDelegate::actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const
{
    const AccentCard c = _style(index.row());
    const QList<QRect> rects = buttonRects(c, option.rect, option.font);
    for (int i = 0; i < rects.size(); ++i)
        if (rects.at(i).contains(pos))
            return c.buttons.at(i).key;
    return {};
}

void AccentCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme theme = ThemeController::current();
    const AccentCard c = _style(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(kAccentMargin, kAccentMargin, -kAccentMargin, -kAccentMargin);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    painter->fillPath(path, theme.cardColor);
    if (c.tint.isValid())
        painter->fillPath(path, Material::withOpacity(c.tint, theme.dark ? 0.10 : 0.05));
    if (c.accent.isValid()) {
        painter->save();
        // The clip rounds the bar's corners with the card; the inner save and restore end it
        // before the border is drawn.
        painter->setClipPath(path);
        const QRect bar(card.left(), card.top(), kAccentBar, card.height());
        if (c.accentEnd.isValid()) {
            QLinearGradient g(bar.topLeft(), bar.bottomLeft());
            g.setColorAt(0, c.accent);
            g.setColorAt(1, c.accentEnd);
            painter->fillRect(bar, g);
        } else {
            painter->fillRect(bar, c.accent);
        }
        painter->restore();
    }
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->setPen(QPen(focused ? Material::blue : (theme.dark ? Material::grey800 : Material::grey200), focused ? 2 : 1));
    painter->drawPath(path);

    const QFontMetrics fm(option.font);
    QFont bold = option.font;
    bold.setWeight(QFont::Bold);
    const QFontMetrics bfm(bold);
    QRect inner = card.adjusted(kAccentPadding + (c.accent.isValid() ? kAccentBar : 0), kAccentPadding, -kAccentPadding, -kAccentPadding);
    const QStringList subtitle = accentSubtitleLines(fm, c, accentTextWidth(option.font, c, inner.width()));
    const int headerH = accentHeaderHeight(fm, c, accentTextWidth(option.font, c, inner.width()));
    int left = inner.left();
    if (!c.icon.isEmpty()) {
        // Centred in the header, whose height may exceed the tile when the subtitle wraps. The
        // inset of 11 leaves 42 - 22 = 20 pixels, the size the icon is made for.
        const QRect tile(left, inner.top() + (headerH - kAccentTile) / 2, kAccentTile, kAccentTile);
        QPainterPath tilePath;
        tilePath.addRoundedRect(tile, 10, 10);
        if (c.tileEnd.isValid()) {
            QLinearGradient g(tile.topLeft(), tile.bottomRight());
            g.setColorAt(0, c.tile);
            g.setColorAt(1, c.tileEnd);
            painter->fillPath(tilePath, g);
            UiKit::icon(c.icon, c.icon, Qt::white, 20).paint(painter, tile.adjusted(11, 11, -11, -11));
        } else {
            painter->fillPath(tilePath, Material::withOpacity(c.tile, 0.12));
            UiKit::icon(c.icon, c.icon, c.tile, 20).paint(painter, tile.adjusted(11, 11, -11, -11));
        }
        left = tile.right() + 1 + 12;
    }
    int right = inner.right();
    if (!c.trailingIcon.isEmpty()) {
        const QRect t(right - 31, inner.top() + (headerH - 32) / 2, 32, 32);
        QPainterPath tp;
        tp.addRoundedRect(t, 8, 8);
        painter->fillPath(tp, Material::withOpacity(theme.primary, 0.1));
        UiKit::icon(c.trailingIcon, c.trailingIcon, theme.primary, 16).paint(painter, t.adjusted(8, 8, -8, -8));
        right = t.left() - 8;
    }
    if (!c.badge.isEmpty()) {
        QFont f = option.font;
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        const QFontMetrics pfm(f);
        const int dot = c.badgeDot ? kAccentBadgeDot + 4 : 0;
        const int w = pfm.horizontalAdvance(c.badge) + 18 + dot;
        const int h = pfm.height() + 6;
        const QRect pill(right - w + 1, inner.top() + (headerH - h) / 2, w, h);
        QPainterPath pp;
        pp.addRoundedRect(pill, h / 2.0, h / 2.0);
        painter->fillPath(pp, Material::withOpacity(c.badgeColour, theme.dark ? 0.25 : 0.12));
        if (c.badgeDot) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.badgeColour);
            painter->drawEllipse(QRect(pill.left() + 9, pill.center().y() - kAccentBadgeDot / 2, kAccentBadgeDot, kAccentBadgeDot));
            // The brush must be cleared again, or drawPath() would fill the outlined foot buttons
            // with the badge colour.
            painter->setBrush(Qt::NoBrush);
        }
        painter->setFont(f);
        painter->setPen(c.badgeColour);
        painter->drawText(pill.adjusted(dot, 0, 0, 0), Qt::AlignCenter, c.badge);
        right = pill.left() - 8;
    } else if (!c.trailing.isEmpty()) {
        // A few pixels over the advance: the elider measures a little wider and would cut a fitting amount.
        const int w = std::min(bfm.horizontalAdvance(c.trailing) + 4, (right - left) / 2);
        painter->setFont(bold);
        painter->setPen(c.trailingColour.isValid() ? c.trailingColour : theme.textPrimary);
        painter->drawText(QRect(right - w + 1, inner.top(), w, headerH), Qt::AlignRight | Qt::AlignVCenter,
                          bfm.elidedText(c.trailing, Qt::ElideRight, w));
        right -= w + 8;
    }
    const int textsH = fm.height() + (subtitle.isEmpty() ? 0 : int(subtitle.size()) * fm.height() + 2);
    int y = inner.top() + (headerH - textsH) / 2;
    painter->setFont(bold);
    painter->setPen(theme.textPrimary);
    const int textW = std::max(0, right - left);
    painter->drawText(QRect(left, y, textW, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      bfm.elidedText(c.title, Qt::ElideRight, textW));
    painter->setFont(option.font);
    if (!subtitle.isEmpty()) {
        painter->setPen(c.subtitleColour.isValid() ? c.subtitleColour : Material::grey600);
        int lineY = y + fm.height() + 2;
        for (const QString& line : subtitle) {
            painter->drawText(QRect(left, lineY, textW, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(line, Qt::ElideRight, textW));
            lineY += fm.height();
        }
    }
    y = inner.top() + headerH;
    for (int r = 0; r < c.rows.size(); ++r) {
        const auto& [label, value] = c.rows.at(r);
        y += 6;
        const QString head = label + QStringLiteral(": ");
        const int lw = fm.horizontalAdvance(head);
        painter->setPen(Material::grey600);
        painter->drawText(QRect(inner.left(), y, lw, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, head);
        // The colour list may be shorter than the rows; a row without a valid colour is drawn in
        // the normal text colour and weight.
        const QColor tint = r < c.rowColours.size() ? c.rowColours.at(r) : QColor();
        painter->setPen(tint.isValid() ? tint : theme.textPrimary);
        if (tint.isValid())
            painter->setFont(bold);
        painter->drawText(QRect(inner.left() + lw, y, inner.width() - lw, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          (tint.isValid() ? bfm : fm).elidedText(value, Qt::ElideRight, inner.width() - lw));
        painter->setFont(option.font);
        y += fm.height();
    }
    if (!c.panel.isEmpty()) {
        y += kAccentGap;
        const QRect panel(inner.left(), y, inner.width(), accentPanelHeight(option.font, c, inner.width()));
        QPainterPath pp;
        pp.addRoundedRect(panel, 10, 10);
        painter->fillPath(pp, Material::withOpacity(theme.textPrimary, theme.dark ? 0.08 : 0.04));
        const int parts = int(c.panel.size());
        const int columns = accentPanelColumns(option.font, c, panel.width());
        const int w = panel.width() / columns;
        const int lineH = 2 * fm.height() + 4;
        for (int i = 0; i < parts; ++i) {
            const AccentCard::Part& part = c.panel.at(i);
            const int column = i % columns;
            const int top = panel.top() + 8 + (i / columns) * (lineH + 8);
            const QRect cell(panel.left() + column * w + 12, top, w - 24, lineH);
            if (column > 0) {
                painter->setPen(QPen(theme.divider, 1));
                painter->drawLine(panel.left() + column * w, top, panel.left() + column * w, top + lineH);
            }
            painter->setFont(option.font);
            painter->setPen(Material::grey600);
            painter->drawText(QRect(cell.left(), cell.top(), cell.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(part.label, Qt::ElideRight, cell.width()));
            painter->setFont(bold);
            painter->setPen(part.colour.isValid() ? part.colour : theme.textPrimary);
            painter->drawText(QRect(cell.left(), cell.top() + fm.height() + 4, cell.width(), fm.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, bfm.elidedText(part.text, Qt::ElideRight, cell.width()));
        }
    }
    if (const int footH = accentFootHeight(option.font, c)) {
        const QList<QRect> buttons = buttonRects(c, option.rect, option.font);
        // Measured up from the bottom edge, not on from `y`, so spare height in the row ends up
        // above the foot and the texts stay level with the buttons from buttonRects().
        const int footTop = inner.bottom() + 1 - footH;
        // The first button is the leftmost, so the texts end 8 pixels before it. Full-width
        // buttons start at the left edge, which gives a negative width that is raised to 0.
        const int textRight = buttons.isEmpty() ? inner.right() : buttons.first().left() - 8;
        const int textW = std::max(0, textRight - inner.left());
        const QFont big = accentFootFont(option.font);
        const QFontMetrics bigFm(big);
        int ty = footTop;
        if (!c.footLabel.isEmpty()) {
            painter->setFont(option.font);
            painter->setPen(Material::grey600);
            painter->drawText(QRect(inner.left(), ty, textW, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(c.footLabel, Qt::ElideRight, textW));
            ty += fm.height() + 2;
        }
        if (!c.footValue.isEmpty()) {
            painter->setFont(big);
            painter->setPen(theme.primary);
            painter->drawText(QRect(inner.left(), ty, textW, bigFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              bigFm.elidedText(c.footValue, Qt::ElideRight, textW));
        }
        painter->setFont(option.font);
        for (int i = 0; i < buttons.size(); ++i) {
            const AccentCard::Button& b = c.buttons.at(i);
            const QColor colour = b.colour.isValid() ? b.colour : theme.primary;
            // The half-pixel inset puts the 1-pixel outline on pixel centres, which keeps it
            // sharp.
            const QRectF r = QRectF(buttons.at(i)).adjusted(0.5, 0.5, -0.5, -0.5);
            QPainterPath bp;
            bp.addRoundedRect(r, 8, 8);
            if (b.text.isEmpty()) {
                painter->fillPath(bp, Material::withOpacity(colour, theme.dark ? 0.22 : 0.1));
                UiKit::icon(b.icon, b.icon, colour, 18).paint(painter, buttons.at(i).adjusted(9, 9, -9, -9));
                continue;
            }
            if (c.buttonsFullWidth) {
                painter->fillPath(bp, Material::withOpacity(colour, theme.dark ? 0.22 : 0.1));
                painter->setPen(colour);
                painter->drawText(buttons.at(i), Qt::AlignCenter, fm.elidedText(b.text, Qt::ElideRight, buttons.at(i).width() - 16));
                continue;
            }
            painter->setPen(QPen(colour, 1));
            painter->drawPath(bp);
            // The width was made for this content in buttonRects(): a text of 50 with an icon
            // gives a button of 100, and taking off 28 of padding and 22 for the icon leaves 50,
            // so no eliding is needed.
            QRect content = buttons.at(i).adjusted(14, 0, -14, 0);
            if (!b.icon.isEmpty()) {
                UiKit::icon(b.icon, b.icon, colour, 16)
                    .paint(painter, QRect(content.left(), content.center().y() - 8, 16, 16));
                content.setLeft(content.left() + 22);
            }
            painter->setPen(colour);
            painter->drawText(content, Qt::AlignLeft | Qt::AlignVCenter, b.text);
        }
    }
    painter->restore();
}
