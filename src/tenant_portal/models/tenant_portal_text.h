#pragma once

#include "foundation/money/money.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the tenant portal's pages show of the rows they hold, worked out
// without widgets. Rows are the JSON maps the back end sent; a missing or
// unreadable value shows its fallback, never fails.

// The billing page, its cards, dialogs and downloads.
namespace TenantBillingText {

// A number as it is; anything else as text ("0" for null) read as a decimal
// number, blanks around allowed; what does not read is 0.
Money amountOf(const QJsonValue& value);
// "KES " and the whole shillings grouped by thousands ("en_US"): 99.6 is
// KES 100, -500 is -KES 500.
QString money(const Money& amount);
// The minus before the prefix below 0; zero (negative zero too) is KES 0.
QString signedMoney(const Money& amount);
// "dd MMM yyyy" of an ISO-8601 date or date-time; "-" for null or what does
// not read. A stamp with a zone shows its UTC time, one without as written.
QString formatDate(const QJsonValue& value);
// The same as "dd MMM yyyy, HH:mm".
QString formatDateTime(const QJsonValue& value);
// "-" for none or empty; else every "_" a blank and the first letter upper-cased.
QString capitalize(const std::optional<QString>& text);
QString capitalize(const QJsonValue& value);
// A value as text: a text as it is, a whole number without decimals, a flag
// as "true"/"false"; none for null, absent, a list or a map.
std::optional<QString> textOf(const QJsonValue& value);
// textOf(row[key]), or `fallback`.
QString textOr(const QJsonObject& row, const QString& key, const QString& fallback);

// The status chip's tone: "active" and "paid" green, "pending" and
// "partially_paid" orange, "overdue" and "unpaid" red, anything else grey
// (compared trimmed and lower-cased).
enum class Tone { Green, Orange, Red, Grey };
Tone statusTone(const QString& status);

// The distinct non-empty entry types of the rows, sorted (case-sensitive).
QStringList entryTypeOptions(const QList<QJsonObject>& rows);

// An entry's metadata as a map: a map as it is, a text holding a JSON
// object read as one; anything else (a list, a number, invalid JSON) empty.
QJsonObject parseEntryMetadata(const QJsonValue& value);
// "Bill #" + bill id ("-" without one) + ": " + money of its amount, for
// each map among the metadata's "allocations" (other items skipped).
QStringList allocationLines(const QJsonObject& metadata);

// A payment's reference: payment_reference, else payment_code, else "-".
QString paymentReference(const QJsonObject& payment);
// A bill code worth linking: present, not empty and not "-".
bool hasBillCode(const QJsonObject& row);

// The id of a payment row as a path segment: a whole number (a JSON integer
// or its text); none when missing or anything else.
std::optional<QString> paymentIdOf(const QJsonObject& payment);
// The receipt confirmation's label: the reference, else the code, else the id.
QString paymentLabel(const QJsonObject& payment, const QString& id);
// A file base name of letters, digits, "_" and "-" only (runs of anything
// else one "_", runs of "_" one, one at each end dropped); "download" when
// nothing is left.
QString sanitizeFileBaseName(const QString& name);

}

// The tenant's dashboard.
namespace TenantDashboardText {

// "KSh " and the whole shillings grouped (a value that does not read is 0).
QString money(const QJsonValue& amount);
// "N day(s) ago", "N hour(s) ago", "N minute(s) ago" or "Just now" (also for
// the future) from `requestedAt` to `now`; a text that does not read comes back as it is.
QString formatTimestamp(const QString& requestedAt, const QDateTime& now);
// "MMM dd, yyyy" ("en_US"); a text that does not read comes back as it is.
QString formatDate(const QString& text);
// The request status badge: "_" as blanks, in capitals; "UNKNOWN" without one.
QString statusBadge(const std::optional<QString>& status);
// The badge's colour: containing "pending" orange, "in_progress" blue,
// "completed" green, else (and none) grey.
enum class StatusTone { Orange, Blue, Green, Grey };
StatusTone statusTone(const std::optional<QString>& status);

}
