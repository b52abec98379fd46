/*
 * Holds where one list stands in its pages and which of its loads still run. Each load starts in
 * begin, which hands out a Load carrying a ticket and a shared flag. Its answer comes back through
 * one of the succeed methods or fail, and these change nothing once the ticket is no longer
 * current. Separately, the flag lowers the running count when the load ends, so a superseded load
 * still clears its share of the loading state. The private setters signal only real changes, and
 * callers emit changed() after them.
 */
#include "foundation/list/paged_list_state.h"

#include "foundation/http/envelope.h"

#include <algorithm>
#include <limits>

std::optional<int> PageTotals::count(const std::optional<qint64>& v)
{
    if (!v)
        return std::nullopt;
    // Clamped while still 64 bits wide, since narrowing first could wrap: -3 gives 0 and
    // 5000000000 gives 2147483647.
    return int(std::clamp<qint64>(*v, 0, std::numeric_limits<int>::max()));
}

PageTotals PageTotals::of(const envelope::Page& page)
{
    return {count(page.page), count(page.total), count(page.totalPages)};
}

PageTotals PageTotals::of(const std::optional<envelope::Pagination>& pagination)
{
    if (!pagination)
        return {};
    return {count(pagination->page), count(pagination->total), count(pagination->totalPages)};
}

PageTotals PageTotals::offered(const Reply& reply, int rowsReceived, int askedLimit, const QList<int>& sizes)
{
    const std::optional<int> named = count(reply.limit);
    const int size = named && sizes.contains(*named) ? *named : askedLimit;
    const int total = count(reply.total).value_or(rowsReceived);
    // Rounds up, so 21 rows at size 10 give 30 / 10 = 3 pages. The sum is taken in 64 bits because
    // a total near the int limit would overflow.
    const int worked = size > 0 ? int((qint64(total) + size - 1) / size) : 1;
    PageTotals out;
    out.page = count(reply.page);
    out.total = total;
    // Tests for presence, not value, so a sent 0 stays 0; only the worked-out count is raised to
    // 1, as for an empty list.
    out.totalPages = reply.totalPages ? count(reply.totalPages) : std::optional<int>(std::max(1, worked));
    out.limit = size;
    return out;
}

// Shared by all copies of a Load. The destructor finishes it, so a coroutine that ends by an
// exception still lowers the count; the QPointer covers a state destroyed first.
struct PagedListState::Load::Flag {
    QPointer<PagedListState> state;
    Mode mode;
    quint64 generation = 0;
    bool done = false;
    void finish()
    {
        if (done)
            return;
        // Set before the call, whose signals could lead back into finish and count the load down
        // twice.
        done = true;
        if (state)
            state->finished(mode, generation);
    }
    ~Flag() { finish(); }
};

void PagedListState::Load::finish()
{
    if (_flag)
        _flag->finish();
}

PagedListState::PagedListState(int pageSize, QObject* parent)
    : QObject(parent), _initialPageSize(pageSize), _limit(pageSize), _pageSize(pageSize)
{
}

PagedListState::~PagedListState() = default;

PagedListState::Load PagedListState::begin(int page, int limit, Mode mode)
{
    return begin(page, limit, mode, _latest.begin());
}

PagedListState::Load PagedListState::begin(int page, int limit, Mode mode, LatestRequest::Ticket ticket)
{
    Load load;
    load._page = page;
    load._limit = limit;
    load._mode = mode;
    load._ticket = std::move(ticket);
    load._flag = std::make_shared<Load::Flag>();
    load._flag->state = this;
    load._flag->mode = mode;
    load._flag->generation = _generation;
    const int slot = mode == Mode::Append ? 1 : 0;
    // Taken before the count rises, so the loading signals fire only when the first load of a mode
    // starts, not for a second overlapping one.
    const bool wasLoading = isLoading(), wasMore = isLoadingMore(), wasRequested = _requested;
    ++_running[slot];
    _requested = true;
    const bool hadError = !_error.isEmpty();
    _error.clear();
    if (!wasRequested)
        Q_EMIT requestedChanged();
    if (wasLoading != isLoading())
        Q_EMIT loadingChanged();
    if (wasMore != isLoadingMore())
        Q_EMIT loadingMoreChanged();
    if (hadError)
        Q_EMIT errorChanged();
    Q_EMIT changed();
    return load;
}

PagedListState::Load PagedListState::beginPageSize(int size)
{
    // Both sizes move before the answer and fail does not put them back.
    setPageSize(size);
    setLimit(size);
    return begin(1, size);
}

void PagedListState::finished(Mode mode, quint64 generation)
{
    // A load begun before a reset must not lower the count of one begun after it.
    if (generation != _generation)
        return;
    const int slot = mode == Mode::Append ? 1 : 0;
    if (_running[slot] == 0)
        return;
    --_running[slot];
    if (_running[slot] == 0) {
        if (slot == 0)
            Q_EMIT loadingChanged();
        else
            Q_EMIT loadingMoreChanged();
        Q_EMIT changed();
    }
}

bool PagedListState::succeedCountless(const Load& load, int rowsReturned, int rowsHeld)
{
    if (!load.isCurrent())
        return false;
    setPage(load.page());
    setLimit(load.limit());
    // At limit 5, page 2 with 5 rows returned and 10 held gives total 10 and 3 pages; with 3
    // returned and 8 held, total 8 and 2 pages.
    setTotals(rowsHeld, rowsReturned < load.limit() ? load.page() : load.page() + 1);
    _totalOpen = rowsReturned >= load.limit();
    _answered = true;
    Q_EMIT changed();
    return true;
}

bool PagedListState::succeedWithTotals(const Load& load, const PageTotals& totals)
{
    if (!load.isCurrent())
        return false;
    setPage(totals.page.value_or(load.page()));
    // A missing or zero size leaves the pager's size alone, and the limit becomes the one asked
    // for.
    const bool sized = totals.limit && *totals.limit > 0;
    setLimit(sized ? *totals.limit : load.limit());
    if (sized)
        setPageSize(*totals.limit);
    setTotals(totals.total.value_or(0), totals.totalPages.value_or(1));
    _totalOpen = false;
    _answered = true;
    Q_EMIT changed();
    return true;
}

bool PagedListState::fail(const Load& load, const QString& error)
{
    if (!load.isCurrent())
        return false;
    setError(error);
    Q_EMIT changed();
    return true;
}

void PagedListState::setPageSize(int size)
{
    if (_pageSize == size)
        return;
    _pageSize = size;
    Q_EMIT pageSizeChanged();
    Q_EMIT changed();
}

void PagedListState::addToTotal(int rows)
{
    if (rows == 0)
        return;
    // A negative count removes rows, with the total held at 0 or above.
    setTotals(std::max(0, _total + rows), _totalPages);
    Q_EMIT changed();
}

void PagedListState::showFirstPage()
{
    if (_page == 1)
        return;
    setPage(1);
    Q_EMIT changed();
}

void PagedListState::reset()
{
    _latest.invalidate();
    setPage(1);
    setLimit(_initialPageSize);
    setPageSize(_initialPageSize);
    setTotals(0, 1);
    _totalOpen = false;
    setError({});
    const bool wasLoading = isLoading(), wasMore = isLoadingMore(), wasRequested = _requested;
    // Loads still in flight end without touching the new counts.
    ++_generation;
    // Zeroed together with the generation step above, since the old loads will no longer count
    // themselves down.
    _running[0] = _running[1] = 0;
    _requested = false;
    _answered = false;
    if (wasLoading)
        Q_EMIT loadingChanged();
    if (wasMore)
        Q_EMIT loadingMoreChanged();
    if (wasRequested)
        Q_EMIT requestedChanged();
    Q_EMIT changed();
}

void PagedListState::setPage(int v)
{
    if (_page == v)
        return;
    _page = v;
    Q_EMIT pageChanged();
}

void PagedListState::setLimit(int v)
{
    if (_limit == v)
        return;
    _limit = v;
    Q_EMIT limitChanged();
}

// A slot on totalChanged can still see the old page count; changed() comes after both are set.
void PagedListState::setTotals(int total, int totalPages)
{
    if (_total != total) {
        _total = total;
        Q_EMIT totalChanged();
    }
    if (_totalPages != totalPages) {
        _totalPages = totalPages;
        Q_EMIT totalPagesChanged();
    }
}

void PagedListState::setError(const QString& text)
{
    if (_error == text)
        return;
    _error = text;
    Q_EMIT errorChanged();
}

QString shownOfTotalText(int shown, const PagedListState& state, const QString& noun)
{
    const QString rows = QString::number(shown);
    // Before an answer the total means nothing yet, so only the rows shown are named.
    if (!state.hasAnswer() || (state.total() <= shown && !state.totalIsOpen()))
        return rows + QLatin1Char(' ') + noun;
    return rows + QStringLiteral(" of ") + QString::number(state.total()) + (state.totalIsOpen() ? QStringLiteral("+") : QString())
           + QLatin1Char(' ') + noun;
}
