/*
 * Works out what the bill page shows from a bill record, its line item maps and its payment maps:
 * balances, labels, chip colours, dates, and whether the bill can be paid or edited. The functions
 * change nothing they are given and lean on one another: payable rests on outstanding, and
 * lineAmount on unitPrice and quantity. Absent or unreadable input falls to a default such as
 * "N/A", zero or one instead of failing. Statuses are compared in lower case.
 */
#include "billing/screens/bill_details_values.h"

#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/json_readers.h"
#include "ui/theme/material_colors.h"

#include <QJsonValue>

namespace BillDetailsValues {

namespace {
QString bdvLower(const OptText& text) { return text.value_or(QString()).toLower(); }

// Only strings and numbers count as text. A missing key, null, boolean, list or object gives none,
// while an empty string is still a value and stops a caller's fallback.
OptText bdvText(const QJsonObject& m, const char* key)
{
    const QJsonValue v = m.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return json::str(v);
    return std::nullopt;
}
}

Money outstanding(const Billing& bill)
{
    // A stored balance wins even when it is zero or differs from the sum. Without one, amount 1000
    // and paid 400 give 600; an overpaid bill comes out negative, which payable turns down.
    if (bill.outstandingAmount)
        return *bill.outstandingAmount;
    return bill.amount.value_or(Money()) - bill.paidAmount.value_or(Money());
}

bool payable(const Billing& bill)
{
    const QString s = bdvLower(bill.status);
    // A voided or cancelled bill owes nothing, whatever its balance reads.
    return s != QLatin1String("paid") && s != QLatin1String("voided") && s != QLatin1String("cancelled")
        && outstanding(bill).isPositive();
}

bool editable(const Billing& bill)
{
    // Unlike payable, this looks at the status alone, so neither a cancelled status nor a zero
    // balance stops editing.
    const QString s = bdvLower(bill.status);
    return s != QLatin1String("paid") && s != QLatin1String("voided");
}


QString money(const Money& amount) { return amount.shown(); }

QString typeLabel(const OptText& type)
{
    // Only an absent type reads as rent; an empty one matches no label and goes on to
    // valueInWords.
    const QString t = type.value_or(QStringLiteral("rent"));
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("rent"), QStringLiteral("Rent")},
        {QStringLiteral("utility"), QStringLiteral("Utility")},
        {QStringLiteral("maintenance"), QStringLiteral("Maintenance")},
        {QStringLiteral("deposit"), QStringLiteral("Deposit")},
        {QStringLiteral("penalty"), QStringLiteral("Penalty")},
        {QStringLiteral("other"), QStringLiteral("Other")},
    };
    for (const auto& [value, label] : labels)
        if (t.toLower() == value)
            return label;
    return valueInWords(t);
}

QString statusText(const OptText& status) { return status ? valueInWords(*status) : QStringLiteral("N/A"); }

ChipColors statusColors(const OptText& status)
{
    const QString s = bdvLower(status);
    if (s == QLatin1String("paid"))
        return {Material::green50, Material::green200, Material::green800};
    if (s == QLatin1String("partial") || s == QLatin1String("partially_paid"))
        return {Material::blue50, Material::blue200, Material::blue800};
    if (s == QLatin1String("pending") || s == QLatin1String("draft") || s == QLatin1String("issued"))
        return {Material::orange50, Material::orange200, Material::orange800};
    if (s == QLatin1String("overdue"))
        return {Material::red50, Material::red200, Material::red800};
    return {Material::grey100, Material::grey300, Material::grey800};
}

QString dateText(const OptDate& date)
{
    if (!date)
        return QStringLiteral("N/A");
    return DateUtils::shownDay(std::optional<QDateTime>(date->at));
}

QString localDay(const OptDate& date)
{
    if (!date)
        return QStringLiteral("N/A");
    // The shift to local time comes before the date is taken, so 22:30 UTC on the 4th shows as the
    // 5th at UTC+3.
    return date->at.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

double quantity(const QJsonObject& item)
{
    // A missing or unreadable quantity counts as one, so an item with just a unit price still has
    // an amount; a stored 0 stays 0.
    return JsonReaders::_toDouble(item.value(QLatin1String("quantity"))).value_or(1);
}

// Fifteen significant digits drop trailing zeros and binary noise: 2.0 gives "2" and 2.5 gives
// "2.5".
QString quantityText(const QJsonObject& item) { return QString::number(quantity(item), 'g', 15); }

Money unitPrice(const QJsonObject& item) { return Money::read(item.value(QLatin1String("unit_price"))).value_or(Money()); }

Money lineAmount(const QJsonObject& item)
{
    if (const auto a = Money::read(item.value(QLatin1String("amount"))))
        return *a;
    return unitPrice(item).times(quantity(item));
}

QString paymentReference(const QJsonObject& payment)
{
    if (const auto r = bdvText(payment, "payment_reference"))
        return *r;
    return bdvText(payment, "payment_code").value_or(QStringLiteral("N/A"));
}

QString paymentMethod(const QJsonObject& payment)
{
    const auto m = bdvText(payment, "payment_method");
    return m ? valueInWords(*m) : QStringLiteral("N/A");
}

std::optional<QString> paymentDate(const QJsonObject& payment)
{
    const auto text = bdvText(payment, "paid_on");
    if (!text)
        return std::nullopt;
    // The parsed stamp is formatted from its date; text that does not parse is shown unchanged.
    if (const auto d = JsonReaders::parseIsoDateTime(*text))
        return DateUtils::shownDay(std::optional<QDateTime>(d->at));
    return *text;
}

Money paymentAmount(const QJsonObject& payment) { return Money::read(payment.value(QLatin1String("amount"))).value_or(Money()); }

std::optional<QString> latestReceiptId(const QList<QJsonObject>& payments)
{
    // Points into the caller's list, which must stay unchanged during the loop.
    const QJsonObject* best = nullptr;
    std::optional<QDateTime> bestAt;
    qint64 bestId = 0;
    for (const QJsonObject& p : payments) {
        const QJsonValue idValue = p.value(QLatin1String("id"));
        if (idValue.isNull() || idValue.isUndefined() || json::str(idValue).isEmpty())
            continue;
        const auto parsed = JsonReaders::_toDateTime(p.value(QLatin1String("paid_on")));
        const std::optional<QDateTime> at = parsed ? std::optional<QDateTime>(parsed->at) : std::nullopt;
        // An id that is no whole number ranks as 0 in a tie but can still win by date.
        const qint64 id = JsonReaders::_toInt(idValue).value_or(0);
        // A payment without a readable date counts as the oldest.
        const bool later = !best || (at && (!bestAt || *at > *bestAt)) || (at == bestAt && id > bestId);
        // With id 7 on 1 March, id 9 undated and id 8 on 1 March, 7 is taken first, 9 cannot
        // displace a dated payment, and 8 wins the tie. Two undated payments also tie, so the
        // higher id wins.
        if (later) {
            best = &p;
            bestAt = at;
            bestId = id;
        }
    }
    if (!best)
        return std::nullopt;
    return json::str(best->value(QLatin1String("id")));
}

}
