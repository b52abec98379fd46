#pragma once

#include "foundation/config/durations.h"

// The real-time connection's timers (tests shorten them through Durations::overrideForTesting).
struct SocketTimings {
    using ms = std::chrono::milliseconds;
    ms heartbeatInterval{30000};
    ms connectTimeout{20000};
    ms disconnectGrace{300};
    // One "second" of the back-off (2, 4, 8, 16, 32 of them).
    ms backoffUnit{1000};
    // The client's own reconnection within its options.
    ms clientReconnectionDelay{2000};
    ms clientReconnectionDelayMax{60000};
    ms clientConnectTimeout{20000};

    static const SocketTimings& current() { return Durations::current().of<SocketTimings>(); }
};

// The notification inbox's timers.
struct NotificationTimings {
    using ms = std::chrono::milliseconds;
    ms pollBase{30000};
    // The poll adds a random 0..15 of these.
    ms pollSpreadUnit{1000};
    ms riseReset{4000};

    static const NotificationTimings& current() { return Durations::current().of<NotificationTimings>(); }
};

// The routing of server events: how long a support reply's toast key stays,
// so the same reply is toasted once however many events carry it.
struct RealtimeEventTimings {
    using ms = std::chrono::milliseconds;
    ms toastKeyLifetime{8000};

    static const RealtimeEventTimings& current() { return Durations::current().of<RealtimeEventTimings>(); }
};
