#include "banking/api/agent_banking_api_service.h"

#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"

#include <QJsonArray>

namespace {
const QString kBankingBase = QStringLiteral("/api/agent/banking");

QueryParams bankingDropdownQuery()
{
    QueryParams query;
    query.append({QStringLiteral("forDropdown"), QStringLiteral("true")});
    return query;
}
} // namespace

AgentBankingApiService::AgentBankingApiService(HttpHelper http) : _http(std::move(http)) {}

QList<QJsonObject> AgentBankingApiService::_extractListData(const QJsonValue& value) { return envelope::listRows(value); }

QCoro::Task<QList<QJsonObject>> AgentBankingApiService::getBanksForDropdown()
{
    const QueryParams query = bankingDropdownQuery();
    const HttpResponse response = co_await _http.get(kBankingBase + QStringLiteral("/banks"), query);
    co_return _extractListData(ApiResponseHandler::handleApiResponse(response).value(QStringLiteral("data")));
}

QCoro::Task<QList<QJsonObject>> AgentBankingApiService::getBankAccountsForDropdownByBankId(qint64 bankId)
{
    const QueryParams query = bankingDropdownQuery();
    const QString path = *ApiPath(kBankingBase).lit(QStringLiteral("banks")).id(bankId).lit(QStringLiteral("accounts")).path();
    const HttpResponse response = co_await _http.get(path, query);
    co_return _extractListData(ApiResponseHandler::handleApiResponse(response).value(QStringLiteral("data")));
}
