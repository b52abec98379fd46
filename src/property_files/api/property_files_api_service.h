#pragma once

#include "foundation/http/http_helper.h"
#include "property_files/models/property_file.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The agent's property files endpoints. Failures reach the caller as
// HttpHelper and ApiResponseHandler raise them.
class PropertyFilesApiService {
public:
    static constexpr const char* kBase = "/api/agent/properties/files";

    explicit PropertyFilesApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // Unit rule: none asks for the property's own files ("null"), a unit
    // above 0 for that unit's, anything else for every file of the property.
    QCoro::Task<PropertyFileListResponse> getPropertyFiles(qint64 propertyId, std::optional<qint64> unitId,
                                                           std::optional<QString> fileCategory = std::nullopt);
    static QueryParams filesQuery(qint64 propertyId, std::optional<qint64> unitId,
                                  const std::optional<QString>& fileCategory);

    HttpHelper& http() { return _http; }

private:
    HttpHelper _http;
};
