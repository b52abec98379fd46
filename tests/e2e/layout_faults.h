#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// What a user sees as a page that is not whole, found in the widgets shown
// under a page or dialog:
//  - a showing child that reaches beyond its parent (outside a scrolled viewport);
//  - two showing siblings that overlap;
//  - a chip or status whose text is cut: a one-line label too narrow for its
//    text, or a table cell of a status, badge, number or actions column
//    narrower than what its delegate draws;
//  - a button with neither text nor icon;
//  - a key as stored ("service_charge", "IN_PROGRESS") shown where a label belongs;
//  - a horizontal scroll range (with `sideScrollIsFault`);
//  - a widget of zero height that holds showing widgets.
// Each fault is one line naming the widgets by class and object name.
struct LayoutRules {
    bool sideScrollIsFault = true;
    // A case the page means (a table wider than a phone): true skips `widget` and what it holds.
    std::function<bool(const QWidget* widget)> intended{};
    // Siblings meant to lie one over the other (a floating button over the rows).
    std::function<bool(const QWidget* a, const QWidget* b)> overlapIntended{};
    // Of those, one that floats over scrolling rows (a floating add button): it
    // may lie over their words, never over a button.
    std::function<bool(const QWidget* widget)> floatsOverRows{};
    // A value shown as it is stored on purpose (`column` -1 for a label or button).
    std::function<bool(const QWidget* widget, int column)> rawIntended{};
};

QStringList layoutFaults(QWidget* root, const LayoutRules& rules = {});

// "ClassName#objectName" of `w` and of its named ancestors up to `root`, for messages.
QString describeWidget(const QWidget* w, const QWidget* root = nullptr);

// What a user cannot reach or read on a window of `width` px, found in the
// widgets shown under `window` (each fault one line, as above):
//  - below 1280 px, anything but a table that scrolls sideways (a page, a
//    strip of cards, a list of cards): a table alone may, as a last resort;
//  - a control (button, pick-list, field) cut at the side or off screen: not
//    whole inside the window and every frame that holds it;
//  - a pick-list too narrow to read the value it shows;
//  - a blank button: its text clipped, or an icon with no accessible name
//    and no tooltip;
//  - a section bar's menu beside the open side bar (a second menu of the
//    same sections), and the side bar open at its full width on a tablet.
QStringList reachFaults(QWidget* window, int width, const LayoutRules& rules = {});

// The controls shown under `root` that a user acts on (buttons, pick-lists,
// fields outside tables and painted rows), each as "Class#objectName" or
// its accessible name: what a wider window must still show.
QStringList shownControls(QWidget* root);

// What makes a dialog or message box unreadable, besides layoutFaults: a
// showing child that lies outside the dialog, and a button that is not whole
// (cut by what holds it; with `scrolledButtons` also by a scrolled view, as a
// message box's buttons must never be).
QStringList dialogFaults(QWidget* dialog, const LayoutRules& rules = {}, bool scrolledButtons = true);

// A field message shown under `dialog` (a label named "...Error" with text)
// that is not wholly in sight: the first in reading order. Empty when it is.
QString errorOutOfSight(QWidget* dialog);

// What the kit cut short as it drew `root` (each text its delegates, chips,
// headings and labels elided), judged against the room there was:
//  - a cell, chip or heading of a table cut while the table has room for
//    every column's heading and content;
//  - a chip, status, figure, actions cell or heading cut while a text column
//    of the same table is wider than its heading (it could give the room);
//  - a label cut while its row or column has room for its whole text.
// `root` is drawn once to see it.
QStringList elisionFaults(QWidget* root, const LayoutRules& rules = {});

// The shown tables under `root` whose header band and rows end at different
// x (the columns do not fill the table and nothing scrolls), or a heading
// that does not stand over its column's content.
QStringList tableHeadingFaults(QWidget* root, const LayoutRules& rules = {});
