#include "foundation/list/followed_detail.h"

#include <QPointer>

FollowedDetail::FollowedDetail(DetailState* state, HoldsRecord holdsRecord, QObject* parent)
    : FollowedDetail(state, std::move(holdsRecord), [] { return false; }, parent)
{
}

FollowedDetail::FollowedDetail(DetailState* state, HoldsRecord holdsRecord, Loading loading, QObject* parent)
    : QObject(parent), _state(state), _holds(std::move(holdsRecord)), _loading(std::move(loading))
{
}

void FollowedDetail::sync()
{
    if (_load && _holds())
        _state->show(*_load, _state->routeId());
}

QCoro::Task<void> FollowedDetail::reload(Fetch fetch)
{
    QPointer<FollowedDetail> self(this);
    // A route id the endpoint cannot take sends nothing.
    const std::optional<DetailState::Load> load = _state->begin();
    if (!load)
        co_return;
    _load = load;
    sync();
    co_await fetch();
    if (!self)
        co_return;
    sync();
    if (!_state->isShowing())
        _state->showNotFound(*load);
    // A newer load keeps its own.
    if (_load && _load->isCurrent() && load->isCurrent())
        _load.reset();
}

bool FollowedDetail::track()
{
    if (!_load)
        _load = _state->begin();
    if (!_load)
        return false;
    // The record on show (a change's reload) stays until the load answers.
    if (_loading())
        return false;
    if (_holds())
        _state->show(*_load, _state->routeId());
    else
        _state->showNotFound(*_load);
    _load.reset();
    return true;
}
