/*
 * Fetches and decodes the dashboard itself, and passes the landlord list on to LookupsApiService
 * over the same HttpHelper.
 */
#include "agent/api/agent_api_service.h"

#include "auth/models/user.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"
#include "foundation/strict_json.h"
#include "lookups/api/lookups_api_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

AgentApiService::AgentApiService(HttpHelper helper) : _http(std::move(helper)) {}

QCoro::Task<DashboardResponse> AgentApiService::getDashboard(QueryParams query)
{
    const HttpResponse response = co_await _http.get(QStringLiteral("/api/agent/dashboard/agent"), query);
    // The response goes through the common handler first, so the record is decoded only from a
    // body that the handler has accepted.
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    // Without "data" the record is the whole answer; a null "data" is no record.
    co_return DashboardResponse::fromJson(envelope::requireDataObject(body, body, envelope::NullData::IsWrong));
}

QCoro::Task<QList<QVariantMap>> AgentApiService::getLightLandlords(std::optional<QString> search,
                                                                   std::optional<QString> status)
{
    // This local object must outlive the request. Awaiting the call here, instead of handing its
    // task to the caller, keeps it alive until the answer is in.
    LookupsApiService lookups(_http);
    co_return co_await lookups.landlords(std::move(search), std::move(status), LookupsApiService::Search::Trimmed);
}
