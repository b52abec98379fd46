#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// What the session needs of the real-time connection and of the push-token
// registrar. The controller looks them up by these types in the registry;
// the real services are registered under them (Registry::alias), tests
// register fakes.
class RealtimeChannel {
public:
    virtual ~RealtimeChannel() = default;
    virtual QCoro::Task<void> connect(QString accessToken) = 0;
    virtual QCoro::Task<void> disconnect() = 0;
    virtual QCoro::Task<void> reconnectWithNewToken(QString accessToken) = 0;
};

class PushTokenRegistrar {
public:
    virtual ~PushTokenRegistrar() = default;
    virtual QCoro::Task<void> registerToken() = 0;
    virtual QCoro::Task<void> deactivateToken() = 0;
};
