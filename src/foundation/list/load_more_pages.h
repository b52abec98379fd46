#pragma once

#include "foundation/list/latest_request.h"

#include <functional>

// The page counter of a list that grows by "load more" from answers that
// say whether more follow (no page count: the chat lists, the members of a
// group, the media of a conversation). A first page makes every further page
// asked before it stale; a further page moves the counter only once it has
// landed, so one that failed is asked again.
class LoadMorePages {
public:
    struct Signals {
        std::function<void(int)> pageChanged;
        std::function<void(bool)> hasMoreChanged;
    };
    // The page the next request of the list follows, tied to the first page
    // in force when it was asked.
    struct Next {
        int page = 2;
        LatestRequest::Ticket first{};
        bool isCurrent() const { return first.isCurrent(); }
    };

    explicit LoadMorePages(Signals signals = {}, bool hasMoreAtStart = true);

    int page() const { return _page; }
    bool hasMore() const { return _hasMore; }

    // Page 1, as before any answer; `hasMore` is what the page shows until
    // one comes (a new tab or conversation).
    void restart(bool hasMore = true);
    // A first page is asked for: further pages asked before it go stale.
    LatestRequest::Ticket beginFirst();
    // The first page landed.
    void firstLanded(bool hasMore);
    Next next() const { return {_page + 1, _first}; }
    // A further page landed; `moved` is false for one that brought nothing
    // (the counter stays where it was).
    void nextLanded(const Next& next, bool hasMore, bool moved = true);
    // Whether more follow, worked out by the owner (from a total).
    void setHasMore(bool hasMore);
    // Every answer in flight is stale (sign-out, the conversation left).
    void invalidate();

private:
    void setPage(int page);

    Signals _signals;
    LatestRequest _firsts;
    LatestRequest::Ticket _first;
    int _page = 1;
    bool _hasMore;
};
