#pragma once

#include "ui/list/filter_set.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class PagedListBase;
class QWidget;

// The narrow filter sheet of a list whose filter fields apply as soon as they
// change (the page makes the fields, as it does for its wide bar): "Filters",
// a red "Clear all" that follows the list's filters, an optional close
// button, each field under its label (none for an empty one), and "Apply
// Filters" (or `applyText`), which closes and runs `apply` (none: nothing
// more). Completes when it has closed. It is FilterSet's sheet in place.
struct FilterSheet {
    QString name{};                           // the panel is `name` + "Panel", its content `name`
    QList<QPair<QString, QWidget*>> fields{}; // label, field; the sheet owns them
    QString clearText = QStringLiteral("Clear all");
    QString clearName = QStringLiteral("clearAllButton");
    QString applyName = QStringLiteral("applyFiltersButton");
    QString applyText = QStringLiteral("Apply Filters");
    QColor clearColor{};                      // invalid: red
    QString closeName{};                      // empty: no close button
    bool clearDisabledWhenIdle = false;       // without filters: disabled (else hidden)
    std::function<void()> clearAll{};         // none: the list's clearFilters
    std::function<void()> apply{};

    QCoro::Task<void> open(QWidget* context, PagedListBase* list) const;
    // The same words and names as the sheet of a FilterSet, in place over `list`
    // (the fields aside; a FilterBar's sheet).
    FilterSet::SheetOptions options(PagedListBase* list) const;
};
