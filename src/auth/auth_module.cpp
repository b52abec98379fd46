#include "auth/api/auth_api_service.h"
#include "auth/controllers/auth_controller.h"
#include "auth/services/session_manager.h"
#include "foundation/auth_gateway.h"
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "foundation/session_ports.h"

void authModule(FeatureModule& module)
{
    // The controller's start-up begins restoring a stored session, which
    // connects the real-time channel at once when the secret store answers at once.
    module.bind({.provides = {"AuthController", "AuthGateway", "TokenRefresher", "UserTypeProvider"},
                 .needs = {"RealtimeChannel"},
                 .run = [](Registry& r) {
                     r.put(new AuthController());
                     r.alias<AuthGateway, AuthController>();
                     r.alias<TokenRefresher, AuthController>();
                     r.alias<UserTypeProvider, AuthController>();
                 }});
    module.bind({.provides = {"AuthApiService"},
                 .run = &putApiService<AuthApiService>});
    // Its construction looks up the auth controller.
    module.bind({.provides = {"SessionManager"},
                 .needs = {"AuthController"},
                 .run = [](Registry& r) { r.put(new SessionManager()); }});
}
