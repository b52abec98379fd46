/*
 * Converts a tenant row from JSON to a struct of optionals and back, and picks the name to show
 * for it. Reading and writing use the same fifteen keys, so a key changed in one must be changed
 * in the other or the row no longer survives a round trip.
 */
#include "records/tenants/tenant_list.h"

#include "foundation/strict_json.h"

#include <QJsonArray>
#include <QStringList>

TenantListItem TenantListItem::fromJson(const QJsonObject& json)
{
    using namespace strictjson;
    TenantListItem r;
    r.id = integer(json, "id");
    r.tenantCode = text(json, "tenant_code");
    r.firstName = text(json, "first_name");
    r.middleName = text(json, "middle_name");
    r.lastName = text(json, "last_name");
    r.email = text(json, "email");
    r.phone = text(json, "phone");
    r.alternatePhone = text(json, "alternate_phone");
    r.identificationNumber = text(json, "identification_number");
    r.status = text(json, "status");
    r.occupation = text(json, "occupation");
    r.employer = text(json, "employer");
    r.propertiesCount = integer(json, "properties_count");
    r.createdAt = text(json, "created_at");
    r.updatedAt = text(json, "updated_at");
    return r;
}

QJsonObject TenantListItem::toJson() const
{
    using strictjson::orNull;
    // An unset field is still written, as null, so the object has the same keys for every row.
    return QJsonObject{
        {"id", orNull(id)},
        {"tenant_code", orNull(tenantCode)},
        {"first_name", orNull(firstName)},
        {"middle_name", orNull(middleName)},
        {"last_name", orNull(lastName)},
        {"email", orNull(email)},
        {"phone", orNull(phone)},
        {"alternate_phone", orNull(alternatePhone)},
        {"identification_number", orNull(identificationNumber)},
        {"status", orNull(status)},
        {"occupation", orNull(occupation)},
        {"employer", orNull(employer)},
        {"properties_count", orNull(propertiesCount)},
        {"created_at", orNull(createdAt)},
        {"updated_at", orNull(updatedAt)},
    };
}

QString TenantListItem::displayName() const
{
    QStringList parts;
    // Walks pointers so no optional is copied: `*part` is the optional, `**part` its text. First
    // "Ann", no middle name and last "Lee" give "Ann Lee", without a double space.
    for (const auto* part : {&firstName, &middleName, &lastName})
        if (*part && !(*part)->isEmpty())
            parts << **part;
    // The e-mail is used only when all three names are missing or empty.
    if (!parts.isEmpty())
        return parts.join(QLatin1Char(' '));
    return email.value_or(QString());
}
