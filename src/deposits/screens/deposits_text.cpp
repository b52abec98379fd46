/*
 * Turns JSON rows and filter state into the texts, amounts and colours that the deposits pages
 * show. Scalars mostly pass through textOf and money through amountOf, so a missing or oddly typed
 * field ends in a fallback such as "N/A" instead of an error. The functions hold no state and
 * depend only on their arguments, the local time zone and the helpers they call.
 */
#include "deposits/screens/deposits_text.h"

#include "deposits/controllers/deposits_ledger_controller.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/json_readers.h"
#include "ui/theme/material_colors.h"

#include <QLocale>

namespace DepositsText {

QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// An amount that cannot be read becomes a default Money, so callers cannot tell it from a field
// that held that value.
Money amountOf(const QJsonValue& value) { return Money::read(value).value_or(Money()); }

QString ledgerMoney(const QJsonObject& row, const char* key)
{
    const Money amount = amountOf(row.value(QLatin1String(key)));
    // Shillings as every page shows money; a row in another currency keeps its code.
    const QString currency = textOf(row.value(QStringLiteral("currency"))).trimmed();
    // A missing or blank currency counts as KES, and case is ignored, so " kes " takes this branch
    // too. "USD" falls through and is put before the amount grouped with two decimals.
    if (currency.isEmpty() || currency.compare(QLatin1String("KES"), Qt::CaseInsensitive) == 0)
        return amount.shown();
    return currency + QLatin1Char(' ') + amount.grouped(2);
}

QString ledgerTenant(const QJsonObject& row)
{
    return textOf(row.value(QStringLiteral("first_name"))) + QLatin1Char(' ') + textOf(row.value(QStringLiteral("last_name")));
}

QString shortDay(const QJsonValue& value)
{
    const std::optional<JsonDateTime> at = JsonReaders::parseIsoDateTime(textOf(value));
    if (!at)
        return QStringLiteral("N/A");
    // A UTC time moves to the local zone before its day is taken, since the day can differ: 22:30
    // UTC on the 5th is already the 6th at UTC+3. Other times keep the day they were written with.
    // Day and month are not zero-padded, unlike in detailsDay.
    const QDate d = at->isUtc() ? at->at.toLocalTime().date() : at->at.date();
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QColor ledgerEdge(const QJsonObject& row)
{
    // Only a balance that reads as positive is orange; zero and negative ones are green.
    return amountOf(row.value(QStringLiteral("unpaid_balance"))).isPositive() ? Material::orange : Material::green;
}

QList<QPair<QString, QString>> ledgerSummary(const DepositsLedgerController& c)
{
    auto day = [](const std::optional<QDate>& d) {
        return d ? QStringLiteral("%1/%2/%3").arg(d->day()).arg(d->month()).arg(d->year()) : QStringLiteral("Any");
    };
    const QString search = c.searchQuery().trimmed();
    // The id decides whether a tenant filter is set: a name without an id is ignored, and an id
    // without a name shows as "Tenant".
    const QString tenant = c.selectedTenantId() ? c.selectedTenantName().value_or(QStringLiteral("Tenant")) : QString();
    const QString lease = c.selectedLeaseId().value_or(QString());
    // One bound is enough to show a range, and the open end reads "Any", so a start alone gives
    // that day followed by " to Any".
    const bool dates = c.startDate() || c.endDate();
    return {{QStringLiteral("Search"), search.isEmpty() ? QStringLiteral("No search applied") : search},
            {QStringLiteral("Tenant"), tenant.isEmpty() ? QStringLiteral("All tenants") : tenant},
            {QStringLiteral("Lease"), lease.isEmpty() ? QStringLiteral("All leases") : lease},
            {QStringLiteral("Date Range"),
             dates ? day(c.startDate()) + QStringLiteral(" to ") + day(c.endDate()) : QStringLiteral("All dates")}};
}

// Matching ignores case, and a status outside the four known ones gets the grey set.
StatusColours statusColours(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("pending"))
        return {Material::orange100, Material::orange800, Material::orange, Material::orange50, Material::orange200};
    if (s == QLatin1String("approved"))
        return {Material::green100, Material::green800, Material::green, Material::green50, Material::green200};
    if (s == QLatin1String("rejected"))
        return {Material::red100, Material::red800, Material::red, Material::red50, Material::red200};
    if (s == QLatin1String("paid"))
        return {Material::blue100, Material::blue800, Material::blue, Material::blue50, Material::blue200};
    return {Material::grey100, Material::grey800, Material::grey500, Material::grey50, Material::grey200};
}

QString statusText(const QJsonObject& row)
{
    const QJsonValue v = row.value(QStringLiteral("status"));
    return v.isString() ? valueInWords(v.toString()) : QStringLiteral("N/A");
}

QString requestAmount(const QJsonValue& value)
{
    // Null or absent gives "0.00", but a string is shown exactly as received, so an empty one
    // stays empty. A number goes through textOf without grouping or padding: 1500 gives "1500".
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("0.00");
    const QString text = textOf(value);
    return text.isEmpty() && !value.isString() ? QStringLiteral("0.00") : text;
}

QString requestDay(const QJsonValue& value)
{
    const std::optional<JsonDateTime> at = JsonReaders::parseIsoDateTime(textOf(value));
    if (!at)
        return QStringLiteral("N/A");
    return DateUtils::shownDay(std::optional<QDateTime>(at->at));
}

QString requestPlace(const QJsonObject& row)
{
    const QJsonValue property = row.value(QStringLiteral("property_name"));
    // "N/A" stands in only when the name is not a string; an empty name is kept. "Palm Court" with
    // unit "B4" gives "Palm Court - B4", and an empty unit adds no dash.
    QString place = property.isString() ? property.toString() : QStringLiteral("N/A");
    const QJsonValue unit = row.value(QStringLiteral("unit_label"));
    if (unit.isString() && !unit.toString().isEmpty())
        place += QStringLiteral(" - ") + unit.toString();
    return place;
}

QString requestTenant(const QJsonObject& row) { return ledgerTenant(row); }

QString detailsMoney(const QJsonValue& value)
{
    return amountOf(value).shown();
}

QString tenantFullName(const QJsonObject& request)
{
    // A missing tenant object reads as an empty one, so the lookup falls through to the request's
    // own full name and then to the separate name parts. Trimming first makes a name of only
    // spaces count as missing.
    const QJsonObject tenant = request.value(QStringLiteral("tenant")).toObject();
    const QString full = textOf(tenant.value(QStringLiteral("full_name"))).trimmed();
    if (!full.isEmpty())
        return full;
    const QString own = textOf(request.value(QStringLiteral("tenant_full_name"))).trimmed();
    if (!own.isEmpty())
        return own;
    QStringList parts;
    for (const char* key : {"first_name", "last_name"}) {
        const QString part = textOf(request.value(QLatin1String(key))).trimmed();
        // Skipping blank parts before the join keeps a lone first or last name free of stray
        // spaces.
        if (!part.isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("N/A") : parts.join(QLatin1Char(' '));
}

QString detailsDay(const QJsonValue& value)
{
    const std::optional<JsonDateTime> at = JsonReaders::parseIsoDateTime(textOf(value));
    if (!at)
        return QStringLiteral("N/A");
    return (at->isUtc() ? at->at.toLocalTime() : at->at).toString(QStringLiteral("dd/MM/yyyy"));
}

QString reviewAmountText(const Money& amount) { return amount.shortest(); }

QString transactionType(const QJsonObject& row)
{
    const QJsonValue v = row.value(QStringLiteral("transaction_type"));
    return v.isString() ? valueInWords(v.toString()) : QStringLiteral("N/A");
}

// With both names missing ledgerTenant gives a single space, which the trim reduces to an empty
// string.
QString transactionTenant(const QJsonObject& row) { return ledgerTenant(row).trimmed(); }

// These words differ from those of transactionChip: only "refund" is known to both, red here and
// orange there. Other types get grey.
QColor transactionAccent(const QString& type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("deposit"))
        return QColor(0x4C, 0xAF, 0x50);
    if (t == QLatin1String("refund"))
        return QColor(0xF4, 0x43, 0x36);
    if (t == QLatin1String("adjustment"))
        return QColor(0xFF, 0x98, 0x00);
    return QColor(0x9E, 0x9E, 0x9E);
}

ChipColours transactionChip(const QString& type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("credit"))
        return {QColor(0xE8, 0xF5, 0xE9), QColor(0xA5, 0xD6, 0xA7), QColor(0x2E, 0x7D, 0x32)};
    if (t == QLatin1String("debit"))
        return {QColor(0xFF, 0xEB, 0xEE), QColor(0xEF, 0x9A, 0x9A), QColor(0xC6, 0x28, 0x28)};
    if (t == QLatin1String("refund"))
        return {QColor(0xFF, 0xF3, 0xE0), QColor(0xFF, 0xCC, 0x80), QColor(0xEF, 0x6C, 0x00)};
    if (t == QLatin1String("payment"))
        return {QColor(0xE3, 0xF2, 0xFD), QColor(0x90, 0xCA, 0xF9), QColor(0x15, 0x65, 0xC0)};
    return {QColor(0xFA, 0xFA, 0xFA), QColor(0xEE, 0xEE, 0xEE), QColor(0x42, 0x42, 0x42)};
}

QString transactionDay(const QJsonValue& value)
{
    const QString text = textOf(value);
    const std::optional<JsonDateTime> at = JsonReaders::parseIsoDateTime(text);
    // A value that is not a date is shown as received instead of "N/A", so an absent one gives an
    // empty string.
    if (!at)
        return text;
    return (at->isUtc() ? at->at.toLocalTime() : at->at).toString(QStringLiteral("dd/MM/yyyy"));
}

QString shortEmail(const QString& email)
{
    // An address of 30 characters stays whole; one of 31 keeps its first 27 plus three dots, so
    // the result never exceeds 30.
    return email.size() > 30 ? email.left(27) + QStringLiteral("...") : email;
}

} // namespace DepositsText
