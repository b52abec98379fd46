/*
 * Turns a tenant reply from JSON into optional fields and back. Reading goes field by field
 * through the strictjson helpers, and writing puts out all seven keys, with JSON null for a field
 * that holds nothing.
 */
#include "tenants/models/tenant_response.h"

#include "foundation/strict_json.h"

#include <QJsonArray>

TenantResponse TenantResponse::fromJson(const QJsonObject& json)
{
    using namespace strictjson;
    TenantResponse r;
    r.success = flag(json, "success");
    r.message = text(json, "message");
    if (const auto data = object(json, "data"))
        r.data = Tenant::fromJson(*data);
    // If objects() yields nothing, items stays nullopt, whereas an empty array becomes an empty
    // list. toJson keeps the two apart by writing null for the first and [] for the second.
    if (const auto items = objects(json, "items")) {
        QList<Tenant> list;
        list.reserve(items->size());
        for (const QJsonObject& item : *items)
            list.append(Tenant::fromJson(item));
        r.items = list;
    }
    r.total = integer(json, "total");
    r.page = integer(json, "page");
    r.limit = integer(json, "limit");
    return r;
}

QJsonObject TenantResponse::toJson() const
{
    using strictjson::orNull;
    QJsonValue list(QJsonValue::Null);
    if (items) {
        QJsonArray a;
        for (const Tenant& t : *items)
            a.append(t.toJson());
        list = a;
    }
    return QJsonObject{{"success", orNull(success)},
                       {"message", orNull(message)},
                       {"data", data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null)},
                       {"items", list},
                       {"total", orNull(total)},
                       {"page", orNull(page)},
                       {"limit", orNull(limit)}};
}
