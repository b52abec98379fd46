#pragma once

#include <QColor>

class QWidget;

// The keyboard focus mark of the controls the kit draws (buttons, tool and
// icon buttons, chips, pick-lists, the pager's and the side bar's entries): a
// ring in the theme's focus colour, with a thin inner line in the surface
// colour so it reads on filled buttons and on the dark side bar too. It
// follows focus that came by keyboard (or moved by code while the keyboard is
// in use), not by a mouse press. Text
// fields keep their own focused border; list rows draw the focused row.
namespace FocusRing {

// Once per application (MyApp does it; tests that look at the ring too).
void install();
// The control the ring stands around now, null when none.
QWidget* shownAround();
// The ring's colour around `control`: the theme's, or its dark-surface one
// inside an area marked with setDarkSurface.
QColor colourFor(const QWidget* control);
// Marks `area` as a dark surface in both themes (the side bar).
void setDarkSurface(QWidget* area);
// Also ring `control` (a control of a kind the ring does not know).
void mark(QWidget* control);

} // namespace FocusRing
