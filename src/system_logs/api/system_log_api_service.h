#pragma once

#include "foundation/http/http_helper.h"
#include "system_logs/models/system_log.h"

#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

// The audit trail's REST client: one page of entries with optional filters,
// and the entity types the viewer offers. Failures reach the caller as the
// HTTP layer raises them; an unreadable reply fails with its reading error.
class SystemLogApiService {
public:
    static constexpr int pageLimit = 5;

    explicit SystemLogApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // Empty filters are left out. Judging `success` is the caller's task.
    QCoro::Task<systemlog::SystemLogResponse> getSystemLogs(int page, std::optional<QString> username = std::nullopt,
                                                           std::optional<QString> startDate = std::nullopt,
                                                           std::optional<QString> endDate = std::nullopt,
                                                           std::optional<QString> entityType = std::nullopt);
    // Empty unless the reply's success is the JSON true.
    QCoro::Task<QStringList> getDistinctEntityTypes();

    HttpHelper& http() { return _http; }

private:
    HttpHelper _http;
};
