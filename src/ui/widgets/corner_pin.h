#pragma once

#include <functional>

class QWidget;

// A floating action kept at a page's bottom right: `right` pixels from the
// page's right edge and `bottom()` pixels from its bottom edge, placed again
// at every resize of the page, so pages need no resizeEvent of their own.
namespace CornerPin {
void pin(QWidget* button, QWidget* page, int right, std::function<int()> bottom);
// Places the button again now (its size or the bottom offset changed).
void place(QWidget* button);
}
