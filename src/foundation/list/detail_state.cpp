/*
 * Decides which answer may appear on a detail page. A load begins with a ticket, and its outcome
 * is accepted only while that ticket is current and its id is still the route's. Separately, a
 * flag shared by the copies of a load counts it as running until the last copy goes, so loading
 * ends even when the answer was dropped or an exception was thrown.
 */
#include "foundation/list/detail_state.h"

#include "foundation/http/api_path.h"

#include <QPointer>

struct DetailState::Load::Flag {
    // A load may outlive its state, so the pointer is checked before reporting back.
    QPointer<DetailState> state;
    quint64 generation = 0;
    ~Flag()
    {
        if (state)
            state->finished(generation);
    }
};

DetailState::IdRule DetailState::integerIds()
{
    return [](const QString& id) { return ApiPath::isIntegerId(id); };
}

DetailState::DetailState(QString routeId, IdRule rule, QObject* parent)
    : QObject(parent), _routeId(std::move(routeId)), _rule(std::move(rule))
{
}

DetailState::~DetailState() = default;

void DetailState::setRouteId(const QString& id)
{
    if (id == _routeId)
        return;
    // The id changes before the signals go out, so listeners never see the old id with the cleared
    // state.
    _routeId = id;
    clear();
    Q_EMIT routeIdChanged();
}

std::optional<DetailState::Load> DetailState::begin()
{
    _error.clear();
    const bool usable = _rule ? _rule(_routeId) : ApiPath(QString()).id(_routeId).isValid();
    // An empty id is refused even when a custom rule would accept it.
    if (_routeId.isEmpty() || !usable) {
        // Nothing is sent for an id the endpoint cannot take.
        _latest.invalidate();
        _shownId.clear();
        _notFound = true;
        Q_EMIT changed();
        return std::nullopt;
    }
    Load load;
    load._id = _routeId;
    load._ticket = _latest.begin();
    load._flag = std::make_shared<Load::Flag>();
    load._flag->state = this;
    load._flag->generation = _generation;
    ++_running;
    _notFound = false;
    Q_EMIT changed();
    return load;
}

bool DetailState::show(const Load& load, const QString& recordId)
{
    if (!load.isCurrent() || load.id() != _routeId)
        return false;
    if (recordId != _routeId)
        return showNotFound(load);
    _shownId = recordId;
    _notFound = false;
    _error.clear();
    Q_EMIT changed();
    return true;
}

bool DetailState::showNotFound(const Load& load)
{
    if (!load.isCurrent() || load.id() != _routeId)
        return false;
    _shownId.clear();
    _notFound = true;
    Q_EMIT changed();
    return true;
}

bool DetailState::fail(const Load& load, const QString& error)
{
    if (!load.isCurrent() || load.id() != _routeId)
        return false;
    _shownId.clear();
    _error = error;
    Q_EMIT changed();
    return true;
}

void DetailState::clear()
{
    _latest.invalidate();
    // Loads begun before this point must not lower the new count. A load of generation 0 that ends
    // after the clear finds generation 1 and is ignored, so a newer load still reads as running.
    ++_generation;
    _running = 0;
    _shownId.clear();
    _error.clear();
    _notFound = false;
    Q_EMIT changed();
}

void DetailState::finished(quint64 generation)
{
    if (generation != _generation || _running == 0)
        return;
    if (--_running == 0)
        Q_EMIT changed();
}
