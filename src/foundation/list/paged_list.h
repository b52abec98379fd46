#pragma once

#include "foundation/http/request_scope.h"
#include "foundation/list/list_paging.h"
#include "foundation/list/paged_list_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The untyped half of a PagedList: its paging state and the operations the
// list page's frame calls (ListPageScaffold::bind).
class PagedListBase : public QObject {
    Q_OBJECT
public:
    // What asked for a replacing load: a search for a text (its own failure
    // texts), the pager (a page or a page size; its own texts when the list
    // has them), or anything else (a refresh, a filter).
    enum class Request { Fetch, Search, Page };

    PagedListBase(int pageSize, QString tag, QObject* parent);

    // A size choice equal to the size shown sends nothing (else it loads page 1 again).

    PagedListState* state() const { return _state; }
    const QString& tag() const { return _tag; }

    // Page 1 with the query in force. Completes when the list has settled
    // (also when folded into a load already running).
    virtual QCoro::Task<void> refresh() = 0;
    // The page shown again (page 1 before any answer), with the query in force.
    QCoro::Task<void> reload();
    virtual QCoro::Task<void> search(QString text) = 0;
    virtual QCoro::Task<void> clearSearch() = 0;
    // Every filter back to none; the search stays.
    virtual QCoro::Task<void> clearFilters() = 0;
    virtual bool hasFilters() const = 0;
    // The rows held.
    virtual int rowCount() const = 0;
    // The pager: a page in 1 ... totalPages once an answer came, not awaited.
    void goToPage(int page);
    // The same, awaited (nothing outside that range).
    QCoro::Task<void> openPage(int page);
    // The shown size at once, then page 1 at that size, not awaited; the size in force does nothing.
    void changePageSize(int size);
    // Only these sizes are taken from then on (none: any size of 1 or more).
    void acceptPageSizes(QList<int> sizes) { _pageSizes = std::move(sizes); }
    // A replacing load of `page` (1 or more) at the size shown, awaited (a change's reload).
    QCoro::Task<void> showPage(int page);
    // The page after the last one loaded, appended; nothing while a load runs or on the last page.
    QCoro::Task<void> loadMore();
    // The pager moves of a list whose pager does nothing while any load of it
    // runs (the landlord's lists): a page in range, the next page (appended,
    // or in place of the rows) and the one before.
    void goToPageUnlessBusy(int page);
    void nextPageUnlessBusy(bool append);
    void previousPageUnlessBusy();
    // "Try Again": the same next page after a failed load-more, else page 1.
    QCoro::Task<void> retry();
    // Sign-out: no rows, no filters, no search, page 1 at the first size; answers in flight are dropped.
    virtual void reset() = 0;
    // The rows on show came from a search (not from a refresh, filter or page).
    bool rowsFromSearch() const { return _rowsFromSearch; }
    // The last load-more failed: the narrow list waits for "Try Again" (retry) or a refresh.
    bool failedLoadMore() const { return _paging.failedAppend(); }

Q_SIGNALS:
    void rowsChanged();
    void queryChanged();
    // A run of replacing loads ended (the first one asked for and every one folded into it).
    void settled();

protected:
    // Replacing loads of `page` at `limit` run one at a time; one asked for
    // while another runs makes that answer stale and runs after it with the
    // page, size and query in force then. One that is not `fresh` and asks
    // for what the running load asks for (runningAsks) joins it instead.
    QCoro::Task<void> replace(int page, int limit, Request request = Request::Fetch, bool fresh = false);
    virtual QCoro::Task<void> loadPage(PagedListState::Load load, Request request) = 0;
    // The replacing load on its way asks for `page` at `limit` with the query in force, and may be joined.
    virtual bool runningAsks(int page, int limit) const = 0;
    ListPaging& paging() { return _paging; }
    void setRowsFromSearch(bool fromSearch) { _rowsFromSearch = fromSearch; }
    // No load starts while this answers true.
    void setClosed(std::function<bool()> closed) { _closed = std::move(closed); }
    // The pager's size moves only with a successful answer.
    void setSizeWithAnswer(bool on) { _sizeWithAnswer = on; }
    bool isClosed() const { return _closed && _closed(); }

private:
    QCoro::Task<void> runReplacing();
    // Completes once no replacing load runs.
    QCoro::Task<void> untilSettled();

    QString _tag;
    PagedListState* _state;
    ListPaging _paging;
    int _targetPage = 1;
    int _targetLimit;
    QList<int> _pageSizes;
    Request _targetRequest = Request::Fetch;
    bool _rowsFromSearch = false;
    std::function<bool()> _closed;
    bool _sizeWithAnswer = false;
};

// The query of a list without filters: the search alone (most such lists send none).
struct SearchOnlyQuery {
    QString search{};
    bool operator==(const SearchOnlyQuery&) const = default;
};

// One server-paged list: its rows, its PagedListState, its ListPaging, its
// LatestRequest and its query, over one fetch (query, page, limit) -> page of
// rows. `Query` is a value type with a `search` member (the free text) and the
// filters as its other members; a default-made Query has no filter and no
// search, and `==` compares them all. A controller declares one member per
// list and hands it to its page.
template <class Row, class Query>
class PagedList : public PagedListBase {
public:
    using Fetch = std::function<QCoro::Task<FetchedPage<Row>>(Query query, int page, int limit)>;

    struct Options {
        int pageSize = 5;
        QString tag{};
        ListPaging::Texts texts{};
        // The texts of a load asked for by a search; none: `texts`.
        std::optional<ListPaging::Texts> searchTexts{};
        // Clearing the search (or searching for "") loads the page shown
        // again, not page 1.
        bool clearSearchKeepsPage = false;
        // A new search, a filter change and a refresh empty the rows before they load
        // (clearing the search keeps them until the answer replaces them).
        bool emptyOnNewQuery = false;
        // The texts of a load asked for by the pager (a page or a page size);
        // none: `texts` (a list whose failed page change keeps its rows while
        // a failed refresh empties them).
        std::optional<ListPaging::Texts> pageTexts{};
        ListPaging::AppendRows<Row> appendRows{};
        // Set: a refresh starts over with the query this gives from the one in
        // force (see restart); none: it keeps the query and the size shown.
        std::function<Query(const Query&)> refreshStartsOver{};
        // A search, filter, page or size asked for while a load of that same
        // page, size and query runs (nothing waiting after it) joins that load
        // instead of sending it again; a refresh or reload always loads anew.
        bool joinsSameLoad = false;
        // A restart (and so a refresh that starts over) empties the rows and
        // names page 1 at once, before its answer; a failed one leaves it so.
        bool restartAtOnce = false;
        // Above 0: a search asks for page 1 at this size whatever size is shown
        // (the size shown stays for the pages after it).
        int searchLimit = 0;

        // A register of `noun` (five a page) that reports its failures in
        // dialogs and keeps the rows it had: its loads' texts "An error
        // occurred while fetching <noun>: " and "Failed to fetch <noun>", its
        // searches' "An error occurred while searching <noun>: " and "Search
        // failed"; a cleared search reloads the page shown.
        static Options reportingRegister(QString tag, const QString& noun)
        {
            Options o;
            o.tag = std::move(tag);
            o.clearSearchKeepsPage = true;
            o.texts.logText = QStringLiteral("Loading %1 failed: ").arg(noun);
            o.texts.fallback = QStringLiteral("An unexpected error occurred.");
            o.texts.keepRows = true;
            // The error state shows the failure as the dialog words it.
            o.texts.recordShownText = true;
            ListPaging::Texts search = o.texts;
            o.texts.prefix = QStringLiteral("An error occurred while fetching %1: ").arg(noun);
            o.texts.refused = QStringLiteral("Failed to fetch %1").arg(noun);
            search.prefix = QStringLiteral("An error occurred while searching %1: ").arg(noun);
            search.refused = QStringLiteral("Search failed");
            o.searchTexts = search;
            return o;
        }
        // No load starts, and no answer lands, while this answers true (a controller its route closed).
        std::function<bool()> closed{};
        // A size chosen in the pager shows only once a page of that size arrived
        // (a failed change leaves the pager as the rows are).
        bool sizeWithAnswer = false;
    };

    PagedList(Options options, Fetch fetch, QObject* parent)
        : PagedListBase(options.pageSize, options.tag, parent), _options(std::move(options)), _fetch(std::move(fetch))
    {
        setClosed(_options.closed);
        setSizeWithAnswer(_options.sizeWithAnswer);
    }

    const QList<Row>& rows() const { return _rows; }
    // The rows of the last load that was not a search (what a search found leaves them).
    const QList<Row>& listedRows() const { return _listed; }
    const Query& query() const { return _query; }
    const QString& searchText() const { return _query.search; }
    bool hasFilters() const override { return !(filtersOf(_query) == Query{}); }
    int rowCount() const override { return int(_rows.size()); }

    QCoro::Task<void> refresh() override
    {
        if (_options.refreshStartsOver)
            return restart(_options.refreshStartsOver(_query));
        emptyIfAsked();
        return replace(1, state()->pageSize(), Request::Fetch, true);
    }
    // The whole query at once (its search too), page 1 at the size the list
    // started with: a size chosen on the pager holds until then. With
    // `joinSame` (and joinsSameLoad) a restart asking for what the running
    // load asks for joins it instead of loading again.
    QCoro::Task<void> restart(Query query, bool joinSame = false)
    {
        takeQuery(std::move(query));
        state()->setPageSize(state()->firstPageSize());
        if (_options.restartAtOnce) {
            state()->showFirstPage();
            if (!_rows.isEmpty()) {
                _rows.clear();
                Q_EMIT rowsChanged();
            }
        }
        return replace(1, state()->firstPageSize(), Request::Fetch, !joinSame);
    }
    QCoro::Task<void> search(QString text) override
    {
        if (text.isEmpty())
            return clearSearch();
        _query.search = std::move(text);
        Q_EMIT queryChanged();
        emptyIfAsked();
        return replace(1, _options.searchLimit > 0 ? _options.searchLimit : state()->pageSize(), Request::Search);
    }
    QCoro::Task<void> clearSearch() override
    {
        _query.search = {};
        Q_EMIT queryChanged();
        if (_options.clearSearchKeepsPage)
            return reload();
        return replace(1, state()->pageSize());
    }
    // The filters of `filters` (its search is ignored; the one in force stays), page 1.
    QCoro::Task<void> applyFilters(Query filters)
    {
        storeFilters(std::move(filters));
        emptyIfAsked();
        return replace(1, state()->pageSize());
    }
    // The search text kept for the next load, without loading (a list that
    // sends what was typed with its next request).
    void storeSearch(QString text)
    {
        if (_query.search == text)
            return;
        _query.search = std::move(text);
        Q_EMIT queryChanged();
    }
    // The whole query (its search too) without loading.
    void storeQuery(Query query)
    {
        _query = std::move(query);
        Q_EMIT queryChanged();
    }
    // The same without loading (a sheet that applies several changes as one).
    void storeFilters(Query filters)
    {
        filters.search = _query.search;
        _query = std::move(filters);
        Q_EMIT queryChanged();
    }
    QCoro::Task<void> clearFilters() override { return applyFilters(Query{}); }
    // The search and every filter back to none with one load of page 1.
    QCoro::Task<void> clearQuery()
    {
        takeQuery(Query{});
        return replace(1, state()->pageSize());
    }

    // Rows that changed outside a load (a real-time insert, a row marked read,
    // a row replaced or removed after a change); the paging figures stay.
    void editRows(const std::function<void(QList<Row>&)>& edit)
    {
        edit(_rows);
        Q_EMIT rowsChanged();
    }

    void reset() override
    {
        state()->reset();
        paging().reset();
        _query = Query{};
        _rows.clear();
        _listed.clear();
        setRowsFromSearch(false);
        Q_EMIT queryChanged();
        Q_EMIT rowsChanged();
    }

protected:
    QCoro::Task<void> loadPage(PagedListState::Load load, Request request) override
    {
        // Named before the co_await (GCC 12 and temporaries of a co_await).
        const Query query = _query;
        const int page = load.page(), limit = load.limit();
        const Fetch fetch = _fetch;
        // The requests are the owner's: they end when it goes.
        const QPointer<QObject> scopeOwner(parent() ? parent() : this);
        // `call` outlives the fetch's run (a coroutine lambda reads its captures from the closure it was
        // called on): `start` only refers to the copy `call` holds.
        std::function<QCoro::Task<FetchedPage<Row>>()> call = [fetch, query, page, limit, scopeOwner] {
            const std::function<QCoro::Task<FetchedPage<Row>>()> start = [&fetch, &query, page, limit] {
                return fetch(query, page, limit);
            };
            return RequestScope::startFor(scopeOwner.data(), start);
        };
        const bool fromSearch = request == Request::Search;
        std::function<void()> notify = [this, fromSearch] {
            setRowsFromSearch(fromSearch);
            if (!fromSearch)
                _listed = _rows;
            Q_EMIT rowsChanged();
        };
        QPointer<QObject> owner(this);
        const std::function<bool()> closed = _options.closed;
        const ListPaging::Texts texts = fromSearch && _options.searchTexts                 ? *_options.searchTexts
                                        : request == Request::Page && _options.pageTexts ? *_options.pageTexts
                                                                                         : _options.texts;
        const ListPaging::AppendRows<Row> appendRows = _options.appendRows;
        const bool replacing = !load.append();
        if (replacing)
            _running = Running{page, limit, query};
        const bool applied =
            co_await paging().template apply<Row>(owner, closed, texts, std::move(load), &_rows, notify, call, appendRows);
        if (owner && replacing)
            _running.reset();
        if (applied && owner && _options.sizeWithAnswer && replacing)
            state()->setPageSize(limit);
    }
    bool runningAsks(int page, int limit) const override
    {
        return _options.joinsSameLoad && _running && _running->page == page && _running->limit == limit &&
               _running->query == _query;
    }

private:
    static Query filtersOf(Query q)
    {
        q.search = Query{}.search;
        return q;
    }
    // A whole new query in force (its search too); the rows go first where the list asks for it.
    void takeQuery(Query query)
    {
        storeQuery(std::move(query));
        emptyIfAsked();
    }
    void emptyIfAsked()
    {
        if (!_options.emptyOnNewQuery || _rows.isEmpty())
            return;
        _rows.clear();
        Q_EMIT rowsChanged();
    }

    struct Running {
        int page = 1;
        int limit = 0;
        Query query{};
    };

    Options _options;
    Fetch _fetch;
    Query _query;
    QList<Row> _rows;
    QList<Row> _listed;
    std::optional<Running> _running;
};
