#pragma once

#include "foundation/list/latest_request.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace envelope {
struct Page;
struct Pagination;
}

// The totals a paged answer carries; absent parts read as one page, no rows.
struct PageTotals {
    std::optional<int> page;       // the page the server says it sent
    std::optional<int> total;      // rows over all pages
    std::optional<int> totalPages;
    // The page size the server says it used (none: the one asked for stands).
    std::optional<int> limit{};

    // The counts the envelope reader found in a list answer.
    static PageTotals of(const envelope::Page& page);
    // A paged answer's "pagination"; none (the answer had none): one page, no rows.
    static PageTotals of(const std::optional<envelope::Pagination>& pagination);
    // A server count as an int: clamped to 0..INT_MAX, absent stays absent.
    static std::optional<int> count(const std::optional<qint64>& v);

    // What a reply's own figures come to for a list whose pager offers
    // `sizes`: the page size it names only when it is one of them (else the
    // size asked for stands); its total, else the rows received; its total
    // pages as sent (0 included), else worked out from the total and that
    // size and raised to at least 1; its page, else the page asked for.
    struct Reply {
        std::optional<qint64> page{};
        std::optional<qint64> total{};
        std::optional<qint64> limit{};
        std::optional<qint64> totalPages{};
    };
    static PageTotals offered(const Reply& reply, int rowsReceived, int askedLimit,
                              const QList<int>& sizes = {5, 10, 20, 50});
};

// The paging state of one server-paged list, embedded by its controller
// (one per list) and observed by the list's page. The rows stay with the
// controller; this holds where the list is and what runs:
//  - page / limit: page and page size of the last successful load;
//  - pageSize: the size the pager shows (changes at once on a size choice);
//  - total / totalPages: from the server's count, or worked out from the rows
//    for endpoints that send none (a full page means one more may follow);
//  - loading (a replacing load runs), loadingMore (an appending one runs),
//    requested (a load has ever started), error (text of the last failed load,
//    cleared when a load starts).
// A load-more advances `page` only when its answer arrives, so after a failure
// the next load-more asks for the same page again.
class PagedListState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(int limit READ limit NOTIFY limitChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY pageSizeChanged)
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY totalPagesChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ isLoadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(bool requested READ hasRequested NOTIFY requestedChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    enum class Mode { Replace, Append };

    // One load in flight. Copies share it; when the last copy goes (the load's
    // coroutine ends, normally or by a failure) its loading flag is cleared,
    // unless the state itself has gone.
    class Load {
    public:
        Load() = default;
        int page() const { return _page; }
        int limit() const { return _limit; }
        bool append() const { return _mode == Mode::Append; }
        // Its answer is the newest one and may be applied.
        bool isCurrent() const { return _ticket.isCurrent(); }
        const LatestRequest::Ticket& ticket() const { return _ticket; }
        // Clears its loading flag now (once); later calls and the end do nothing.
        void finish();

    private:
        friend class PagedListState;
        struct Flag;
        int _page = 1;
        int _limit = 0;
        Mode _mode = Mode::Replace;
        LatestRequest::Ticket _ticket;
        std::shared_ptr<Flag> _flag;
    };

    explicit PagedListState(int pageSize = 5, QObject* parent = nullptr);
    ~PagedListState() override;

    int page() const { return _page; }
    int limit() const { return _limit; }
    int pageSize() const { return _pageSize; }
    // The size the list starts with (and goes back to on a reset).
    int firstPageSize() const { return _initialPageSize; }
    int total() const { return _total; }
    int totalPages() const { return _totalPages; }
    // The total is only the rows seen so far: the server sends no count and a full page offered one more.
    bool totalIsOpen() const { return _totalOpen; }
    bool isLoading() const { return _running[0] > 0; }
    bool isLoadingMore() const { return _running[1] > 0; }
    // A load of either kind runs.
    bool isBusy() const { return isLoading() || isLoadingMore(); }
    bool hasRequested() const { return _requested; }
    // A load has succeeded since the start (or the last reset): the pages are the server's.
    bool hasAnswer() const { return _answered; }
    const QString& error() const { return _error; }
    bool hasError() const { return !_error.isEmpty(); }
    // A page after the current one exists.
    bool hasMore() const { return _page < _totalPages; }
    // The narrow layout's load-more may start (a next page, nothing running).
    bool canLoadMore() const { return hasMore() && !isLoading() && !isLoadingMore(); }
    // A pager tap on `page` may start (in range, no replacing load running).
    bool canGoTo(int page) const { return page >= 1 && page <= _totalPages && !isLoading(); }

    LatestRequest& latest() { return _latest; }

    // Starts a load: a new newest ticket (older answers are dropped), the
    // requested flag, loading or loadingMore by mode, the error cleared.
    Load begin(int page, int limit, Mode mode = Mode::Replace);
    // The same inside LatestRequest::run, with the run's ticket.
    Load begin(int page, int limit, Mode mode, LatestRequest::Ticket ticket);
    // Common starts: page 1, the current page again, the page after (append),
    // a new page size (pageSize and limit change at once, page 1).
    Load beginFirstPage() { return begin(1, _limit); }
    Load beginSamePage() { return begin(_page, _limit); }
    Load beginNextPage() { return begin(_page + 1, _limit, Mode::Append); }
    Load beginPageSize(int size);

    // Applies a successful answer when the load is current (true then).
    // Count-less: rowsReturned < limit ends the list at this page, a full
    // page offers one more; total is the rows now held.
    bool succeedCountless(const Load& load, int rowsReturned, int rowsHeld);
    // Server count: page, total and totalPages from the answer (its page
    // when sent, else the one asked for; one page and no rows when absent);
    // a page size it sends becomes the limit and the size shown.
    bool succeedWithTotals(const Load& load, const PageTotals& totals);
    // Records a failure when the load is current (true then; the caller
    // empties its rows for a replacing load). Page, limit and totals stay.
    bool fail(const Load& load, const QString& error);

    void setPageSize(int size);
    // The pager names page 1 before any answer (a list starting over at once);
    // the totals stay as the last answer said.
    void showFirstPage();
    // Rows that arrived outside a load (a real-time insert) join the total;
    // the pages stay as the last answer said.
    void addToTotal(int rows);
    // Back to the start (sign-out): answers in flight are dropped.
    void reset();

Q_SIGNALS:
    void pageChanged();
    void limitChanged();
    void pageSizeChanged();
    void totalChanged();
    void totalPagesChanged();
    void loadingChanged();
    void loadingMoreChanged();
    void requestedChanged();
    void errorChanged();
    // After any of the above, once per change (pages redraw from it).
    void changed();

private:
    void setPage(int v);
    void setLimit(int v);
    void setTotals(int total, int totalPages);
    void setError(const QString& text);
    void finished(Mode mode, quint64 generation);

    LatestRequest _latest;
    const int _initialPageSize;
    int _page = 1;
    int _limit;
    int _pageSize;
    int _total = 0;
    int _totalPages = 1;
    bool _totalOpen = false;
    int _running[2] = {0, 0};
    quint64 _generation = 0;
    bool _requested = false;
    bool _answered = false;
    QString _error;
};

// A list's count line over the rows its page shows: "5 tickets", or "5 of 69 tickets" when the list holds
// more than the page ("5 of 5+" while the count is open), so no count reads as the whole beside a pager.
QString shownOfTotalText(int shown, const PagedListState& state, const QString& noun);
