#include "services/app_version/app_version_controller.h"
#include "auth/api/auth_api_service.h"
#include "auth/controllers/auth_controller.h"
#include "auth/services/realtime_ports.h"
#include "auth/services/session_manager.h"
#include "e2e/e2e_app.h"
#include "support/test_app.h"
#include "foundation/auth_gateway.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"
#include "foundation/session_ports.h"
#include "realtime/services/socket_service.h"

#include <gtest/gtest.h>

// The application's own start-up wires the session objects the other
// end-to-end tests drive. A row it leaves out is a failure, not a skip.
TEST(BindingE2e, TheInitialBindingRegistersTheSessionObjects)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    EXPECT_TRUE(app.notBoundByApp().isEmpty())
        << "the initial binding does not register: " << app.notBoundByApp().join(QStringLiteral(", ")).toStdString();
    auto& registry = Registry::instance();
    ASSERT_NE(app.socket(), nullptr);
    void* auth = &app.auth();
    struct Row {
        const char* name;
        bool registered;
        void* found;    // what a lookup answers (null: not looked up)
        void* expected; // the object it must be
    };
    const QList<Row> rows = {
        {"AuthController", registry.isRegistered<AuthController>(), registry.tryFind<AuthController>(), auth},
        {"AuthGateway", registry.isRegistered<AuthGateway>(),
         dynamic_cast<AuthController*>(registry.tryFind<AuthGateway>()), auth},
        {"TokenRefresher", registry.isRegistered<TokenRefresher>(),
         dynamic_cast<AuthController*>(registry.tryFind<TokenRefresher>()), auth},
        {"UserTypeProvider", registry.isRegistered<UserTypeProvider>(),
         dynamic_cast<AuthController*>(registry.tryFind<UserTypeProvider>()), auth},
        {"SocketService", registry.isRegistered<SocketService>(), registry.tryFind<SocketService>(), app.socket()},
        {"RealtimeChannel", registry.isRegistered<RealtimeChannel>(),
         dynamic_cast<SocketService*>(registry.tryFind<RealtimeChannel>()), app.socket()},
        {"SessionManager", registry.isRegistered<SessionManager>(), nullptr, nullptr},
        {"NavigationController", registry.isRegistered<NavigationController>(), nullptr, nullptr},
        {"AppVersionController", registry.isRegistered<AppVersionController>(), nullptr, nullptr},
        {"AuthApiService", registry.isRegistered<AuthApiService>(), nullptr, nullptr},
        {"PushTokenRegistrar", registry.isRegistered<PushTokenRegistrar>(), nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.registered);
        EXPECT_EQ(row.found, row.expected);
    }
    auto* session = registry.tryFind<SessionManager>();
    ASSERT_NE(session, nullptr);
    // The start-up's read of the stored activity ends before the test does, so
    // no coroutine of it is left suspended at exit.
    EXPECT_TRUE(spinUntil([&] { return session->storedActivityRead(); }));
}
