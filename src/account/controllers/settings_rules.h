#pragma once

#include "auth/models/user.h"
#include "foundation/router/route_table.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// What the settings page decides from the user and the location.
namespace SettingsRules {

// The settings route's hosted routes carry Notifications or PaymentChannels as their section.
enum class Section { Main, Notifications, PaymentChannels, Other };

// The settings route itself is the main list; a location below it shows the
// section of its hosted route, Other when none matches.
Section sectionForLocation(const RouteMatch& hosted);
// Translated title of a section.
QString titleForSection(Section section);

QString extractUserRole(const std::optional<User>& user);
QString normalizeRole(const QString& role);
bool isPrimaryAdmin(const std::optional<User>& user);
// True at once for the primary administrator; otherwise shows "Access Denied" and answers false.
QCoro::Task<bool> guardPrimaryAdminAccess(std::optional<User> user);

// The portal settings' "payment_integration_enabled": only true or the number 1.
bool paymentIntegrationEnabled(const QJsonObject& portalSettings);

} // namespace SettingsRules
