/*
 * Works out the texts, amounts and tones for showing settlements and ledger entries. Each function
 * takes a record or a value and returns a result without changing anything, so they can be called
 * in any order. Period dates go through the Settlement members that pick between paired fields;
 * ledger texts and dates go through ledgerText(), which turns none into an empty string.
 */
#include "landlord_portal/models/settlement_text.h"

#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/json_readers.h"
#include "tenant_portal/models/tenant_portal_text.h"

#include <QLocale>

namespace {

const QLocale& settlementLocale()
{
    static const QLocale us(QStringLiteral("en_US"));
    return us;
}

QString settlementDateText(const std::optional<QDateTime>& at, const QString& pattern)
{
    if (!at || !at->isValid())
        return QStringLiteral("-");
    return settlementLocale().toString(*at, pattern);
}

} // namespace

namespace SettlementText {

// Only none gives `missing`; a zero amount is shown as money.
QString money(const std::optional<Money>& amount, const QString& missing)
{
    return amount ? TenantBillingText::money(*amount) : missing;
}

QString fmtShort(const std::optional<QDateTime>& at) { return settlementDateText(at, QStringLiteral("MMM dd")); }
QString fmtLong(const std::optional<QDateTime>& at) { return at && at->isValid() ? DateUtils::shownDay(at) : QStringLiteral("-"); }

QString formatDate(const std::optional<QDateTime>& at)
{
    if (!at)
        return QStringLiteral("-");
    const QString text = DateUtils::shownDay(at);
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Tests presence only, in order of preference: without a settlement_date, a paid_at of 5 March
// wins over a created_at of 1 March.
std::optional<QDateTime> settlementDateOf(const Settlement& s)
{
    for (const std::optional<QDateTime>* at : {&s.settlementDate, &s.paidAt, &s.approvedAt, &s.createdAt})
        if (*at)
            return *at;
    return std::nullopt;
}

// Each end picks from its own pair, so the start may come from period_start and the end from
// settlement_period_end. A missing end gives "01/03/2025 - -".
QString periodText(const Settlement& s) { return fmtLong(s.periodStartOf()) + QStringLiteral(" - ") + fmtLong(s.periodEndOf()); }
QString shortPeriodText(const Settlement& s) { return periodText(s); }

QString titleOf(const Settlement& s)
{
    if (s.settlementCode)
        return *s.settlementCode;
    return QStringLiteral("Settlement #") + (s.id ? QString::number(*s.id) : QStringLiteral("N/A"));
}

// Knows settlement statuses and ledger entry types alike. "approved" and "calculated" fall to
// blue-grey here, though detailTone() gives them tones of their own.
ListTone listTone(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("paid") || s == QLatin1String("credit"))
        return ListTone::Green;
    if (s == QLatin1String("pending") || s == QLatin1String("debit"))
        return ListTone::Orange;
    if (s == QLatin1String("draft"))
        return ListTone::Grey;
    if (s == QLatin1String("cancelled"))
        return ListTone::Red;
    return ListTone::BlueGrey;
}

QString chipText(const std::optional<QString>& status)
{
    return status && !status->isEmpty() ? valueInWords(*status) : QStringLiteral("-");
}

DetailTone detailTone(const std::optional<QString>& status)
{
    // None becomes an empty string, which matches no name below and ends as Other.
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("paid"))
        return DetailTone::Paid;
    if (s == QLatin1String("approved"))
        return DetailTone::Approved;
    if (s == QLatin1String("calculated"))
        return DetailTone::Calculated;
    if (s == QLatin1String("pending"))
        return DetailTone::Pending;
    if (s == QLatin1String("cancelled"))
        return DetailTone::Cancelled;
    return DetailTone::Other;
}

QString ledgerText(const QJsonValue& value) { return TenantBillingText::textOf(value).value_or(QString()); }

Money ledgerNumber(const QJsonValue& value) { return TenantBillingText::amountOf(value); }

QString ledgerDay(const QJsonValue& createdAt)
{
    const QString text = ledgerText(createdAt);
    if (createdAt.isNull() || createdAt.isUndefined())
        return QStringLiteral("-");
    // A text that does not read as a day is cut to ten characters: "not a date at all" shows as
    // "not a date".
    return DateUtils::shownDay(text).value_or(text.left(10));
}

QString formatLedgerDate(const QJsonValue& createdAt)
{
    const QString text = ledgerText(createdAt);
    // Tests the text rather than the value, so an empty string gives "-" just as null does.
    if (text.isEmpty())
        return QStringLiteral("-");
    if (const std::optional<JsonDateTime> at = JsonReaders::parseIsoDateTime(text); at && at->at.isValid())
        return DateUtils::shownDay(std::optional<QDateTime>(at->at));
    return text.left(10);
}

bool isCredit(const QJsonObject& entry)
{
    // An entry without entry_type reads as an empty text and so is no credit.
    return ledgerText(entry.value(QStringLiteral("entry_type"))).toLower() == QLatin1String("credit");
}

}
