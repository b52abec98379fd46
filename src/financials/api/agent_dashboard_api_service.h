#pragma once

#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <qcoro/qcorotask.h>

// The agent dashboard's REST client as the financials area uses it: the
// financial overview of one period.
class AgentDashboardApiService {
public:
    explicit AgentDashboardApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // GET the overview for a period type ("daily", "weekly", "monthly",
    // "yearly"); the answer's "data" object. A "data" that is not an object
    // fails, as failing statuses do.
    QCoro::Task<QJsonObject> getFinancialOverview(QString type);

    HttpHelper& http() { return _http; }

private:
    HttpHelper _http;
};
