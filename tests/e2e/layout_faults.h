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
