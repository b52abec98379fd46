/*
 * Maps one billing row to the accent card that shows it, with texts, badge, buttons and colours
 * chosen by section. The card starts from the section's own colour and icon, and the section's
 * case then fills in the rest. Bills and account entries also replace the accent strip with a
 * gradient picked by status or entry type. The helpers above it are plain lookups, and no state is
 * kept between calls.
 */
#include "tenant_portal/screens/tenant_billing_look.h"

#include "tenant_portal/models/tenant_portal_text.h"
#include "ui/theme/material_colors.h"

namespace {

using namespace TenantBillingText;

// QColor::fromRgb() ignores the alpha byte, so six-digit values such as 0x34D399 come out fully
// opaque.
QColor hex(QRgb rgb) { return QColor::fromRgb(rgb); }

// The default strip: the colour itself, fading to the same colour at 60% opacity.
QPair<QColor, QColor> lookAccentFade(const QColor& c) { return {c, Material::withOpacity(c, 0.6)}; }

// Grey leaves the switch for the return below, which also gives any value outside the enum a
// colour.
QColor lookToneColour(Tone tone)
{
    switch (tone) {
    case Tone::Green: return Material::green600;
    case Tone::Orange: return Material::orange;
    case Tone::Red: return Material::red600;
    case Tone::Grey: break;
    }
    return Material::grey600;
}

// Compares in lower case, so "PAID" and "paid" get the same pair. A missing status becomes an
// empty string, matches nothing and ends at the grey pair, as an unfamiliar word does.
QPair<QColor, QColor> lookStatusGradient(const std::optional<QString>& status)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("paid"))
        return {hex(0x34D399), hex(0x059669)};
    if (s == QLatin1String("partially_paid") || s == QLatin1String("pending"))
        return {hex(0xFBBF24), hex(0xD97706)};
    if (s == QLatin1String("unpaid") || s == QLatin1String("deducted"))
        return {hex(0xF87171), hex(0xDC2626)};
    if (s == QLatin1String("fully_refunded"))
        return {hex(0x60A5FA), hex(0x2563EB)};
    if (s == QLatin1String("partial_refund"))
        return {hex(0xA78BFA), hex(0x7C3AED)};
    return {hex(0x9CA3AF), hex(0x4B5563)};
}

// Works like the status lookup and reuses its pairs: a charge has the red of an unpaid bill, a
// credit the green of a paid one. A missing or unfamiliar type is grey.
QPair<QColor, QColor> lookEntryGradient(const std::optional<QString>& entryType)
{
    const QString t = entryType.value_or(QString()).toLower();
    if (t == QLatin1String("charge"))
        return {hex(0xF87171), hex(0xDC2626)};
    if (t == QLatin1String("credit"))
        return {hex(0x34D399), hex(0x059669)};
    if (t == QLatin1String("refund"))
        return {hex(0x60A5FA), hex(0x2563EB)};
    if (t == QLatin1String("adjustment"))
        return {hex(0xA78BFA), hex(0x7C3AED)};
    return {hex(0x9CA3AF), hex(0x4B5563)};
}

QColor lookAccent(TenantBillingSection section)
{
    switch (section) {
    case TenantBillingSection::leases: return Material::indigo;
    case TenantBillingSection::bills: return Material::orange;
    case TenantBillingSection::payments: return Material::green;
    case TenantBillingSection::account: break;
    }
    return Material::blue;
}

} // namespace

namespace TenantBillingLook {

// Goes through statusTone(), so a badge's colour is decided apart from the strip's: a new status
// word may need a change there and in lookStatusGradient().
QColor statusColour(const QString& status) { return lookToneColour(statusTone(status)); }

QString icon(TenantBillingSection section)
{
    switch (section) {
    case TenantBillingSection::leases: return QStringLiteral("file-text");
    case TenantBillingSection::bills: return QStringLiteral("receipt");
    case TenantBillingSection::payments: return QStringLiteral("credit-card");
    case TenantBillingSection::account: break;
    }
    return QStringLiteral("list-details");
}

// Fields that a section does not set keep AccentCard's defaults; bills, for example, get no
// buttons.
AccentCard card(TenantBillingSection section, const QJsonObject& row)
{
    AccentCard c;
    const QColor tint = lookAccent(section);
    c.tint = tint;
    c.icon = icon(section);
    c.tile = tint;
    // Only a default: the bills and account cases replace it, while tint and tile keep the
    // section's colour.
    QPair<QColor, QColor> strip = lookAccentFade(tint);
    const auto value = [&row](const char* key) { return row.value(QLatin1String(key)); };
    // Label and colour come from the same text, so a missing status shows "-" in the colour
    // statusColour() gives for "-". Leases and bills use it; payments and account entries fill
    // `trailing` instead.
    const auto chip = [&c](const QJsonValue& status) {
        const QString text = textOf(status).value_or(QStringLiteral("-"));
        c.badge = capitalize(std::optional<QString>(text));
        c.badgeColour = statusColour(text);
    };
    switch (section) {
    case TenantBillingSection::leases:
        // Each half falls back on its own: a row without a unit reads "Hill House / -".
        c.title = textOr(row, QStringLiteral("property_name"), QStringLiteral("-")) + QStringLiteral(" / ") +
                  textOr(row, QStringLiteral("unit_label"), QStringLiteral("-"));
        c.subtitle = textOr(row, QStringLiteral("lease_code"), QStringLiteral("-"));
        chip(value("lease_status"));
        c.footLabel = QStringLiteral("Total Amount");
        c.footValue = money(amountOf(value("rent_amount")));
        // The keys are what tells the buttons apart; nothing is connected here, so renaming one
        // also affects the code that handles the clicks.
        c.buttons = {{.key = QStringLiteral("view"), .text = QStringLiteral("Details"), .tooltip = QStringLiteral("View details")},
                     {.key = QStringLiteral("terminate"), .icon = QStringLiteral("door-exit"), .colour = Material::red600,
                      .tooltip = QStringLiteral("Terminate Lease")}};
        break;
    case TenantBillingSection::bills:
        c.title = textOr(row, QStringLiteral("bill_code"), QStringLiteral("-"));
        c.subtitle = capitalize(value("bill_type"));
        chip(value("status"));
        strip = lookStatusGradient(textOf(value("status")));
        c.footLabel = QStringLiteral("Total Amount");
        c.footValue = money(amountOf(value("amount")));
        break;
    case TenantBillingSection::payments:
        c.title = paymentReference(row);
        c.subtitle = capitalize(value("payment_method"));
        // Adds the bill only when there is one, as in " • Bill: B-12" after the payment method.
        if (hasBillCode(row))
            c.subtitle += QStringLiteral(" • Bill: ") + textOr(row, QStringLiteral("bill_code"), QString());
        c.trailing = formatDate(value("paid_on"));
        c.footLabel = QStringLiteral("Total Amount");
        c.footValue = money(amountOf(value("amount")));
        c.buttons = {{.key = QStringLiteral("view"), .icon = QStringLiteral("eye"), .tooltip = QStringLiteral("View details")},
                     {.key = QStringLiteral("receipt"), .icon = QStringLiteral("download"),
                      .tooltip = QStringLiteral("Download receipt")}};
        break;
    case TenantBillingSection::account:
        c.title = capitalize(value("entry_type"));
        c.subtitle = textOr(row, QStringLiteral("description"), QStringLiteral("-"));
        // Descriptions are free text, so this section allows a second line.
        c.subtitleLines = 2;
        c.trailing = signedMoney(amountOf(value("balance_after")));
        strip = lookEntryGradient(textOf(value("entry_type")));
        c.footLabel = QStringLiteral("Amount");
        c.footValue = signedMoney(amountOf(value("amount")));
        c.buttons = {{.key = QStringLiteral("view"), .text = QStringLiteral("Details"),
                      .tooltip = QStringLiteral("View transaction details")}};
        break;
    }
    // Set after the switch, so that a strip replaced by a case above takes effect.
    c.accent = strip.first;
    c.accentEnd = strip.second;
    return c;
}

}
