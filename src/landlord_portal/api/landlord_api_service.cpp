/*
 * Sends the landlord requests for dashboard, properties, settlements and maintenance and converts
 * the answers. A typical call builds a path, awaits the HTTP helper, passes the response through
 * ApiResponseHandler and hands the JSON to a response type or envelope. Calls for a single record
 * check the identifier first and throw without sending if it is not a whole number. The exports
 * differ: they return the raw response. Uploading an attachment takes two calls here, one to
 * obtain the upload data and one to confirm.
 */
#include "landlord_portal/api/landlord_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/registry.h"
#include "foundation/strict_json.h"
#include "maintenance/api/maintenance_attachment_uploader.h"

#include <QJsonArray>
#include <utility>

namespace {

// The tail has to bring its own leading slash, since the two parts are simply joined.
QString landlordPath(const char* tail) { return QString::fromLatin1(LandlordApiService::kBase) + QLatin1String(tail); }

// base + "/" + id as one segment; an id that is no whole number sends nothing.
QString landlordIdPath(const char* base, const QString& id, const char* refused, const char* tail = nullptr)
{
    // For "/properties", "42" and "units" the path is the service base followed by
    // /properties/42/units; an identifier such as "4x" yields no path.
    ApiPath p(landlordPath(base));
    p.intId(id);
    if (tail)
        p.lit(QLatin1String(tail));
    const std::optional<QString> path = p.path();
    // Thrown before a request exists, with the caller's "not found" wording, so the user sees the
    // same kind of message as for a missing record.
    if (!path)
        throw AppException(QLatin1String(refused));
    return *path;
}

// Treats an empty string like an absent value, so a cleared filter is left out of the query
// instead of being sent blank.
void landlordAddNonEmpty(QueryParams& q, const char* key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        q.append({QString::fromLatin1(key), *value});
}

// "data" as a copied map: null or absent is empty, another kind a type error.
QJsonObject landlordDataMap(const QJsonObject& answer)
{
    return strictjson::object(answer, QStringLiteral("data")).value_or(QJsonObject());
}

// The request's own "limit" as an integer: 5 without one, null when it is no integer.
QJsonValue landlordRequestLimit(const QueryParams& query)
{
    for (const auto& [key, value] : query) {
        if (key != QLatin1String("limit"))
            continue;
        // The first "limit" entry decides, even if another follows. " 20 " gives 20 after
        // trimming, while "abc" gives null and not the default of 5.
        const std::optional<qint64> n = ApiPath::strictInteger(value.toString().trimmed());
        return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null);
    }
    return QJsonValue(5);
}

} // namespace

LandlordApiService::LandlordApiService(HttpHelper http) : _http(std::move(http)) {}

// Creates a service only when the registry holds none, so one registered beforehand, with its own
// HTTP helper, is the one returned.
LandlordApiService& LandlordApiService::registered()
{
    Registry& r = Registry::instance();
    if (auto* found = r.tryFind<LandlordApiService>())
        return *found;
    return *r.put(new LandlordApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
}

// Accepts the dashboard either under "data" or as the whole answer. The query is taken by value,
// as in the other calls, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<DashboardResponse> LandlordApiService::getDashboard(QueryParams query)
{
    const HttpResponse response = co_await _http.get(landlordPath("/dashboard"), query);
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    if (!answer.contains(QStringLiteral("data")))
        co_return DashboardResponse::fromJson(answer);
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // A present but null "data" also throws; only a missing key falls back to the whole answer.
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    co_return DashboardResponse::fromJson(data.toObject());
}

QCoro::Task<PropertyListResponse> LandlordApiService::getProperties(QueryParams query)
{
    const HttpResponse response = co_await _http.get(landlordPath("/properties"), query);
    co_return PropertyListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

// The identifier is checked inside the coroutine, so a refusal reaches the caller as an exception
// when the task is awaited.
QCoro::Task<PropertyResponse> LandlordApiService::getPropertyById(QString propertyId)
{
    const QString path = landlordIdPath("/properties", propertyId, "Property not found");
    const HttpResponse response = co_await _http.get(path);
    co_return PropertyResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

// Returns the general envelope with a JSON object instead of a typed response, so the caller picks
// the unit fields out itself.
QCoro::Task<ApiResponse<QJsonObject>> LandlordApiService::getPropertyUnits(QString propertyId)
{
    const QString path = landlordIdPath("/properties", propertyId, "Property not found", "units");
    const HttpResponse response = co_await _http.get(path);
    co_return objectEnvelope(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<SettlementResponse> LandlordApiService::getSettlements(QueryParams query)
{
    const HttpResponse response = co_await _http.get(landlordPath("/settlements"), query);
    co_return SettlementResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<SettlementResponse> LandlordApiService::getSettlementById(QString settlementId)
{
    const QString path = landlordIdPath("/settlements", settlementId, "Settlement not found");
    const HttpResponse response = co_await _http.get(path);
    co_return SettlementResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

// Flattens a nested ledger answer into one page object with fixed keys. The rows sit in the "data"
// array inside the "data" object; a missing level gives an empty list. With two rows, no
// pagination and a request limit of 20, the result has both items, total 0, page 1, limit 20 and
// totalPages 1: the fallbacks do not count the rows.
QJsonObject LandlordApiService::ledgerPageOf(const QJsonObject& answer, const QueryParams& query)
{
    const QJsonObject data = strictjson::object(answer, QStringLiteral("data")).value_or(QJsonObject());
    const QJsonArray items = strictjson::array(data, QStringLiteral("data")).value_or(QJsonArray());
    std::optional<QJsonObject> source = strictjson::object(data, QStringLiteral("pagination"));
    // Pagination beside the rows wins; the top level is consulted only when the inner object is
    // missing.
    if (!source)
        source = strictjson::object(answer, QStringLiteral("pagination"));
    const QJsonObject pagination = source.value_or(QJsonObject());
    const auto count = [&pagination](const QStringList& keys, const QJsonValue& fallback) {
        const QJsonValue v = SettlementPageKeys::firstOf(pagination, keys);
        // The fallback replaces an undefined value only, so a value found under one of the
        // accepted keys is passed on without conversion.
        return v.isUndefined() ? fallback : v;
    };
    return QJsonObject{{QStringLiteral("items"), items},
                       {QStringLiteral("total"), count(SettlementPageKeys::total(), QJsonValue(0))},
                       {QStringLiteral("page"), count(SettlementPageKeys::page(), QJsonValue(1))},
                       {QStringLiteral("limit"), count(SettlementPageKeys::limit(), landlordRequestLimit(query))},
                       {QStringLiteral("totalPages"), count(SettlementPageKeys::totalPages(), QJsonValue(1))}};
}

QCoro::Task<QJsonObject> LandlordApiService::getSettlementLedger(QueryParams query)
{
    const HttpResponse response = co_await _http.get(landlordPath("/settlements/ledger"), query);
    // The query is used a second time here, after sending, because the page needs the requested
    // limit if the answer names none. It must therefore not be moved into the request.
    co_return ledgerPageOf(ApiResponseHandler::handleApiResponse(response), query);
}

// Skips ApiResponseHandler and JSON parsing, as an export is a file and not an envelope; status
// and body are left to the caller.
QCoro::Task<HttpResponse> LandlordApiService::exportSettlements(QueryParams query)
{
    co_return co_await _http.get(landlordPath("/settlements/export"), query);
}

QCoro::Task<HttpResponse> LandlordApiService::exportSettlementLedger(QueryParams query)
{
    co_return co_await _http.get(landlordPath("/settlements/ledger/export"), query);
}

// Page and limit are sent as given, without a range check, and the filters only when they hold
// text. Page 2, limit 20, status "open" and an empty search send page, limit and status.
QCoro::Task<MaintenanceListResponse> LandlordApiService::getMaintenanceRequests(int page, int limit,
                                                                                std::optional<QString> status,
                                                                                std::optional<QString> priority,
                                                                                std::optional<QString> propertyId,
                                                                                std::optional<QString> search)
{
    QueryParams q{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    landlordAddNonEmpty(q, "status", status);
    landlordAddNonEmpty(q, "priority", priority);
    landlordAddNonEmpty(q, "property_id", propertyId);
    landlordAddNonEmpty(q, "search", search);
    const HttpResponse response = co_await _http.get(landlordPath("/maintenance"), q);
    co_return MaintenanceListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<MaintenanceResponse> LandlordApiService::getMaintenanceById(QString maintenanceId)
{
    const QString path = landlordIdPath("/maintenance", maintenanceId, "Maintenance request not found");
    const HttpResponse response = co_await _http.get(path);
    co_return MaintenanceResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

// The form is posted unchanged, so its keys must already be the ones the server expects.
QCoro::Task<ApiResponse<QJsonObject>> LandlordApiService::createMaintenanceRequest(QJsonObject form)
{
    const HttpResponse response = co_await _http.post(landlordPath("/maintenance"), QJsonValue(form));
    co_return objectEnvelope(ApiResponseHandler::handleApiResponse(response));
}

// The path is built first, so an unusable identifier stops the update before any of the form is
// sent.
QCoro::Task<ApiResponse<QJsonObject>> LandlordApiService::updateMaintenanceRequest(QString maintenanceId, QJsonObject form)
{
    const QString path = landlordIdPath("/maintenance", maintenanceId, "Maintenance request not found");
    const HttpResponse response = co_await _http.put(path, QJsonValue(form));
    co_return objectEnvelope(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<ApiResponse<QJsonObject>> LandlordApiService::deleteMaintenanceRequest(QString maintenanceId)
{
    const QString path = landlordIdPath("/maintenance", maintenanceId, "Maintenance request not found");
    const HttpResponse response = co_await _http.deleteRequest(path);
    co_return objectEnvelope(ApiResponseHandler::handleApiResponse(response));
}

// First step of an attachment upload: sends a description of the file, not its content. The shared
// uploader class builds the body, which keeps its keys in one place. The result is the "data"
// object, empty when the answer has none, so callers need to check for the entries they use.
QCoro::Task<QJsonObject> LandlordApiService::generateMaintenanceUploadUrl(QString fileName, QString fileType,
                                                                          qint64 fileSize, QJsonValue propertyId,
                                                                          QJsonValue unitId, QString visibility)
{
    const QJsonObject body =
        MaintenanceAttachmentUploader::uploadAddressBody(fileName, fileType, fileSize, propertyId, unitId, visibility);
    const HttpResponse response = co_await _http.post(landlordPath("/maintenance/generate-upload-url"), QJsonValue(body));
    co_return landlordDataMap(ApiResponseHandler::handleApiResponse(response));
}

// Second step, for use once the file has been uploaded; the payload is sent as the caller built
// it.
QCoro::Task<QJsonObject> LandlordApiService::confirmMaintenanceUpload(QJsonObject payload)
{
    const HttpResponse response = co_await _http.post(landlordPath("/maintenance/confirm-upload"), QJsonValue(payload));
    co_return landlordDataMap(ApiResponseHandler::handleApiResponse(response));
}
