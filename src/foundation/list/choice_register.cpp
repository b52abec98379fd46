/*
 * Puts a search text and one choice in front of a paged list, which holds the query and the rows.
 * Each page the list asks for passes through the fetch lambda, which turns page, limit and filters
 * into query parameters for the injected request. The remaining methods hand their work to the
 * list.
 */
#include "foundation/list/choice_register.h"

#include "foundation/async.h"

ChoiceRegister::ChoiceRegister(Spec spec, Request request) : _choiceKey(spec.choiceKey)
{
    // The fetch outlives no register: the list is its child.
    ChoiceList::Fetch fetch = [this, request](ChoiceQuery q, int page, int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
        query.append(filterQuery(q));
        co_return co_await request(query, limit);
    };
    ChoiceList::Options options;
    options.tag = spec.tag;
    options.pageSize = spec.pageSize;
    options.texts = spec.texts;
    _list = new ChoiceList(options, fetch, this);
    connect(_list, &PagedListBase::queryChanged, this, &ChoiceRegister::filtersChanged);
}

void ChoiceRegister::onInit() { fireAndForget(_list->refresh(), _list->tag()); }

QCoro::Task<void> ChoiceRegister::refresh() { return _list->refresh(); }

QCoro::Task<void> ChoiceRegister::loadMore() { return _list->loadMore(); }

void ChoiceRegister::goToPage(int page) { _list->goToPage(page); }

void ChoiceRegister::changePageSize(int size) { _list->changePageSize(size); }

void ChoiceRegister::setSearchQuery(QString text) { _list->storeSearch(std::move(text)); }

QCoro::Task<void> ChoiceRegister::choose(std::optional<QString> value)
{
    // Working on a copy of the current query keeps a search text stored earlier, so it goes out
    // with the new choice.
    ChoiceQuery q = _list->query();
    q.choice = std::move(value);
    return _list->applyFilters(q);
}

QCoro::Task<void> ChoiceRegister::applyFilters() { return _list->applyFilters(_list->query()); }

QCoro::Task<void> ChoiceRegister::clearFilters() { return _list->clearQuery(); }

QCoro::Task<void> ChoiceRegister::reenter()
{
    // A register that has not requested anything yet takes the same road as its first load.
    if (!_list->state()->hasRequested())
        return _list->refresh();
    return _list->reload();
}

void ChoiceRegister::clear() { _list->reset(); }

QueryParams ChoiceRegister::filterQuery(const ChoiceQuery& q) const
{
    // An unset choice is left out, but one set to an empty string is still sent.
    QueryParams query;
    if (q.choice)
        query.append({_choiceKey, *q.choice});
    if (!q.search.isEmpty())
        query.append({QStringLiteral("search"), q.search});
    return query;
}
