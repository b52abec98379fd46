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
//
// A page awaits its loads with `reload`; a page whose controller also loads
// on its own (a change reloads the record) calls `track` on every change of
// the controller's record instead.
class FollowedDetail : public QObject {
    Q_OBJECT
public:
    // True while the controller holds the record of the state's route id.
    using HoldsRecord = std::function<bool()>;
    // True while the controller loads the record the page waits for.
    using Loading = std::function<bool()>;
    using Fetch = std::function<QCoro::Task<void>()>;

    FollowedDetail(DetailState* state, HoldsRecord holdsRecord, QObject* parent);
    FollowedDetail(DetailState* state, HoldsRecord holdsRecord, Loading loading, QObject* parent);

    DetailState* state() const { return _state; }
    // The state shows the route's record and the controller holds it: the
    // page may draw it and act on it.
    bool shows() const { return _state->isShowing() && _holds(); }
    // The controller's record changed: shown when it is the route's and a load runs.
    void sync();
    // One load of the page: `fetch` runs the controller's load; afterwards the
    // page reads as not found unless the route's record arrived.
    QCoro::Task<void> reload(Fetch fetch);
    // The controller's record changed while its loads run on their own: a
    // load of the state begins unless one runs (nothing for a refused id); it
    // waits while `loading`, then shows the held record or reads as not found.
    // True when the state settled so (the page draws again).
    bool track();

private:
    DetailState* _state;
    HoldsRecord _holds;
    Loading _loading;
    std::optional<DetailState::Load> _load;
};
