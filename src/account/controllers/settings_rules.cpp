/*
 * Maps a route location to a settings section and a user to a role, and answers whether that user
 * counts as the primary administrator. The role path runs from extractUserRole through
 * normalizeRole to isPrimaryAdmin, which guardPrimaryAdminAccess asks before it shows a refusal.
 * No result is remembered between calls, so a changed user or location needs a new call.
 */
#include "account/controllers/settings_rules.h"

#include "foundation/dialogs/ui_bridge.h"
#include "foundation/i18n/translations.h"

#include <QRegularExpression>

namespace SettingsRules {

Section sectionForLocation(const RouteMatch& hosted)
{
    if (hosted.found()) {
        const int section = hosted.section();
        if (section == int(Section::Notifications) || section == int(Section::PaymentChannels))
            return Section(section);
        return Section::Other;
    }
    // Without a hosted match, an empty branch or a path with the same segments as the branch's
    // first pattern is the settings route itself.
    const bool atHost = hosted.branch.isEmpty()
                        || AppPages::segmentsOf(hosted.path) == AppPages::segmentsOf(hosted.branch.first()->pattern);
    return atHost ? Section::Main : Section::Other;
}

QString titleForSection(Section section)
{
    switch (section) {
    case Section::Notifications: return trKey(QStringLiteral("notifications"));
    case Section::PaymentChannels: return QStringLiteral("Manage Payment Channels");
    default: return trKey(QStringLiteral("settings"));
    }
}

QString extractUserRole(const std::optional<User>& user)
{
    if (!user)
        return QStringLiteral("User");
    if (user->role && !user->role->isEmpty())
        return *user->role;
    for (const auto* field : {&user->jobTitle, &user->department, &user->userType})
        if (field->has_value())
            return **field;
    return QStringLiteral("User");
}

QString normalizeRole(const QString& role)
{
    // Each blank becomes its own underscore after the trim: " Super Admin " gives "super_admin",
    // but two inner spaces would give two underscores.
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    return role.trimmed().toLower().replace(blanks, QStringLiteral("_"));
}

bool isPrimaryAdmin(const std::optional<User>& user)
{
    if (!user)
        return false;
    if (user->isPrimaryContact == true)
        return true;
    return normalizeRole(extractUserRole(user)) == QLatin1String("super_admin");
}

QCoro::Task<bool> guardPrimaryAdminAccess(std::optional<User> user)
{
    if (isPrimaryAdmin(user))
        co_return true;
    co_await DialogBridge::showErrorDialog(QStringLiteral("Access denied to your role: ") + extractUserRole(user)
                                               + QStringLiteral(". Only the primary administrator can access this section."),
                                           QStringLiteral("Access Denied"));
    co_return false;
}

bool paymentIntegrationEnabled(const QJsonObject& portalSettings)
{
    // A missing key gives an undefined value, which is neither true nor a number, so the answer is
    // false; the string "1" fails too.
    const QJsonValue v = portalSettings.value(QStringLiteral("payment_integration_enabled"));
    return v == QJsonValue(true) || (v.isDouble() && v.toDouble() == 1.0);
}

} // namespace SettingsRules
