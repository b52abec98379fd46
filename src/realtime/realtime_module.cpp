#include "auth/services/realtime_ports.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "realtime/api/notification_api_service.h"
#include "realtime/controllers/notification_controller.h"
#include "realtime/services/fcm_service.h"
#include "realtime/services/socket_service.h"

void realtimeModule(FeatureModule& module)
{
    // Before the auth controller (row 2): its start-up restores a stored
    // session and connects the socket, at once when the secret store answers
    // at once. Permanent once made: one connection for the whole session,
    // which page changes must not drop.
    module.bind(1, [](Registry& r) {
        r.lazyPutPermanent<SocketService>();
        r.alias<RealtimeChannel, SocketService>();
    });
    module.bind(24, [](Registry& r) { r.put(new NotificationApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    // Its maker raises on the desktop: no push-messaging app exists.
    module.bind(27, [](Registry& r) {
        r.lazyPut<FcmService>([] { return FcmService::create(); });
        r.alias<PushTokenRegistrar, FcmService>();
    });
    module.bind(55, [](Registry& r) { r.lazyPut<NotificationController>(); });
    module.clearOnSignOut(QStringLiteral("notifications"), [] {
        if (Registry::instance().isMade<NotificationController>())
            Registry::instance().find<NotificationController>().clear();
    });
}
