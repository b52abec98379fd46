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

// What makes a dialog or message box unreadable, besides layoutFaults: a
// showing child that lies outside the dialog, and a button that is not whole
// (cut by what holds it; with `scrolledButtons` also by a scrolled view, as a
// message box's buttons must never be).
QStringList dialogFaults(QWidget* dialog, const LayoutRules& rules = {}, bool scrolledButtons = true);

// A field message shown under `dialog` (a label named "...Error" with text)
// that is not wholly in sight: the first in reading order. Empty when it is.
QString errorOutOfSight(QWidget* dialog);
