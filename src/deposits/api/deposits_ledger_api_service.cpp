/*
 * Sends the agent's deposit requests through one HttpHelper and turns the answers into what
 * callers read. Paths start at kBase; those that carry an id are built by pathWith, which throws
 * before a request goes out when the id gives no path. JSON calls end in envelopeOf, so their
 * callers receive either a successful envelope or an exception. The two downloads skip that step
 * and hand back the raw response. envelopeObject later turns an envelope back into a JSON object
 * for the list readers.
 */
#include "deposits/api/deposits_ledger_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"

#include <QJsonArray>

namespace {
QString base() { return QString::fromLatin1(DepositsLedgerApiService::kBase); }

ApiResponse<QJsonValue> envelopeOf(const HttpResponse& response)
{
    const ApiResponse<QJsonValue> answer = ApiResponse<QJsonValue>::fromJson(
        ApiResponseHandler::handleApiResponse(response), [](const QJsonValue& v) { return v; });
    // Tests for true rather than for false, so anything but a plain true ends in the exception.
    if (answer.success != true)
        throw ApiEnvelopeError(answer);
    return answer;
}
} // namespace

DepositsLedgerApiService::DepositsLedgerApiService(HttpHelper helper) : _http(std::move(helper)) {}

QString DepositsLedgerApiService::pathWith(const QString& collection, const QString& id, const QString& tail)
{
    // With collection "refund-requests", id "7" and tail "mark-paid" the result is
    // /api/agent/deposits/refund-requests/7/mark-paid.
    ApiPath p(base());
    p.lit(collection).id(id);
    if (!tail.isEmpty())
        p.lit(tail);
    const std::optional<QString> text = p.path();
    // The empty id is checked separately, whatever path() returned, so a lookup of one record
    // cannot turn into a request on the whole collection.
    if (!text || id.isEmpty())
        throw AppException(QStringLiteral("Invalid ID"));
    return *text;
}

QCoro::Task<ApiResponse<QJsonValue>> DepositsLedgerApiService::getDeposits(QueryParams query)
{
    const HttpResponse response = co_await _http.get(base(), query);
    co_return envelopeOf(response);
}

QCoro::Task<HttpResponse> DepositsLedgerApiService::downloadDeposits(QueryParams query)
{
    // No envelope check here: the caller has to look at the status, since an error answer comes
    // back the same way as a file.
    co_return co_await _http.get(base(), query);
}

QCoro::Task<ApiResponse<QJsonValue>> DepositsLedgerApiService::getTransactions(QueryParams query)
{
    const HttpResponse response = co_await _http.get(base() + QStringLiteral("/transactions"), query);
    co_return envelopeOf(response);
}

QCoro::Task<HttpResponse> DepositsLedgerApiService::downloadDepositTransactions(QueryParams query)
{
    co_return co_await _http.get(base() + QStringLiteral("/transactions"), query);
}

QCoro::Task<ApiResponse<QJsonValue>> DepositsLedgerApiService::getDepositTransactionById(QString transactionId)
{
    // Built before the first co_await, so a bad id sends nothing; the exception reaches the caller
    // when it awaits the task.
    const QString path = pathWith(QStringLiteral("transactions"), transactionId);
    const HttpResponse response = co_await _http.get(path);
    co_return envelopeOf(response);
}

QCoro::Task<ApiResponse<QJsonValue>> DepositsLedgerApiService::getRefundRequests(QueryParams query)
{
    const HttpResponse response = co_await _http.get(base() + QStringLiteral("/refund-requests"), query);
    co_return envelopeOf(response);
}

QCoro::Task<ApiResponse<QJsonValue>> DepositsLedgerApiService::getRefundRequestById(QString refundRequestId)
{
    const QString path = pathWith(QStringLiteral("refund-requests"), refundRequestId);
    const HttpResponse response = co_await _http.get(path);
    co_return envelopeOf(response);
}

QCoro::Task<ApiResponse<QJsonValue>> DepositsLedgerApiService::reviewRefundRequest(QString refundRequestId, QJsonObject body)
{
    const QString path = pathWith(QStringLiteral("refund-requests"), refundRequestId);
    const std::optional<QJsonValue> json = QJsonValue(body);
    const HttpResponse response = co_await _http.patch(path, json);
    co_return envelopeOf(response);
}

QCoro::Task<ApiResponse<QJsonValue>> DepositsLedgerApiService::markRefundPaid(std::optional<QString> refundRequestId,
                                                                              QJsonObject body)
{
    // An empty id has to count as none here, because pathWith would throw on it instead of
    // choosing the refund-process path.
    const QString path = refundRequestId && !refundRequestId->isEmpty()
                             ? pathWith(QStringLiteral("refund-requests"), *refundRequestId, QStringLiteral("mark-paid"))
                             : base() + QStringLiteral("/refund-process");
    const std::optional<QJsonValue> json = QJsonValue(body);
    const HttpResponse response = co_await _http.post(path, json);
    co_return envelopeOf(response);
}

QJsonObject DepositsLedgerApiService::envelopeObject(const ApiResponse<QJsonValue>& answer)
{
    // Absent fields are left out rather than written as 0, so a reader can tell a count that was
    // not sent from a real 0, which is copied.
    QJsonObject out;
    if (answer.data)
        out.insert(QStringLiteral("data"), *answer.data);
    if (answer.items) {
        QJsonArray items;
        for (const QJsonValue& v : *answer.items)
            items.append(v);
        out.insert(QStringLiteral("items"), items);
    }
    if (answer.total)
        out.insert(QStringLiteral("total"), double(*answer.total));
    if (answer.page)
        out.insert(QStringLiteral("page"), double(*answer.page));
    if (answer.limit)
        out.insert(QStringLiteral("limit"), double(*answer.limit));
    return out;
}
