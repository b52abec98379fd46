#pragma once

#include "foundation/money/money.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

class DepositsLedgerController;

// What the deposits pages show of the rows they hold as sent.
namespace DepositsText {

// A row value's text: a text as it is, a number in its shortest form, else empty.
QString textOf(const QJsonValue& value);

// ---- the ledger ----
// An amount: a number as it is, a text read as a decimal number (blanks
// around allowed), 0 for anything else or a missing value.
Money amountOf(const QJsonValue& value);
// The amount as every page shows money ("KSh 1,500.00"); a row in another
// currency with its code ("USD 1,500.00").
QString ledgerMoney(const QJsonObject& row, const char* key);
// "first_name", a blank, "last_name" as sent (the table's cell).
QString ledgerTenant(const QJsonObject& row);
// A day as day/month/year without leading zeros ("5/3/2024"); "N/A" when
// missing or no date.
QString shortDay(const QJsonValue& value);
// The card's left edge: orange while something is unpaid, else green.
QColor ledgerEdge(const QJsonObject& row);
// The export dialog's four rows: search, tenant, lease, dates.
QList<QPair<QString, QString>> ledgerSummary(const DepositsLedgerController& c);

// ---- refund requests ----
struct StatusColours {
    QColor fill;   // the list chip's background (shade 100)
    QColor text;   // its text (shade 800)
    QColor stripe; // a card's accent (shade 500)
    QColor pale;   // the details chip's background (shade 50)
    QColor border; // the details chip's border (shade 200)
};
// By status, in any letter case: pending orange, approved green, rejected red, paid blue, else grey.
StatusColours statusColours(const QString& status);
// The status in capitals, or "N/A".
QString statusText(const QJsonObject& row);
// An amount as sent (a number's own text), or "0.00".
QString requestAmount(const QJsonValue& value);
// "MMM dd, yyyy" in en_US, or "N/A" when missing or no timestamp.
QString requestDay(const QJsonValue& value);
// The property, then " - " and the unit label when there is one; "N/A" without a property.
QString requestPlace(const QJsonObject& row);
// First name, a blank, last name.
QString requestTenant(const QJsonObject& row);

// ---- one refund request ----
// As every page shows money (a text that is no number is 0).
QString detailsMoney(const QJsonValue& value);
// The tenant's name: the tenant object's, the request's own, first and last
// name, else "N/A".
QString tenantFullName(const QJsonObject& request);
// A date row: "dd/MM/yyyy", "N/A" when it does not read.
QString detailsDay(const QJsonValue& value);
// The approved amount as the review sends it: an integral value with one
// decimal zero ("12500.0"), otherwise its cents without a trailing zero
// ("12500.25", "12500.5").
QString reviewAmountText(const Money& amount);

// ---- deposit transactions ----
// The type in capitals, or "N/A".
QString transactionType(const QJsonObject& row);
// First and last name joined by one blank and trimmed.
QString transactionTenant(const QJsonObject& row);
// A card's accent by type in any letter case: deposit green, refund red,
// adjustment orange, any other grey.
QColor transactionAccent(const QString& type);
struct ChipColours {
    QColor fill;
    QColor border;
    QColor text; // also the dot's
};
// The details chip by type in any letter case: credit green, debit red,
// refund orange, payment blue, any other grey.
ChipColours transactionChip(const QString& type);
// A details date row: "dd/MM/yyyy", or the text as received when it does not read.
QString transactionDay(const QJsonValue& value);
// An e-mail address of more than 30 characters cut to 27 and "...".
QString shortEmail(const QString& email);

} // namespace DepositsText
