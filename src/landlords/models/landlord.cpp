#include "landlords/models/landlord.h"

#include "foundation/strict_json.h"

#include <cmath>

namespace {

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
    QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(*text, Qt::ISODate);
    if (!parsed.isValid())
        throw JsonTypeError(QStringLiteral("format error: \"%1\" is not a date").arg(QLatin1String(key)).toStdString());
    if (parsed.timeSpec() != Qt::LocalTime)
        parsed = parsed.toUTC();
    return parsed;
}

QJsonValue llDateOut(const std::optional<QDateTime>& value)
{
    return value ? QJsonValue(value->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

std::optional<QJsonArray> llArray(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isArray())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a list").arg(QLatin1String(key)).toStdString());
    return v.toArray();
}

QJsonObject llObject(const QJsonValue& v, const char* what)
{
    if (!v.isObject())
        throw JsonTypeError(QStringLiteral("type error: %1 is not an object").arg(QLatin1String(what)).toStdString());
    return v.toObject();
}

// A number or null; a number is truncated.
std::optional<qint64> llNumber(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a number").arg(QLatin1String(key)).toStdString());
    return LandlordIntConverter::fromJson(v);
}

QJsonValue llOut(const std::optional<QString>& v) { return strictjson::orNull(v); }
QJsonValue llOut(const std::optional<qint64>& v) { return LandlordIntConverter::toJson(v); }
QJsonValue llOut(const std::optional<bool>& v) { return strictjson::orNull(v); }
QJsonValue llOut(const std::optional<QJsonArray>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

} // namespace

std::optional<qint64> LandlordIntConverter::fromJson(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString().trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))) {
        base = 16;
        text.remove(0, 2);
    }
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = base == 16 && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                                        (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
        if (!digit && !hex)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return negative ? -v : v;
}

QJsonValue LandlordIntConverter::toJson(const std::optional<qint64>& value)
{
    return value ? QJsonValue(static_cast<qint64>(*value)) : QJsonValue(QJsonValue::Null);
}

QString landlordDisplayName(const std::optional<QString>& companyName, const std::optional<QString>& contactName,
                            const std::optional<QString>& email)
{
    if (companyName)
        return *companyName;
    if (contactName)
        return *contactName;
    return email.value_or(QString());
}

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
    l.properties = llArray(json, "properties");
    l.paymentDetails = llArray(json, "payment_details");
    return l;
}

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
    const QJsonValue data = json.value(QStringLiteral("data"));
    if (!data.isUndefined() && !data.isNull())
        r.data = Landlord::fromJson(llObject(data, "\"data\""));
    if (const auto items = llArray(json, "items")) {
        QList<Landlord> list;
        for (const QJsonValue& v : *items)
            list.append(Landlord::fromJson(llObject(v, "an item")));
        r.items = list;
    }
    r.total = llNumber(json, "total");
    r.page = llNumber(json, "page");
    r.limit = llNumber(json, "limit");
    return r;
}

QJsonObject LandlordResponse::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("success"), llOut(success));
    o.insert(QStringLiteral("message"), llOut(message));
    o.insert(QStringLiteral("data"), data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null));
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
    o.insert(QStringLiteral("created_at"), llOut(createdAt));
    o.insert(QStringLiteral("updated_at"), llOut(updatedAt));
    return o;
}

LandlordPaginationInfo LandlordPaginationInfo::fromJson(const QJsonObject& json)
{
    return {llInt(json, "page"), llInt(json, "limit"), llInt(json, "total"), llInt(json, "totalPages")};
}

QJsonObject LandlordPaginationInfo::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("page"), llOut(page));
    o.insert(QStringLiteral("limit"), llOut(limit));
    o.insert(QStringLiteral("total"), llOut(total));
    o.insert(QStringLiteral("totalPages"), llOut(totalPages));
    return o;
}

LandlordListData LandlordListData::fromJson(const QJsonObject& json)
{
    LandlordListData d;
    if (const auto rows = llArray(json, "data")) {
        QList<LandlordListItem> list;
        for (const QJsonValue& v : *rows)
            list.append(LandlordListItem::fromJson(llObject(v, "a landlord row")));
        d.data = list;
    }
    const QJsonValue p = json.value(QStringLiteral("pagination"));
    if (!p.isUndefined() && !p.isNull())
        d.pagination = LandlordPaginationInfo::fromJson(llObject(p, "\"pagination\""));
    return d;
}

QJsonObject LandlordListData::toJson() const
{
    QJsonObject o;
    if (data) {
        QJsonArray a;
        for (const LandlordListItem& r : *data)
            a.append(r.toJson());
        o.insert(QStringLiteral("data"), a);
    } else {
        o.insert(QStringLiteral("data"), QJsonValue::Null);
    }
    o.insert(QStringLiteral("pagination"), pagination ? QJsonValue(pagination->toJson()) : QJsonValue(QJsonValue::Null));
    return o;
}

LandlordListResponse LandlordListResponse::fromJson(const QJsonObject& json)
{
    LandlordListResponse r;
    const QJsonValue data = json.value(QStringLiteral("data"));
    if (!data.isUndefined() && !data.isNull())
        r.data = LandlordListData::fromJson(llObject(data, "\"data\""));
    r.success = llFlag(json, "success");
    r.message = llText(json, "message");
    return r;
}

QJsonObject LandlordListResponse::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("success"), llOut(success));
    o.insert(QStringLiteral("message"), llOut(message));
    o.insert(QStringLiteral("data"), data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null));
    return o;
}
