/*
 * Reads a tenant record from JSON, writes it back, and answers two questions about it. fromJson
 * fills the fields one by one through the strict readers, and toJson writes those that are present
 * under the same keys. fullName and hasActiveLease compute their answer from the stored fields on
 * each call, so they follow any later change to them.
 */
#include "records/tenants/tenant.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

#include <QStringList>

// The record is built in a local value, so when a reader throws partway the fields already read
// are dropped and the caller gets no half-filled tenant.
Tenant Tenant::fromJson(const QJsonObject& json)
{
    using namespace strictjson;
    Tenant t;
    t.id = integer(json, "id");
    t.agentId = integer(json, "agent_id");
    t.tenantCode = text(json, "tenant_code");
    t.firstName = text(json, "first_name");
    t.middleName = text(json, "middle_name");
    t.lastName = text(json, "last_name");
    t.email = text(json, "email");
    t.phone = text(json, "phone");
    t.alternatePhone = text(json, "alternate_phone");
    t.identificationNumber = text(json, "identification_number");
    t.dateOfBirth = timestamp(json, "date_of_birth");
    t.status = text(json, "status");
    t.occupation = text(json, "occupation");
    t.employer = text(json, "employer");
    t.notes = text(json, "notes");
    t.isFullyPaid = boolFromJson(json.value(QStringLiteral("is_fully_paid")));
    t.createdAt = timestamp(json, "created_at");
    t.updatedAt = timestamp(json, "updated_at");
    t.archivedAt = timestamp(json, "archived_at");
    t.currentProperty = text(json, "current_property");
    t.currentUnit = text(json, "current_unit");
    t.leaseStatus = text(json, "lease_status");
    // A number, checked as strictly as the other fields, then held exactly.
    if (real(json, "outstanding_balance"))
        t.outstandingBalance = Money::read(json.value(QStringLiteral("outstanding_balance")));
    t.propertiesCount = integer(json, "properties_count");
    t.unitsCount = integer(json, "units_count");
    t.leases = array(json, "leases");
    t.bills = array(json, "bills");
    t.payments = array(json, "payments");
    t.deposits = array(json, "deposits");
    t.ledger = array(json, "ledger");
    return t;
}

namespace {
// T is deduced from the optional, so one helper serves the numbers, texts, dates and the flag. An
// empty optional writes no key; a present false or 0 is written, because the test asks for
// presence, not for the value.
template <class T>
void putTenantField(QJsonObject& out, const char* key, const std::optional<T>& v)
{
    if (v)
        out.insert(QLatin1String(key), strictjson::orNull(v));
}

// An empty list that is present is written as an empty array, which keeps it distinct from an
// absent one.
void putTenantList(QJsonObject& out, const char* key, const std::optional<QJsonArray>& v)
{
    if (v)
        out.insert(QLatin1String(key), *v);
}
} // namespace

QJsonObject Tenant::toJson() const
{
    QJsonObject o;
    putTenantField(o, "id", id);
    putTenantField(o, "agent_id", agentId);
    putTenantField(o, "tenant_code", tenantCode);
    putTenantField(o, "first_name", firstName);
    putTenantField(o, "middle_name", middleName);
    putTenantField(o, "last_name", lastName);
    putTenantField(o, "email", email);
    putTenantField(o, "phone", phone);
    putTenantField(o, "alternate_phone", alternatePhone);
    putTenantField(o, "identification_number", identificationNumber);
    putTenantField(o, "date_of_birth", dateOfBirth);
    putTenantField(o, "status", status);
    putTenantField(o, "occupation", occupation);
    putTenantField(o, "employer", employer);
    putTenantField(o, "notes", notes);
    putTenantField(o, "is_fully_paid", isFullyPaid);
    putTenantField(o, "created_at", createdAt);
    putTenantField(o, "updated_at", updatedAt);
    putTenantField(o, "archived_at", archivedAt);
    putTenantField(o, "current_property", currentProperty);
    putTenantField(o, "current_unit", currentUnit);
    putTenantField(o, "lease_status", leaseStatus);
    // Money brings its own toJson, so this amount does not go through the shared helper.
    if (outstandingBalance)
        o.insert(QStringLiteral("outstanding_balance"), outstandingBalance->toJson());
    putTenantField(o, "properties_count", propertiesCount);
    putTenantField(o, "units_count", unitsCount);
    putTenantList(o, "leases", leases);
    putTenantList(o, "bills", bills);
    putTenantList(o, "payments", payments);
    putTenantList(o, "deposits", deposits);
    putTenantList(o, "ledger", ledger);
    return o;
}

QString Tenant::fullName() const
{
    QStringList parts;
    // The loop runs over pointers to avoid copying the optionals: *part is the optional and **part
    // its text. "Ann", an empty middle name and "Lee" give "Ann Lee", with no double space. With
    // no usable part the result is an empty string. The parts are not trimmed.
    for (const auto* part : {&firstName, &middleName, &lastName})
        if (*part && !(*part)->isEmpty())
            parts << **part;
    return parts.join(QLatin1Char(' '));
}

// Only the entries of the leases list count; the tenant's own leaseStatus is not consulted. An
// absent or empty list gives false, and the first match ends the search.
bool Tenant::hasActiveLease() const
{
    if (!leases)
        return false;
    for (const QJsonValue& lease : *leases) {
        // An entry that is no object turns into an empty one here, so its status is undefined, the
        // text stays empty and the entry does not match.
        const QJsonValue status = lease.toObject().value(QStringLiteral("lease_status"));
        QString text;
        if (status.isString())
            text = status.toString();
        else if (status.isDouble())
            text = QString::number(status.toDouble());
        else if (status.isBool())
            text = status.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        // "ACTIVE" matches, but " active" does not, since the text is lower-cased and not trimmed.
        // A number or boolean status becomes text such as "1" or "true" and so does not match.
        if (text.toLower() == QLatin1String("active"))
            return true;
    }
    return false;
}
