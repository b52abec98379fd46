#pragma once

#include <QtGlobal>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// Latest-request-wins for list and detail loads. Every load takes a ticket;
// an answer is applied only while its ticket is the newest one. Two ways to
// use it:
//
//   Superseding (a refresh replaces whatever runs):
//     auto ticket = _latest.begin();
//     auto answer = co_await _api->list(...);
//     if (!ticket.isCurrent()) co_return;      // an older answer: dropped
//
//   Coalescing (filters, search, page or size changed while a load runs):
//     LatestRequest::Load load = [this](LatestRequest::Ticket t) { return loadOnce(t); };
//     co_await _latest.run(load);   // named first: see "Asynchronous work" in docs/architecture.md
//   A run() while another runs sends nothing at once: the running answer
//   becomes stale and the load runs exactly once more when it ends, with the
//   parameters in force then.
class LatestRequest {
    struct State;

public:
    class Ticket {
    public:
        Ticket() = default;
        // The newest request of a LatestRequest that still exists.
        bool isCurrent() const;
        quint64 number() const { return _number; }

    private:
        friend class LatestRequest;
        Ticket(std::shared_ptr<const State> state, quint64 number) : _state(std::move(state)), _number(number) {}
        std::shared_ptr<const State> _state;
        quint64 _number = 0;
    };
    using Load = std::function<QCoro::Task<void>(Ticket)>;

    LatestRequest();
    ~LatestRequest();
    LatestRequest(const LatestRequest&) = delete;
    LatestRequest& operator=(const LatestRequest&) = delete;

    // A new newest request: every older ticket is stale from now on.
    Ticket begin();
    bool isCurrent(const Ticket& ticket) const { return ticket.isCurrent() && ticket._state == _state; }
    // Every answer in flight becomes stale and a pending re-run is dropped
    // (sign-out, the page's record changed).
    void invalidate();

    // Coalescing load (see above). Completes when this call's work is done:
    // at once when it was folded into a running load. A failure of the last
    // run reaches the caller; a failure of a run that was already stale does not.
    QCoro::Task<void> run(Load load);
    // A run() is under way.
    bool isRunning() const;
    // A change arrived while a run() was under way; one more run follows.
    bool hasPendingRun() const;

private:
    std::shared_ptr<State> _state;
};

// What a read that was still the newest answered: its result, or what it failed with.
template <class T>
struct LatestAnswer {
    std::optional<T> value;
    std::exception_ptr failure;
};

// Awaits `read`, begun under `ticket`: none when a newer request began
// meanwhile (or the LatestRequest went with its owner, so the caller must
// not touch the owner then), else the result or the failure.
template <class T>
QCoro::Task<std::optional<LatestAnswer<T>>> awaitLatest(LatestRequest::Ticket ticket, QCoro::Task<T> read)
{
    LatestAnswer<T> answer;
    try {
        answer.value = co_await std::move(read);
    } catch (...) {
        answer.failure = std::current_exception();
    }
    if (!ticket.isCurrent())
        co_return std::nullopt;
    co_return answer;
}
