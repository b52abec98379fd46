#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

// What keyboard, wheel and assistive-tool users of a desktop expect of every
// control, kept by one application-wide filter instead of page by page:
// - a closed pick-list, a spin box or a date field never changes on the
//   wheel, a slider only while it has focus (otherwise the wheel scrolls what
//   is around it); none takes focus from the wheel;
// - Enter on a focused button presses it, as Space does (check boxes and
//   radio buttons keep Enter for the form);
// - a scroll area is no Tab stop of its own: its controls are;
// - every control has an accessible name: an icon-only button its tooltip, a
//   field without a label its hint, a pick-list its label (never its
//   current text, which is its value);
// - a button marked as a tab is a page tab to assistive tools, and pressing
//   it through them does what a click does.
namespace DesktopInput {

// Once per application (MyApp does it; tests of the rules too).
void install();
// `button` selects one of a set of sections: a page tab, pressed like a click.
void markTab(QAbstractButton* button);
// The name assistive tools hear for `control`, empty when it has none.
QString accessibleName(QWidget* control);

} // namespace DesktopInput
