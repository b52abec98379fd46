/*
 * Reads loosely typed JSON values from the tenant's billing and dashboard rows and turns them into
 * display text, amounts and tones. On the billing side textOf is the gate: it decides which JSON
 * kinds count as a value, and the date, amount, label and option helpers build on it and add their
 * own fallback. Dates pass through stampOf and formatStamp. The dashboard functions take text that
 * has already been read, apart from its money, which shares the billing amount reader. The
 * functions hold no state except the compiled patterns for file names, and they answer bad input
 * with a fallback and not an error.
 */
#include "tenant_portal/models/tenant_portal_text.h"

#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/http/api_path.h"
#include "foundation/json_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Gives a date only for a JSON string that parses as ISO-8601 and is valid. Numbers and flags are
// turned away by kind because textOf accepts them and would hand their digits to the date parser.
std::optional<QDateTime> stampOf(const QJsonValue& value)
{
    const std::optional<QString> text = TenantBillingText::textOf(value);
    if (!text || value.isDouble() || value.isBool())
        return std::nullopt;
    const std::optional<JsonDateTime> parsed = JsonReaders::parseIsoDateTime(text->trimmed());
    if (!parsed || !parsed->at.isValid())
        return std::nullopt;
    return parsed->at;
}

QString formatStamp(const QJsonValue& value, bool withTime)
{
    const std::optional<QDateTime> at = stampOf(value);
    if (!at)
        return QStringLiteral("-");
    return withTime ? DateUtils::shownDayTime(*at) : DateUtils::shownDay(at);
}

} // namespace

namespace TenantBillingText {

// A JSON number goes straight to Money; the rest passes through text, so the string "1250.50" and
// the number 1250.5 mean the same amount. Null and absent are read as "0", a list or map as empty
// text.
Money amountOf(const QJsonValue& value)
{
    if (value.isDouble())
        return Money::of(value.toDouble());
    const QString text = value.isNull() || value.isUndefined() ? QStringLiteral("0") : textOf(value).value_or(QString());
    return Money::of(JsonReaders::_toDouble(QJsonValue(text)));
}

// A negative amount keeps its minus even when it rounds to no whole shilling.
QString money(const Money& amount) { return amount.shown(); }

QString signedMoney(const Money& amount) { return money(amount); }

QString formatDate(const QJsonValue& value) { return formatStamp(value, false); }

QString formatDateTime(const QJsonValue& value) { return formatStamp(value, true); }

QString capitalize(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return QStringLiteral("-");
    QString out = *text;
    return valueInWords(out);
}

// Null, absent, a list or a map have no text in textOf and so come out as "-".
QString capitalize(const QJsonValue& value) { return capitalize(textOf(value)); }

// Presence is decided by JSON kind, not by content: an empty string is still a value. Callers for
// whom empty means missing test for that themselves, as capitalize, entryTypeOptions and
// hasBillCode do.
std::optional<QString> textOf(const QJsonValue& value)
{
    if (value.isString() || value.isDouble() || value.isBool())
        return json::str(value);
    return std::nullopt;
}

// The fallback stands in for a missing key, null, a list or a map; an empty string in the row is
// returned as it is.
QString textOr(const QJsonObject& row, const QString& key, const QString& fallback)
{
    return textOf(row.value(key)).value_or(fallback);
}

Tone statusTone(const QString& status)
{
    const QString s = status.trimmed().toLower();
    if (s == QLatin1String("active") || s == QLatin1String("paid"))
        return Tone::Green;
    if (s == QLatin1String("pending") || s == QLatin1String("partially_paid"))
        return Tone::Orange;
    if (s == QLatin1String("overdue") || s == QLatin1String("unpaid"))
        return Tone::Red;
    return Tone::Grey;
}

QStringList entryTypeOptions(const QList<QJsonObject>& rows)
{
    // The set filters repeats while the list collects the first of each: charge, payment, charge
    // gives charge, payment. Types differing only in case stay separate entries.
    QSet<QString> seen;
    QStringList out;
    for (const QJsonObject& row : rows) {
        const std::optional<QString> type = textOf(row.value(QStringLiteral("entry_type")));
        if (!type || type->isEmpty() || seen.contains(*type))
            continue;
        seen.insert(*type);
        out << *type;
    }
    std::sort(out.begin(), out.end());
    return out;
}

QJsonObject parseEntryMetadata(const QJsonValue& value)
{
    if (value.isObject())
        return value.toObject();
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    // Text such as "[1]" parses without error but is no object, so both conditions are needed.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

// An entry with bill_id 7 gives a line starting "Bill #7: ". A missing amount is read as zero by
// amountOf, so the line still appears.
QStringList allocationLines(const QJsonObject& metadata)
{
    QStringList out;
    const QJsonValue allocations = metadata.value(QStringLiteral("allocations"));
    if (!allocations.isArray())
        return out;
    for (const QJsonValue& item : allocations.toArray()) {
        if (!item.isObject())
            continue;
        const QJsonObject a = item.toObject();
        out << QStringLiteral("Bill #") + textOr(a, QStringLiteral("bill_id"), QStringLiteral("-")) + QStringLiteral(": ") +
                   money(amountOf(a.value(QStringLiteral("amount"))));
    }
    return out;
}

QString paymentReference(const QJsonObject& payment)
{
    if (const auto ref = textOf(payment.value(QStringLiteral("payment_reference"))))
        return *ref;
    return textOr(payment, QStringLiteral("payment_code"), QStringLiteral("-"));
}

bool hasBillCode(const QJsonObject& row)
{
    const std::optional<QString> code = textOf(row.value(QStringLiteral("bill_code")));
    return code && !code->isEmpty() && *code != QLatin1String("-");
}

std::optional<QString> paymentIdOf(const QJsonObject& payment)
{
    const QJsonValue id = payment.value(QStringLiteral("id"));
    if (id.isDouble()) {
        const double d = id.toDouble();
        // The bound lies just under 2^53 (about 9.007e15), up to which a double holds every whole
        // number exactly; beyond it the id could name a neighbouring payment. It also keeps the
        // cast to qint64 in range. 12.0 gives "12", while 12.5 gives none.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return QString::number(qint64(d));
    }
    if (id.isString() && ApiPath::isIntegerId(id.toString()))
        return id.toString();
    return std::nullopt;
}

QString paymentLabel(const QJsonObject& payment, const QString& id)
{
    if (const auto ref = textOf(payment.value(QStringLiteral("payment_reference"))))
        return *ref;
    if (const auto code = textOf(payment.value(QStringLiteral("payment_code"))))
        return *code;
    return id;
}

// The three replacements depend on their order. "Rent #12/2025" becomes "Rent_12_2025" in the
// first; "a_#b" becomes "a__b" there and "a_b" in the second. Once runs are collapsed, at most one
// underscore is left at either end, which is all the last pattern removes. A name like "###" ends
// up empty and takes the fallback.
QString sanitizeFileBaseName(const QString& name)
{
    static const QRegularExpression disallowed(QStringLiteral("[^A-Za-z0-9_-]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    static const QRegularExpression ends(QStringLiteral("^_|_$"));
    QString out = name.trimmed();
    out.replace(disallowed, QStringLiteral("_"));
    out.replace(underscores, QStringLiteral("_"));
    out.replace(ends, QString());
    return out.isEmpty() ? QStringLiteral("download") : out;
}

} // namespace TenantBillingText

namespace TenantDashboardText {

QString money(const QJsonValue& amount)
{
    return TenantBillingText::amountOf(amount).shown();
}

QString formatTimestamp(const QString& requestedAt, const QDateTime& now)
{
    const std::optional<JsonDateTime> parsed = JsonReaders::parseIsoDateTime(requestedAt.trimmed());
    if (!parsed || !parsed->at.isValid())
        return requestedAt;
    // Positive when the request lies in the past; a future stamp gives a negative number and lands
    // in the "Just now" branch.
    const qint64 seconds = parsed->at.secsTo(now);
    const auto ago = [](qint64 n, const char* unit) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(unit) + (n >= 2 ? QStringLiteral("s") : QString()) +
               QStringLiteral(" ago");
    };
    // Units are tried from the largest down and the division drops the remainder: 172,799 seconds
    // is "1 day ago" and 90 seconds "1 minute ago". The test for under 60 comes before the
    // minutes, so "0 minute ago" cannot appear.
    if (seconds >= 86400)
        return ago(seconds / 86400, "day");
    if (seconds >= 3600)
        return ago(seconds / 3600, "hour");
    if (seconds < 60)
        return QStringLiteral("Just now");
    return ago(seconds / 60, "minute");
}

QString formatDate(const QString& text)
{
    const std::optional<JsonDateTime> parsed = JsonReaders::parseIsoDateTime(text.trimmed());
    // The caller's text comes back untrimmed when it does not parse; trimming is for the parser
    // alone.
    if (!parsed || !parsed->at.isValid())
        return text;
    return DateUtils::shownDay(std::optional<QDateTime>(parsed->at));
}

QString statusBadge(const std::optional<QString>& status)
{
    if (!status)
        return valueInWords(QStringLiteral("unknown"));
    return valueInWords(*status);
}

// Looks for the word anywhere in the status, unlike the billing tone, which wants the whole name.
// The order decides when several occur: a status containing both "pending" and "completed" is
// orange.
StatusTone statusTone(const std::optional<QString>& status)
{
    if (!status)
        return StatusTone::Grey;
    const QString s = status->toLower();
    if (s.contains(QLatin1String("pending")))
        return StatusTone::Orange;
    if (s.contains(QLatin1String("in_progress")))
        return StatusTone::Blue;
    if (s.contains(QLatin1String("completed")))
        return StatusTone::Green;
    return StatusTone::Grey;
}

} // namespace TenantDashboardText
