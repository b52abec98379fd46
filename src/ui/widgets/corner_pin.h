#pragma once

#include <functional>

class QWidget;

// Widgets laid over a page rather than in its layout, placed again at every
// resize of the page, so pages need no resizeEvent of their own.
namespace CornerPin {
// A floating action at the page's bottom right: `right` pixels from the page's
// right edge and `bottom()` pixels from its bottom edge.
void pin(QWidget* button, QWidget* page, int right, std::function<int()> bottom);
// A control at the page's top right, `right` and `top` pixels from those edges.
void pinTopRight(QWidget* control, QWidget* page, int right, int top);
// A layer over the whole page.
void cover(QWidget* layer, QWidget* page);
// Places the button again now (its size or the bottom offset changed).
void place(QWidget* button);
}
