#pragma once

#include <algorithm>

// Paging in the client over rows that arrived whole (a statement's ledger):
// the wide form shows one page of `size` rows, the narrow form the first
// `page` pages. A new set of rows goes back to page 1; the size stays.
struct LocalPaging {
    int page = 1;
    int size = 5;

    // Pages of `count` rows (at least 1).
    int pageCount(int count) const { return std::max(1, (count + size - 1) / std::max(1, size)); }
    // The wide page's first row and one past its last.
    int first(int count) const { return std::clamp((page - 1) * size, 0, std::max(0, count)); }
    int last(int count) const { return std::clamp(page * size, 0, std::max(0, count)); }
    // The pager shows only when the rows need more than one page.
    bool needsPager(int count) const { return count > size; }
    // The narrow form: rows revealed so far, and whether more are held back.
    int revealed(int count) const { return std::min(count, page * size); }
    bool canReveal(int count) const { return page * size < count; }
    void reveal(int count)
    {
        if (canReveal(count))
            ++page;
    }
    void goTo(int p, int count) { page = std::clamp(p, 1, pageCount(count)); }
    // A size choice starts again at page 1.
    void setSize(int s)
    {
        size = std::max(1, s);
        page = 1;
    }
    void restart() { page = 1; }
};
