/*
 * Numbers requests so that only the newest one's answer counts. The counter and flags sit in a
 * state shared with the tickets and with a suspended run, so both can still read them once the
 * owner is gone.
 */
#include "foundation/list/latest_request.h"

#include <exception>

struct LatestRequest::State {
    quint64 newest = 0;
    bool alive = true;
    bool running = false;
    bool pending = false;
};

bool LatestRequest::Ticket::isCurrent() const
{
    return _state && _state->alive && _number != 0 && _number == _state->newest;
}

LatestRequest::LatestRequest() : _state(std::make_shared<State>()) {}

LatestRequest::~LatestRequest()
{
    // Answers that arrive after the owner has gone are never applied.
    _state->alive = false;
    _state->pending = false;
}

LatestRequest::Ticket LatestRequest::begin()
{
    return Ticket(_state, ++_state->newest);
}

void LatestRequest::invalidate()
{
    ++_state->newest;
    _state->pending = false;
}

bool LatestRequest::isRunning() const
{
    return _state->running;
}

bool LatestRequest::hasPendingRun() const
{
    return _state->pending;
}

QCoro::Task<void> LatestRequest::run(Load load)
{
    // The state is shared: the owner may be disposed while a load waits.
    const std::shared_ptr<State> state = _state;
    if (state->running) {
        state->pending = true;
        ++state->newest; // what runs now answers for outdated parameters
        co_return;
    }
    state->running = true;
    std::exception_ptr failure;
    bool stale = false;
    for (;;) {
        // Cleared before the load starts, so a call arriving during it is noticed below.
        state->pending = false;
        failure = nullptr;
        // Each pass needs a new ticket: the first run takes 1, a folded call raises the counter to
        // 2, the repeat takes 3.
        const Ticket ticket(state, ++state->newest);
        try {
            co_await load(ticket);
        } catch (...) {
            failure = std::current_exception();
        }
        // Also stale when begin or invalidate was called meanwhile, which asks for no repeat.
        stale = !ticket.isCurrent();
        if (!state->alive || !state->pending)
            break;
    }
    state->running = false;
    if (failure && !stale)
        std::rethrow_exception(failure);
}
