#include "chat/controllers/chat_controller.h"
#include "chat/screens/attachment_preview_dialog.h"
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
    module.clearOnSignOut(QStringLiteral("chat"), [] {
        if (Registry::instance().isMade<ChatController>())
            Registry::instance().find<ChatController>().clear();
    });
}
