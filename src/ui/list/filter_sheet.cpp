/*
 * Shows fields that already exist in a FilterSet's in-place sheet: `open` wraps each field for a
 * set, takes the wording from `options` and finishes once that sheet has been awaited.
 */
#include "ui/list/filter_sheet.h"

#include "foundation/list/paged_list.h"
#include "ui/list/filter_set.h"

#include <QPointer>

// The kit's one filter sheet (FilterSet's), in place, over fields made already.
QCoro::Task<void> FilterSheet::open(QWidget* context, PagedListBase* list) const
{
    FilterSet set;
    for (const auto& [label, field] : fields) {
        QWidget* made = field;
        // `make` hands out the same widget at every call, so this set serves one sheet only.
        set.add(FilterSet::Field{.label = label, .make = [made] { return made; }});
    }
    const FilterSet::SheetOptions sheet = options(list);
    // The list may go away while the sheet is open: the clear action then finds a null pointer and
    // does nothing, unless the page gave its own `clearAll`.
    QPointer<PagedListBase> l(list);
    const std::function<void()> clearAllNow = clearAll;
    const std::function<void()> clearNow = [clearAllNow, l] {
        if (clearAllNow)
            clearAllNow();
        else if (l)
            fireAndForget(l->clearFilters(), l->tag());
    };
    co_await set.openSheet(context, sheet, l && l->hasFilters(), clearNow);
}

FilterSet::SheetOptions FilterSheet::options(PagedListBase* list) const
{
    FilterSet::SheetOptions sheet;
    sheet.objectName = name + QStringLiteral("Panel");
    sheet.contentName = name;
    sheet.clearText = clearText;
    sheet.clearName = clearName;
    sheet.clearColor = clearColor;
    sheet.closeName = closeName;
    sheet.applyInPlace = true;
    sheet.doneText = applyText;
    sheet.doneName = applyName;
    sheet.done = apply;
    sheet.list = list;
    sheet.clearDisabledWhenIdle = clearDisabledWhenIdle;
    return sheet;
}
