#pragma once

#include "auth/models/user.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// What the settings page decides from the user and the location.
namespace SettingsRules {

enum class Section { Main, Notifications, PaymentChannels, Other };

// "/settings" is the main list; any other location picks its section by its text.
Section sectionForLocation(const QString& location);
// Translated title of a location.
QString titleForLocation(const QString& location);

QString extractUserRole(const std::optional<User>& user);
QString normalizeRole(const QString& role);
bool isPrimaryAdmin(const std::optional<User>& user);
// True at once for the primary administrator; otherwise shows "Access Denied" and answers false.
QCoro::Task<bool> guardPrimaryAdminAccess(std::optional<User> user);

// The portal settings' "payment_integration_enabled": only true or the number 1.
bool paymentIntegrationEnabled(const QJsonObject& portalSettings);

} // namespace SettingsRules
