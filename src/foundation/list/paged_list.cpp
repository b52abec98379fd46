#include "foundation/list/paged_list.h"
#include "foundation/signal_wait.h"

#include "foundation/async.h"

#include <algorithm>

PagedListBase::PagedListBase(int pageSize, QString tag, QObject* parent)
    : QObject(parent), _tag(std::move(tag)), _state(new PagedListState(pageSize, this)), _paging(_state, _tag),
      _targetLimit(pageSize)
{
    _paging.setLoader([this](bool append, int limit, int page) -> QCoro::Task<void> {
        if (!append)
            return replace(page, limit);
        if (isClosed())
            return finishedTask();
        return loadPage(_state->begin(page, limit, PagedListState::Mode::Append), Request::Fetch);
    });
}

void PagedListBase::goToPage(int page) { fireAndForget(openPage(page), _tag); }

QCoro::Task<void> PagedListBase::openPage(int page)
{
    if (!_state->hasAnswer() || page < 1 || page > _state->totalPages())
        return finishedTask();
    return replace(page, _state->pageSize(), Request::Page);
}

void PagedListBase::goToPageUnlessBusy(int page)
{
    if (!_state->isBusy())
        goToPage(page);
}

void PagedListBase::nextPageUnlessBusy(bool append)
{
    // A page 0 from the server reads as page 1.
    const int page = std::max(1, _state->page());
    if (_state->isBusy() || page >= _state->totalPages())
        return;
    if (append)
        fireAndForget(loadMore(), _tag);
    else
        goToPage(page + 1);
}

void PagedListBase::previousPageUnlessBusy()
{
    const int page = std::max(1, _state->page());
    if (!_state->isBusy() && page > 1)
        goToPage(page - 1);
}

void PagedListBase::changePageSize(int size)
{
    // The size in force again, or one the list does not take, changes nothing.
    if (size < 1 || size == _state->pageSize() || (!_pageSizes.isEmpty() && !_pageSizes.contains(size)))
        return;
    if (_sizeWithAnswer) {
        fireAndForget(replace(1, size, Request::Page), _tag);
        return;
    }
    // As ListPaging::changePageSize (the size shows at once), worded as the pager's load.
    _state->setPageSize(size);
    fireAndForget(replace(1, size, Request::Page), _tag);
}

QCoro::Task<void> PagedListBase::showPage(int page)
{
    // After a change: a load of the same page already on its way may predate it.
    return replace(std::max(1, page), _state->pageSize(), Request::Fetch, true);
}

QCoro::Task<void> PagedListBase::loadMore()
{
    if (!_state->hasAnswer() || !_state->canLoadMore() || isClosed())
        return finishedTask();
    return _paging.next();
}

QCoro::Task<void> PagedListBase::retry() { return _paging.retry(); }

QCoro::Task<void> PagedListBase::reload() { return showPage(_state->page()); }

QCoro::Task<void> PagedListBase::replace(int page, int limit, Request request, bool fresh)
{
    if (isClosed())
        return finishedTask();
    LatestRequest& latest = _state->latest();
    if (!fresh && latest.isRunning() && !latest.hasPendingRun() && runningAsks(page, limit))
        return untilSettled();
    // Read when the load starts, so a load folded into a running one takes the latest.
    _targetPage = page;
    _targetLimit = limit;
    _targetRequest = request;
    return runReplacing();
}

QCoro::Task<void> PagedListBase::untilSettled()
{
    QPointer<PagedListBase> self(this);
    while (self && self->_state->latest().isRunning()) {
        // Named: it holds a guard, and GCC 12 may destroy an awaiter made inside the co_await twice.
        auto settledOnce = nextSignal(self.data(), &PagedListBase::settled);
        co_await settledOnce;
    }
}

QCoro::Task<void> PagedListBase::runReplacing()
{
    QPointer<PagedListBase> self(this);
    const bool folded = _state->latest().isRunning();
    LatestRequest::Load load = [this](LatestRequest::Ticket ticket) {
        return loadPage(_state->begin(_targetPage, _targetLimit, PagedListState::Mode::Replace, std::move(ticket)),
                        _targetRequest);
    };
    std::exception_ptr failure;
    try {
        co_await _state->latest().run(load);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!folded) {
        Q_EMIT settled();
    } else {
        // Folded into the running load: done when that run (with this change) is done.
        while (self && self->_state->latest().isRunning()) {
            // Named: it holds a guard, and GCC 12 may destroy an awaiter made inside the co_await twice.
            auto settledOnce = nextSignal(self.data(), &PagedListBase::settled);
            co_await settledOnce;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}
