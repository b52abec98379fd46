/*
 * Turns deposit records into the strings, colours and amounts the deposit pages draw, with no
 * state between calls. Callers pass a Deposit or one of its optional fields; the amount pickers
 * (heldOf, unpaidOf, txHeldOf) choose a figure, and amount, cardAmount or ksh then put it into
 * words. The two page sections have their own fallbacks: the my-deposits helpers give a dash for a
 * missing value, the transaction helpers "N/A". Status and type texts are lowered before they are
 * matched, and an unlisted one ends in grey. The accent gradients are looked up from the result of
 * statusColour, so those functions have to change together.
 */
#include "tenant_portal/models/tenant_deposits_text.h"

#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/money/money.h"

#include <QLocale>

namespace {

const QString kDepositNone = QStringLiteral("\u2014");

// A missing text becomes an empty one, which matches none of the names compared below, so the
// callers need no separate test for it and fall through to grey.
QString depositLowered(const std::optional<QString>& s) { return s ? s->trimmed().toLower() : QString(); }

} // namespace

namespace TenantDepositsText {

// The match is exact: a trailing slash or a query after the path already gives section 0.
int sectionForLocation(const QString& location) { return location == QLatin1String("/tenant/deposits") ? 1 : 0; }

QString amount(const std::optional<Money>& value) { return value ? value->grouped(2) : kDepositNone; }

QString cardAmount(const Deposit& d, const std::optional<Money>& value)
{
    const QString text = amount(value);
    // A missing value returns before the currency is added, so the card shows a bare dash and not
    // "KES —".
    if (!value || !d.currency || d.currency->isEmpty())
        return text;
    return *d.currency + QLatin1Char(' ') + text;
}

QString day(const std::optional<JsonDateTime>& at)
{
    // A stamp can be present and still hold an invalid date; both cases take the fallback before
    // DateUtils is asked.
    if (!at || !at->at.isValid())
        return kDepositNone;
    return DateUtils::shownDay(std::optional<QDateTime>(at->at));
}

// Prefers the balance, while txHeldOf prefers the held deposit. With a balance of 8,000 and a held
// deposit of 10,000 this gives 8,000 and txHeldOf 10,000, so the two are not interchangeable.
std::optional<Money> heldOf(const Deposit& d) { return d.balance ? d.balance : d.heldDeposit; }

std::optional<Money> unpaidOf(const Deposit& d) { return d.unpaidBalance ? d.unpaidBalance : d.displayUnpaidAmount(); }

bool unpaidIsDue(const Deposit& d)
{
    const std::optional<Money> due = d.displayUnpaidAmount();
    return due && due->isPositive();
}

// Follows heldOf, so the amount a refund request asks for is the held figure that function picks.
Money refundAmountOf(const Deposit& d) { return heldOf(d).value_or(Money()); }

QString statusText(const std::optional<QString>& status)
{
    return valueInWords(status.value_or(QStringLiteral("unknown")));
}

// Names are compared trimmed and lower-cased, so " PAID" is green too. The hex strings returned
// here are also the keys that statusAccentFrom and statusAccentTo compare against: a shade changed
// only here would send its gradient to the grey fallback.
QString statusColour(const std::optional<QString>& status)
{
    const QString s = depositLowered(status);
    if (s == QLatin1String("paid"))
        return QStringLiteral("#16A34A");
    if (s == QLatin1String("partially_paid") || s == QLatin1String("pending"))
        return QStringLiteral("#CA8A04");
    if (s == QLatin1String("unpaid") || s == QLatin1String("deducted"))
        return QStringLiteral("#DC2626");
    if (s == QLatin1String("fully_refunded"))
        return QStringLiteral("#2563EB");
    if (s == QLatin1String("partial_refund"))
        return QStringLiteral("#7C3AED");
    return QStringLiteral("#6B7280");
}

// Goes through statusColour so that statuses sharing a colour share a gradient: "pending" and
// "partially_paid" both become #CA8A04 and start at #FBBF24. The light end is picked here, the
// dark end in statusAccentTo.
QString statusAccentFrom(const std::optional<QString>& status)
{
    const QString c = statusColour(status);
    if (c == QLatin1String("#16A34A"))
        return QStringLiteral("#34D399");
    if (c == QLatin1String("#CA8A04"))
        return QStringLiteral("#FBBF24");
    if (c == QLatin1String("#DC2626"))
        return QStringLiteral("#F87171");
    if (c == QLatin1String("#2563EB"))
        return QStringLiteral("#60A5FA");
    if (c == QLatin1String("#7C3AED"))
        return QStringLiteral("#A78BFA");
    return QStringLiteral("#9CA3AF");
}

QString statusAccentTo(const std::optional<QString>& status)
{
    const QString c = statusColour(status);
    if (c == QLatin1String("#16A34A"))
        return QStringLiteral("#059669");
    if (c == QLatin1String("#CA8A04"))
        return QStringLiteral("#D97706");
    // Red, blue and purple end in the status colour itself; green and amber have a separate dark
    // end above.
    if (c == QLatin1String("#DC2626") || c == QLatin1String("#2563EB") || c == QLatin1String("#7C3AED"))
        return c;
    return QStringLiteral("#4B5563");
}

QString leaseBadge(const QString& leaseStatus) { return valueInWords(leaseStatus); }

QString leaseColour(const QString& leaseStatus)
{
    const QString s = leaseStatus.trimmed().toLower();
    if (s == QLatin1String("active"))
        return QStringLiteral("#16A34A");
    if (s == QLatin1String("draft"))
        return QStringLiteral("#CA8A04");
    if (s == QLatin1String("terminated"))
        return QStringLiteral("#DC2626");
    if (s == QLatin1String("archived"))
        return QStringLiteral("#374151");
    return QStringLiteral("#6B7280");
}

QString ksh(const std::optional<Money>& value) { return Money::shown(value, QStringLiteral("N/A")); }

QString txDay(const std::optional<JsonDateTime>& at)
{
    if (!at || !at->at.isValid())
        return QStringLiteral("N/A");
    return DateUtils::shownDay(std::optional<QDateTime>(at->at));
}

QString code(const Deposit& d)
{
    // An empty code counts as missing. A record with id 42 and no code shows "#42".
    if (d.depositCode && !d.depositCode->isEmpty())
        return *d.depositCode;
    return QStringLiteral("#") + (d.id ? QString::number(*d.id) : QStringLiteral("N/A"));
}

std::optional<QString> placeLine(const Deposit& d)
{
    // Empty names count as absent, so the joining " - " appears only between two real parts.
    const bool property = d.propertyName && !d.propertyName->isEmpty();
    const bool unit = d.unitLabel && !d.unitLabel->isEmpty();
    if (property && unit)
        return *d.propertyName + QStringLiteral(" - ") + *d.unitLabel;
    if (property)
        return d.propertyName;
    if (unit)
        return d.unitLabel;
    return std::nullopt;
}

// Takes a figure the record already holds before working one out. With neither held deposit nor
// balance, an amount of 10,000 less 2,000 refunded and 1,500 deducted gives 6,500. A missing
// refund or deduction counts as zero, but without an amount there is no result, which lets the
// card leave the line out.
std::optional<Money> txHeldOf(const Deposit& d)
{
    if (d.heldDeposit)
        return d.heldDeposit;
    if (d.balance)
        return d.balance;
    if (d.amount)
        return *d.amount - d.refundedAmount.value_or(Money()) - d.deductedAmount.value_or(Money());
    return std::nullopt;
}

QString chipText(const std::optional<QString>& status)
{
    if (!status)
        return QStringLiteral("N/A");
    return valueInWords(*status);
}

// The braces fill Chip by position: fill, text, border. Swapping two members of the struct would
// swap colours here without a compile error, as all three are strings.
Chip chip(const std::optional<QString>& status)
{
    const QString s = depositLowered(status);
    if (s == QLatin1String("pending"))
        return {QStringLiteral("#FFFDE7"), QStringLiteral("#F9A825"), QStringLiteral("#FFF59D")};
    if (s == QLatin1String("paid"))
        return {QStringLiteral("#FFF3E0"), QStringLiteral("#EF6C00"), QStringLiteral("#FFCC80")};
    if (s == QLatin1String("partial_refund"))
        return {QStringLiteral("#E3F2FD"), QStringLiteral("#1565C0"), QStringLiteral("#90CAF9")};
    if (s == QLatin1String("fully_refunded"))
        return {QStringLiteral("#E8F5E9"), QStringLiteral("#2E7D32"), QStringLiteral("#A5D6A7")};
    if (s == QLatin1String("deducted"))
        return {QStringLiteral("#FFEBEE"), QStringLiteral("#C62828"), QStringLiteral("#EF9A9A")};
    return {QStringLiteral("#FAFAFA"), QStringLiteral("#424242"), QStringLiteral("#EEEEEE")};
}

QString stripeFrom(const std::optional<QString>& type)
{
    const QString t = depositLowered(type);
    if (t == QLatin1String("charge"))
        return QStringLiteral("#F87171");
    if (t == QLatin1String("credit") || t == QLatin1String("payment"))
        return QStringLiteral("#34D399");
    if (t == QLatin1String("refund"))
        return QStringLiteral("#60A5FA");
    if (t == QLatin1String("adjustment"))
        return QStringLiteral("#A78BFA");
    return QStringLiteral("#9CA3AF");
}

// The dark end for the groups stripeFrom uses. A type added to one function belongs in the other
// as well, or its stripe would run between a colour and grey.
QString stripeTo(const std::optional<QString>& type)
{
    const QString t = depositLowered(type);
    if (t == QLatin1String("charge"))
        return QStringLiteral("#DC2626");
    if (t == QLatin1String("credit") || t == QLatin1String("payment"))
        return QStringLiteral("#059669");
    if (t == QLatin1String("refund"))
        return QStringLiteral("#2563EB");
    if (t == QLatin1String("adjustment"))
        return QStringLiteral("#7C3AED");
    return QStringLiteral("#4B5563");
}

}
