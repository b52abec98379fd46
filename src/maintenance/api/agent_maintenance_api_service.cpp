/*
 * Sends maintenance request and vendor calls over HTTP and turns the answers into models,
 * envelopes or plain JSON maps. Calls that change a request or vendor build a path and go through
 * envelopeOf(), which picks the HTTP method and decodes the answer; list, detail and upload calls
 * use _http directly and decode for themselves. Each response passes through
 * ApiResponseHandler::handleApiResponse() before it is parsed. Text ids are checked while the path
 * is built, so a bad one throws before anything is sent, and as the callers are coroutines the
 * exception reaches whoever awaits the task. Drop-down lists are left to LookupsApiService.
 */
#include "maintenance/api/agent_maintenance_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/strict_json.h"
#include "lookups/api/lookups_api_service.h"
#include "maintenance/api/maintenance_attachment_uploader.h"

#include <QJsonArray>
#include <QLocale>
#include <cmath>

namespace {

// These texts are raised locally when an id cannot form a path, without asking the server.
const QString kRequestNotFound = QStringLiteral("Maintenance request not found");
const QString kVendorNotFound = QStringLiteral("Vendor not found");

// Decoder for the data of an Envelope. It is stricter than maintenanceDataMap(): a null passed to
// it throws, where that function gives an empty map.
QJsonObject maintenanceEnvelopeData(const QJsonValue& v)
{
    if (!v.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    return v.toObject();
}

// A path under `base` with the id as one segment; a non-integer id sends nothing.
QString maintenancePath(const QString& base, const QString& id, const QString& notFound, const QStringList& tail = {})
{
    ApiPath p(base);
    p.intId(id);
    for (const QString& part : tail)
        p.lit(part);
    // One check after the tail is enough: a bad id leaves path() without a value whatever was
    // added later. With id "42" and tail "status" the result is the base followed by /42/status.
    const auto path = p.path();
    if (!path)
        throw AppException(notFound);
    return *path;
}

QString maintenanceRequestPath(const QString& id, const QStringList& tail = {})
{
    return maintenancePath(QString::fromLatin1(AgentMaintenanceApiService::kBase), id, kRequestNotFound, tail);
}

// Takes the id as a number, so there is no text to reject and no not-found case as in
// maintenancePath().
QString maintenanceVendorPath(qint64 vendorId, const QStringList& tail = {})
{
    ApiPath p(QString::fromLatin1(AgentMaintenanceApiService::kVendorBase));
    p.id(vendorId);
    for (const QString& part : tail)
        p.lit(part);
    return *p.path();
}

void maintenanceAddNonEmpty(QueryParams& q, const char* key, const std::optional<QString>& value)
{
    // An empty string is treated like no value, so a cleared search box sends no search parameter
    // at all instead of an empty one.
    if (value && !value->isEmpty())
        q.append({QString::fromLatin1(key), *value});
}

// `data` as a map: missing or null is empty, another kind is a type error.
QJsonObject maintenanceDataMap(const QJsonObject& answer)
{
    return strictjson::object(answer, QStringLiteral("data")).value_or(QJsonObject());
}

} // namespace

AgentMaintenanceApiService::AgentMaintenanceApiService(HttpHelper http) : _http(std::move(http)) {}

// Writes a rating as query text, always with a decimal part for whole numbers: 4 becomes "4.0",
// while 4.5 stays "4.5" through the shortest form that reads back to the same value.
QString AgentMaintenanceApiService::ratingText(double value)
{
    // The finite test comes first because an infinity equals its own truncation and would
    // otherwise count as a whole number.
    if (std::isfinite(value) && std::trunc(value) == value)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The shared route for calls answered with an envelope. The parameters are taken by value, so they
// stay valid while the request is suspended.
QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::envelopeOf(QByteArray verb, QString path,
                                                                                        std::optional<QJsonObject> body)
{
    // No body and an empty body differ: std::nullopt leaves the payload unset, while an empty
    // object is still passed on as a payload.
    std::optional<QJsonValue> payload;
    if (body)
        payload = QJsonValue(*body);
    HttpResponse response;
    // The verb is compared exactly, and whatever is neither "POST" nor "PATCH" goes out as a
    // DELETE without its body. A new verb therefore needs its own branch here before a caller uses
    // it.
    if (verb == "POST")
        response = co_await _http.post(path, payload);
    else if (verb == "PATCH")
        response = co_await _http.patch(path, payload);
    else
        response = co_await _http.deleteRequest(path);
    // The response handler runs before the decoder, so the envelope is built only from an answer
    // it has let through.
    co_return Envelope::fromJson(ApiResponseHandler::handleApiResponse(response), maintenanceEnvelopeData);
}

QCoro::Task<MaintenanceListResponse> AgentMaintenanceApiService::getMaintenanceRequests(MaintenanceRequestQuery query)
{
    // Page and limit are sent with every query; the filters after them only when they hold text. A
    // query with just status "open" carries three parameters.
    QueryParams q{{QStringLiteral("page"), QString::number(query.page)},
                  {QStringLiteral("limit"), QString::number(query.limit)}};
    maintenanceAddNonEmpty(q, "status", query.status);
    maintenanceAddNonEmpty(q, "priority", query.priority);
    maintenanceAddNonEmpty(q, "property_id", query.propertyId);
    maintenanceAddNonEmpty(q, "search", query.search);
    maintenanceAddNonEmpty(q, "vendor_id", query.vendorId);
    const HttpResponse response = co_await _http.get(QString::fromLatin1(kBase), q);
    co_return MaintenanceListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<MaintenanceResponse> AgentMaintenanceApiService::getMaintenanceRequestById(QString id)
{
    // Built before the request, so a malformed id ends the call here with the not-found text.
    const QString path = maintenanceRequestPath(id);
    const HttpResponse response = co_await _http.get(path);
    co_return MaintenanceResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

// The body goes out exactly as the caller built it; no field is checked or added here.
QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::createMaintenanceRequest(QJsonObject body)
{
    co_return co_await envelopeOf("POST", QString::fromLatin1(kBase), body);
}

// Patches the request itself, while status, costing and approval each have a path of their own
// below it.
QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::updateMaintenanceRequest(QString id,
                                                                                                      QJsonObject body)
{
    const QString path = maintenanceRequestPath(id);
    co_return co_await envelopeOf("PATCH", path, body);
}

QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::updateMaintenanceStatus(QString id,
                                                                                                     QJsonObject body)
{
    // Only the last segment differs from updateMaintenanceRequest(): id "42" is patched at
    // /42/status under the base.
    const QString path = maintenanceRequestPath(id, {QStringLiteral("status")});
    co_return co_await envelopeOf("PATCH", path, body);
}

QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::updateMaintenanceCosting(QString id,
                                                                                                      QJsonObject body)
{
    const QString path = maintenanceRequestPath(id, {QStringLiteral("costing")});
    co_return co_await envelopeOf("PATCH", path, body);
}

QCoro::Task<AgentMaintenanceApiService::Envelope>
AgentMaintenanceApiService::approveMaintenanceCost(QString id, bool approve, std::optional<QString> notes)
{
    const QString path = maintenanceRequestPath(id, {QStringLiteral("approval")});
    // Approval and refusal share this path, so the flag is always sent. A refusal with empty notes
    // has the body {"approve": false}.
    QJsonObject body{{QStringLiteral("approve"), approve}};
    if (notes && !notes->isEmpty())
        body.insert(QStringLiteral("notes"), *notes);
    co_return co_await envelopeOf("PATCH", path, body);
}

QCoro::Task<AgentMaintenanceApiService::Envelope>
AgentMaintenanceApiService::escalateMaintenanceRequest(QString id, QString escalationLevel, std::optional<QString> notes)
{
    const QString path = maintenanceRequestPath(id, {QStringLiteral("escalate")});
    // The level is sent even when it is an empty string; only the notes are left out when empty.
    QJsonObject body{{QStringLiteral("escalation_level"), escalationLevel}};
    if (notes && !notes->isEmpty())
        body.insert(QStringLiteral("notes"), *notes);
    co_return co_await envelopeOf("POST", path, body);
}

QCoro::Task<AgentMaintenanceApiService::Envelope>
AgentMaintenanceApiService::overrideMaintenanceSla(QString id, std::optional<QString> notes, std::optional<qint64> slaHours)
{
    const QString path = maintenanceRequestPath(id, {QStringLiteral("sla")});
    // Both fields are optional. With neither, an empty object is still sent as the body.
    QJsonObject body;
    // Tests whether a value is present, not its size, so 0 hours is sent as 0.
    if (slaHours)
        body.insert(QStringLiteral("sla_hours"), *slaHours);
    if (notes && !notes->isEmpty())
        body.insert(QStringLiteral("notes"), *notes);
    co_return co_await envelopeOf("POST", path, body);
}

QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::addMaintenanceDocument(QString id,
                                                                                                    QJsonObject document)
{
    const QString path = maintenanceRequestPath(id, {QStringLiteral("documents")});
    // The document's description is passed on unchanged as the JSON body; no file content is read
    // here.
    co_return co_await envelopeOf("POST", path, document);
}

QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::addMaintenanceWatcher(QString id,
                                                                                                   QJsonObject body)
{
    const QString path = maintenanceRequestPath(id, {QStringLiteral("watchers")});
    // The caller's body is what identifies the watcher; this method adds only the request's path.
    co_return co_await envelopeOf("POST", path, body);
}

QCoro::Task<AgentMaintenanceApiService::Envelope>
AgentMaintenanceApiService::assignVendorToRequest(QString id, qint64 vendorId, QJsonObject body)
{
    // Built by hand because the tail of maintenanceRequestPath() takes only literal text, while
    // here a numeric id sits between two literals: request "42" and vendor 7 give
    // /42/vendor/7/assign under the base.
    ApiPath p(QString::fromLatin1(kBase));
    p.intId(id).lit(QStringLiteral("vendor")).id(vendorId).lit(QStringLiteral("assign"));
    const auto path = p.path();
    if (!path)
        throw AppException(kRequestNotFound);
    co_return co_await envelopeOf("POST", *path, body);
}

// Changes an assignment by patching /42/vendor/7, the path that assignVendorToRequest() uses
// without its final segment.
QCoro::Task<AgentMaintenanceApiService::Envelope>
AgentMaintenanceApiService::updateVendorAssignment(QString id, qint64 vendorId, QJsonObject body)
{
    ApiPath p(QString::fromLatin1(kBase));
    p.intId(id).lit(QStringLiteral("vendor")).id(vendorId);
    const auto path = p.path();
    // Only the request id can fail here, as the vendor id is already a number, hence the request's
    // not-found text.
    if (!path)
        throw AppException(kRequestNotFound);
    co_return co_await envelopeOf("PATCH", *path, body);
}

QCoro::Task<QJsonObject> AgentMaintenanceApiService::generateMaintenanceUploadUrl(QString fileName, qint64 fileSize,
                                                                                  QString fileType, QJsonValue propertyId,
                                                                                  QJsonValue unitId, QString visibility)
{
    // The helper takes the file type before the size, the reverse of this method's own parameters.
    const QJsonObject body =
        MaintenanceAttachmentUploader::uploadAddressBody(fileName, fileType, fileSize, propertyId, unitId, visibility);
    const HttpResponse response =
        co_await _http.post(QString::fromLatin1(kBase) + QStringLiteral("/generate-upload-url"), QJsonValue(body));
    // The raw map is handed back. It is empty when the answer has no data, so the caller has to
    // check for the fields it needs.
    co_return maintenanceDataMap(ApiResponseHandler::handleApiResponse(response));
}

// Posts the caller's confirmation untouched and, like generateMaintenanceUploadUrl(), gives an
// empty map when the answer carries no data.
QCoro::Task<QJsonObject> AgentMaintenanceApiService::confirmMaintenanceUpload(QJsonObject confirmation)
{
    const HttpResponse response =
        co_await _http.post(QString::fromLatin1(kBase) + QStringLiteral("/confirm-upload"), QJsonValue(confirmation));
    co_return maintenanceDataMap(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<MaintenanceVendorPage> AgentMaintenanceApiService::getMaintenanceVendorsPaginated(MaintenanceVendorQuery query)
{
    QueryParams q{{QStringLiteral("page"), QString::number(query.page)},
                  {QStringLiteral("limit"), QString::number(query.limit)}};
    maintenanceAddNonEmpty(q, "status", query.status);
    maintenanceAddNonEmpty(q, "search", query.search);
    // Three states: unset sends nothing, while true and false are both sent as words, so false is
    // a filter of its own and not the lack of one.
    if (query.emergency)
        q.append({QStringLiteral("emergency"), *query.emergency ? QStringLiteral("true") : QStringLiteral("false")});
    maintenanceAddNonEmpty(q, "trade", query.trade);
    // Goes through ratingText(), so a minimum of 4 is sent as "4.0".
    if (query.minRating)
        q.append({QStringLiteral("minRating"), ratingText(*query.minRating)});
    const HttpResponse response = co_await _http.get(QString::fromLatin1(kVendorBase), q);
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    // The answer is nested twice: the outer data object holds the rows under a second data key,
    // next to pagination. Any of these that is missing becomes empty, which gives a page without
    // vendors instead of an error.
    const QJsonObject data = strictjson::object(answer, QStringLiteral("data")).value_or(QJsonObject());
    MaintenanceVendorPage page;
    for (const QJsonObject& row : strictjson::objects(data, QStringLiteral("data")).value_or(QList<QJsonObject>()))
        page.vendors.append(MaintenanceVendor::fromJson(row));
    page.pagination = strictjson::object(data, QStringLiteral("pagination")).value_or(QJsonObject());
    co_return page;
}

// The id is text here, unlike in the other vendor calls, so it is checked and can fail with the
// vendor's not-found text.
QCoro::Task<MaintenanceVendor> AgentMaintenanceApiService::getMaintenanceVendor(QString vendorId)
{
    const QString path = maintenancePath(QString::fromLatin1(kVendorBase), vendorId, kVendorNotFound);
    const HttpResponse response = co_await _http.get(path);
    // Missing or null data reaches the vendor's decoder as an empty object.
    co_return MaintenanceVendor::fromJson(maintenanceDataMap(ApiResponseHandler::handleApiResponse(response)));
}

QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::createMaintenanceVendor(QJsonObject body)
{
    co_return co_await envelopeOf("POST", QString::fromLatin1(kVendorBase), body);
}

QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::updateMaintenanceVendor(qint64 vendorId,
                                                                                                     QJsonObject body)
{
    const QString path = maintenanceVendorPath(vendorId);
    co_return co_await envelopeOf("PATCH", path, body);
}

// The path alone says what to do, so the PATCH carries no payload. reinstateMaintenanceVendor()
// works the same way with its own last segment.
QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::suspendMaintenanceVendor(qint64 vendorId)
{
    const QString path = maintenanceVendorPath(vendorId, QStringList{QStringLiteral("suspend")});
    co_return co_await envelopeOf("PATCH", path, std::nullopt);
}

QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::reinstateMaintenanceVendor(qint64 vendorId)
{
    const QString path = maintenanceVendorPath(vendorId, QStringList{QStringLiteral("reinstate")});
    co_return co_await envelopeOf("PATCH", path, std::nullopt);
}

// Sends a DELETE to the vendor's own path, the same path that updateMaintenanceVendor() patches.
QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::archiveMaintenanceVendor(qint64 vendorId)
{
    const QString path = maintenanceVendorPath(vendorId);
    co_return co_await envelopeOf("DELETE", path, std::nullopt);
}

QCoro::Task<AgentMaintenanceApiService::Envelope> AgentMaintenanceApiService::rateVendorAssignment(qint64 vendorId,
                                                                                                  qint64 requestId,
                                                                                                  double rating)
{
    ApiPath p(QString::fromLatin1(kVendorBase));
    // The vendor comes first and the request second: vendor 7 and request 42 give
    // /7/assignments/42/rate under the vendor base. Both ids are qint64, so swapped arguments
    // would still compile.
    p.id(vendorId).lit(QStringLiteral("assignments")).id(requestId).lit(QStringLiteral("rate"));
    // Sent as a JSON number, unlike the minimum rating in the vendor query, which is text.
    QJsonObject body{{QStringLiteral("rating"), rating}};
    co_return co_await envelopeOf("PATCH", *p.path(), body);
}

QCoro::Task<QList<QJsonObject>> AgentMaintenanceApiService::getPropertiesForDropdown(std::optional<QString> search)
{
    // A local of this coroutine, so it lives until the awaited call has finished. Returning the
    // inner task from a plain function instead would destroy it too early.
    LookupsApiService lookups(_http);
    // The status is fixed to "active", so callers can narrow the list only by search text.
    co_return co_await lookups.properties(std::move(search), QStringLiteral("active"));
}

// Passes the property id on as text without checking it here, unlike the request and vendor paths
// above.
QCoro::Task<QList<QJsonObject>> AgentMaintenanceApiService::getPropertyUnitsForDropdown(QString propertyId)
{
    LookupsApiService lookups(_http);
    co_return co_await lookups.propertyUnits(std::move(propertyId));
}
