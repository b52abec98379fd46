/*
 * Converts the report records from JSON objects and back. Small readers pull one key each: the
 * strict ones throw on a wrong kind of value, the lenient ones leave the field absent. Nested
 * records and lists go through templates that call the element's own fromJson, so an exception in
 * one ledger line or bill ends the whole outer read. Writers put null for an absent field rather
 * than dropping its key. The summary's code is generated from one field list, while the other
 * records name their fields by hand in the struct, the reader and the writer, which must be kept
 * in step.
 */
#include "reports/models/report_records.h"

#include "foundation/strict_json.h"
#include "maintenance/models/maintenance_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace reportjson {

std::optional<QString> identifier(const QJsonObject& json, const QString& key)
{
    // A missing key arrives as Undefined and an explicit null as Null; both mean that there is no
    // identifier.
    const QJsonValue v = json.value(key);
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Below 9.0e15 a double holds every whole number exactly, and the limit also keeps the
        // cast inside qint64. So 42 and 42.0 both give "42", without a decimal point or exponent.
        if (std::trunc(d) == d && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        // Seventeen significant digits are enough to tell any two doubles apart, so different
        // numbers never share a text; the price is that 0.1 reads "0.10000000000000001".
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array:
        // The compact form has no line breaks or padding, so equal arrays give equal texts that
        // can be compared as identifiers.
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

std::optional<JsonDateTime> date(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // A number, such as a count of seconds, is refused rather than taken as absent; only null and
    // a missing key pass quietly.
    if (!v.isString())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a text").arg(key).toStdString());
    std::optional<JsonDateTime> at = JsonReaders::parseIsoDateTime(v.toString());
    // The key is put into the message because the exception may surface several records further
    // out, where the field is no longer known.
    if (!at)
        throw JsonTypeError(QStringLiteral("date error: \"%1\" is not a date").arg(key).toStdString());
    return at;
}

// A text read without a zone is held as local time, so its written day can differ: midnight on 5
// March at UTC+3 goes out as 21:00 on 4 March. The extraMicros part is passed along separately,
// since toUTC() only converts the QDateTime.
QJsonValue dateJson(const std::optional<JsonDateTime>& value)
{
    // Written as UTC with milliseconds and "Z", whatever zone it was read in.
    return value ? QJsonValue(JsonDateTime{value->at.toUTC(), value->extraMicros}.toIsoString()) : QJsonValue(QJsonValue::Null);
}

} // namespace reportjson

namespace {

std::optional<qint64> reportInteger(const QJsonObject& json, const QString& key)
{
    // The raw value goes on without a type check here, including Undefined for a missing key; the
    // parser alone decides what counts as an integer.
    return TypeHelpers::parseInt(json.value(key));
}

std::optional<double> reportDecimal(const QJsonObject& json, const QString& key)
{
    // Shares the maintenance records' decimal reader, so a change to its rules also changes the
    // percentages read here.
    return maintenancejson::_doubleFromJson(json.value(key));
}

// An amount: a number or a numeric text, held exactly; anything else is absent.
std::optional<Money> reportMoney(const QJsonObject& json, const QString& key) { return Money::read(json.value(key)); }

// An absent amount is written as null and not as 0, so reading it back gives an absent amount
// again.
QJsonValue reportMoneyJson(const std::optional<Money>& value) { return value ? value->toJson() : QJsonValue(QJsonValue::Null); }

std::optional<QString> reportText(const QJsonObject& json, const QString& key)
{
    return strictjson::text(json, key);
}

// T needs a static fromJson taking a QJsonObject. It appears only in the return type, so callers
// must name it, as in reportListOf<LedgerEntry>.
template <class T>
std::optional<QList<T>> reportListOf(const QJsonObject& json, const QString& key)
{
    const std::optional<QList<QJsonObject>> rows = strictjson::objects(json, key);
    // No list and an empty list stay different: the first gives no value, the second a list
    // without rows.
    if (!rows)
        return std::nullopt;
    QList<T> out;
    out.reserve(rows->size());
    // Rows keep the order sent. If one row throws, the rows already built are discarded with it,
    // so no partial list is ever returned.
    for (const QJsonObject& row : *rows)
        out.append(T::fromJson(row));
    return out;
}

template <class T>
QJsonValue reportListJson(const std::optional<QList<T>>& list)
{
    // Mirrors reportListOf: an absent list is written as null, an empty one as [].
    if (!list)
        return QJsonValue(QJsonValue::Null);
    QJsonArray out;
    for (const T& row : *list)
        out.append(row.toJson());
    return out;
}

template <class T>
std::optional<T> reportObjectOf(const QJsonObject& json, const QString& key)
{
    const std::optional<QJsonObject> o = strictjson::object(json, key);
    // An object without keys still gives a record, with its fields absent. An empty statement
    // period is therefore written back as an object holding two nulls, not as null.
    return o ? std::optional<T>(T::fromJson(*o)) : std::nullopt;
}

template <class T>
QJsonValue reportObjectJson(const std::optional<T>& value)
{
    // Both branches are wrapped in QJsonValue because the conditional operator needs a common type
    // for an object and a null.
    return value ? QJsonValue(value->toJson()) : QJsonValue(QJsonValue::Null);
}


QString reportKey(const char* key) { return QString::fromLatin1(key); }

} // namespace

// ---- ReportSummary ----

const QStringList& ReportSummary::keys()
{
// The comma after each key separates the list entries; the one left after the last key is allowed
// in a braced list.
#define QUORVEL_REPORT_KEY(name, key) QStringLiteral(key),
    // The same macro fills all three slots, since only the key matters here and not the kind of
    // figure. The list is built on the first call and then kept, so the returned reference stays
    // valid.
    static const QStringList all{QUORVEL_REPORT_SUMMARY_FIELDS(QUORVEL_REPORT_KEY, QUORVEL_REPORT_KEY, QUORVEL_REPORT_KEY)};
#undef QUORVEL_REPORT_KEY
    return all;
}

ReportSummary ReportSummary::fromJson(const QJsonObject& json)
{
    ReportSummary s;
// A row such as INT(paidBills, "paid_bills") expands to s.paidBills = reportInteger(json,
// QStringLiteral("paid_bills")). The struct declares its members from the same slots, so a field's
// type and its reader change together.
#define QUORVEL_REPORT_INT(name, key) s.name = reportInteger(json, QStringLiteral(key));
#define QUORVEL_REPORT_MONEY(name, key) s.name = reportMoney(json, QStringLiteral(key));
#define QUORVEL_REPORT_DEC(name, key) s.name = reportDecimal(json, QStringLiteral(key));
    // All three readers are lenient, so a malformed figure costs only that figure and the rest of
    // the section is still read.
    QUORVEL_REPORT_SUMMARY_FIELDS(QUORVEL_REPORT_INT, QUORVEL_REPORT_MONEY, QUORVEL_REPORT_DEC)
#undef QUORVEL_REPORT_INT
#undef QUORVEL_REPORT_MONEY
#undef QUORVEL_REPORT_DEC
    return s;
}

QJsonObject ReportSummary::toJson() const
{
    QJsonObject o;
// One macro serves integers and decimals, as orNull is called the same way for both; amounts need
// their own because they go through Money's toJson.
#define QUORVEL_REPORT_FIELD(name, key) o.insert(QStringLiteral(key), strictjson::orNull(name));
#define QUORVEL_REPORT_MONEY(name, key) o.insert(QStringLiteral(key), reportMoneyJson(name));
    QUORVEL_REPORT_SUMMARY_FIELDS(QUORVEL_REPORT_FIELD, QUORVEL_REPORT_MONEY, QUORVEL_REPORT_FIELD)
#undef QUORVEL_REPORT_FIELD
#undef QUORVEL_REPORT_MONEY
    return o;
}

// ---- detail rows ----

RentCollectionReport RentCollectionReport::fromJson(const QJsonObject& json)
{
    RentCollectionReport r;
    // Identifiers may come as numbers or texts; 42 and "42" both become "42", so they compare
    // equal across records.
    r.propertyId = reportjson::identifier(json, reportKey("property_id"));
    r.propertyName = reportText(json, reportKey("property_name"));
    r.tenantId = reportjson::identifier(json, reportKey("tenant_id"));
    r.tenantName = reportText(json, reportKey("tenant_name"));
    r.billCode = reportText(json, reportKey("bill_code"));
    // A malformed date here throws and no record is returned, whereas a malformed amount below
    // merely leaves its field absent.
    r.billingPeriodStart = reportjson::date(json, reportKey("billing_period_start"));
    r.billingPeriodEnd = reportjson::date(json, reportKey("billing_period_end"));
    r.amount = reportMoney(json, reportKey("amount"));
    r.collectedAmount = reportMoney(json, reportKey("collected_amount"));
    r.outstandingAmount = reportMoney(json, reportKey("outstanding_amount"));
    r.status = reportText(json, reportKey("status"));
    r.dueDate = reportjson::date(json, reportKey("due_date"));
    r.paidDate = reportjson::date(json, reportKey("paid_date"));
    return r;
}

QJsonObject RentCollectionReport::toJson() const
{
    // Identifiers go out as texts even when they were read as numbers: 42 comes back as "42".
    return {{reportKey("property_id"), strictjson::orNull(propertyId)},
            {reportKey("property_name"), strictjson::orNull(propertyName)},
            {reportKey("tenant_id"), strictjson::orNull(tenantId)},
            {reportKey("tenant_name"), strictjson::orNull(tenantName)},
            {reportKey("bill_code"), strictjson::orNull(billCode)},
            {reportKey("billing_period_start"), reportjson::dateJson(billingPeriodStart)},
            {reportKey("billing_period_end"), reportjson::dateJson(billingPeriodEnd)},
            {reportKey("amount"), reportMoneyJson(amount)},
            {reportKey("collected_amount"), reportMoneyJson(collectedAmount)},
            {reportKey("outstanding_amount"), reportMoneyJson(outstandingAmount)},
            {reportKey("status"), strictjson::orNull(status)},
            {reportKey("due_date"), reportjson::dateJson(dueDate)},
            {reportKey("paid_date"), reportjson::dateJson(paidDate)}};
}

OutstandingBillItem OutstandingBillItem::fromJson(const QJsonObject& json)
{
    OutstandingBillItem b;
    b.billCode = reportText(json, reportKey("bill_code"));
    b.amount = reportMoney(json, reportKey("amount"));
    b.outstandingAmount = reportMoney(json, reportKey("outstanding_amount"));
    b.dueDate = reportjson::date(json, reportKey("due_date"));
    // This is the bill's own figure as sent; nothing here works it out from the due date, and the
    // tenant's record carries a separate one.
    b.daysOverdue = reportInteger(json, reportKey("days_overdue"));
    b.status = reportText(json, reportKey("status"));
    return b;
}

QJsonObject OutstandingBillItem::toJson() const
{
    return {{reportKey("bill_code"), strictjson::orNull(billCode)},       {reportKey("amount"), reportMoneyJson(amount)},
            {reportKey("outstanding_amount"), reportMoneyJson(outstandingAmount)}, {reportKey("due_date"), reportjson::dateJson(dueDate)},
            {reportKey("days_overdue"), strictjson::orNull(daysOverdue)}, {reportKey("status"), strictjson::orNull(status)}};
}

OutstandingRentReport OutstandingRentReport::fromJson(const QJsonObject& json)
{
    OutstandingRentReport r;
    r.tenantId = reportjson::identifier(json, reportKey("tenant_id"));
    r.tenantName = reportText(json, reportKey("tenant_name"));
    r.propertyId = reportjson::identifier(json, reportKey("property_id"));
    r.propertyName = reportText(json, reportKey("property_name"));
    r.unitLabel = reportText(json, reportKey("unit_label"));
    r.daysOverdue = reportInteger(json, reportKey("days_overdue"));
    r.totalOutstanding = reportMoney(json, reportKey("total_outstanding"));
    // The number and the total above are taken as sent and not checked against the list below, so
    // they may disagree with it or be present when the list is absent.
    r.numberOfBills = reportInteger(json, reportKey("number_of_bills"));
    // A bill with a wrong kind of text or date throws through this call, and the tenant's whole
    // record is lost with it.
    r.bills = reportListOf<OutstandingBillItem>(json, reportKey("bills"));
    return r;
}

QJsonObject OutstandingRentReport::toJson() const
{
    return {{reportKey("tenant_id"), strictjson::orNull(tenantId)},
            {reportKey("tenant_name"), strictjson::orNull(tenantName)},
            {reportKey("property_id"), strictjson::orNull(propertyId)},
            {reportKey("property_name"), strictjson::orNull(propertyName)},
            {reportKey("unit_label"), strictjson::orNull(unitLabel)},
            {reportKey("days_overdue"), strictjson::orNull(daysOverdue)},
            {reportKey("total_outstanding"), reportMoneyJson(totalOutstanding)},
            {reportKey("number_of_bills"), strictjson::orNull(numberOfBills)},
            {reportKey("bills"), reportListJson(bills)}};
}

MaintenanceCostReport MaintenanceCostReport::fromJson(const QJsonObject& json)
{
    MaintenanceCostReport r;
    r.propertyId = reportjson::identifier(json, reportKey("property_id"));
    r.propertyName = reportText(json, reportKey("property_name"));
    // Read strictly, unlike the count and cost after it: a number here raises an error.
    r.costCateredBy = reportText(json, reportKey("cost_catered_by"));
    r.requestCount = reportInteger(json, reportKey("request_count"));
    r.totalCost = reportMoney(json, reportKey("total_cost"));
    return r;
}

QJsonObject MaintenanceCostReport::toJson() const
{
    return {{reportKey("property_id"), strictjson::orNull(propertyId)},
            {reportKey("property_name"), strictjson::orNull(propertyName)},
            {reportKey("cost_catered_by"), strictjson::orNull(costCateredBy)},
            {reportKey("request_count"), strictjson::orNull(requestCount)},
            {reportKey("total_cost"), reportMoneyJson(totalCost)}};
}

// ---- the statement ----

StatementPeriod StatementPeriod::fromJson(const QJsonObject& json)
{
    StatementPeriod p;
    // Either end may be absent, and the order of the two is not checked.
    p.start = reportjson::date(json, reportKey("start"));
    p.end = reportjson::date(json, reportKey("end"));
    return p;
}

QJsonObject StatementPeriod::toJson() const
{
    return {{reportKey("start"), reportjson::dateJson(start)}, {reportKey("end"), reportjson::dateJson(end)}};
}

QString TenantSummary::fullName() const
{
    // Only absence gives "N/A"; two names that are present but empty give an empty text instead.
    if (!firstName && !lastName)
        return QStringLiteral("N/A");
    QStringList parts;
    // Skipping empty names keeps join() from adding a stray blank when only one name is filled.
    for (const std::optional<QString>& name : {firstName, lastName})
        if (name && !name->isEmpty())
            parts.append(*name);
    return parts.join(QLatin1Char(' ')).trimmed();
}

TenantSummary TenantSummary::fromJson(const QJsonObject& json)
{
    TenantSummary t;
    // Uses the identifier reader so that a numeric id is accepted; the names, email and phone must
    // be texts, and a phone sent as a number throws.
    t.id = reportjson::identifier(json, reportKey("id"));
    t.firstName = reportText(json, reportKey("first_name"));
    t.lastName = reportText(json, reportKey("last_name"));
    t.email = reportText(json, reportKey("email"));
    t.phone = reportText(json, reportKey("phone"));
    return t;
}

QJsonObject TenantSummary::toJson() const
{
    return {{reportKey("id"), strictjson::orNull(id)},
            {reportKey("first_name"), strictjson::orNull(firstName)},
            {reportKey("last_name"), strictjson::orNull(lastName)},
            {reportKey("email"), strictjson::orNull(email)},
            {reportKey("phone"), strictjson::orNull(phone)}};
}

LedgerEntry LedgerEntry::fromJson(const QJsonObject& json)
{
    LedgerEntry e;
    e.id = reportjson::identifier(json, reportKey("id"));
    // Kept exactly as sent. StatementText::kindOf lowers the case only for its comparison, so
    // writing the entry back preserves the original spelling.
    e.entryType = reportText(json, reportKey("entry_type"));
    // The sign is held as sent; turning a positive charge negative is left to
    // StatementText::displayedAmount.
    e.amount = reportMoney(json, reportKey("amount"));
    // Taken from the input, not added up from the amounts of earlier entries.
    e.balanceAfter = reportMoney(json, reportKey("balance_after"));
    e.description = reportText(json, reportKey("description"));
    e.referenceType = reportText(json, reportKey("reference_type"));
    e.referenceId = reportjson::identifier(json, reportKey("reference_id"));
    e.createdAt = reportjson::date(json, reportKey("created_at"));
    return e;
}

QJsonObject LedgerEntry::toJson() const
{
    return {{reportKey("id"), strictjson::orNull(id)},
            {reportKey("entry_type"), strictjson::orNull(entryType)},
            {reportKey("amount"), reportMoneyJson(amount)},
            {reportKey("balance_after"), reportMoneyJson(balanceAfter)},
            {reportKey("description"), strictjson::orNull(description)},
            {reportKey("reference_type"), strictjson::orNull(referenceType)},
            {reportKey("reference_id"), strictjson::orNull(referenceId)},
            {reportKey("created_at"), reportjson::dateJson(createdAt)}};
}

TenantStatementReport TenantStatementReport::fromJson(const QJsonObject& json)
{
    TenantStatementReport s;
    s.tenant = reportObjectOf<TenantSummary>(json, reportKey("tenant"));
    s.statementPeriod = reportObjectOf<StatementPeriod>(json, reportKey("statement_period"));
    // Read on its own and never compared with the last entry's balanceAfter; a malformed value
    // leaves it absent while the ledger is still read.
    s.currentBalance = reportMoney(json, reportKey("current_balance"));
    // One bad line, such as a created_at that is not a date, makes the whole statement fail, so a
    // caller never gets a ledger with lines silently left out.
    s.ledger = reportListOf<LedgerEntry>(json, reportKey("ledger"));
    return s;
}

QJsonObject TenantStatementReport::toJson() const
{
    // The nested writers emit their own nulls, so an absent tenant is a single null, while a
    // tenant without details is an object full of nulls.
    return {{reportKey("tenant"), reportObjectJson(tenant)},
            {reportKey("statement_period"), reportObjectJson(statementPeriod)},
            {reportKey("current_balance"), reportMoneyJson(currentBalance)},
            {reportKey("ledger"), reportListJson(ledger)}};
}
