#include "auth/services/realtime_ports.h"
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"
#include "realtime/api/notification_api_service.h"
#include "realtime/controllers/broadcast_controller.h"
#include "realtime/controllers/notification_controller.h"
#include "realtime/services/fcm_service.h"
#include "realtime/services/realtime_event_router.h"
#include "realtime/services/socket_service.h"
#include "realtime/screens/broadcast_confirm_dialog.h"
#include "realtime/screens/broadcast_screen.h"
#include "realtime/screens/notifications_screen.h"

void realtimeModule(FeatureModule& module)
{
    // Permanent once made: one connection for the whole session, which page
    // changes must not drop.
    module.bind({.provides = {"SocketService", "RealtimeChannel"},
                 .run = [](Registry& r) {
                     r.lazyPutPermanent<SocketService>();
                     r.alias<RealtimeChannel, SocketService>();
                 }});
    module.bind({.provides = {"NotificationApiService"},
                 .run = &putApiService<NotificationApiService>});
    // Its maker raises on the desktop: no push-messaging app exists.
    module.bind({.provides = {"FcmService", "PushTokenRegistrar"},
                 .needs = {"NotificationApiService"},
                 .run = [](Registry& r) {
                     r.lazyPut<FcmService>([] { return FcmService::create(); });
                     r.alias<PushTokenRegistrar, FcmService>();
                 }});
    module.bind({.provides = {"NotificationController"},
                 .needs = {"NotificationApiService"},
                 .run = [](Registry& r) {
                     r.lazyPut<NotificationController>();
                     // The bell in the shell reads its figures through the badge.
                     r.alias<UnreadBadge, NotificationController>();
                 }});
    // The routing of server events, for the whole run, after the session as the
    // start-up order has it; its listeners are in before any event is delivered.
    module.bind({.provides = {"RealtimeEventRouter"},
                 .needs = {"AuthController", "SocketService"},
                 .run = [](Registry& r) { r.putPermanent(new RealtimeEventRouter()); }});
    module.route({.pattern = "/notifications", .page = "NotificationsScreen"});
    module.page(QStringLiteral("NotificationsScreen"), [](const PageContext&) -> QWidget* { return new NotificationsScreen(); });
    // The composer registers its controller on its first build; the agent's
    // communication hub shows it as its Broadcast section.
    module.page(QStringLiteral("BroadcastScreen"), [](const PageContext&) -> QWidget* { return new BroadcastScreen(); });
    module.atStart([] { BroadcastConfirmDialog::install(); });
    module.clearOnSignOut(QStringLiteral("realtime events"), [] {
        if (Registry::instance().isMade<RealtimeEventRouter>())
            Registry::instance().find<RealtimeEventRouter>().clearShownToasts();
    });
    module.clearOnSignOut(QStringLiteral("broadcast draft"), [] {
        if (Registry::instance().isMade<BroadcastController>())
            Registry::instance().find<BroadcastController>().clear();
    });
    module.clearOnSignOut(QStringLiteral("notifications"), [] {
        if (Registry::instance().isMade<NotificationController>())
            Registry::instance().find<NotificationController>().clear();
    });
}
