/*
 * Turns the billing JSON objects into typed records and back, one fromJson and toJson pair per
 * record. Reading goes through the billingjson helpers, which give an optional per key, so an
 * absent or null date text, for example, becomes an empty field. Writing goes through the orNull
 * overloads, which turn an empty field into an explicit null and so keep the key in the object.
 * The overview response is built from the inside out: its data holds a BillingOverview, which in
 * turn holds the three statistics records. No state is shared between calls, and an exception
 * thrown while a field is read leaves the whole fromJson call, outer records included.
 */
#include "billing/models/billing_records.h"

#include "foundation/strict_json.h"

#include <QJsonArray>

namespace billingjson {
OptText text(const QJsonObject& json, const QString& key) { return strictjson::text(json, key); }
OptFlag flag(const QJsonObject& json, const QString& key) { return strictjson::flag(json, key); }
// QJsonObject::value gives an undefined value for an absent key, so the reader behind this call
// has to cope with undefined as well as null. The money and date helpers below rely on the same
// thing.
OptInt integer(const QJsonObject& json, const QString& key) { return JsonReaders::_toInt(json.value(key)); }
OptMoney money(const QJsonObject& json, const QString& key) { return Money::read(json.value(key)); }
OptDate date(const QJsonObject& json, const QString& key) { return JsonReaders::_toDateTime(json.value(key)); }

// The stricter of the two date readers: a number, bool, array or object under the key throws
// JsonTypeError, where date() hands any value straight to _toDateTime. With "due_date": 20240105
// this throws; with "due_date": null it gives an empty date.
OptDate dateText(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    // Has to come before the text check, because neither undefined nor null is a string and an
    // absent date would otherwise throw.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // The message names the key, since the exception is all the caller gets to tell which field
    // had the wrong type.
    if (!v.isString())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a text").arg(key).toStdString());
    return JsonReaders::_toDateTime(v);
}

std::optional<QJsonObject> object(const QJsonObject& json, const QString& key) { return strictjson::object(json, key); }

// The overload is picked by the optional's type, so each field type needs its own. The test is for
// presence and not for the value: an empty text, a false flag and a zero are written as they are,
// and only an empty optional becomes null.
QJsonValue orNull(const OptText& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const OptFlag& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const OptInt& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
// Money chooses its own JSON form through toJson, so the records never deal with how an amount is
// written.
QJsonValue orNull(const OptMoney& v) { return v ? v->toJson() : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const OptDate& v) { return v ? QJsonValue(v->toIsoString()) : QJsonValue(QJsonValue::Null); }
}

namespace {

// Works for any R with a static fromJson taking a QJsonObject, which is how a record nests in
// another. An empty result means object() found nothing to read; an object that is there but has
// no known keys still gives a record, with its fields read as absent.
template <class R>
std::optional<R> billingNested(const QJsonObject& json, const QString& key)
{
    if (const auto o = billingjson::object(json, key))
        return R::fromJson(*o);
    return std::nullopt;
}

// The writing side of billingNested: a missing part stays in the output as a null instead of
// losing its key.
template <class R>
QJsonValue billingNestedJson(const std::optional<R>& r)
{
    return r ? QJsonValue(r->toJson()) : QJsonValue(QJsonValue::Null);
}

// The fallback key counts only when the first is absent or null.
OptMoney billingMoneyOr(const QJsonObject& json, const QString& key, const QString& fallback)
{
    // For paid_amount with total_paid as the fallback: null and 50 reads the 50, but 0 and 50
    // reads the 0, since a zero is a value that is present.
    const QJsonValue first = json.value(key);
    if (first.isUndefined() || first.isNull())
        return billingjson::money(json, fallback);
    // A first value that is present is final: whatever Money::read makes of it, the fallback is
    // not tried.
    return Money::read(first);
}

// Used by BillingOverviewResponse::fromJson only; its toJson spells the same three keys out, so a
// renamed key has to change in both places.
const QString kData = QStringLiteral("data");
const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");
}

// A row of the bills list. One date that is not a text throws and the row is lost as a whole, so a
// caller reading many rows decides what happens to the others.
BillListItem BillListItem::fromJson(const QJsonObject& j)
{
    BillListItem r;
    r.id = billingjson::integer(j, "id");
    r.billCode = billingjson::text(j, "bill_code");
    r.tenantId = billingjson::integer(j, "tenant_id");
    r.tenantName = billingjson::text(j, "tenant_name");
    r.tenantEmail = billingjson::text(j, "tenant_email");
    r.propertyId = billingjson::integer(j, "property_id");
    r.propertyName = billingjson::text(j, "property_name");
    r.billType = billingjson::text(j, "bill_type");
    r.amount = billingjson::money(j, "amount");
    r.status = billingjson::text(j, "status");
    r.dueDate = billingjson::dateText(j, "due_date");
    r.createdAt = billingjson::dateText(j, "created_at");
    r.updatedAt = billingjson::dateText(j, "updated_at");
    // The paid and outstanding sums are read under these names only, without the second names that
    // Billing accepts.
    r.totalPaid = billingjson::money(j, "total_paid");
    r.outstandingBalance = billingjson::money(j, "outstanding_balance");
    return r;
}

// The keys must stay the same as in fromJson, or a record written and read again loses the field
// without any error. The order of the pairs has no effect, as QJsonObject looks values up by key.
QJsonObject BillListItem::toJson() const
{
    return {{"id", billingjson::orNull(id)},
            {"bill_code", billingjson::orNull(billCode)},
            {"tenant_id", billingjson::orNull(tenantId)},
            {"tenant_name", billingjson::orNull(tenantName)},
            {"tenant_email", billingjson::orNull(tenantEmail)},
            {"property_id", billingjson::orNull(propertyId)},
            {"property_name", billingjson::orNull(propertyName)},
            {"bill_type", billingjson::orNull(billType)},
            {"amount", billingjson::orNull(amount)},
            {"status", billingjson::orNull(status)},
            {"due_date", billingjson::orNull(dueDate)},
            {"created_at", billingjson::orNull(createdAt)},
            {"updated_at", billingjson::orNull(updatedAt)},
            {"total_paid", billingjson::orNull(totalPaid)},
            {"outstanding_balance", billingjson::orNull(outstandingBalance)}};
}

// A row of the payments list. The keys starting with bill_ describe the bill being paid, and the
// plain ones the payment itself, so bill_amount and amount are two different sums and must not be
// swapped.
PaymentListItem PaymentListItem::fromJson(const QJsonObject& j)
{
    PaymentListItem r;
    r.id = billingjson::integer(j, "id");
    r.paymentReference = billingjson::text(j, "payment_reference");
    r.tenantId = billingjson::integer(j, "tenant_id");
    r.tenantName = billingjson::text(j, "tenant_name");
    r.tenantEmail = billingjson::text(j, "tenant_email");
    r.billId = billingjson::integer(j, "bill_id");
    r.billCode = billingjson::text(j, "bill_code");
    r.billType = billingjson::text(j, "bill_type");
    r.billDescription = billingjson::text(j, "bill_description");
    r.billAmount = billingjson::money(j, "bill_amount");
    r.billStatus = billingjson::text(j, "bill_status");
    r.billDueDate = billingjson::dateText(j, "bill_due_date");
    r.billIssueDate = billingjson::dateText(j, "bill_issue_date");
    r.propertyId = billingjson::integer(j, "property_id");
    r.propertyName = billingjson::text(j, "property_name");
    r.amount = billingjson::money(j, "amount");
    r.paymentMethod = billingjson::text(j, "payment_method");
    r.paidOn = billingjson::dateText(j, "paid_on");
    r.notes = billingjson::text(j, "notes");
    r.createdAt = billingjson::dateText(j, "created_at");
    r.bankAccountName = billingjson::text(j, "bank_account_name");
    r.bankAccountNumber = billingjson::text(j, "bank_account_number");
    r.bankName = billingjson::text(j, "bank_name");
    return r;
}

// Writes the payment and the bill fields side by side in one flat object, as fromJson expects
// them.
QJsonObject PaymentListItem::toJson() const
{
    return {{"id", billingjson::orNull(id)},
            {"payment_reference", billingjson::orNull(paymentReference)},
            {"tenant_id", billingjson::orNull(tenantId)},
            {"tenant_name", billingjson::orNull(tenantName)},
            {"tenant_email", billingjson::orNull(tenantEmail)},
            {"bill_id", billingjson::orNull(billId)},
            {"bill_code", billingjson::orNull(billCode)},
            {"bill_type", billingjson::orNull(billType)},
            {"bill_description", billingjson::orNull(billDescription)},
            {"bill_amount", billingjson::orNull(billAmount)},
            {"bill_status", billingjson::orNull(billStatus)},
            {"bill_due_date", billingjson::orNull(billDueDate)},
            {"bill_issue_date", billingjson::orNull(billIssueDate)},
            {"property_id", billingjson::orNull(propertyId)},
            {"property_name", billingjson::orNull(propertyName)},
            {"amount", billingjson::orNull(amount)},
            {"payment_method", billingjson::orNull(paymentMethod)},
            {"paid_on", billingjson::orNull(paidOn)},
            {"notes", billingjson::orNull(notes)},
            {"created_at", billingjson::orNull(createdAt)},
            {"bank_account_name", billingjson::orNull(bankAccountName)},
            {"bank_account_number", billingjson::orNull(bankAccountNumber)},
            {"bank_name", billingjson::orNull(bankName)}};
}

// The full bill. Unlike the list rows it reads its dates with date(), so a date that is not a text
// is left to _toDateTime and does not raise this file's type error.
Billing Billing::fromJson(const QJsonObject& j)
{
    Billing r;
    r.id = billingjson::integer(j, "id");
    r.agentId = billingjson::integer(j, "agent_id");
    r.tenantId = billingjson::integer(j, "tenant_id");
    r.leaseId = billingjson::integer(j, "lease_id");
    r.billCode = billingjson::text(j, "bill_code");
    r.billType = billingjson::text(j, "bill_type");
    r.billingPeriodStart = billingjson::date(j, "billing_period_start");
    r.billingPeriodEnd = billingjson::date(j, "billing_period_end");
    r.dueDate = billingjson::date(j, "due_date");
    r.amount = billingjson::money(j, "amount");
    // Both sums may come under the names the list rows use, total_paid and outstanding_balance.
    // Each falls back on its own, so one can come from the first name and the other from the
    // second.
    r.paidAmount = billingMoneyOr(j, "paid_amount", "total_paid");
    r.outstandingAmount = billingMoneyOr(j, "outstanding_amount", "outstanding_balance");
    r.status = billingjson::text(j, "status");
    r.description = billingjson::text(j, "description");
    r.paymentDate = billingjson::date(j, "payment_date");
    r.paymentMethod = billingjson::text(j, "payment_method");
    r.referenceNumber = billingjson::text(j, "reference_number");
    r.notes = billingjson::text(j, "notes");
    r.createdAt = billingjson::date(j, "created_at");
    r.updatedAt = billingjson::date(j, "updated_at");
    r.archivedAt = billingjson::date(j, "archived_at");
    r.tenantName = billingjson::text(j, "tenant_name");
    r.propertyName = billingjson::text(j, "property_name");
    r.unitLabel = billingjson::text(j, "unit_label");
    return r;
}

// Writes the sums under the first names only: a bill read from total_paid goes out with
// paid_amount. Reading that output again still gives the same field, because paid_amount is tried
// first.
QJsonObject Billing::toJson() const
{
    return {{"id", billingjson::orNull(id)},
            {"agent_id", billingjson::orNull(agentId)},
            {"tenant_id", billingjson::orNull(tenantId)},
            {"lease_id", billingjson::orNull(leaseId)},
            {"bill_code", billingjson::orNull(billCode)},
            {"bill_type", billingjson::orNull(billType)},
            {"billing_period_start", billingjson::orNull(billingPeriodStart)},
            {"billing_period_end", billingjson::orNull(billingPeriodEnd)},
            {"due_date", billingjson::orNull(dueDate)},
            {"amount", billingjson::orNull(amount)},
            {"paid_amount", billingjson::orNull(paidAmount)},
            {"outstanding_amount", billingjson::orNull(outstandingAmount)},
            {"status", billingjson::orNull(status)},
            {"description", billingjson::orNull(description)},
            {"payment_date", billingjson::orNull(paymentDate)},
            {"payment_method", billingjson::orNull(paymentMethod)},
            {"reference_number", billingjson::orNull(referenceNumber)},
            {"notes", billingjson::orNull(notes)},
            {"created_at", billingjson::orNull(createdAt)},
            {"updated_at", billingjson::orNull(updatedAt)},
            {"archived_at", billingjson::orNull(archivedAt)},
            {"tenant_name", billingjson::orNull(tenantName)},
            {"property_name", billingjson::orNull(propertyName)},
            {"unit_label", billingjson::orNull(unitLabel)}};
}

// The values are matched to the fields by position. The five counts share one type and so do the
// three sums, so two of them swapped would still compile and show up only as wrong figures.
BillStatistics BillStatistics::fromJson(const QJsonObject& j)
{
    return {billingjson::integer(j, "total_bills"), billingjson::integer(j, "paid"),         billingjson::integer(j, "pending"),
            billingjson::integer(j, "partial"),     billingjson::integer(j, "overdue"),      billingjson::money(j, "total_amount"),
            billingjson::money(j, "paid_amount"),    billingjson::money(j, "outstanding_amount")};
}

QJsonObject BillStatistics::toJson() const
{
    return {{"total_bills", billingjson::orNull(totalBills)},   {"paid", billingjson::orNull(paid)},
            {"pending", billingjson::orNull(pending)},          {"partial", billingjson::orNull(partial)},
            {"overdue", billingjson::orNull(overdue)},          {"total_amount", billingjson::orNull(totalAmount)},
            {"paid_amount", billingjson::orNull(paidAmount)},   {"outstanding_amount", billingjson::orNull(outstandingAmount)}};
}

// Also filled by position, with the first payment date before the last. Both dates must be texts
// when present, or the read throws.
PaymentStatistics PaymentStatistics::fromJson(const QJsonObject& j)
{
    return {billingjson::integer(j, "total"), billingjson::money(j, "total_collected"), billingjson::dateText(j, "first_payment_date"), billingjson::dateText(j, "last_payment_date")};
}

QJsonObject PaymentStatistics::toJson() const
{
    return {{"total", billingjson::orNull(total)},
            {"total_collected", billingjson::orNull(totalCollected)},
            {"first_payment_date", billingjson::orNull(firstPaymentDate)},
            {"last_payment_date", billingjson::orNull(lastPaymentDate)}};
}

OverdueStatistics OverdueStatistics::fromJson(const QJsonObject& j)
{
    return {billingjson::integer(j, "count"), billingjson::money(j, "total_amount")};
}

QJsonObject OverdueStatistics::toJson() const { return {{"count", billingjson::orNull(count)}, {"total_amount", billingjson::orNull(totalAmount)}}; }

// Each section is read on its own, so a missing one leaves just that field empty. A wrongly typed
// payment date is different: it throws through here and no overview is returned at all.
BillingOverview BillingOverview::fromJson(const QJsonObject& j)
{
    return {billingNested<BillStatistics>(j, "bills"), billingNested<PaymentStatistics>(j, "payments"),
            billingNested<OverdueStatistics>(j, "overdue")};
}

QJsonObject BillingOverview::toJson() const
{
    return {{"bills", billingNestedJson(bills)}, {"payments", billingNestedJson(payments)},
            {"overdue", billingNestedJson(overdue)}};
}

// The data is read whatever success says, so a caller has to look at the flag itself and also be
// ready for an empty data field.
BillingOverviewResponse BillingOverviewResponse::fromJson(const QJsonObject& j)
{
    return {billingjson::flag(j, kSuccess), billingjson::text(j, kMessage), billingNested<BillingOverview>(j, kData)};
}

// An empty overview is written as "data": null, which billingNested is then given on the way back
// in.
QJsonObject BillingOverviewResponse::toJson() const
{
    return {{"success", billingjson::orNull(success)}, {"message", billingjson::orNull(message)}, {"data", billingNestedJson(data)}};
}
