#pragma once

#include <QFont>
#include <QString>

// The Poppins typeface, embedded at build time. Until (or unless) it loads,
// fonts fall back to the platform's sans serif.
namespace AppFonts {
// Loads the embedded weights once; true when Poppins is available.
bool ensureLoaded();
QString family();
// A Poppins font of the given size in logical pixels and weight (100..900).
QFont font(qreal pixelSize, int weight = 400);
// `base` made smaller a pixel at a time, down to `smallestPixelSize`, until
// `text` fits in `width` on one line: a label in a fixed room shows whole
// before anything is cut.
QFont fitted(const QFont& base, const QString& text, qreal width, int smallestPixelSize);
// `base` (its family) at `pixelSize` and `weight`: the pills, chips and second lines a view draws in its own font.
QFont sized(const QFont& base, int pixelSize, QFont::Weight weight);
}
