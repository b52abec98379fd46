#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/http_response.h"
#include "foundation/http/http_types.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The agent's deposit endpoints: the held-deposit ledger, deposit
// transactions, refund requests with their review and payout, and the two
// file exports. JSON answers are the shared envelope with the data kept as
// sent; one whose `success` is not exactly true raises ApiEnvelopeError with
// its message. Ids go into the path as one encoded segment; an id that makes
// no path (the empty one) sends nothing.
class DepositsLedgerApiService {
public:
    static constexpr const char* kBase = "/api/agent/deposits";

    explicit DepositsLedgerApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    QCoro::Task<ApiResponse<QJsonValue>> getDeposits(QueryParams query);
    // The ledger as a file: the answer as it came, whatever its status.
    QCoro::Task<HttpResponse> downloadDeposits(QueryParams query);
    QCoro::Task<ApiResponse<QJsonValue>> getTransactions(QueryParams query);
    QCoro::Task<HttpResponse> downloadDepositTransactions(QueryParams query);
    QCoro::Task<ApiResponse<QJsonValue>> getDepositTransactionById(QString transactionId);
    QCoro::Task<ApiResponse<QJsonValue>> getRefundRequests(QueryParams query);
    QCoro::Task<ApiResponse<QJsonValue>> getRefundRequestById(QString refundRequestId);
    QCoro::Task<ApiResponse<QJsonValue>> reviewRefundRequest(QString refundRequestId, QJsonObject body);
    // A refund paid out: the request's "mark-paid" path when an id is given
    // and not empty, else the refund-process path (a forced vacation). The
    // body goes out unchanged.
    QCoro::Task<ApiResponse<QJsonValue>> markRefundPaid(std::optional<QString> refundRequestId, QJsonObject body);

    // A list answer's envelope as the list readers take it (envelope::page):
    // "data", "items", "total", "page", "limit".
    static QJsonObject envelopeObject(const ApiResponse<QJsonValue>& answer);

    HttpHelper& http() { return _http; }

private:
    // The base, then literal parts and one id segment.
    static QString pathWith(const QString& collection, const QString& id, const QString& tail = {});

    HttpHelper _http;
};
