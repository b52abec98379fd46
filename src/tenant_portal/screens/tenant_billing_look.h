#pragma once

#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "ui/list/accent_card_delegate.h"

#include <QColor>
#include <QJsonObject>
#include <QString>

// The colours, icons and narrow cards of the tenant billing page.
namespace TenantBillingLook {

// The status chip's colour for its tone.
QColor statusColour(const QString& status);
// The section's icon.
QString icon(TenantBillingSection section);
// The narrow card of one row of the section: a bill's strip by status, an
// account entry's by entry type (lower-cased, compared whole), the others the
// section's accent fading.
AccentCard card(TenantBillingSection section, const QJsonObject& row);

}
