/*
 * Checks how the push-token service behaves on a desktop without Firebase, and that the sound
 * service can be initialised twice. The token test counts requests on a local HTTP server to show
 * when a removal is sent.
 */
#include "realtime/api/notification_api_service.h"
#include "realtime/services/fcm_service.h"
#include "realtime/services/notification_sound_service.h"
#include "foundation/app_exception.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

TEST(FcmService, MakingItFailsOnTheDesktopAndRegistrationIsSkipped)
{
    auto& r = Registry::instance();
    // lazyPut stores the factory; the exception comes from find, when the factory runs. The
    // registration survives that failure, but no instance is made.
    r.lazyPut<FcmService>([] { return FcmService::create(); });
    EXPECT_TRUE(r.isRegistered<FcmService>());
    EXPECT_THROW(r.find<FcmService>(), AppException);
    EXPECT_TRUE(r.isRegistered<FcmService>());
    EXPECT_FALSE(r.isMade<FcmService>());

    LogCapture log;
    FcmService fcm;
    runTask(fcm.registerToken());
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("[FCM] registerToken called"),
                                        QStringLiteral("[FCM] Firebase app is not initialized. Skipping token registration.")}));
}

TEST(FcmService, DeactivateSendsOnlyAHeldToken)
{
    FixtureHttpServer server;
    // A 500 for any request lets the last call show that a failed removal raises nothing.
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(500, QByteArray("{}")); });
    FcmService fcm;
    runTask(fcm.deactivateToken()); // no API registered, no token
    Registry::instance().put(new NotificationApiService(HttpHelper(server.baseUrl())));
    runTask(fcm.deactivateToken());
    // Covers both calls above: with the API registered, a missing token still sends nothing.
    EXPECT_EQ(server.requestCount(), 0);
    fcm.setDeviceTokenForTesting(QStringLiteral("device-1"));
    runTask(fcm.deactivateToken()); // the failing answer is ignored
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().method, QStringLiteral("DELETE"));
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/api/agent/notifications/tokens/device-1"));
}

TEST(NotificationSoundService, InitialisingTwiceStaysInitialised)
{
    auto& sound = NotificationSoundService::instance();
    runTask(sound.initialize());
    runTask(sound.initialize());
    EXPECT_TRUE(sound.isInitialized());
}
