#include "auth/api/auth_api_service.h"
#include "auth/controllers/auth_controller.h"
#include "auth/services/session_manager.h"
#include "foundation/auth_gateway.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "foundation/session_ports.h"

void authModule(FeatureModule& module)
{
    // The controller's start-up begins restoring a stored session.
    module.bind(2, [](Registry& r) {
        r.put(new AuthController());
        r.alias<AuthGateway, AuthController>();
        r.alias<TokenRefresher, AuthController>();
        r.alias<UserTypeProvider, AuthController>();
    });
    module.bind(4, [](Registry& r) { r.put(new AuthApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    // Its construction looks up the auth controller.
    module.bind(5, [](Registry& r) { r.put(new SessionManager()); });
}
