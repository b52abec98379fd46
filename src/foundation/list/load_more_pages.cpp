/*
 * Counts the pages of a growing list and signals only real changes. A further page carries the
 * ticket of the first page it follows, so a new first page or an invalidate makes its landing do
 * nothing.
 */
#include "foundation/list/load_more_pages.h"

LoadMorePages::LoadMorePages(Signals signals, bool hasMoreAtStart)
    : _signals(std::move(signals)), _first(_firsts.begin()), _hasMore(hasMoreAtStart)
{
}

void LoadMorePages::restart(bool hasMore)
{
    setPage(1);
    setHasMore(hasMore);
}

LatestRequest::Ticket LoadMorePages::beginFirst()
{
    _first = _firsts.begin();
    return _first;
}

void LoadMorePages::firstLanded(bool hasMore)
{
    setPage(1);
    setHasMore(hasMore);
}

void LoadMorePages::nextLanded(const Next& next, bool hasMore, bool moved)
{
    if (!next.isCurrent())
        return;
    setHasMore(hasMore);
    if (moved)
        setPage(next.page);
}

void LoadMorePages::setHasMore(bool hasMore)
{
    if (_hasMore == hasMore)
        return;
    _hasMore = hasMore;
    if (_signals.hasMoreChanged)
        _signals.hasMoreChanged(hasMore);
}

void LoadMorePages::invalidate()
{
    _firsts.invalidate();
    // A new ticket is needed at once, or nextLanded would drop further pages asked for from here
    // on.
    _first = _firsts.begin();
}

void LoadMorePages::setPage(int page)
{
    if (_page == page)
        return;
    _page = page;
    if (_signals.pageChanged)
        _signals.pageChanged(page);
}
