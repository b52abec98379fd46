#pragma once

#include "foundation/list/detail_state.h"

#include <QObject>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The page side of a detail page whose record lives in a controller that
// outlives the page and holds one record at a time. The page's own state shows
// the controller's record only while it is the route's: a record of this id
// held already shows at once while it loads again; one of another id never
// shows, and the page reads as loading until its own lands.
class FollowedDetail : public QObject {
    Q_OBJECT
public:
    // True while the controller holds the record of the state's route id.
    using HoldsRecord = std::function<bool()>;
    using Fetch = std::function<QCoro::Task<void>()>;

    FollowedDetail(DetailState* state, HoldsRecord holdsRecord, QObject* parent);

    DetailState* state() const { return _state; }
    // The controller's record changed: shown when it is the route's and a load runs.
    void sync();
    // One load of the page: `fetch` runs the controller's load; afterwards the
    // page reads as not found unless the route's record arrived.
    QCoro::Task<void> reload(Fetch fetch);

private:
    DetailState* _state;
    HoldsRecord _holds;
    std::optional<DetailState::Load> _load;
};
