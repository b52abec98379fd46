#include "banking/api/agent_banking_api_service.h"

#include "foundation/http/api_response_handler.h"

#include <QJsonArray>

namespace {
const QString kBase = QStringLiteral("/api/agent/banking");

QueryParams dropdownQuery()
{
    QueryParams query;
    query.append({QStringLiteral("forDropdown"), QStringLiteral("true")});
    return query;
}

QList<QJsonObject> objectsOf(const QJsonArray& array)
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : array)
        if (v.isObject())
            out.append(v.toObject());
    return out;
}
} // namespace

AgentBankingApiService::AgentBankingApiService(HttpHelper http) : _http(std::move(http)) {}

QList<QJsonObject> AgentBankingApiService::_extractListData(const QJsonValue& value)
{
    if (value.isArray())
        return objectsOf(value.toArray());
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    for (const char* key : {"data", "items", "rows"}) {
        const QJsonValue inner = object.value(QLatin1String(key));
        if (inner.isUndefined() || inner.isNull())
            continue;
        return inner.isArray() ? objectsOf(inner.toArray()) : QList<QJsonObject>();
    }
    return {};
}

QCoro::Task<QList<QJsonObject>> AgentBankingApiService::getBanksForDropdown()
{
    const QueryParams query = dropdownQuery();
    const HttpResponse response = co_await _http.get(kBase + QStringLiteral("/banks"), query);
    co_return _extractListData(ApiResponseHandler::handleApiResponse(response).value(QStringLiteral("data")));
}

QCoro::Task<QList<QJsonObject>> AgentBankingApiService::getBankAccountsForDropdownByBankId(qint64 bankId)
{
    const QueryParams query = dropdownQuery();
    const QString path = kBase + QStringLiteral("/banks/") + QString::number(bankId) + QStringLiteral("/accounts");
    const HttpResponse response = co_await _http.get(path, query);
    co_return _extractListData(ApiResponseHandler::handleApiResponse(response).value(QStringLiteral("data")));
}
