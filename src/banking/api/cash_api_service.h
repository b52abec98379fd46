#pragma once

#include "foundation/http/http_helper.h"
#include "foundation/http/http_response.h"
#include "foundation/http/http_types.h"
#include "foundation/money/money.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The five cash ledger filters as the back end takes them; an unset or
// empty filter is not sent.
struct CashFilters {
    QString transactionType;
    std::optional<qint64> tenantId;
    std::optional<qint64> propertyId;
    std::optional<QString> startDate;   // "yyyy-MM-dd"
    std::optional<QString> endDate;

    QueryParams query() const;
    bool operator==(const CashFilters&) const = default;
};

// One page of the cash ledger: the rows as the server sent them and its
// "pagination" object.
struct CashPage {
    QList<QJsonObject> data;
    QJsonObject pagination;
};

// The agency's cash ledger under "/api/agent/cash". Rows are kept as sent.
class CashApiService {
public:
    explicit CashApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }
    static QString basePath();

    QCoro::Task<CashPage> getCashTransactions(int page, int limit, CashFilters filters = {});
    // The balance after the newest transaction; none ("unknown") when the
    // read fails, so a cash payment is never checked against a false zero.
    // An empty ledger holds 0.
    QCoro::Task<std::optional<Money>> fetchCurrentCashBalance();
    // Every matching row as a file, with the answer's headers (the file name
    // may come from Content-Disposition). Outside 2xx it fails with
    // "Failed to download cash transactions: <status>".
    QCoro::Task<HttpResponse> downloadCashTransactions(QString format, CashFilters filters = {});
    // Positive adds cash, negative removes it.
    QCoro::Task<void> addCashAdjustment(Money amount);
    // The transaction's record; the id goes into the path as one segment.
    QCoro::Task<QJsonObject> getCashTransactionDetails(QString id);

    static QList<QJsonObject> _extractListData(const QJsonValue& value);

private:
    HttpHelper _http;
};
