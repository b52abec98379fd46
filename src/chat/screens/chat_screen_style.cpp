/*
 * Reads the dark flag from the registered theme and maps a sender's user type to an accent,
 * keeping no state between calls.
 */
#include "chat/screens/chat_screen_style.h"

#include "foundation/registry.h"
#include "ui/theme/theme_controller.h"

#include <QString>

namespace ChatStyle {

bool isDark()
{
    // With no ThemeController registered the answer is light.
    auto* theme = Registry::instance().tryFind<ThemeController>();
    return theme && theme->themeMode() == ThemeController::ThemeMode::Dark;
}

// An unknown or empty type falls through to the last line, whose light colour is the same blue as
// that of "agent_staff".
QColor senderAccent(const QString& senderType, bool dark)
{
    if (senderType == QLatin1String("agent_staff"))
        return dark ? QColor(0x81, 0xD4, 0xFA) : QColor(0x19, 0x76, 0xD2);
    if (senderType == QLatin1String("tenant"))
        return dark ? QColor(0x69, 0xF0, 0xAE) : QColor(0x38, 0x8E, 0x3C);
    if (senderType == QLatin1String("landlord"))
        return dark ? QColor(0xFF, 0xCC, 0x80) : QColor(0xF5, 0x7C, 0x00);
    return dark ? QColor(0x90, 0xCA, 0xF9) : QColor(0x19, 0x76, 0xD2);
}

} // namespace ChatStyle
