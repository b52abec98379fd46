#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// What the real-time channel and the notification inbox need of the session
// beyond AuthGateway. `AuthController` implements both and is registered
// under these types too (Registry::alias); tests register small fakes.

// One token refresh at a time for whoever finds the current token rejected.
class TokenRefresher {
public:
    virtual ~TokenRefresher() = default;
    // A refresh is in flight.
    virtual bool isRefreshing() const = 0;
    // Raises when the refresh fails; on success the session has reconnected
    // the channel with the new token itself.
    virtual QCoro::Task<void> refreshToken() = 0;
};

// The signed-in user's type ("agent_staff", "landlord", "tenant", "guest")
// and id, read afresh at each use.
class UserTypeProvider {
public:
    virtual ~UserTypeProvider() = default;
    // None when nobody is signed in or the user has no type.
    virtual std::optional<QString> currentUserType() const = 0;
    // None when nobody is signed in or the user record has no id.
    virtual std::optional<qint64> currentUserId() const { return std::nullopt; }
};
