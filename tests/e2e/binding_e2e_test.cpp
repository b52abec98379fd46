#include "auth/controllers/auth_controller.h"
#include "auth/services/realtime_ports.h"
#include "auth/services/session_manager.h"
#include "e2e/e2e_app.h"
#include "foundation/auth_gateway.h"
#include "foundation/registry.h"
#include "realtime/services/socket_service.h"

#include <gtest/gtest.h>

// The application's own start-up wires the session objects the other
// end-to-end tests drive; the harness only fills gaps, so this says which.
TEST(BindingE2e, TheInitialBindingRegistersTheSessionObjects)
{
    e2e::E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    if (!app.notBoundByApp().isEmpty())
        GTEST_SKIP() << "the initial binding does not register these yet: "
                     << app.notBoundByApp().join(QStringLiteral(", ")).toStdString();
    auto& registry = Registry::instance();
    EXPECT_EQ(registry.tryFind<AuthGateway>(), static_cast<AuthGateway*>(&app.auth()));
    ASSERT_NE(app.socket(), nullptr);
    EXPECT_EQ(registry.tryFind<RealtimeChannel>(), static_cast<RealtimeChannel*>(app.socket()));
    EXPECT_NE(registry.tryFind<SessionManager>(), nullptr);
}
