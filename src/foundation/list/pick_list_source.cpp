/*
 * Runs the reads behind a pick-list and publishes their rows. fetch() stores the search text,
 * hands readOnce() to _latest and awaits the whole run; readOnce() awaits the loader and stores
 * the rows if its ticket is still current. After each wait the object may be gone, so a QPointer
 * is tested before any member is used.
 */
#include "foundation/list/pick_list_source.h"
#include "foundation/signal_wait.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"

#include <QPointer>

PickListSource::PickListSource(Loader loader, QString failurePrefix, QString tag, QObject* parent)
    : QObject(parent), _loader(std::move(loader)), _failurePrefix(std::move(failurePrefix)), _tag(std::move(tag))
{
}

void PickListSource::setLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    Q_EMIT changed();
}

QCoro::Task<void> PickListSource::fetch(bool forceFetch, QString search)
{
    // This returns before _search is set, so an ignored fetch cannot change the text that a
    // pending read will use.
    if (!forceFetch && (_loading || !_rows.isEmpty()))
        co_return;
    _search = std::move(search);
    setLoading(true);
    QPointer<PickListSource> self(this);
    // Must be read before run(), because afterwards it no longer tells whether this call started
    // the run or joined one. Only the starter clears the flag and emits settled().
    const bool folded = _latest.isRunning();
    LatestRequest::Load load = [this](LatestRequest::Ticket ticket) { return readOnce(std::move(ticket)); };
    co_await _latest.run(load);
    if (!self)
        co_return;
    if (!folded) {
        self->setLoading(false);
        Q_EMIT self->settled();
        co_return;
    }
    // Folded into the read under way: done once that run, with this text, has ended.
    while (self && self->_latest.isRunning()) {
        // Named: GCC 12 may destroy an awaiter made inside the co_await twice.
        auto ended = nextSignal(self.data(), &PickListSource::settled);
        co_await ended;
    }
}

QCoro::Task<void> PickListSource::readOnce(LatestRequest::Ticket ticket)
{
    QPointer<PickListSource> self(this);
    // Copies kept in the coroutine frame, so the loader and its text survive the wait even if this
    // object is deleted.
    const Loader loader = _loader;
    const QString search = _search;
    std::exception_ptr failure;
    try {
        QList<QJsonObject> rows = co_await loader(search);
        if (!self || !ticket.isCurrent())
            co_return;
        self->_rows = std::move(rows);
        Q_EMIT self->changed();
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure is shown only for the current read; aborted or superseded reads end silently.
    if (failure && self && ticket.isCurrent() && !isRequestAborted(failure))
        fireAndForget(DialogBridge::showErrorDialog(_failurePrefix + describeFailure(failure), QStringLiteral("Error")), _tag);
}

void PickListSource::clear()
{
    // Tickets are invalidated first, so that a late answer cannot refill the rows cleared below.
    _latest.invalidate();
    _rows.clear();
    _search.clear();
    _loading = false;
    Q_EMIT changed();
}
