#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "auth/services/jwt_utils.h"
#include "auth/services/secret_store.h"
#include "auth/services/session_manager.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "realtime/services/socket_service.h"
#include "support/test_app.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLabel>
#include <gtest/gtest.h>

using e2e::DemoAccount;
using e2e::E2eApp;
using e2e::text;
using namespace std::chrono_literals;

namespace {


QByteArray tokenOf(AuthController& auth) { return auth.accessToken().value_or(QString()).toUtf8(); }

// Checks every half second; a token with three seconds or less left is due.
// The activity window decides who counts as active at that moment.
E2eApp::Options shortSession(std::chrono::milliseconds activityWindow)
{
    E2eApp::Options options;
    options.accessTtlSeconds = 5;
    Durations::Session timings;
    timings.sessionCheckFrequency = 500ms;
    timings.sessionWarningThreshold = 3000ms;
    timings.sessionActivityCheckWindow = activityWindow;
    options.sessionTimings = timings;
    options.withSessionManager = true;
    return options;
}

const QString kNotifications = QStringLiteral("/api/agent/notifications");

} // namespace

// Signing out ends the session on the server too: the old access token and
// refresh token are refused, nothing stays in the secret store, the socket
// is closed and the window is back at the start.
TEST(SessionE2e, SignOutRevokesTheTokensAndClosesTheSocket)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    AuthController& auth = app.auth();
    SocketService* socket = app.socket();
    ASSERT_NE(socket, nullptr);
    ASSERT_TRUE(spinUntil([&] { return socket->isConnected(); }, 8000)) << text(socket->connectionStatus());

    const QByteArray access = tokenOf(auth);
    const QString refresh = app.secrets().values.value(QStringLiteral("refresh_token"));
    ASSERT_FALSE(refresh.isEmpty());
    ASSERT_EQ(app.sandbox().request("GET", kNotifications, {}, access).status, 200) << "the token works while signed in";
    app.app().router()->toNamed(QStringLiteral("/agent/tenants"));

    runTask(auth.logout());

    EXPECT_FALSE(auth.isLoggedIn());
    EXPECT_FALSE(auth.currentUser().has_value());
    EXPECT_EQ(auth.homeRoute(), "/");
    EXPECT_FALSE(app.secrets().values.contains(QStringLiteral("access_token")));
    EXPECT_FALSE(app.secrets().values.contains(QStringLiteral("refresh_token")));
    EXPECT_TRUE(spinUntil([&] { return !socket->isConnected(); }, 3000));
    EXPECT_EQ(socket->connectionStatus(), "disconnected");
    EXPECT_TRUE(spinUntil([&] { return app.showsLoginPage(); }, 3000)) << text(app.shownRoutes());
    EXPECT_EQ(app.app().router()->currentLocation(), "/");
    // Back after the next sign-in finds none of this session's pages.
    EXPECT_EQ(app.app().router()->history(), QStringList{"/"});
    // Signing out oneself needs no word of why.
    EXPECT_TRUE(auth.signOutNotice().isEmpty());

    const auto afterAccess = app.sandbox().request("GET", kNotifications, {}, access);
    EXPECT_EQ(afterAccess.status, 401);
    EXPECT_EQ(afterAccess.body.value(QStringLiteral("code")).toString(), "AUTH_TOKEN_REVOKED");
    QJsonObject body;
    body.insert(QStringLiteral("refreshToken"), refresh);
    EXPECT_EQ(app.sandbox().request("POST", QStringLiteral("/api/auth/refresh"), body).status, 401);
    // The socket refuses the old token too.
    QString refusal;
    try {
        runTask(socket->connect(QString::fromUtf8(access)));
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(refusal.contains(QLatin1String("AUTH_TOKEN_REVOKED"))) << text(refusal);
    EXPECT_FALSE(socket->isConnected());
    runTask(socket->disconnect());
    EXPECT_EQ(app.shownErrors(), QString());
}

// A user who keeps working never sees the five-second token run out: the
// session manager refreshes it before it expires, the socket follows the new
// token, and requests keep working past the first token's lifetime.
TEST(SessionE2e, ShortLivedTokenRefreshesSilentlyWhileTheUserIsActive)
{
    E2eApp app(shortSession(60s));
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    ASSERT_TRUE(Registry::instance().isRegistered<SessionManager>());
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    AuthController& auth = app.auth();
    auto& session = Registry::instance().find<SessionManager>();
    const QByteArray first = tokenOf(auth);
    const auto firstExpiry = JwtUtils::getTokenExpiry(QString::fromUtf8(first));
    ASSERT_TRUE(firstExpiry.has_value());

    // Work on until the first token has died.
    QByteArray latest = first;
    int refreshes = 0;
    QElapsedTimer guard;
    guard.start();
    while (QDateTime::currentDateTime() < firstExpiry->addMSecs(1200) && guard.elapsed() < 15000) {
        session._recordActivity();
        spinFor(250);
        if (tokenOf(auth) != latest) {
            latest = tokenOf(auth);
            ++refreshes;
        }
    }
    EXPECT_GE(refreshes, 1);
    EXPECT_TRUE(auth.isLoggedIn());
    EXPECT_EQ(app.ui().count(QStringLiteral("sessionExpiry")), 0) << "no warning for an active user";
    EXPECT_EQ(app.ui().count(QStringLiteral("loading")), 0) << "the refresh is silent";
    EXPECT_EQ(app.shownErrors(), QString());
    EXPECT_EQ(app.secrets().values.value(QStringLiteral("access_token")).toUtf8(), tokenOf(auth));

    EXPECT_EQ(app.sandbox().request("GET", kNotifications, {}, tokenOf(auth)).status, 200);
    const auto expired = app.sandbox().request("GET", kNotifications, {}, first);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.body.value(QStringLiteral("code")).toString(), "AUTH_TOKEN_EXPIRED");

    SocketService* socket = app.socket();
    ASSERT_NE(socket, nullptr);
    EXPECT_TRUE(spinUntil([&] { return socket->isConnected(); }, 5000)) << text(socket->connectionStatus());
}

// The same short session left alone: the user is warned instead of refreshed,
// and signed out when the token runs out.
TEST(SessionE2e, IdleUserIsWarnedAndSignedOutWhenTheTokenRunsOut)
{
    E2eApp app(shortSession(1s));
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    AuthController& auth = app.auth();
    auto& session = Registry::instance().find<SessionManager>();
    // Let the landing navigation and any refresh already under way (both
    // count as activity) settle, then the user walks away.
    spinUntil([&] { return app.showsLandingPage(e2e::primaryAdmin().homeRoute); }, 1000);
    ASSERT_TRUE(spinUntil([&] { return !session.isRefreshingSession(); }, 3000));
    const QByteArray first = tokenOf(auth);
    session.setLastActivityForTesting(QDateTime::currentDateTime().addSecs(-600));

    EXPECT_TRUE(spinUntil([&] { return app.ui().count(QStringLiteral("sessionExpiry")) > 0; }, 5000));
    EXPECT_EQ(tokenOf(auth), first) << "no silent refresh for an idle user";
    // The warning counts down and signs out at zero. The recording bridge
    // shows no dialog, so the test plays its part: the socket, refused at the
    // token's expiry, may renew the token before the manager's next look.
    const QStringList warnings = app.ui().messages(QStringLiteral("sessionExpiry"));
    const int remainingMs = warnings.isEmpty() ? 0 : warnings.last().toInt();
    QTimer::singleShot(std::max(0, remainingMs), &auth, [&app] {
        if (app.ui().lastLogout)
            app.ui().lastLogout();
    });
    EXPECT_TRUE(spinUntil([&] { return !auth.isLoggedIn(); }, 8000));
    EXPECT_EQ(auth.homeRoute(), "/");
    EXPECT_TRUE(app.secrets().values.value(QStringLiteral("access_token")).isEmpty());
    // The login page says why the user is there.
    ASSERT_TRUE(spinUntil([&] { return app.showsLoginPage(); }, 3000)) << text(app.shownRoutes());
    // (The form itself shows once its entry animation has run.)
    EXPECT_TRUE(spinUntil([&] {
        const QList<QWidget*> banners = app.app().window()->findChildren<QWidget*>(QStringLiteral("signOutNoticeBanner"));
        auto* label = banners.isEmpty() ? nullptr : banners.first()->findChild<QLabel*>(QStringLiteral("signOutNotice"));
        return label && !banners.first()->isHidden() && label->text() == "Session expired. Please login again.";
    }, 3000));
    // Gone with the next sign-in.
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    EXPECT_TRUE(auth.signOutNotice().isEmpty());
}

// A notification created on the server reaches the signed-in user's socket.
TEST(SessionE2e, PushedNotificationReachesTheSignedInSocket)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    const DemoAccount account = e2e::tenant();
    ASSERT_EQ(app.signIn(account), QString());
    SocketService* socket = app.socket();
    ASSERT_NE(socket, nullptr);
    ASSERT_TRUE(spinUntil([&] { return socket->isConnected(); }, 8000)) << text(socket->connectionStatus());

    bool arrived = false;
    QJsonValue received;
    socket->addEventListener(QStringLiteral("notification:new"), [&](const QJsonValue& payload) {
        arrived = true;
        received = payload;
    });
    QJsonObject note;
    note.insert(QStringLiteral("email"), account.email);
    note.insert(QStringLiteral("title"), QStringLiteral("Rent received"));
    note.insert(QStringLiteral("body"), QStringLiteral("KES 45,000 for March"));
    ASSERT_TRUE(app.sandbox().notify(note));
    ASSERT_TRUE(spinUntil([&] { return arrived; }, 5000));
    EXPECT_NE(QJsonDocument(received.toObject()).toJson().indexOf("Rent received"), -1);
}

// The next start of the application restores the stored session: the same
// user, signed in, with a working token and a live socket.
TEST(SessionE2e, StoredSessionIsRestoredAtTheNextStart)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    const DemoAccount account = e2e::landlord();
    ASSERT_EQ(app.signIn(account), QString());

    app.restart();
    AuthController& auth = app.auth();
    ASSERT_TRUE(spinUntil([&] { return auth.isLoggedIn(); }, 3000));
    ASSERT_TRUE(auth.currentUser().has_value());
    EXPECT_EQ(auth.currentUser()->userType.value_or(QString()), account.userType);
    EXPECT_EQ(auth.homeRoute(), account.homeRoute);
    EXPECT_EQ(app.sandbox().request("GET", QStringLiteral("/api/landlord/notifications"), {}, tokenOf(auth)).status, 200);
    SocketService* socket = app.socket();
    ASSERT_NE(socket, nullptr);
    EXPECT_TRUE(spinUntil([&] { return socket->isConnected(); }, 8000)) << text(socket->connectionStatus());
}
