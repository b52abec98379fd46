/*
 * Turns a pager's requests into calls of one loader and settles the list state when a load ends.
 * Limits and pages are read from the state at the moment of the request. Both outcomes, success
 * and failure, update the flag by which retry chooses between the next page and page 1. The loader
 * must be set before the first request, because calling an empty std::function throws.
 */
#include "foundation/list/list_paging.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/log.h"

ListPaging::ListPaging(PagedListState* state, QString tag) : _state(state), _tag(std::move(tag)) {}

QCoro::Task<void> ListPaging::first() const { return _load(false, _state->limit(), 1); }

void ListPaging::goTo(int page) const { fireAndForget(_load(false, _state->limit(), page), _tag); }

void ListPaging::changePageSize(int size) const
{
    _state->setPageSize(size);
    fireAndForget(_load(false, size, 1), _tag);
}

QCoro::Task<void> ListPaging::next() const { return _load(true, _state->limit(), _state->page() + 1); }

QCoro::Task<void> ListPaging::retry() const { return _failedAppend ? next() : first(); }

void ListPaging::succeeded(const PagedListState::Load& load, int returned, const std::optional<PageTotals>& totals)
{
    // Without totals, page 3 at limit 20 with 7 rows returned counts (3 - 1) * 20 + 7 = 47 rows.
    if (totals)
        _state->succeedWithTotals(load, *totals);
    else
        // No count from the server: a full page offers one more; the pager
        // counts the rows of the pages up to this one.
        _state->succeedCountless(load, returned, (load.page() - 1) * load.limit() + returned);
    _failedAppend = false;
}

bool ListPaging::recordFailure(const PagedListState::Load& load, std::exception_ptr failure, const Texts& texts,
                               bool closedNow)
{
    logLine(texts.logText + describeFailure(failure));
    QString recorded =
        texts.recordShownText ? ErrorUtils::getErrorMessage(failure, texts.fallback) : describeFailure(failure);
    // Rethrown to learn its type: a refusal is recorded in its shown wording whatever
    // recordShownText says, while other failures keep the text chosen above.
    try {
        std::rethrow_exception(failure);
    } catch (const ListRefused&) {
        recorded = shownText(failure, texts);
    } catch (...) {
    }
    // A closed list still gets its log line, but its state and the retry flag stay untouched.
    if (closedNow)
        return false;
    // Known before the state announces the failure, so what redraws from it sees which load failed.
    const bool before = _failedAppend;
    _failedAppend = load.append();
    // When the state turns the failure down, the flag goes back, so this load does not change what
    // retry repeats.
    if (!_state->fail(load, recorded)) {
        _failedAppend = before;
        return false;
    }
    return true;
}

QString ListPaging::shownText(std::exception_ptr failure, const Texts& texts)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ListRefused& refusal) {
        return refusal.text().isEmpty() ? texts.refused : refusal.text();
    } catch (...) {
    }
    if (texts.rawFailureText)
        return texts.prefix + describeFailure(failure);
    return texts.prefix + ErrorUtils::getErrorMessage(failure, texts.fallback);
}

void ListPaging::showFailure(std::exception_ptr failure, const Texts& texts) const
{
    if (!texts.showError || isRequestAborted(failure))
        return;
    fireAndForget(DialogBridge::showErrorDialog(shownText(failure, texts), QStringLiteral("Error")), _tag);
}

// Static, with the texts held by value: the owner may go while the dialog is open, and nothing
// here depends on it.
QCoro::Task<void> ListPaging::showFailureAwaited(std::exception_ptr failure, Texts texts)
{
    if (!texts.showError || isRequestAborted(failure))
        co_return;
    co_await DialogBridge::showErrorDialog(shownText(failure, texts), QStringLiteral("Error"));
}
