/*
 * Fetches the file list of a property: the filters become query parameters, one GET is awaited,
 * and the handler's result is parsed into a list response.
 */
#include "property_files/api/property_files_api_service.h"

#include "foundation/http/api_response_handler.h"

PropertyFilesApiService::PropertyFilesApiService(HttpHelper helper) : _http(std::move(helper)) {}

QueryParams PropertyFilesApiService::filesQuery(qint64 propertyId, std::optional<qint64> unitId,
                                                const std::optional<QString>& fileCategory)
{
    QueryParams query;
    query.append({QStringLiteral("property_id"), QString::number(propertyId)});
    // With property 7, no unit gives unit_id=null and unit 12 gives unit_id=12, while 0 or -1
    // leaves the key out.
    if (!unitId)
        query.append({QStringLiteral("unit_id"), QStringLiteral("null")});
    else if (*unitId > 0)
        query.append({QStringLiteral("unit_id"), QString::number(*unitId)});
    // An empty category is treated like an absent one, so a caller may pass it without narrowing
    // the list.
    if (fileCategory && !fileCategory->isEmpty())
        query.append({QStringLiteral("file_category"), *fileCategory});
    return query;
}

QCoro::Task<PropertyFileListResponse> PropertyFilesApiService::getPropertyFiles(qint64 propertyId,
                                                                                std::optional<qint64> unitId,
                                                                                std::optional<QString> fileCategory)
{
    const QueryParams query = filesQuery(propertyId, unitId, fileCategory);
    const HttpResponse response = co_await _http.get(QString::fromLatin1(kBase) + QStringLiteral("/get-property-files"), query);
    co_return PropertyFileListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}
