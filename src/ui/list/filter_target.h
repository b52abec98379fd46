#pragma once

#include "foundation/async.h"
#include "foundation/list/paged_list.h"
#include "ui/list/filter_set.h"

#include <QPointer>
#include <functional>
#include <memory>

// Where the choices of a page's FilterSet go: the filters in force, and a
// changed set. The wide bar writes to the list (`load` false keeps a change
// without loading, as a date range waits for its other end); a sheet that
// applies on its own button writes to a draft of its own.
template <class Query>
struct FilterTarget {
    std::function<Query()> read;
    std::function<void(const Query& query, bool load)> write;

    template <class Row>
    static FilterTarget onList(PagedList<Row, Query>* list)
    {
        QPointer<PagedListBase> alive(list);
        return {[alive, list] { return alive ? list->query() : Query{}; },
                [alive, list](const Query& q, bool load) {
                    if (!alive)
                        return;
                    if (load)
                        fireAndForget(list->applyFilters(q), list->tag());
                    else
                        list->storeFilters(q);
                }};
    }
    // `draft` outlives the controls (the sheet holds both).
    static FilterTarget onDraft(Query* draft)
    {
        return {[draft] { return *draft; }, [draft](const Query& q, bool) { *draft = q; }};
    }
    // `choice` over one optional member of the query: it shows the member and
    // a choice writes it (the bar loads with it).
    FilterSet::Choice choice(std::optional<QString> Query::*member, FilterSet::Choice choice) const
    {
        const FilterTarget target = *this;
        choice.current = [target, member] { return target.read().*member; };
        choice.choose = [target, member](std::optional<QString> value) {
            Query q = target.read();
            q.*member = std::move(value);
            target.write(q, true);
        };
        return choice;
    }
};

// The sheet of the filters `filters` declares, over a draft of `list`'s query:
// every choice goes to the draft and `sheet.applyText` applies it to the list
// (page 1) as the sheet closes; any other way out drops it.
template <class Row, class Query>
QCoro::Task<void> openDraftSheet(QWidget* context, PagedList<Row, Query>* list,
                                 std::function<FilterSet(FilterTarget<Query>)> filters, FilterSet::SheetOptions sheet,
                                 std::function<void()> clearAll)
{
    auto draft = std::make_shared<Query>(list->query());
    const FilterSet set = filters(FilterTarget<Query>::onDraft(draft.get()));
    QPointer<PagedListBase> alive(list);
    sheet.apply = [alive, list, draft] {
        if (alive)
            fireAndForget(list->applyFilters(*draft), list->tag());
    };
    co_await set.openSheet(context, sheet, list->hasFilters(), clearAll);
}
