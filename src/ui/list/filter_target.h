#pragma once

#include "foundation/async.h"
#include "foundation/list/paged_list.h"
#include "ui/list/filter_set.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <type_traits>
#include <memory>

// A filter's value as a choice's text and back: a text as it is, a whole
// number in digits, a flag as "true" / "false" (a text that reads as none: no filter).
namespace FilterValues {
inline QString textOf(const QString& value) { return value; }
inline QString textOf(qint64 value) { return QString::number(value); }
inline QString textOf(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
template <class T>
std::optional<T> valueOf(const QString& text)
{
    if constexpr (std::is_same_v<T, bool>) {
        return text == QLatin1String("true");
    } else if constexpr (std::is_same_v<T, qint64>) {
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    } else {
        return text;
    }
}
} // namespace FilterValues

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
    // A member of another kind (a whole number, a flag) is shown and written as its text (FilterValues).
    template <class T>
    FilterSet::Choice choice(std::optional<T> Query::*member, FilterSet::Choice choice) const
    {
        const FilterTarget target = *this;
        choice.current = [target, member]() -> std::optional<QString> {
            const std::optional<T> value = target.read().*member;
            return value ? std::optional<QString>(FilterValues::textOf(*value)) : std::nullopt;
        };
        choice.choose = [target, member](std::optional<QString> text) {
            Query q = target.read();
            q.*member = text ? FilterValues::valueOf<T>(*text) : std::nullopt;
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

// The same with the page size among the drafts: `filters` declares the set
// over the draft query and a draft size (read and written through the two
// functions it gets). On Apply a size other than the list's loads page 1 at
// it with the draft filters stored; otherwise the filters apply.
template <class Row, class Query>
QCoro::Task<void> openSizedDraftSheet(QWidget* context, PagedList<Row, Query>* list,
                                      std::function<FilterSet(FilterTarget<Query>, std::function<int()>, std::function<void(int)>)> filters,
                                      FilterSet::SheetOptions sheet, std::function<void()> clearAll)
{
    auto draft = std::make_shared<Query>(list->query());
    auto size = std::make_shared<int>(list->state()->pageSize());
    const FilterSet set = filters(FilterTarget<Query>::onDraft(draft.get()), [size] { return *size; }, [size](int n) { *size = n; });
    QPointer<PagedListBase> alive(list);
    sheet.apply = [alive, list, draft, size] {
        if (!alive)
            return;
        list->storeFilters(*draft);
        if (*size != list->state()->pageSize())
            list->changePageSize(*size);
        else
            fireAndForget(list->applyFilters(*draft), list->tag());
    };
    co_await set.openSheet(context, sheet, list->hasFilters(), clearAll);
}
