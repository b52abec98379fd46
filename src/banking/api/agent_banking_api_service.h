#pragma once

#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <qcoro/qcorotask.h>

// The agent's banking requests under "/api/agent/banking".
class AgentBankingApiService {
public:
    explicit AgentBankingApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }

    // Pick-list rows of the agency's banks, as the back end sends them.
    QCoro::Task<QList<QJsonObject>> getBanksForDropdown();
    // Pick-list rows of one bank's accounts.
    QCoro::Task<QList<QJsonObject>> getBankAccountsForDropdownByBankId(qint64 bankId);

    // The object rows of a list value, or of the first of `data`, `items`,
    // `rows` that is neither absent nor null in an object value.
    static QList<QJsonObject> _extractListData(const QJsonValue& value);

private:
    HttpHelper _http;
};
