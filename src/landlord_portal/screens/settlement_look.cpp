/*
 * Turns settlements and ledger entries into the colours, chips and cards that the landlord's
 * settlement pages draw. SettlementText decides which tone a status has, and the functions here
 * map that tone to colours: listColour() serves the list chips and card badges, detailChip() has a
 * palette of its own. The functions keep no state, but some read the current theme when called, so
 * their result has to be made again after a theme change.
 */
#include "landlord_portal/screens/settlement_look.h"

#include "foundation/formatting/string_format.h"
#include "foundation/i18n/translations.h"
#include "landlord_portal/models/settlement_text.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QPushButton>

namespace {

namespace ST = SettlementText;

// Also the colour of a card's net payable and of ledger credits; the red below marks ledger
// debits.
const QColor kSettlementGreen(0x2E, 0x7D, 0x32);
const QColor kSettlementRed(0xD3, 0x2F, 0x2F);

// A missing count reads as zero: no value with "Units" gives "0 Units".
QString countTag(const std::optional<qint64>& n, const char* noun)
{
    return QString::number(n.value_or(0)) + QLatin1Char(' ') + QLatin1String(noun);
}

} // namespace

namespace SettlementLook {

// BlueGrey leaves the switch for the last return, so a colour comes back on every path. An absent
// status is passed in as an empty string by the callers.
QColor listColour(const QString& status)
{
    switch (ST::listTone(status)) {
    case ST::ListTone::Green:
        return kSettlementGreen;
    case ST::ListTone::Orange:
        return QColor(0xEF, 0x6C, 0x00);
    case ST::ListTone::Grey:
        return Material::grey600;
    case ST::ListTone::Red:
        return kSettlementRed;
    case ST::ListTone::BlueGrey:
        break;
    }
    return Material::blueGrey;
}

QVariant listChip(const QString& status)
{
    const QColor colour = listColour(status);
    // A copy, so that the opacity set next applies to the fill and the text keeps the full colour.
    QColor fill = colour;
    fill.setAlphaF(0.1);
    return StatusChipDelegate::colours(fill, colour);
}

// Each tone has a pale fill, a stronger border and a dark text colour, in the field order of
// ChipColours. QColor ignores the alpha part of such a number, so six digits give an opaque
// colour.
ChipColours detailChip(const std::optional<QString>& status)
{
    switch (ST::detailTone(status)) {
    case ST::DetailTone::Paid:
        return {QColor(0xE8F5E9), QColor(0xA5D6A7), QColor(0x2E7D32)};
    case ST::DetailTone::Approved:
        return {QColor(0xE3F2FD), QColor(0x90CAF9), QColor(0x1565C0)};
    case ST::DetailTone::Calculated:
        return {QColor(0xFFF3E0), QColor(0xFFCC80), QColor(0xEF6C00)};
    case ST::DetailTone::Pending:
        return {QColor(0xFFFDE7), QColor(0xFFF59D), QColor(0xF9A825)};
    case ST::DetailTone::Cancelled:
        return {QColor(0xFFEBEE), QColor(0xEF9A9A), QColor(0xC62828)};
    case ST::DetailTone::Other:
        break;
    }
    return {QColor(0xFAFAFA), QColor(0xEEEEEE), QColor(0x424242)};
}

// Keeps the order of the options, value first and label second.
QList<QPair<QString, QString>> pairs(const QList<ChoiceOption>& options)
{
    QList<QPair<QString, QString>> out;
    for (const ChoiceOption& o : options)
        out.append({o.value, o.label});
    return out;
}

ListPageScaffold::Options scaffoldOptions(const QString& title, const QString& emptyText)
{
    ListPageScaffold::Options o;
    o.title = title;
    o.refresh = true;
    o.narrowFiltersSheet = true;
    o.tableKeepsHeader = true;
    o.errorsReportedElsewhere = true;
    o.keepRowsOnError = true;
    o.reloadPageOnWiden = true;
    o.emptyIcon = QStringLiteral("receipt");
    o.emptyTitle = emptyText;
    return o;
}

// The single arg() fills both places marked %1, so text and border share the primary colour. The
// colour is fixed when this runs; a button styled earlier keeps its old one until it is styled
// again.
void styleOutlined(QPushButton* button)
{
    const AppTheme theme = ThemeController::current();
    button->setFixedHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                         " border-radius: 10px; padding: 0 16px; font-weight: 600; }"
                                         "QPushButton:focus { border-width: 2px; }")
                              .arg(UiKit::css(theme.primary)));
}

QString searchLine(const QString& search)
{
    const QString trimmed = search.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("None") : trimmed;
}

// The card form of a settlement. rows and rowColours are parallel lists: each row is followed by
// its colour, and an invalid QColor() stands for a row without one. Leaving one out would shift
// the colours of the rows after it.
AccentCard settlementCard(const Settlement& s)
{
    AccentCard card;
    card.icon = QStringLiteral("receipt");
    card.tile = ThemeController::current().primary;
    card.title = ST::titleOf(s);
    // Only a missing name gets the translated fallback; an empty one stays empty.
    card.subtitle = s.landlordName ? *s.landlordName : trKey(QStringLiteral("not_available"));
    card.badge = ST::chipText(s.status);
    card.badgeColour = listColour(s.status.value_or(QString()));
    card.rows.append({QStringLiteral("Net Payable"), ST::money(s.netOf())});
    card.rowColours.append(kSettlementGreen);
    card.rows.append({QStringLiteral("Period"), ST::shortPeriodText(s)});
    card.rowColours.append(QColor());
    card.rows.append({QStringLiteral("Date"), ST::fmtLong(ST::settlementDateOf(s))});
    card.rowColours.append(QColor());
    // Panel entries with an empty label carry a value alone. The two counts are always there, the
    // payment method only when it has text.
    card.panel.append({QString(), countTag(s.propertiesCount, "Properties")});
    card.panel.append({QString(), countTag(s.unitsCount, "Units")});
    if (s.paymentMethod && !s.paymentMethod->isEmpty())
        card.panel.append({QString(), valueInWords(*s.paymentMethod), QColor(0x15, 0x65, 0xC0)});
    return card;
}

// The card form of a ledger entry, read from raw JSON. Whether it is a credit decides the accent,
// tile, arrow, sign and amount colour together; the badge takes its colour from the entry type.
AccentCard ledgerCard(const QJsonObject& entry)
{
    const bool credit = ST::isCredit(entry);
    const QColor colour = credit ? kSettlementGreen : kSettlementRed;
    const QJsonValue type = entry.value(QStringLiteral("entry_type"));
    const QString typeText = ST::ledgerText(type);
    const QJsonValue reference = entry.value(QStringLiteral("reference_type"));
    AccentCard card;
    card.accent = colour;
    card.icon = credit ? QStringLiteral("arrow-down-left") : QStringLiteral("arrow-up-right");
    card.tile = colour;
    // Null and absent both read "-", which is tested on the JSON value because the text made from
    // it no longer tells the two from an empty string.
    card.title = reference.isNull() || reference.isUndefined() ? QStringLiteral("-") : valueInWords(ST::ledgerText(reference));
    card.subtitle = ST::formatLedgerDate(entry.value(QStringLiteral("created_at")));
    card.badge = type.isNull() || type.isUndefined() ? QStringLiteral("-") : ST::chipText(typeText);
    card.badgeColour = listColour(typeText);
    // The sign is written by hand below, so the stored one is removed first: a debit held as -500
    // is shown as "- " followed by the money text for 500.
    const Money amount = ST::ledgerNumber(entry.value(QStringLiteral("amount"))).abs();
    card.rows.append({QStringLiteral("Amount"), (credit ? QStringLiteral("+ ") : QStringLiteral("- ")) + ST::money(amount)});
    card.rowColours.append(colour);
    // Unlike the amount, the balance keeps its own sign.
    card.rows.append({QStringLiteral("Running Balance"),
                      ST::money(ST::ledgerNumber(entry.value(QStringLiteral("balance_after"))))});
    card.rowColours.append(QColor());
    const QString description = ST::ledgerText(entry.value(QStringLiteral("description")));
    if (!description.isEmpty())
        card.panel.append({QStringLiteral("Description"), description});
    return card;
}

}
