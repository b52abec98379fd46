#include "foundation/feature_module.h"
#include "shell/screens/custom_notification_popup.h"
#include "ui/dialogs/dialog_utils.h"

void shellModule(FeatureModule& module)
{
    // The shared dialogs' notices are the shell's pop-up; ui/ knows only the hook.
    module.atStart([] {
        DialogUtils::setNoticePresenter([](QString title, QString message, DialogUtils::Callback onTap,
                                           QList<QColor> gradientColors, QString icon) {
            showCustomNotification(std::move(title), std::move(message), std::move(onTap), std::move(gradientColors),
                                   std::move(icon));
        });
    });
}
