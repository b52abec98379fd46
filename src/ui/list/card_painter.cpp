/*
 * Draws the pieces a painted card is put together from, with colours from the current theme for
 * the frame and from the caller for the rest. The text() that takes a pixel size only builds a
 * font and hands over to the one that takes a font, where the cutting and measuring happen. In the
 * same way pill() works out its box and tint and leaves the drawing to badge().
 */
#include "ui/list/card_painter.h"

#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace CardPainter {

void frame(QPainter* painter, const QRect& card, bool focused, int radius)
{
    const AppTheme theme = ThemeController::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    painter->fillPath(path, theme.cardColor);
    painter->setPen(focused ? theme.primary : theme.divider);
    painter->drawPath(path);
    painter->restore();
}

int text(QPainter* painter, const QRect& box, const QString& text, int pixels, QFont::Weight weight, const QColor& colour,
         Qt::Alignment alignment)
{
    QFont f = painter->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return CardPainter::text(painter, box, text, f, colour, alignment);
}

int text(QPainter* painter, const QRect& box, const QString& text, const QFont& font, const QColor& colour,
         Qt::Alignment alignment)
{
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    painter->save();
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(box, int(alignment), shown);
    painter->restore();
    // Measures the cut string, ellipsis included, so a caller can place something right after the
    // words; the cap keeps that within the box.
    return std::min(box.width(), metrics.horizontalAdvance(shown));
}

// Cuts the text against both lines' length at once, less 8 pixels because wrapping at words leaves
// some of the first line empty: a width of 200 allows 392. The height answered is two lines even
// for a short title.
int title(QPainter* painter, const QPoint& topLeft, int width, const QString& text, const QColor& colour)
{
    QFont bold = painter->font();
    bold.setPixelSize(14);
    bold.setWeight(QFont::Bold);
    const QFontMetrics metrics(bold);
    painter->save();
    painter->setFont(bold);
    painter->setPen(colour);
    painter->drawText(QRect(topLeft, QSize(width, metrics.height() * 2)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                      metrics.elidedText(text, Qt::ElideRight, width * 2 - 8));
    painter->restore();
    return metrics.height() * 2;
}

namespace {
QFont pillFont(QPainter* painter) { return AppFonts::sized(painter->font(), 11, QFont::DemiBold); }
} // namespace

// Measures in the font pill() draws with, so both agree; the 16 leaves 8 pixels on each side of
// the centred text.
int pillWidth(QPainter* painter, const QString& text) { return QFontMetrics(pillFont(painter)).horizontalAdvance(text) + 16; }

void badge(QPainter* painter, const QRect& box, const QString& text, const QFont& font, const QColor& fill, const QColor& ink,
           qreal radius)
{
    const qreal r = radius < 0 ? box.height() / 2.0 : radius;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(box, r, r);
    painter->setFont(font);
    painter->setPen(ink);
    painter->drawText(box, Qt::AlignCenter, text);
    painter->restore();
}

QRect pill(QPainter* painter, int right, int top, const QString& text, const QColor& accent)
{
    const int width = pillWidth(painter, text);
    // `right` is the first pixel past the pill: with right 300 and a width of 56 it covers x 244
    // to 299.
    const QRect box(right - width, top, width, 20);
    QColor tint = accent;
    tint.setAlphaF(0.14);
    badge(painter, box, text, pillFont(painter), tint, accent, 10);
    return box;
}

} // namespace CardPainter
