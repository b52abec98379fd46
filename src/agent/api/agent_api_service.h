#pragma once

#include "records/dashboard/dashboard_response.h"
#include "foundation/http/http_helper.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

// The two agent-side reads several areas share: the dashboard figures and the
// light landlord list behind landlord pick-lists and filters. Sends through
// its HttpHelper, decodes through ApiResponseHandler; failures reach the
// caller with a text fit to show. No retries, nothing shown.
class AgentApiService {
public:
    explicit AgentApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // The caller's query goes out unchanged.
    QCoro::Task<DashboardResponse> getDashboard(QueryParams query = {});

    // The landlord pick-list: the search trimmed and left out when blank,
    // `status` when not empty (LookupsApiService reads it).
    QCoro::Task<QList<QVariantMap>> getLightLandlords(std::optional<QString> search = std::nullopt,
                                                      std::optional<QString> status = std::nullopt);

    HttpHelper& http() { return _http; }

private:
    HttpHelper _http;
};
