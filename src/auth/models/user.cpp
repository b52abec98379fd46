/*
 * Reads and writes the signed-in account and its nested agency details as JSON, and derives from
 * them the names to show. Nearly all fields go through the strictjson helpers, which throw on a
 * value of the wrong kind; the primary-contact flag has its own lenient reader instead. The two
 * name functions branch on the user type, and they prefer different fields for a landlord.
 */
#include "auth/models/user.h"

#include <QJsonValue>
#include <QStringList>

using namespace strictjson;

// Accepts the flag as a boolean, a number or a text and never throws: 1, 2 and " TRUE " give true,
// 0 and "false" give false.
std::optional<bool> _boolFromJson(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
    }
    // Null, a missing key, an object, an array and an unknown text such as "yes" all end here as
    // "not known", which stays distinct from false.
    return std::nullopt;
}

AgentInfo AgentInfo::fromJson(const QJsonObject& json)
{
    AgentInfo a;
    a.name = text(json, QStringLiteral("name"));
    a.tradingName = text(json, QStringLiteral("trading_name"));
    a.email = text(json, QStringLiteral("email"));
    a.phone = text(json, QStringLiteral("phone"));
    a.physicalAddress = text(json, QStringLiteral("physical_address"));
    return a;
}

QJsonObject AgentInfo::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), orNull(name));
    o.insert(QStringLiteral("trading_name"), orNull(tradingName));
    o.insert(QStringLiteral("email"), orNull(email));
    o.insert(QStringLiteral("phone"), orNull(phone));
    o.insert(QStringLiteral("physical_address"), orNull(physicalAddress));
    return o;
}

User User::fromJson(const QJsonObject& json)
{
    User u;
    u.id = integer(json, QStringLiteral("id"));
    u.agentId = integer(json, QStringLiteral("agent_id"));
    u.userType = text(json, QStringLiteral("user_type"));
    u.email = text(json, QStringLiteral("email"));
    u.phone = text(json, QStringLiteral("phone"));
    u.status = text(json, QStringLiteral("status"));
    u.profilePicture = text(json, QStringLiteral("profile_picture"));
    u.firstName = text(json, QStringLiteral("first_name"));
    u.middleName = text(json, QStringLiteral("middle_name"));
    u.lastName = text(json, QStringLiteral("last_name"));
    u.jobTitle = text(json, QStringLiteral("job_title"));
    u.department = text(json, QStringLiteral("department"));
    // The raw value is passed on, so an odd flag leaves this one field empty instead of failing
    // the whole account.
    u.isPrimaryContact = _boolFromJson(json.value(QStringLiteral("is_primary_contact")));
    u.agentName = text(json, QStringLiteral("agent_name"));
    const QJsonValue info = json.value(QStringLiteral("agent_info"));
    // Absent and null both mean no agency details; any other non-object value rejects the whole
    // account.
    if (!info.isUndefined() && !info.isNull()) {
        if (!info.isObject())
            throw JsonTypeError("type error: \"agent_info\" is not an object");
        u.agentInfo = AgentInfo::fromJson(info.toObject());
    }
    u.landlordCode = text(json, QStringLiteral("landlord_code"));
    u.companyName = text(json, QStringLiteral("company_name"));
    u.contactName = text(json, QStringLiteral("contact_name"));
    u.tenantCode = text(json, QStringLiteral("tenant_code"));
    u.identificationNumber = text(json, QStringLiteral("identification_number"));
    u.role = text(json, QStringLiteral("role"));
    return u;
}

QJsonObject User::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), orNull(id));
    o.insert(QStringLiteral("agent_id"), orNull(agentId));
    o.insert(QStringLiteral("user_type"), orNull(userType));
    o.insert(QStringLiteral("email"), orNull(email));
    o.insert(QStringLiteral("phone"), orNull(phone));
    o.insert(QStringLiteral("status"), orNull(status));
    o.insert(QStringLiteral("profile_picture"), orNull(profilePicture));
    o.insert(QStringLiteral("first_name"), orNull(firstName));
    o.insert(QStringLiteral("middle_name"), orNull(middleName));
    o.insert(QStringLiteral("last_name"), orNull(lastName));
    o.insert(QStringLiteral("job_title"), orNull(jobTitle));
    o.insert(QStringLiteral("department"), orNull(department));
    o.insert(QStringLiteral("is_primary_contact"), orNull(isPrimaryContact));
    o.insert(QStringLiteral("agent_name"), orNull(agentName));
    // The key is written even without details, as a null that fromJson reads back as empty.
    o.insert(QStringLiteral("agent_info"), agentInfo ? QJsonValue(agentInfo->toJson()) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("landlord_code"), orNull(landlordCode));
    o.insert(QStringLiteral("company_name"), orNull(companyName));
    o.insert(QStringLiteral("contact_name"), orNull(contactName));
    o.insert(QStringLiteral("tenant_code"), orNull(tenantCode));
    o.insert(QStringLiteral("identification_number"), orNull(identificationNumber));
    o.insert(QStringLiteral("role"), orNull(role));
    return o;
}

// Builds the personal name for staff, tenants and guests, and the contact's name for a landlord.
// An account with another type, or with none, gets an empty string.
QString User::fullName() const
{
    const QString type = userType.value_or(QString());
    if (userType && (type == QLatin1String("agent_staff") || type == QLatin1String("tenant") || type == QLatin1String("guest"))) {
        QStringList parts;
        // Pointers avoid copying the three optionals. Absent and empty parts are both skipped, so
        // "Ana", "" and "Cruz" join to "Ana Cruz" with a single space.
        for (const auto* p : {&firstName, &middleName, &lastName})
            if (*p && !(*p)->isEmpty())
                parts << **p;
        return parts.join(QLatin1Char(' '));
    }
    if (userType && type == QLatin1String("landlord"))
        return contactName ? *contactName : companyName.value_or(QString());
    return {};
}

// Shares the personal name with fullName, but reverses the landlord's order: company first, then
// contact. With company "Hill Ltd" and contact "Ana Cruz", this gives "Hill Ltd" where fullName
// gives "Ana Cruz".
QString User::displayName() const
{
    const QString type = userType.value_or(QString());
    if (userType && (type == QLatin1String("agent_staff") || type == QLatin1String("tenant") || type == QLatin1String("guest")))
        return fullName();
    if (userType && type == QLatin1String("landlord"))
        return companyName ? *companyName : contactName.value_or(QString());
    // Only other or missing types fall back to the e-mail; a tenant without any name parts gets an
    // empty string from fullName, not the address.
    return email.value_or(QString());
}

User User::copyWith(std::optional<QString> newProfilePicture) const
{
    // Works on a copy, so this record keeps its old picture and the caller has to store the
    // result.
    User u = *this;
    u.profilePicture = std::move(newProfilePicture);
    return u;
}
