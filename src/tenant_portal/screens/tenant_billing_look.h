#pragma once

#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "ui/list/accent_card_delegate.h"

#include <QColor>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <optional>

// The colours, icons and narrow cards of the tenant billing page.
namespace TenantBillingLook {

// The status chip's colour for its tone.
QColor toneColour(TenantBillingText::Tone tone);
QColor statusColour(const QString& status);
// A bill card's strip by status (lower-cased, compared whole), top to bottom.
QPair<QColor, QColor> statusGradient(const std::optional<QString>& status);
// An account entry card's strip by entry type (lower-cased, compared whole).
QPair<QColor, QColor> entryTypeGradient(const std::optional<QString>& entryType);
// The section's accent and icon.
QColor accent(TenantBillingSection section);
QString icon(TenantBillingSection section);
// Leases and bills show a status chip at the card's top right, the others plain text.
bool usesStatusChipInCards(TenantBillingSection section);
// The narrow card of one row of the section.
AccentCard card(TenantBillingSection section, const QJsonObject& row);

}
