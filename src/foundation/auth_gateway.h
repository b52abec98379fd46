#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// What the request road needs of the signed-in session. `AuthController`
// implements it and is registered under this type too (Registry::alias), so
// the HTTP helper does not depend on the auth feature.
class AuthGateway {
public:
    virtual ~AuthGateway() = default;
    // The current access token, or none.
    virtual std::optional<QString> getAccessToken() const = 0;
    virtual bool isLoggedIn() const = 0;
    virtual QCoro::Task<void> logout() = 0;
};
