/*
 * Turns landlord records from JSON into structs of optional fields and back. Each fromJson reads
 * its keys through the small ll helpers, where integers are read leniently and texts and dates
 * strictly, so a text of the wrong kind or a bad date throws and no half-read record is returned.
 * Each toJson writes through llOut or llDateOut, which give JSON null for a missing value. A
 * response reads its nested landlords with Landlord::fromJson, so one bad landlord fails the whole
 * answer. Nothing is shared between calls.
 */
#include "landlords/models/landlord.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

namespace {

// A key that is absent reaches the converter as an undefined JSON value, which reads as no value
// like any other non-integer.
std::optional<qint64> llInt(const QJsonObject& json, const char* key)
{
    return LandlordIntConverter::fromJson(json.value(QLatin1String(key)));
}

std::optional<QString> llText(const QJsonObject& json, const char* key)
{
    return strictjson::text(json, QLatin1String(key));
}

std::optional<bool> llFlag(const QJsonObject& json, const char* key)
{
    return strictjson::flag(json, QLatin1String(key));
}

// Null stays none; a text must be an ISO-8601 date-time (a zone marks UTC).
std::optional<QDateTime> llDate(const QJsonObject& json, const char* key)
{
    const std::optional<QString> text = llText(json, key);
    if (!text)
        return std::nullopt;
    // The form with milliseconds is tried first, and the plain ISO form only when that gives no
    // valid date.
    QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(*text, Qt::ISODate);
    // An empty text ends here too, since it parses as neither form. The message names the key and
    // not the value, as in: format error: "created_at" is not a date.
    if (!parsed.isValid())
        throw JsonTypeError(QStringLiteral("format error: \"%1\" is not a date").arg(QLatin1String(key)).toStdString());
    // A time with a zone or offset is moved to UTC: 2024-05-01T12:00:00+03:00 is held as 09:00
    // UTC. A text without a zone is taken as local time and stays so.
    if (parsed.timeSpec() != Qt::LocalTime)
        parsed = parsed.toUTC();
    return parsed;
}

// A UTC time is written with a closing Z, as 2024-05-01T09:00:00.000Z, and a local one with no
// zone, so llDate reads each back as the same kind. The offset of the text first read is not kept.
QJsonValue llDateOut(const std::optional<QDateTime>& value)
{
    return value ? QJsonValue(value->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

// The overloads are picked by the optional's type, which lets the toJson methods use one name for
// texts, numbers, flags and arrays. Dates need llDateOut instead.
QJsonValue llOut(const std::optional<QString>& v) { return strictjson::orNull(v); }
QJsonValue llOut(const std::optional<qint64>& v) { return LandlordIntConverter::toJson(v); }
QJsonValue llOut(const std::optional<bool>& v) { return strictjson::orNull(v); }
// An empty array is still a value and goes out as [], while only a missing one becomes null.
QJsonValue llOut(const std::optional<QJsonArray>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

} // namespace

std::optional<qint64> LandlordIntConverter::fromJson(const QJsonValue& value) { return JsonReaders::_toInt(value); }

// The output is a number even when the value was read from text: "42" is read as 42 and written as
// the number 42.
QJsonValue LandlordIntConverter::toJson(const std::optional<qint64>& value)
{
    return value ? QJsonValue(static_cast<qint64>(*value)) : QJsonValue(QJsonValue::Null);
}

// The tests are for presence, not for content. With no company and the contact "Ann" the result is
// "Ann"; with all three missing it is an empty text.
QString landlordDisplayName(const std::optional<QString>& companyName, const std::optional<QString>& contactName,
                            const std::optional<QString>& email)
{
    if (companyName)
        return *companyName;
    if (contactName)
        return *contactName;
    return email.value_or(QString());
}

// An unreadable integer leaves its field without a value and the read goes on, while a wrong text
// or date throws out of this method. Keys not listed here are dropped, so toJson cannot give them
// back. A new field needs a line here and one in toJson.
Landlord Landlord::fromJson(const QJsonObject& json)
{
    Landlord l;
    l.id = llInt(json, "id");
    l.agentId = llInt(json, "agent_id");
    l.landlordCode = llText(json, "landlord_code");
    l.companyName = llText(json, "company_name");
    l.contactName = llText(json, "contact_name");
    l.email = llText(json, "email");
    l.phone = llText(json, "phone");
    l.alternatePhone = llText(json, "alternate_phone");
    l.identificationNumber = llText(json, "identification_number");
    l.preferredContactMode = llText(json, "preferred_contact_mode");
    l.physicalAddress = llText(json, "physical_address");
    l.notes = llText(json, "notes");
    l.status = llText(json, "status");
    l.createdAt = llDate(json, "created_at");
    l.updatedAt = llDate(json, "updated_at");
    l.archivedAt = llDate(json, "archived_at");
    l.propertiesCount = llInt(json, "properties_count");
    l.totalUnits = llInt(json, "total_units");
    l.occupiedUnits = llInt(json, "occupied_units");
    // Both lists are kept as raw JSON arrays; their elements are neither read nor checked here.
    l.properties = strictjson::array(json, QStringLiteral("properties"));
    l.paymentDetails = strictjson::array(json, QStringLiteral("payment_details"));
    return l;
}

// Every key is written whether or not it has a value, so a key absent from the JSON that was read
// comes back as null.
QJsonObject Landlord::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), llOut(id));
    o.insert(QStringLiteral("agent_id"), llOut(agentId));
    o.insert(QStringLiteral("landlord_code"), llOut(landlordCode));
    o.insert(QStringLiteral("company_name"), llOut(companyName));
    o.insert(QStringLiteral("contact_name"), llOut(contactName));
    o.insert(QStringLiteral("email"), llOut(email));
    o.insert(QStringLiteral("phone"), llOut(phone));
    o.insert(QStringLiteral("alternate_phone"), llOut(alternatePhone));
    o.insert(QStringLiteral("identification_number"), llOut(identificationNumber));
    o.insert(QStringLiteral("preferred_contact_mode"), llOut(preferredContactMode));
    o.insert(QStringLiteral("physical_address"), llOut(physicalAddress));
    o.insert(QStringLiteral("notes"), llOut(notes));
    o.insert(QStringLiteral("status"), llOut(status));
    o.insert(QStringLiteral("created_at"), llDateOut(createdAt));
    o.insert(QStringLiteral("updated_at"), llDateOut(updatedAt));
    o.insert(QStringLiteral("archived_at"), llDateOut(archivedAt));
    o.insert(QStringLiteral("properties_count"), llOut(propertiesCount));
    o.insert(QStringLiteral("total_units"), llOut(totalUnits));
    o.insert(QStringLiteral("occupied_units"), llOut(occupiedUnits));
    o.insert(QStringLiteral("properties"), llOut(properties));
    o.insert(QStringLiteral("payment_details"), llOut(paymentDetails));
    return o;
}

LandlordResponse LandlordResponse::fromJson(const QJsonObject& json)
{
    LandlordResponse r;
    r.success = llFlag(json, "success");
    r.message = llText(json, "message");
    // Without a data object the field stays empty, which differs from a Landlord whose own fields
    // are all empty.
    if (const auto data = strictjson::object(json, QStringLiteral("data")))
        r.data = Landlord::fromJson(*data);
    if (const auto items = strictjson::objects(json, QStringLiteral("items"))) {
        QList<Landlord> list;
        for (const QJsonObject& o : *items)
            list.append(Landlord::fromJson(o));
        r.items = list;
    }
    // Numbers only (a text there fails the read), truncated.
    r.total = strictjson::integer(json, QStringLiteral("total"));
    r.page = strictjson::integer(json, QStringLiteral("page"));
    r.limit = strictjson::integer(json, QStringLiteral("limit"));
    return r;
}

QJsonObject LandlordResponse::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("success"), llOut(success));
    o.insert(QStringLiteral("message"), llOut(message));
    o.insert(QStringLiteral("data"), data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null));
    // A list with no landlords is written as [], and null stands only for no list at all.
    if (items) {
        QJsonArray a;
        for (const Landlord& l : *items)
            a.append(l.toJson());
        o.insert(QStringLiteral("items"), a);
    } else {
        o.insert(QStringLiteral("items"), QJsonValue::Null);
    }
    o.insert(QStringLiteral("total"), llOut(total));
    o.insert(QStringLiteral("page"), llOut(page));
    o.insert(QStringLiteral("limit"), llOut(limit));
    return o;
}

LandlordListItem LandlordListItem::fromJson(const QJsonObject& json)
{
    LandlordListItem r;
    r.id = llInt(json, "id");
    r.landlordCode = llText(json, "landlord_code");
    r.companyName = llText(json, "company_name");
    r.contactName = llText(json, "contact_name");
    r.email = llText(json, "email");
    r.phone = llText(json, "phone");
    r.alternatePhone = llText(json, "alternate_phone");
    r.identificationNumber = llText(json, "identification_number");
    r.preferredContactMode = llText(json, "preferred_contact_mode");
    r.status = llText(json, "status");
    r.propertiesCount = llInt(json, "properties_count");
    // The dates are read as plain text, so a malformed date does not fail a row here, although the
    // same text would make Landlord::fromJson throw.
    r.createdAt = llText(json, "created_at");
    r.updatedAt = llText(json, "updated_at");
    return r;
}

QJsonObject LandlordListItem::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), llOut(id));
    o.insert(QStringLiteral("landlord_code"), llOut(landlordCode));
    o.insert(QStringLiteral("company_name"), llOut(companyName));
    o.insert(QStringLiteral("contact_name"), llOut(contactName));
    o.insert(QStringLiteral("email"), llOut(email));
    o.insert(QStringLiteral("phone"), llOut(phone));
    o.insert(QStringLiteral("alternate_phone"), llOut(alternatePhone));
    o.insert(QStringLiteral("identification_number"), llOut(identificationNumber));
    o.insert(QStringLiteral("preferred_contact_mode"), llOut(preferredContactMode));
    o.insert(QStringLiteral("status"), llOut(status));
    o.insert(QStringLiteral("properties_count"), llOut(propertiesCount));
    // These are texts, so llOut gives them back exactly as read, with no change of zone or format.
    o.insert(QStringLiteral("created_at"), llOut(createdAt));
    o.insert(QStringLiteral("updated_at"), llOut(updatedAt));
    return o;
}
