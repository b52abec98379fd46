#pragma once

#include "billing/models/billing_records.h"
#include "foundation/money/money.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// What the bill page derives from a bill, its line items and its payments;
// widget-free so the rules can be checked on their own.
namespace BillDetailsValues {
// The outstanding amount, else amount less paid (absent counting as 0).
Money outstanding(const Billing& bill);
// Not paid, voided or cancelled, and something is still owed.
bool payable(const Billing& bill);
// Neither paid nor voided (an absent status is editable).
bool editable(const Billing& bill);
// "KSh " with two decimals and no grouping.
QString money(const Money& amount);
QString typeLabel(const OptText& type);
// The chip's text: the status upper-cased, "N/A" when absent.
QString statusText(const OptText& status);
// Lightest shade (fill), light shade (border), dark shade (dot and text).
struct ChipColors {
    QColor fill, border, ink;
};
ChipColors statusColors(const OptText& status);
QString dateText(const OptDate& date);
// The lists' dates: the day in local time as dd/MM/yyyy, "N/A" when absent.
QString localDay(const OptDate& date);

// A line item map's shown values.
QString quantityText(const QJsonObject& item);
double quantity(const QJsonObject& item);
Money unitPrice(const QJsonObject& item);
// "amount", else the unit price times the quantity (rounded once to cents).
Money lineAmount(const QJsonObject& item);

// A payment map's shown values.
QString paymentReference(const QJsonObject& payment);
QString paymentMethod(const QJsonObject& payment);
// "paid_on" as dd/MM/yyyy when it reads as a date, else as received; none when absent.
std::optional<QString> paymentDate(const QJsonObject& payment);
Money paymentAmount(const QJsonObject& payment);
// The id, as text, of the payment with the latest "paid_on" (the highest id
// on a tie); none when no payment carries an id.
std::optional<QString> latestReceiptId(const QList<QJsonObject>& payments);
}
