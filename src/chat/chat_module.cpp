#include "chat/controllers/chat_controller.h"
#include "chat/screens/attachment_preview_dialog.h"
#include "chat/screens/communications_hubs.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void chatModule(FeatureModule& module)
{
    // Made once every other registration is in, and kept for the whole run;
    // its constructor registers its own ChatApiService.
    module.bind({.provides = {"ChatController", "ChatApiService"},
                 .run = [](Registry& r) { r.putPermanent(new ChatController()); },
                 .last = true});
    // The attachment flow's file picker and preview are the window's.
    module.atStart([] { AttachmentPreviewDialog::install(); });
    // The hubs: the agent's has two sections, picked from the location.
    const QString hub = QLatin1String(Communications::kHub);
    module.route({.pattern = hub, .page = "Communications"});
    module.hostedRoute(hub, {.pattern = Communications::kChats, .page = "IndividualChatsScreen", .section = 0});
    module.hostedRoute(hub, {.pattern = Communications::kBroadcast, .page = "BroadcastScreen", .section = 1});
    module.route({.pattern = "/landlord/communications/chats", .page = "LandlordCommunications"});
    module.route({.pattern = "/tenant/communications/chats", .page = "TenantCommunications"});
    module.page(QStringLiteral("Communications"), [](const PageContext& context) -> QWidget* {
        return new Communications(context);
    });
    module.page(QStringLiteral("IndividualChatsScreen"), [](const PageContext&) -> QWidget* {
        return new IndividualChatsScreen(Registry::instance().find<ChatController>());
    });
    module.page(QStringLiteral("LandlordCommunications"), [](const PageContext&) -> QWidget* {
        return new LandlordCommunications(Registry::instance().find<ChatController>());
    });
    module.page(QStringLiteral("TenantCommunications"), [](const PageContext&) -> QWidget* {
        return new TenantCommunications(Registry::instance().find<ChatController>());
    });
    module.clearOnSignOut(QStringLiteral("chat"), [] {
        if (Registry::instance().isMade<ChatController>())
            Registry::instance().find<ChatController>().clear();
    });
}
