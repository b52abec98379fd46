#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

// A single-choice filter sheet: a bottom panel of the window (at most half its
// height) with a title, a close button, "All" and one row per option, the
// current one checked. The sheet changes nothing itself: it answers the row
// tapped ("All" as an invalid value), or none when it was closed without one.
namespace SingleChoiceSheet {

struct Option {
    QVariant id;  // the value the filter takes (text, real or flag)
    QString name; // the text shown
};

struct Options {
    QString title{};
    QString allLabel = QStringLiteral("All");
    // Set: the sheet's own light or dark colours (white or very dark grey behind, slate or white title, the
    // chosen row blue). Unset: the theme's colours as they are.
    std::optional<bool> dark{};
    QString objectName = QStringLiteral("filterSheet");
};

// True when `value` is the current one (none is "All"); numbers compare by value, anything else by its text.
bool isCurrent(const QVariant& value, const QVariant& current);

QCoro::Task<std::optional<QVariant>> pick(QWidget* context, QList<Option> options, QVariant current, Options sheet);

} // namespace SingleChoiceSheet
