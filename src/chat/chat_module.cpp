#include "chat/controllers/chat_controller.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void chatModule(FeatureModule& module)
{
    // Made once every other registration is in, and kept for the whole run;
    // its constructor registers its own ChatApiService.
    module.bind({.provides = {"ChatController", "ChatApiService"},
                 .run = [](Registry& r) { r.putPermanent(new ChatController()); },
                 .last = true});
    module.clearOnSignOut(QStringLiteral("chat"), [] {
        if (Registry::instance().isMade<ChatController>())
            Registry::instance().find<ChatController>().clear();
    });
}
