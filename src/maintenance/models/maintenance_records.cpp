/*
 * Translates maintenance requests, list rows, response envelopes and vendors from JSON into typed
 * records, and the first three back into JSON. Each fromJson reads its fields by key through the
 * strictjson readers, the number, money and flag helpers for requests, or the vendor helpers with
 * their own number rules. Unset optionals stay distinct from zero and from an empty list. toJson
 * writes unset fields as null, and toJsonText puts the keys into the order given by jsonKeys. A
 * new field therefore has to be added to the reader, the writer and the key list together.
 */
#include "maintenance/models/maintenance_records.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaType>
#include <QVariant>
#include <cmath>

namespace maintenancejson {

namespace {
// Turns a JSON value into a flag, or into none when its meaning is not recognised. knowsYesNo
// decides whether the words yes and no count: "Yes" gives true with it and none without it. Null,
// absent, array and object values are none too.
std::optional<bool> maintenanceFlag(const QJsonValue& value, bool knowsYesNo)
{
    if (value.isBool())
        return value.toBool();
    // A number other than zero is true, so 2 and -1 both count as set.
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (!value.isString())
        return std::nullopt;
    // Trimming and lowering first let " TRUE " match "true". Text outside the two short word lists
    // falls through to none, not to false.
    const QString t = value.toString().trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || (knowsYesNo && t == QLatin1String("yes")))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || (knowsYesNo && t == QLatin1String("no")))
        return false;
    return std::nullopt;
}
} // namespace

// The full request reads requires_approval through this form, where "no" is a definite false.
std::optional<bool> _boolFromJson(const QJsonValue& value) { return maintenanceFlag(value, true); }

// List rows read the same key without the yes and no words, so "yes" leaves requires_approval
// unset there while the full request gets true.
std::optional<bool> BoolConverter::fromJson(const QJsonValue& value) { return maintenanceFlag(value, false); }

// json::number decides which values count. The real and money helpers for requests both pass
// through here, so a change to it moves them together.
std::optional<double> _doubleFromJson(const QJsonValue& value) { return json::number(value); }

// Writes a time with millisecond precision, and a trailing Z tells absolute times from local ones.
// None and invalid times both become null, so no malformed text is written.
QJsonValue timestampJson(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return QJsonValue(QJsonValue::Null);
    static const QString form = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    // A local time is written without any offset mark and keeps its wall-clock digits: 09:30 gives
    // "09:30:00.000" after the T.
    if (value->timeSpec() == Qt::LocalTime)
        return value->toString(form);
    // UTC, fixed-offset and zoned times are first moved to UTC, which is what the Z asserts: 09:30
    // in a zone two hours ahead becomes 07:30:00.000Z.
    return value->toUTC().toString(form) + QLatin1Char('Z');
}

// QJsonObject keeps its keys sorted rather than in insertion order, so text in a chosen order has
// to be built from a separate key list.
QByteArray orderedText(const QJsonObject& object, const QStringList& keys) { return orderedJsonText(object, keys); }

} // namespace maintenancejson

namespace {

using maintenancejson::_boolFromJson;
using maintenancejson::BoolConverter;

std::optional<double> maintenanceReal(const QJsonValue& v) { return maintenancejson::_doubleFromJson(v); }
// Amounts are held in cents, read as the other numbers are.
std::optional<Money> maintenanceMoney(const QJsonValue& v)
{
    // No number means no amount, not an amount of zero. readDouble returns an optional as well, so
    // a number that it refuses also ends as none.
    const std::optional<double> d = maintenancejson::_doubleFromJson(v);
    return d ? Money::readDouble(*d) : std::nullopt;
}
// Used for the ids of list rows; the full request reads its ids through strictjson::integer
// instead.
std::optional<qint64> maintenanceInt(const QJsonValue& v) { return intFromJson(v); }
QJsonValue maintenanceTimeJson(const std::optional<QDateTime>& v) { return maintenancejson::timestampJson(v); }

QJsonValue maintenanceListJson(const std::optional<QList<QJsonObject>>& list)
{
    // None becomes null while an empty list becomes [], so a reader can still tell a list that was
    // not given from one with no entries.
    if (!list)
        return QJsonValue(QJsonValue::Null);
    QJsonArray out;
    for (const QJsonObject& o : *list)
        out.append(o);
    return out;
}

// Any value as text: the number 7 as "7", a flag as "true", a map or list as compact JSON.
std::optional<QString> maintenanceAnyText(const QJsonValue& v)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // QJsonDocument takes an object or an array at its top level, so the two kinds are wrapped
    // separately. A map holding id 7 gives the text {"id":7}, without spaces.
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return json::str(v);
}

// The value's own text parsed: the number 4 as "4", 4.5 as "4.5", a flag never.
std::optional<double> vendorReal(const QJsonValue& v)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isDouble())
        return std::isfinite(v.toDouble()) ? std::optional<double>(v.toDouble()) : std::nullopt;
    if (!v.isString())
        return std::nullopt;
    bool ok = false;
    // The whole trimmed text must be a number in C-locale form: " 4.5 " gives 4.5, while "4,5" and
    // "4.5 stars" give none.
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Uses the same cent conversion as the requests, but the number comes from vendorReal, so vendor
// amounts follow the rules above rather than those of json::number.
std::optional<Money> vendorMoney(const QJsonValue& v)
{
    const std::optional<double> d = vendorReal(v);
    return d ? Money::readDouble(*d) : std::nullopt;
}

// An integer written as such (3, "3"); a number written with a fraction (3.0) is none.
std::optional<qint64> vendorCount(const QJsonValue& v)
{
    if (v.isDouble()) {
        // The variant shows how Qt stores the number. Only one held as a 64-bit integer passes, so
        // 4.5 is none rather than being cut to 4.
        const QVariant raw = v.toVariant();
        if (raw.typeId() == QMetaType::LongLong)
            return raw.toLongLong();
        return std::nullopt;
    }
    if (v.isString()) {
        bool ok = false;
        // The text must be one base-ten integer within 64 bits, so " 12 " gives 12, while "3.0",
        // "12 jobs" and a value too large give none.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return std::nullopt;
}

// An empty array gives an empty list, which stays distinct from none. One entry that is not text,
// null included, throws and discards the names already gathered, because nothing here catches it.
std::optional<QStringList> vendorServices(const QJsonObject& json)
{
    const auto list = strictjson::array(json, QStringLiteral("services"));
    if (!list)
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& e : *list) {
        // The elements need their own check, since QJsonValue::toString on another type gives an
        // empty string and would add a blank service without any error.
        if (!e.isString())
            throw JsonTypeError("type error: an element of \"services\" is not a text");
        out.append(e.toString());
    }
    return out;
}

std::optional<QList<QJsonObject>> maintenanceObjects(const QJsonObject& json, const QString& key)
{
    return strictjson::objects(json, key);
}

} // namespace

// Fills one full request field by field. A key's spelling here must match the one in toJson and
// jsonKeys, or the value is lost on a round trip. The fields do not depend on each other, so their
// order decides only which failing reader is met first. If a reader throws, no partial record gets
// out, since r is returned only at the end.
Maintenance Maintenance::fromJson(const QJsonObject& json)
{
    Maintenance r;
    r.id = strictjson::integer(json, QStringLiteral("id"));
    r.agentId = strictjson::integer(json, QStringLiteral("agent_id"));
    r.propertyId = strictjson::integer(json, QStringLiteral("property_id"));
    r.unitId = strictjson::integer(json, QStringLiteral("unit_id"));
    r.tenantId = strictjson::integer(json, QStringLiteral("tenant_id"));
    r.landlordId = strictjson::integer(json, QStringLiteral("landlord_id"));
    r.requestedBy = strictjson::text(json, QStringLiteral("requested_by"));
    r.requestSource = strictjson::text(json, QStringLiteral("request_source"));
    r.title = strictjson::text(json, QStringLiteral("title"));
    r.description = strictjson::text(json, QStringLiteral("description"));
    r.priority = strictjson::text(json, QStringLiteral("priority"));
    r.status = strictjson::text(json, QStringLiteral("status"));
    r.requestedAt = strictjson::timestamp(json, QStringLiteral("requested_at"));
    r.scheduledAt = strictjson::timestamp(json, QStringLiteral("scheduled_at"));
    r.completedAt = strictjson::timestamp(json, QStringLiteral("completed_at"));
    // Amounts are passed as raw values instead of keys. QJsonObject::value gives an undefined
    // value for a missing key, so absence reaches the number reader as a value and not as an
    // error.
    r.costEstimate = maintenanceMoney(json.value(QStringLiteral("cost_estimate")));
    r.actualCost = maintenanceMoney(json.value(QStringLiteral("actual_cost")));
    r.materialsCost = maintenanceMoney(json.value(QStringLiteral("materials_cost")));
    r.labourCost = maintenanceMoney(json.value(QStringLiteral("labour_cost")));
    r.assignedVendorId = strictjson::integer(json, QStringLiteral("assigned_vendor_id"));
    r.preferredVendorId = strictjson::integer(json, QStringLiteral("preferred_vendor_id"));
    r.vendorName = strictjson::text(json, QStringLiteral("vendor_name"));
    r.vendorPhone = strictjson::text(json, QStringLiteral("vendor_phone"));
    r.vendorEmail = strictjson::text(json, QStringLiteral("vendor_email"));
    // The rating stays a floating-point number, so 4.5 keeps its half.
    r.jobRating = maintenanceReal(json.value(QStringLiteral("job_rating")));
    r.vendorAssignmentStatus = strictjson::text(json, QStringLiteral("vendor_assignment_status"));
    r.vendorAssignmentNotes = strictjson::text(json, QStringLiteral("vendor_assignment_notes"));
    r.vendorAcknowledgedAt = strictjson::timestamp(json, QStringLiteral("vendor_acknowledged_at"));
    r.vendorCompletedAt = strictjson::timestamp(json, QStringLiteral("vendor_completed_at"));
    r.vendorQuoteAmount = maintenanceMoney(json.value(QStringLiteral("vendor_quote_amount")));
    r.vendorFinalAmount = maintenanceMoney(json.value(QStringLiteral("vendor_final_amount")));
    r.slaHours = strictjson::integer(json, QStringLiteral("sla_hours"));
    r.slaDueAt = strictjson::timestamp(json, QStringLiteral("sla_due_at"));
    r.slaBreachedAt = strictjson::timestamp(json, QStringLiteral("sla_breached_at"));
    r.slaStatus = strictjson::text(json, QStringLiteral("sla_status"));
    // Number, text and boolean forms all end as one optional flag: 1, "yes" and true give true,
    // and an unknown word such as "maybe" leaves it unset.
    r.requiresApproval = _boolFromJson(json.value(QStringLiteral("requires_approval")));
    r.approvedBy = strictjson::integer(json, QStringLiteral("approved_by"));
    r.approvedAt = strictjson::timestamp(json, QStringLiteral("approved_at"));
    r.approvalNotes = strictjson::text(json, QStringLiteral("approval_notes"));
    r.escalationLevel = strictjson::text(json, QStringLiteral("escalation_level"));
    r.lastEscalatedAt = strictjson::timestamp(json, QStringLiteral("last_escalated_at"));
    r.tenantBillId = strictjson::integer(json, QStringLiteral("tenant_bill_id"));
    r.landlordLedgerEntryId = strictjson::integer(json, QStringLiteral("landlord_ledger_entry_id"));
    r.agentRevenueEntryId = strictjson::integer(json, QStringLiteral("agent_revenue_entry_id"));
    r.followUpAt = strictjson::timestamp(json, QStringLiteral("follow_up_at"));
    r.followUpNotes = strictjson::text(json, QStringLiteral("follow_up_notes"));
    r.closedAt = strictjson::timestamp(json, QStringLiteral("closed_at"));
    r.costCateredBy = strictjson::text(json, QStringLiteral("cost_catered_by"));
    r.notes = strictjson::text(json, QStringLiteral("notes"));
    r.createdAt = strictjson::timestamp(json, QStringLiteral("created_at"));
    r.updatedAt = strictjson::timestamp(json, QStringLiteral("updated_at"));
    r.propertyName = strictjson::text(json, QStringLiteral("property_name"));
    r.unitLabel = strictjson::text(json, QStringLiteral("unit_label"));
    r.tenantName = strictjson::text(json, QStringLiteral("tenant_name"));
    r.landlordName = strictjson::text(json, QStringLiteral("landlord_name"));
    r.propertyAddress = strictjson::text(json, QStringLiteral("property_address"));
    r.landlordEmail = strictjson::text(json, QStringLiteral("landlord_email"));
    r.landlordContactName = strictjson::text(json, QStringLiteral("landlord_contact_name"));
    r.tenantEmail = strictjson::text(json, QStringLiteral("tenant_email"));
    r.tenantPhone = strictjson::text(json, QStringLiteral("tenant_phone"));
    // The nested lists stay raw JSON objects rather than typed records, so their entries keep keys
    // that this class knows nothing about.
    r.updates = strictjson::objects(json, QStringLiteral("updates"));
    r.vendorAssignments = strictjson::objects(json, QStringLiteral("vendor_assignments"));
    r.documents = strictjson::objects(json, QStringLiteral("documents"));
    r.watchers = strictjson::objects(json, QStringLiteral("watchers"));
    r.slaEvents = strictjson::objects(json, QStringLiteral("sla_events"));
    return r;
}

// Writes each field under the key fromJson reads, and leaves no key out when a field is unset. The
// output is normalised, not a copy of the input: a requires_approval of "yes" comes back as true,
// and top-level keys that fromJson does not read are gone.
QJsonObject Maintenance::toJson() const
{
    const Maintenance& r = *this;
    QJsonObject json;
    // orNull carries the optional across, so an unset id is written as null and not as 0.
    json.insert(QStringLiteral("id"), strictjson::orNull(r.id));
    json.insert(QStringLiteral("agent_id"), strictjson::orNull(r.agentId));
    json.insert(QStringLiteral("property_id"), strictjson::orNull(r.propertyId));
    json.insert(QStringLiteral("unit_id"), strictjson::orNull(r.unitId));
    json.insert(QStringLiteral("tenant_id"), strictjson::orNull(r.tenantId));
    json.insert(QStringLiteral("landlord_id"), strictjson::orNull(r.landlordId));
    json.insert(QStringLiteral("requested_by"), strictjson::orNull(r.requestedBy));
    json.insert(QStringLiteral("request_source"), strictjson::orNull(r.requestSource));
    json.insert(QStringLiteral("title"), strictjson::orNull(r.title));
    json.insert(QStringLiteral("description"), strictjson::orNull(r.description));
    json.insert(QStringLiteral("priority"), strictjson::orNull(r.priority));
    json.insert(QStringLiteral("status"), strictjson::orNull(r.status));
    json.insert(QStringLiteral("requested_at"), maintenanceTimeJson(r.requestedAt));
    json.insert(QStringLiteral("scheduled_at"), maintenanceTimeJson(r.scheduledAt));
    json.insert(QStringLiteral("completed_at"), maintenanceTimeJson(r.completedAt));
    // Amounts are written by Money itself, the type that holds the cents, rather than being turned
    // into a plain double here.
    json.insert(QStringLiteral("cost_estimate"), Money::toJsonOrNull(r.costEstimate));
    json.insert(QStringLiteral("actual_cost"), Money::toJsonOrNull(r.actualCost));
    json.insert(QStringLiteral("materials_cost"), Money::toJsonOrNull(r.materialsCost));
    json.insert(QStringLiteral("labour_cost"), Money::toJsonOrNull(r.labourCost));
    json.insert(QStringLiteral("assigned_vendor_id"), strictjson::orNull(r.assignedVendorId));
    json.insert(QStringLiteral("preferred_vendor_id"), strictjson::orNull(r.preferredVendorId));
    json.insert(QStringLiteral("vendor_name"), strictjson::orNull(r.vendorName));
    json.insert(QStringLiteral("vendor_phone"), strictjson::orNull(r.vendorPhone));
    json.insert(QStringLiteral("vendor_email"), strictjson::orNull(r.vendorEmail));
    json.insert(QStringLiteral("job_rating"), strictjson::orNull(r.jobRating));
    json.insert(QStringLiteral("vendor_assignment_status"), strictjson::orNull(r.vendorAssignmentStatus));
    json.insert(QStringLiteral("vendor_assignment_notes"), strictjson::orNull(r.vendorAssignmentNotes));
    json.insert(QStringLiteral("vendor_acknowledged_at"), maintenanceTimeJson(r.vendorAcknowledgedAt));
    json.insert(QStringLiteral("vendor_completed_at"), maintenanceTimeJson(r.vendorCompletedAt));
    json.insert(QStringLiteral("vendor_quote_amount"), Money::toJsonOrNull(r.vendorQuoteAmount));
    json.insert(QStringLiteral("vendor_final_amount"), Money::toJsonOrNull(r.vendorFinalAmount));
    json.insert(QStringLiteral("sla_hours"), strictjson::orNull(r.slaHours));
    json.insert(QStringLiteral("sla_due_at"), maintenanceTimeJson(r.slaDueAt));
    json.insert(QStringLiteral("sla_breached_at"), maintenanceTimeJson(r.slaBreachedAt));
    json.insert(QStringLiteral("sla_status"), strictjson::orNull(r.slaStatus));
    json.insert(QStringLiteral("requires_approval"), strictjson::orNull(r.requiresApproval));
    json.insert(QStringLiteral("approved_by"), strictjson::orNull(r.approvedBy));
    json.insert(QStringLiteral("approved_at"), maintenanceTimeJson(r.approvedAt));
    json.insert(QStringLiteral("approval_notes"), strictjson::orNull(r.approvalNotes));
    json.insert(QStringLiteral("escalation_level"), strictjson::orNull(r.escalationLevel));
    json.insert(QStringLiteral("last_escalated_at"), maintenanceTimeJson(r.lastEscalatedAt));
    json.insert(QStringLiteral("tenant_bill_id"), strictjson::orNull(r.tenantBillId));
    json.insert(QStringLiteral("landlord_ledger_entry_id"), strictjson::orNull(r.landlordLedgerEntryId));
    json.insert(QStringLiteral("agent_revenue_entry_id"), strictjson::orNull(r.agentRevenueEntryId));
    json.insert(QStringLiteral("follow_up_at"), maintenanceTimeJson(r.followUpAt));
    json.insert(QStringLiteral("follow_up_notes"), strictjson::orNull(r.followUpNotes));
    json.insert(QStringLiteral("closed_at"), maintenanceTimeJson(r.closedAt));
    json.insert(QStringLiteral("cost_catered_by"), strictjson::orNull(r.costCateredBy));
    json.insert(QStringLiteral("notes"), strictjson::orNull(r.notes));
    json.insert(QStringLiteral("created_at"), maintenanceTimeJson(r.createdAt));
    json.insert(QStringLiteral("updated_at"), maintenanceTimeJson(r.updatedAt));
    json.insert(QStringLiteral("property_name"), strictjson::orNull(r.propertyName));
    json.insert(QStringLiteral("unit_label"), strictjson::orNull(r.unitLabel));
    json.insert(QStringLiteral("tenant_name"), strictjson::orNull(r.tenantName));
    json.insert(QStringLiteral("landlord_name"), strictjson::orNull(r.landlordName));
    json.insert(QStringLiteral("property_address"), strictjson::orNull(r.propertyAddress));
    json.insert(QStringLiteral("landlord_email"), strictjson::orNull(r.landlordEmail));
    json.insert(QStringLiteral("landlord_contact_name"), strictjson::orNull(r.landlordContactName));
    json.insert(QStringLiteral("tenant_email"), strictjson::orNull(r.tenantEmail));
    json.insert(QStringLiteral("tenant_phone"), strictjson::orNull(r.tenantPhone));
    // Nested entries are appended as they were read, in the same list order and with their unknown
    // keys intact.
    json.insert(QStringLiteral("updates"), maintenanceListJson(r.updates));
    json.insert(QStringLiteral("vendor_assignments"), maintenanceListJson(r.vendorAssignments));
    json.insert(QStringLiteral("documents"), maintenanceListJson(r.documents));
    json.insert(QStringLiteral("watchers"), maintenanceListJson(r.watchers));
    json.insert(QStringLiteral("sla_events"), maintenanceListJson(r.slaEvents));
    return json;
}

// Gives the order in which toJsonText writes the keys, and repeats toJson's insertions one for
// one. The list is a function-local static, built on the first call and then shared by reference.
const QStringList& Maintenance::jsonKeys()
{
    static const QStringList keys{
        QStringLiteral("id"),
        QStringLiteral("agent_id"),
        QStringLiteral("property_id"),
        QStringLiteral("unit_id"),
        QStringLiteral("tenant_id"),
        QStringLiteral("landlord_id"),
        QStringLiteral("requested_by"),
        QStringLiteral("request_source"),
        QStringLiteral("title"),
        QStringLiteral("description"),
        QStringLiteral("priority"),
        QStringLiteral("status"),
        QStringLiteral("requested_at"),
        QStringLiteral("scheduled_at"),
        QStringLiteral("completed_at"),
        QStringLiteral("cost_estimate"),
        QStringLiteral("actual_cost"),
        QStringLiteral("materials_cost"),
        QStringLiteral("labour_cost"),
        QStringLiteral("assigned_vendor_id"),
        QStringLiteral("preferred_vendor_id"),
        QStringLiteral("vendor_name"),
        QStringLiteral("vendor_phone"),
        QStringLiteral("vendor_email"),
        QStringLiteral("job_rating"),
        QStringLiteral("vendor_assignment_status"),
        QStringLiteral("vendor_assignment_notes"),
        QStringLiteral("vendor_acknowledged_at"),
        QStringLiteral("vendor_completed_at"),
        QStringLiteral("vendor_quote_amount"),
        QStringLiteral("vendor_final_amount"),
        QStringLiteral("sla_hours"),
        QStringLiteral("sla_due_at"),
        QStringLiteral("sla_breached_at"),
        QStringLiteral("sla_status"),
        QStringLiteral("requires_approval"),
        QStringLiteral("approved_by"),
        QStringLiteral("approved_at"),
        QStringLiteral("approval_notes"),
        QStringLiteral("escalation_level"),
        QStringLiteral("last_escalated_at"),
        QStringLiteral("tenant_bill_id"),
        QStringLiteral("landlord_ledger_entry_id"),
        QStringLiteral("agent_revenue_entry_id"),
        QStringLiteral("follow_up_at"),
        QStringLiteral("follow_up_notes"),
        QStringLiteral("closed_at"),
        QStringLiteral("cost_catered_by"),
        QStringLiteral("notes"),
        QStringLiteral("created_at"),
        QStringLiteral("updated_at"),
        QStringLiteral("property_name"),
        QStringLiteral("unit_label"),
        QStringLiteral("tenant_name"),
        QStringLiteral("landlord_name"),
        QStringLiteral("property_address"),
        QStringLiteral("landlord_email"),
        QStringLiteral("landlord_contact_name"),
        QStringLiteral("tenant_email"),
        QStringLiteral("tenant_phone"),
        QStringLiteral("updates"),
        QStringLiteral("vendor_assignments"),
        QStringLiteral("documents"),
        QStringLiteral("watchers"),
        QStringLiteral("sla_events")};
    return keys;
}

// The values come from toJson and the order from jsonKeys, so the two have to name the same keys.
QByteArray Maintenance::toJsonText() const { return maintenancejson::orderedText(toJson(), jsonKeys()); }

// A list row has its own, shorter order: property_name follows property_id directly, and rating
// comes last, where the full request has job_rating in the middle. The entries match the keys that
// the row's toJson inserts.
const QStringList& MaintenanceListItem::jsonKeys()
{
    static const QStringList keys{
        QStringLiteral("id"),
        QStringLiteral("property_id"),
        QStringLiteral("property_name"),
        QStringLiteral("unit_id"),
        QStringLiteral("tenant_id"),
        QStringLiteral("landlord_id"),
        QStringLiteral("requested_by"),
        QStringLiteral("title"),
        QStringLiteral("priority"),
        QStringLiteral("status"),
        QStringLiteral("sla_status"),
        QStringLiteral("sla_due_at"),
        QStringLiteral("vendor_assignment_status"),
        QStringLiteral("requires_approval"),
        QStringLiteral("escalation_level"),
        QStringLiteral("vendor_name"),
        QStringLiteral("cost_estimate"),
        QStringLiteral("actual_cost"),
        QStringLiteral("cost_catered_by"),
        QStringLiteral("requested_at"),
        QStringLiteral("scheduled_at"),
        QStringLiteral("completed_at"),
        QStringLiteral("updated_at"),
        QStringLiteral("rating")};
    return keys;
}

// Takes the same path as the full request's text, with the row's own writer and key order.
QByteArray MaintenanceListItem::toJsonText() const { return maintenancejson::orderedText(toJson(), jsonKeys()); }

// Reads a reply envelope that may carry a single request in data, several in items, or neither.
// The two are read independently, so both may be set. An exception from one nested request is not
// caught here and ends the reading of the entire reply.
MaintenanceResponse MaintenanceResponse::fromJson(const QJsonObject& json)
{
    MaintenanceResponse r;
    r.success = strictjson::flag(json, QStringLiteral("success"));
    r.message = strictjson::text(json, QStringLiteral("message"));
    // data stays unset when there is no object to read, whatever success says, so callers have to
    // test it before use.
    if (const auto data = strictjson::object(json, QStringLiteral("data")))
        r.data = Maintenance::fromJson(*data);
    // An empty array sets the field to an empty list, while none leaves it unset, because the
    // assignment sits inside this branch.
    if (const auto items = maintenanceObjects(json, QStringLiteral("items"))) {
        QList<Maintenance> list;
        for (const QJsonObject& o : *items)
            list.append(Maintenance::fromJson(o));
        r.items = list;
    }
    // The paging numbers are taken as given and not compared with the length of items, so a total
    // of 40 may come with 10 rows.
    r.total = strictjson::integer(json, QStringLiteral("total"));
    r.page = strictjson::integer(json, QStringLiteral("page"));
    r.limit = strictjson::integer(json, QStringLiteral("limit"));
    return r;
}

// Nested requests go through their own toJson, so their times, amounts and nulls follow the same
// rules as a request written alone.
QJsonObject MaintenanceResponse::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("success"), strictjson::orNull(success));
    json.insert(QStringLiteral("message"), strictjson::orNull(message));
    // An explicit null keeps the key in the object; QJsonObject::insert with an undefined value
    // would remove it.
    json.insert(QStringLiteral("data"), data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null));
    // Testing the optional and not its length means that an empty list is written as [], and only
    // an unset one as null.
    if (items) {
        QJsonArray list;
        for (const Maintenance& m : *items)
            list.append(m.toJson());
        json.insert(QStringLiteral("items"), list);
    } else {
        json.insert(QStringLiteral("items"), QJsonValue(QJsonValue::Null));
    }
    json.insert(QStringLiteral("total"), strictjson::orNull(total));
    json.insert(QStringLiteral("page"), strictjson::orNull(page));
    json.insert(QStringLiteral("limit"), strictjson::orNull(limit));
    return json;
}

// Reads one row of a request list. It differs from the full request in several readers: ids go
// through intFromJson, times through timestampOrNone and the approval flag through the narrower
// word list. The same JSON value can therefore read differently in the two classes, and a change
// to one does not carry over to the other.
MaintenanceListItem MaintenanceListItem::fromJson(const QJsonObject& json)
{
    MaintenanceListItem r;
    r.id = maintenanceInt(json.value(QStringLiteral("id")));
    r.propertyId = maintenanceInt(json.value(QStringLiteral("property_id")));
    r.propertyName = strictjson::text(json, QStringLiteral("property_name"));
    r.unitId = maintenanceInt(json.value(QStringLiteral("unit_id")));
    r.tenantId = maintenanceInt(json.value(QStringLiteral("tenant_id")));
    r.landlordId = maintenanceInt(json.value(QStringLiteral("landlord_id")));
    // requested_by is taken whatever its JSON type: the number 7 becomes "7" and a map becomes its
    // JSON text. The full request reads this key through strictjson::text.
    r.requestedBy = maintenanceAnyText(json.value(QStringLiteral("requested_by")));
    r.title = strictjson::text(json, QStringLiteral("title"));
    r.priority = strictjson::text(json, QStringLiteral("priority"));
    r.status = strictjson::text(json, QStringLiteral("status"));
    r.slaStatus = strictjson::text(json, QStringLiteral("sla_status"));
    r.slaDueAt = strictjson::timestampOrNone(json, QStringLiteral("sla_due_at"));
    r.vendorAssignmentStatus = strictjson::text(json, QStringLiteral("vendor_assignment_status"));
    r.requiresApproval = BoolConverter::fromJson(json.value(QStringLiteral("requires_approval")));
    r.escalationLevel = strictjson::text(json, QStringLiteral("escalation_level"));
    r.vendorName = strictjson::text(json, QStringLiteral("vendor_name"));
    // Amounts share the request's helper, so a row and its full request hold the same cents for
    // the same input.
    r.costEstimate = maintenanceMoney(json.value(QStringLiteral("cost_estimate")));
    r.actualCost = maintenanceMoney(json.value(QStringLiteral("actual_cost")));
    r.costCateredBy = strictjson::text(json, QStringLiteral("cost_catered_by"));
    r.requestedAt = strictjson::timestampOrNone(json, QStringLiteral("requested_at"));
    r.scheduledAt = strictjson::timestampOrNone(json, QStringLiteral("scheduled_at"));
    r.completedAt = strictjson::timestampOrNone(json, QStringLiteral("completed_at"));
    r.updatedAt = strictjson::timestampOrNone(json, QStringLiteral("updated_at"));
    // The key is "rating" here but "job_rating" in the full request, so reading one record from
    // the other's JSON would not find it.
    r.rating = maintenanceReal(json.value(QStringLiteral("rating")));
    return r;
}

// The output holds the values as they were understood, not as they arrived: a requested_by given
// as 7 is now the text "7", and an unrecognised approval word is now null.
QJsonObject MaintenanceListItem::toJson() const
{
    const MaintenanceListItem& r = *this;
    QJsonObject json;
    json.insert(QStringLiteral("id"), strictjson::orNull(r.id));
    json.insert(QStringLiteral("property_id"), strictjson::orNull(r.propertyId));
    json.insert(QStringLiteral("property_name"), strictjson::orNull(r.propertyName));
    json.insert(QStringLiteral("unit_id"), strictjson::orNull(r.unitId));
    json.insert(QStringLiteral("tenant_id"), strictjson::orNull(r.tenantId));
    json.insert(QStringLiteral("landlord_id"), strictjson::orNull(r.landlordId));
    json.insert(QStringLiteral("requested_by"), strictjson::orNull(r.requestedBy));
    json.insert(QStringLiteral("title"), strictjson::orNull(r.title));
    json.insert(QStringLiteral("priority"), strictjson::orNull(r.priority));
    json.insert(QStringLiteral("status"), strictjson::orNull(r.status));
    json.insert(QStringLiteral("sla_status"), strictjson::orNull(r.slaStatus));
    json.insert(QStringLiteral("sla_due_at"), maintenanceTimeJson(r.slaDueAt));
    json.insert(QStringLiteral("vendor_assignment_status"), strictjson::orNull(r.vendorAssignmentStatus));
    json.insert(QStringLiteral("requires_approval"), strictjson::orNull(r.requiresApproval));
    json.insert(QStringLiteral("escalation_level"), strictjson::orNull(r.escalationLevel));
    json.insert(QStringLiteral("vendor_name"), strictjson::orNull(r.vendorName));
    json.insert(QStringLiteral("cost_estimate"), Money::toJsonOrNull(r.costEstimate));
    json.insert(QStringLiteral("actual_cost"), Money::toJsonOrNull(r.actualCost));
    json.insert(QStringLiteral("cost_catered_by"), strictjson::orNull(r.costCateredBy));
    json.insert(QStringLiteral("requested_at"), maintenanceTimeJson(r.requestedAt));
    json.insert(QStringLiteral("scheduled_at"), maintenanceTimeJson(r.scheduledAt));
    json.insert(QStringLiteral("completed_at"), maintenanceTimeJson(r.completedAt));
    json.insert(QStringLiteral("updated_at"), maintenanceTimeJson(r.updatedAt));
    json.insert(QStringLiteral("rating"), strictjson::orNull(r.rating));
    return json;
}

// Reads one vendor. Plain texts and the id use strictjson, while the rating, two of the job counts
// and the earnings use the vendor helpers above, which also accept numbers given as text. A bad
// entry in services throws through here, so no half-read vendor is returned.
MaintenanceVendor MaintenanceVendor::fromJson(const QJsonObject& json)
{
    MaintenanceVendor v;
    v.id = strictjson::integer(json, QStringLiteral("id"));
    v.name = strictjson::text(json, QStringLiteral("name"));
    v.status = strictjson::text(json, QStringLiteral("status"));
    v.contactName = strictjson::text(json, QStringLiteral("contact_name"));
    v.contactEmail = strictjson::text(json, QStringLiteral("contact_email"));
    v.contactPhone = strictjson::text(json, QStringLiteral("contact_phone"));
    // Text such as "4.5" is accepted, and unreadable text leaves the rating unset rather than
    // failing the vendor. The number is kept as read, with no range applied.
    v.rating = vendorReal(json.value(QStringLiteral("rating")));
    v.services = vendorServices(json);
    const QJsonValue emergency = json.value(QStringLiteral("supports_emergency_jobs"));
    // Only true and the number 1 switch this on. Unlike the approval flag of a request, 2, "1" and
    // "true" give false here, and so do null and a missing key, because the expression has no
    // unset outcome.
    v.supportsEmergencyJobs = (emergency.isBool() && emergency.toBool()) || (emergency.isDouble() && emergency.toDouble() == 1.0);
    (void)strictjson::integer(json, QStringLiteral("total_jobs")); // checked, not kept
    // completed_jobs and completed_jobs_total are separate keys kept in separate fields, the first
    // read by strictjson and the second by vendorCount, so neither stands in for the other.
    v.completedJobs = strictjson::integer(json, QStringLiteral("completed_jobs"));
    v.notes = strictjson::text(json, QStringLiteral("notes"));
    // A count of 0 stays 0, while a value that is no whole number, such as 4.5 or "many", leaves
    // the field unset without an error.
    v.openJobsCount = vendorCount(json.value(QStringLiteral("open_jobs_count")));
    v.completedJobsTotal = vendorCount(json.value(QStringLiteral("completed_jobs_total")));
    // Earnings given as text are parsed first and then held in cents, so "1250.50" becomes 125050
    // cents.
    v.totalEarnings = vendorMoney(json.value(QStringLiteral("total_earnings")));
    v.createdAt = strictjson::timestamp(json, QStringLiteral("created_at"));
    (void)strictjson::timestamp(json, QStringLiteral("updated_at")); // checked, not kept
    return v;
}
