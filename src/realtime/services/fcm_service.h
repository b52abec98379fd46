#pragma once

#include "auth/services/realtime_ports.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The registrar of this device's push-messaging token. The desktop has no
// cloud push app, so the registry's maker (create) raises and no object is
// made; the session logs that and goes on.
class FcmService : public PushTokenRegistrar {
public:
    // The registry's maker: raises while no push-messaging app exists.
    static FcmService* create();
    // Whether a push-messaging app was set up in this run (never on the desktop).
    static bool isPushAppInitialized();

    FcmService() = default;

    QCoro::Task<void> registerToken() override;
    QCoro::Task<void> deactivateToken() override;

    const std::optional<QString>& deviceToken() const { return _deviceToken; }
    // Tests only: nothing in the desktop build obtains a device token.
    void setDeviceTokenForTesting(QString token) { _deviceToken = std::move(token); }

private:
    std::optional<QString> _deviceToken;
};
