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
}
