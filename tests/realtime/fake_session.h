/*
 * Stands in for the signed-in session in tests. install() puts one instance in the Registry under
 * its own type and aliases the three session interfaces to it, so code that looks up different
 * interfaces reads the same public fields. The getters read those fields at call time, so a test
 * can change user type, token or sign-in state midway.
 */
#pragma once

#include "foundation/auth_gateway.h"
#include "foundation/registry.h"
#include "foundation/session_ports.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The signed-in session as the real-time code sees it: registered under the
// three session interfaces, with a refresh the test scripts.
class FakeSession : public AuthGateway, public TokenRefresher, public UserTypeProvider {
public:
    std::optional<QString> token = QStringLiteral("good-token");
    std::optional<QString> userType = QStringLiteral("agent_staff");
    std::optional<qint64> userId = 7;
    bool loggedIn = true;
    bool refreshing = false;
    int refreshCalls = 0;
    // Runs inside refreshToken; raising fails the refresh.
    std::function<QCoro::Task<void>()> onRefresh;

    static FakeSession& install()
    {
        auto& r = Registry::instance();
        auto* s = r.put(new FakeSession());
        r.alias<AuthGateway, FakeSession>();
        r.alias<TokenRefresher, FakeSession>();
        r.alias<UserTypeProvider, FakeSession>();
        return *s;
    }

    std::optional<QString> getAccessToken() const override { return token; }
    // A missing or empty token reads as signed out even while loggedIn is true.
    bool isLoggedIn() const override { return loggedIn && token && !token->isEmpty(); }
    QCoro::Task<void> logout() override
    {
        // The token and user id stay set; isLoggedIn turns false through this flag alone.
        loggedIn = false;
        co_return;
    }
    bool isRefreshing() const override { return refreshing; }
    QCoro::Task<void> refreshToken() override
    {
        ++refreshCalls;
        refreshing = true;
        // The failure is kept and rethrown after the flag is cleared, so refreshing never stays
        // true when onRefresh throws.
        std::exception_ptr failure;
        try {
            if (onRefresh)
                co_await onRefresh();
        } catch (...) {
            failure = std::current_exception();
        }
        refreshing = false;
        if (failure)
            std::rethrow_exception(failure);
    }
    std::optional<QString> currentUserType() const override { return userType; }
    std::optional<qint64> currentUserId() const override { return userId; }
};
