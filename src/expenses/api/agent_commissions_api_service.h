#pragma once

#include "foundation/http/http_helper.h"
#include "foundation/http/http_response.h"
#include "foundation/http/http_types.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The filters of one commission ledger request; a filter that is none stays out of the query.
struct CommissionListQuery {
    std::optional<QString> entryType{};
    std::optional<QString> referenceType{};
    std::optional<qint64> propertyId{};
    std::optional<qint64> unitId{};
    std::optional<QString> dateFrom{};
    std::optional<QString> dateTo{};
};

// The agency's commission ledger ("/api/agent/agent-commissions"): one page
// of entries as the envelope object, and the ledger as a file (the raw
// answer, unchecked). Never registered: its controller builds its own.
class AgentCommissionsApiService {
public:
    explicit AgentCommissionsApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }
    static QString commissionsPath();

    // Query in this order: page, limit, entry_type, reference_type,
    // property_id, unit_id, date_from, date_to (texts as given).
    QCoro::Task<QJsonObject> getAgentCommissions(int page, int limit = 5, CommissionListQuery filters = {});
    QCoro::Task<HttpResponse> exportAgentCommissions(QueryParams query);

private:
    HttpHelper _http;
};
