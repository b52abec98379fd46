/*
 * Fetches the short lists that selection fields need: properties, units, tenants, landlords,
 * banks, vendors and staff. Each call builds its query, awaits a GET, passes the response through
 * the shared response handler and then pulls the rows out of the decoded body. The calls differ
 * mainly in how strict that last step is: some require a true success flag, some turn an
 * unexpected shape into an empty list, and others throw a type error. Check which rule a call
 * follows before sharing code between them.
 */
#include "lookups/api/lookups_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/registry.h"
#include "foundation/strict_json.h"

namespace {
const QString kProperties = QStringLiteral("/api/agent/properties");
const QString kTenants = QStringLiteral("/api/agent/tenants");
const QString kLandlords = QStringLiteral("/api/agent/landlords");
const QString kBanking = QStringLiteral("/api/agent/banking");
const QString kVendors = QStringLiteral("/api/agent/maintenance/vendors");
const QString kStaff = QStringLiteral("/api/agent/staff");

// Leaves the parameter out altogether when the value is absent or empty. Blanks count as content
// here, so a text of two spaces is sent.
void addNonEmpty(QueryParams& query, const char* key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        query.append({QString::fromLatin1(key), *value});
}

// Trims first and then applies the empty check: " kim " is sent as "kim", and a text of only
// spaces adds no parameter.
void addTrimmed(QueryParams& query, const char* key, const std::optional<QString>& value)
{
    if (value)
        addNonEmpty(query, key, value->trimmed());
}

// Only a JSON true counts. A missing flag, the number 1 or the string "true" is treated as
// failure.
bool succeeded(const QJsonObject& body)
{
    const QJsonValue success = body.value(QStringLiteral("success"));
    return success.isBool() && success.toBool();
}

// One row that is not an object rejects the whole list; no partial result is returned. The what
// text names the list in the error message.
QList<QJsonObject> objectRows(const QJsonArray& rows, const char* what)
{
    QList<QJsonObject> out;
    out.reserve(rows.size());
    for (const QJsonValue& row : rows) {
        if (!row.isObject())
            throw JsonTypeError(std::string("type error: a row of ") + what + " is not an object");
        out.append(row.toObject());
    }
    return out;
}

// Decides what nestedRows does when data.data is present but is not a list. It does not cover bad
// rows inside a real list, which raise under either rule.
enum class WrongList { Raises, IsEmpty };

// data.data of a successful answer; missing or null levels are no rows.
QList<QJsonObject> nestedRows(const QJsonObject& body, WrongList rule)
{
    // Tested before the data is looked at, so an unsuccessful answer gives no rows even if its
    // data is malformed.
    if (!succeeded(body))
        return {};
    const auto data = strictjson::object(body, QStringLiteral("data"));
    if (!data)
        return {};
    const QJsonValue rows = data->value(QStringLiteral("data"));
    if (rows.isUndefined() || rows.isNull())
        return {};
    if (!rows.isArray()) {
        if (rule == WrongList::IsEmpty)
            return {};
        throw JsonTypeError("type error: \"data.data\" is not a list");
    }
    return objectRows(rows.toArray(), "\"data.data\"");
}

// data.data as rows whatever the success flag: either level may be missing or null.
QList<QJsonObject> dataList(const QJsonObject& answer)
{
    const auto outer = strictjson::object(answer, QStringLiteral("data"));
    if (!outer)
        return {};
    return strictjson::objects(*outer, QStringLiteral("data")).value_or(QList<QJsonObject>());
}

// Builds the path below one property and throws the caller's refusal text when no usable path
// results. Both callers do this before sending, so a rejected id costs no request; the exception
// reaches whoever awaits their task.
QString propertyPath(const QString& id, const QString& below, const char* refusal)
{
    const auto path = ApiPath(kProperties).id(id).lit(below).path();
    if (!path || path->isEmpty())
        throw AppException(QString::fromLatin1(refusal));
    return *path;
}

// Starts a query with one switch set to the text "true". It is returned by value, so callers can
// append their own filters to it.
QueryParams flag(const char* key)
{
    QueryParams query;
    query.append({QString::fromLatin1(key), QStringLiteral("true")});
    return query;
}
} // namespace

LookupsApiService::LookupsApiService(HttpHelper http) : _http(std::move(http)) {}

// The first call creates and registers the service; later calls find that same instance.
LookupsApiService& LookupsApiService::registered()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<LookupsApiService>())
        registry.put(new LookupsApiService());
    return registry.find<LookupsApiService>();
}

// The search text goes out untrimmed, unlike in tenants(), and a data.data that is not a list
// raises an error.
QCoro::Task<QList<QJsonObject>> LookupsApiService::properties(std::optional<QString> search, std::optional<QString> status)
{
    QueryParams query = flag("dropdown");
    addNonEmpty(query, "status", status);
    addNonEmpty(query, "search", search);
    const HttpResponse response = co_await _http.get(kProperties, query);
    co_return nestedRows(ApiResponseHandler::handleApiResponse(response), WrongList::Raises);
}

QCoro::Task<QList<QJsonObject>> LookupsApiService::propertyUnits(QString propertyId)
{
    const QString path = propertyPath(propertyId, QStringLiteral("units"), "Property not found");
    const HttpResponse response = co_await _http.get(path, flag("dropdown"));
    // dataList ignores the success flag, so rows in an answer marked as failed are still returned
    // here.
    co_return dataList(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<QList<QJsonObject>> LookupsApiService::vacantUnits(QString propertyId)
{
    const QString path = propertyPath(propertyId, QStringLiteral("unoccupied-units"), "Invalid property ID");
    const HttpResponse response = co_await _http.get(path, flag("dropdown"));
    // Stricter about the flag than propertyUnits() but lenient about the shape: a failed answer or
    // a data.data that is not a list both give no rows.
    co_return nestedRows(ApiResponseHandler::handleApiResponse(response), WrongList::IsEmpty);
}

QCoro::Task<QList<QJsonObject>> LookupsApiService::propertiesWithVacantUnits()
{
    const HttpResponse response = co_await _http.get(kProperties + QStringLiteral("/unoccupied"), flag("dropdown"));
    co_return nestedRows(ApiResponseHandler::handleApiResponse(response), WrongList::IsEmpty);
}

QCoro::Task<QList<QJsonObject>> LookupsApiService::tenants(std::optional<QString> search, std::optional<QString> status)
{
    QueryParams query = flag("dropdown");
    addNonEmpty(query, "status", status);
    addTrimmed(query, "search", search);
    const HttpResponse response = co_await _http.get(kTenants, query);
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    if (!succeeded(body))
        co_return QList<QJsonObject>{};
    const QJsonValue data = body.value(QStringLiteral("data"));
    // Two shapes are accepted: {"data": [...]} directly, or {"data": {"data": [...]}} with one
    // more level. Anything else gives an empty list, but a row that is not an object still raises.
    if (data.isArray())
        co_return objectRows(data.toArray(), "\"data\"");
    const QJsonValue rows = data.isObject() ? data.toObject().value(QStringLiteral("data")) : QJsonValue();
    if (!rows.isArray())
        co_return QList<QJsonObject>{};
    co_return objectRows(rows.toArray(), "\"data.data\"");
}

QCoro::Task<QList<QVariantMap>> LookupsApiService::landlords(std::optional<QString> search, std::optional<QString> status,
                                                             Search form)
{
    QueryParams query = flag("forDropdowns");
    addNonEmpty(query, "status", status);
    // The caller chooses whether blanks around the search text are removed. With trimming, a text
    // of only spaces sends no search at all; without it, the spaces are sent.
    if (form == Search::Trimmed)
        addTrimmed(query, "search", search);
    else
        addNonEmpty(query, "search", search);
    const HttpResponse response = co_await _http.get(kLandlords, query);
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    const QJsonValue data = body.value(QStringLiteral("data"));
    // A failed answer or absent data means no landlords. Past this point the shape is enforced:
    // unlike in nestedRows, even a missing data.data raises.
    if (!succeeded(body) || data.isUndefined() || data.isNull())
        co_return QList<QVariantMap>{};
    const QJsonValue rows = envelope::requireDataObject(body).value(QStringLiteral("data"));
    if (!rows.isArray())
        throw JsonTypeError("type error: \"data.data\" is not a list");
    QList<QVariantMap> out;
    for (const QJsonObject& row : objectRows(rows.toArray(), "\"data.data\""))
        out.append(row.toVariantMap());
    co_return out;
}

QCoro::Task<QList<QJsonObject>> LookupsApiService::banks()
{
    const HttpResponse response = co_await _http.get(kBanking + QStringLiteral("/banks"), flag("forDropdown"));
    // No success check is made here; the value under "data" goes straight to the shared row
    // reader, as it does for bank accounts.
    co_return envelope::listRows(ApiResponseHandler::handleApiResponse(response).value(QStringLiteral("data")));
}

QCoro::Task<QList<QJsonObject>> LookupsApiService::bankAccounts(qint64 bankId)
{
    ApiPath path(kBanking);
    path.lit(QStringLiteral("banks")).id(bankId).lit(QStringLiteral("accounts"));
    const HttpResponse response = co_await _http.get(*path.path(), flag("forDropdown"));
    co_return envelope::listRows(ApiResponseHandler::handleApiResponse(response).value(QStringLiteral("data")));
}

QCoro::Task<QList<QJsonObject>> LookupsApiService::vendors(std::optional<QString> search)
{
    QueryParams query = flag("forDropdowns");
    // Fixed here, so callers can narrow the vendors by search but cannot ask for inactive ones.
    query.append({QStringLiteral("status"), QStringLiteral("active")});
    addNonEmpty(query, "search", search);
    const HttpResponse response = co_await _http.get(kVendors, query);
    co_return dataList(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<ApiResponse<QJsonArray>> LookupsApiService::staff(std::optional<QString> search)
{
    QueryParams query = flag("dropdown");
    addNonEmpty(query, "search", search);
    const HttpResponse response = co_await _http.get(kStaff, query);
    // Staff keeps the response wrapper instead of returning bare rows. The converter takes a list,
    // or an object with a list under "data", and turns anything else into an empty list; the rows
    // themselves are not checked.
    co_return ApiResponse<QJsonArray>::fromJson(ApiResponseHandler::handleApiResponse(response), [](const QJsonValue& v) {
        if (v.isArray())
            return v.toArray();
        if (v.isObject()) {
            const QJsonValue inner = v.toObject().value(QStringLiteral("data"));
            if (inner.isArray())
                return inner.toArray();
        }
        return QJsonArray();
    });
}
