#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The parts the painted list cards share: the rounded card, one line of
// text and a tinted pill. Each draws with the painter's current font as its
// base and leaves the painter's pen and font as it found them.
namespace CardPainter {
// The card in the theme's card colour, outlined in the primary colour while it has focus.
void frame(QPainter* painter, const QRect& card, bool focused, int radius = 14);
// One line of `text` in `box`, elided to fit; answers the width it took.
int text(QPainter* painter, const QRect& box, const QString& text, int pixels, QFont::Weight weight, const QColor& colour,
         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// The same in a font of the caller's.
int text(QPainter* painter, const QRect& box, const QString& text, const QFont& font, const QColor& colour,
         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A card's title: `text` in bold at 14 px from `topLeft`, `width` wide, on at most two lines (cut at
// the end of the second); answers the two lines' height.
int title(QPainter* painter, const QPoint& topLeft, int width, const QString& text, const QColor& colour);
// `text` centred in `box` filled with `fill` (a rounded box, `radius` -1: half its height), in `font` and `ink`.
void badge(QPainter* painter, const QRect& box, const QString& text, const QFont& font, const QColor& fill, const QColor& ink,
           qreal radius = -1);
// A pill tinted with `accent` and its text in it, 20 high, its right edge at `right`; answers where it stands.
QRect pill(QPainter* painter, int right, int top, const QString& text, const QColor& accent);
// How wide that pill is (to set one at its left edge).
int pillWidth(QPainter* painter, const QString& text);
}
