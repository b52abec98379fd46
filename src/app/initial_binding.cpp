#include "app/initial_binding.h"

#include "agent/api/agent_api_service.h"
#include "app_version/controllers/app_version_controller.h"
#include "auth/api/auth_api_service.h"
#include "auth/controllers/auth_controller.h"
#include "auth/services/realtime_ports.h"
#include "auth/services/session_manager.h"
#include "foundation/auth_gateway.h"
#include "foundation/session_ports.h"
#include "banking/api/agent_banking_api_service.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"
#include "realtime/api/notification_api_service.h"
#include "realtime/controllers/notification_controller.h"
#include "realtime/services/fcm_service.h"
#include "realtime/services/socket_service.h"
#include "staff/api/agent_staff_profile_picture_api_service.h"
#include "staff/controllers/agent_staff_profile_picture_controller.h"
#include "support/api/support_api_service.h"
#include "support/controllers/support_controller.h"

void InitialBinding::dependencies()
{
    auto& r = Registry::instance();
    // Registered at once, in this order: later constructors look up earlier rows.
    r.put(new NavigationController());
    // The controller's start-up restores a stored session and connects the
    // socket; a secret store that answers at once would otherwise look the
    // socket up before its factory exists.
    r.lazyPutPermanent<SocketService>();
    r.alias<RealtimeChannel, SocketService>();
    r.put(new AuthController());
    r.alias<AuthGateway, AuthController>();
    r.alias<TokenRefresher, AuthController>();
    r.alias<UserTypeProvider, AuthController>();
    r.put(new AppVersionController());
    r.put(new AuthApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    r.put(new SessionManager());
    r.put(new AgentApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    r.put(new AgentStaffProfilePictureApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    r.put(new AgentBankingApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    r.put(new SupportApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    r.put(new NotificationApiService(HttpHelper(HttpHelper::defaultBaseUrl())));

    // Re-creatable factories: made on first lookup, again after disposal
    // (SocketService, above, is permanent once made: one live connection for
    // the whole session that page changes must not drop).
    // FcmService raises on the desktop: no push-messaging app exists.
    r.lazyPut<FcmService>([] { return FcmService::create(); });
    r.alias<PushTokenRegistrar, FcmService>();
    r.lazyPut<AgentStaffProfilePictureController>();
    r.lazyPut<SupportController>();
    r.lazyPut<NotificationController>();
    AuthController::addUserStateClearer(QStringLiteral("notifications"), [] {
        if (Registry::instance().isMade<NotificationController>())
            Registry::instance().find<NotificationController>().clear();
    });
}
