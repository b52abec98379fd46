/*
 * Sends thirty requests at once to a fixture server that answers each with 401, then counts the
 * sign-out requests that follow. The login data is stored before the controller is registered, so
 * that the controller restores a signed-in session from it. Each request notes on return whether
 * the sign-out was still running, which shows that the answers really overlapped with it.
 */
#include "auth/auth_test_support.h"
#include "auth/models/user.h"
#include "auth/services/auth_storage_service.h"
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace authtest;

// Many requests answered 401 at once, with the real session: one sign-out
// reaches the back end, however many answers asked for one.
TEST(HttpHelper401, SignsOutOnceForManyConcurrentAnswers)
{
    Session session(false);
    RouterDelegate router(QStringLiteral("/agent/tenants"));
    RouterDelegate::setRoot(&router);
    Registry::instance().put(new FakeRealtime());
    Registry::instance().alias<RealtimeChannel, FakeRealtime>();
    AuthStorageService storage;
    const QString access = tokenExpiringIn(900);
    runTask(storage.saveLoginData(access, QStringLiteral("r"), std::nullopt, User::fromJson(userJson())));
    session.registerController();
    AuthController& auth = *session.auth;
    ASSERT_TRUE(spinUntil([&] { return !auth.isRestoring(); }));
    ASSERT_TRUE(auth.isLoggedIn());

    // The sign-out's own request is held back, so every 401 arrives while it runs.
    FixtureResponse signedOut = FixtureResponse::json(200, QByteArray(R"({"success":true})"));
    signedOut.delayMs = 3000;
    session.server.on("POST", "/api/auth/logout", signedOut);
    session.server.on("GET", "/api/list", FixtureResponse::json(401, QByteArray(R"({"message":"Unauthorized"})")));
    QSignalSpy loggingOut(&auth, &AuthController::isLoggingOutChanged);
    HttpHelper helper(session.server.baseUrl());

    constexpr int kCalls = 30;
    int done = 0;
    int doneWhileSigningOut = 0;
    QList<int> statuses;
    // The lambda captures nothing and takes pointers as parameters, because parameters are copied
    // into the coroutine frame while captures would vanish with the temporary lambda. The locals
    // pointed to stay alive through the wait below.
    for (int i = 0; i < kCalls; ++i)
        fireAndForget([](HttpHelper* h, AuthController* a, int* done, int* during, QList<int>* statuses) -> QCoro::Task<void> {
            const auto r = co_await h->get(QStringLiteral("/api/list"));
            statuses->append(r.statusCode);
            if (a->isLoggingOut())
                ++*during;
            ++*done;
        }(&helper, &auth, &done, &doneWhileSigningOut, &statuses), QStringLiteral("test"));
    ASSERT_TRUE(spinUntil([&] { return done == kCalls && !auth.isLoggingOut(); }, 60000));

    int signOutRequests = 0;
    for (const auto& r : session.server.requests())
        if (r.path == QLatin1String("/api/auth/logout"))
            ++signOutRequests;
    EXPECT_EQ(signOutRequests, 1);
    // The signal fires once when the flag goes up and once when it drops; a second sign-out would
    // make it four.
    EXPECT_EQ(loggingOut.count(), 2) << "one sign-out started and ended";
    // Without the overlap the count above would prove nothing.
    EXPECT_EQ(doneWhileSigningOut, kCalls - 1) << "all but the first answer came back while it ran";
    EXPECT_FALSE(auth.isLoggedIn());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/"));
    EXPECT_EQ(statuses, QList<int>(kCalls, 401));
    // The router is a local, so the root pointer is cleared before it is destroyed.
    RouterDelegate::setRoot(nullptr);
}
