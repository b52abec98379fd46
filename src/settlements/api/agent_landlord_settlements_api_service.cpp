/*
 * Turns typed arguments into HTTP calls for settlements and payment runs: a method builds its path
 * and its query or JSON body, awaits the HTTP helper and returns the answer. Calls that yield a
 * JSON object pass through ApiResponseHandler; the others leave the status check to their caller.
 * The helper is the only state, and the coroutines reach it through this object, so the service
 * must outlive every call still running.
 */
#include "settlements/api/agent_landlord_settlements_api_service.h"

#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"

namespace {
// Takes a qint64 so that int page numbers and 64-bit ids share one formatter. QString::number
// ignores the locale, so 1000 is sent as "1000" with no group separator.
QString settleNumber(qint64 n) { return QString::number(n); }

// A path with one integer id; the id is a number already, so the path is always whole.
QString settleIdPath(const QString& base, qint64 id, const QString& tail = {})
{
    ApiPath path(base);
    path.id(id);
    // Without a tail the path ends at the id, which is what the detail and download calls of a
    // payment run use.
    if (!tail.isEmpty())
        path.lit(tail);
    return *path.path();
}
} // namespace

AgentLandlordSettlementsApiService::AgentLandlordSettlementsApiService(HttpHelper http) : _http(std::move(http)) {}

QString AgentLandlordSettlementsApiService::settlementsPath() { return QStringLiteral("/api/agent/landlord-settlements"); }

QString AgentLandlordSettlementsApiService::paymentRunsPath() { return QStringLiteral("/api/agent/payment-runs"); }

std::optional<QString> AgentLandlordSettlementsApiService::trimmedNotes(const std::optional<QString>& notes)
{
    // None and blank notes end up the same: "  late  " gives "late", while "   " gives none, so
    // one check is enough for a caller to leave the key out.
    if (!notes)
        return std::nullopt;
    const QString text = notes->trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QJsonObject AgentLandlordSettlementsApiService::payoutBody(const QString& paymentMethod, std::optional<qint64> bankAccountId,
                                                           const std::optional<QString>& notes)
{
    QJsonObject body;
    body.insert(QStringLiteral("payment_method"), paymentMethod);
    // The id becomes a JSON number through a double, which is exact for whole numbers up to 2^53.
    if (bankAccountId)
        body.insert(QStringLiteral("bank_account_id"), double(*bankAccountId));
    if (const std::optional<QString> text = trimmedNotes(notes))
        body.insert(QStringLiteral("notes"), *text);
    return body;
}

// The filters come by value because a coroutine keeps such parameters in its own frame; a
// reference could dangle once the request suspends.
QCoro::Task<QJsonObject> AgentLandlordSettlementsApiService::getLandlordSettlements(int page, int limit, SettlementListQuery filters)
{
    QueryParams query;
    query.append({QStringLiteral("page"), settleNumber(page)});
    query.append({QStringLiteral("limit"), settleNumber(limit)});
    // The key is added only when the flag is set; a false flag leaves it out instead of sending
    // "false".
    if (filters.batchProcess)
        query.append({QStringLiteral("batch_process"), QStringLiteral("true")});
    if (filters.landlordId)
        query.append({QStringLiteral("landlord_id"), settleNumber(*filters.landlordId)});
    if (filters.propertyId)
        query.append({QStringLiteral("property_id"), settleNumber(*filters.propertyId)});
    if (filters.unitId)
        query.append({QStringLiteral("unit_id"), settleNumber(*filters.unitId)});
    // Only none drops a text filter: an optional that holds an empty text still adds its key.
    if (filters.status)
        query.append({QStringLiteral("status"), *filters.status});
    if (filters.dateFrom)
        query.append({QStringLiteral("date_from"), *filters.dateFrom});
    if (filters.dateTo)
        query.append({QStringLiteral("date_to"), *filters.dateTo});
    const HttpResponse response = co_await _http.get(settlementsPath(), query);
    co_return ApiResponseHandler::handleApiResponse(response);
}

QCoro::Task<QJsonObject> AgentLandlordSettlementsApiService::approveSettlement(qint64 id, std::optional<QString> notes)
{
    QJsonObject body;
    if (const std::optional<QString> text = trimmedNotes(notes))
        body.insert(QStringLiteral("notes"), *text);
    const QString path = settleIdPath(settlementsPath(), id, QStringLiteral("approve"));
    const std::optional<QJsonValue> payload = QJsonValue(body);
    const HttpResponse response = co_await _http.patch(path, payload);
    co_return ApiResponseHandler::handleApiResponse(response);
}

QCoro::Task<QJsonObject> AgentLandlordSettlementsApiService::markSettlementPaid(qint64 id, QString paymentMethod,
                                                                                std::optional<qint64> bankAccountId,
                                                                                std::optional<QString> notes)
{
    // Approval is a PATCH on the "approve" path, while a payout is a POST on "mark-paid" that
    // always carries a payment method.
    const QJsonObject body = payoutBody(paymentMethod, bankAccountId, notes);
    const QString path = settleIdPath(settlementsPath(), id, QStringLiteral("mark-paid"));
    const std::optional<QJsonValue> payload = QJsonValue(body);
    const HttpResponse response = co_await _http.post(path, payload);
    co_return ApiResponseHandler::handleApiResponse(response);
}

// The body goes out exactly as the caller built it, and this method does not look at the status of
// the answer.
QCoro::Task<HttpResponse> AgentLandlordSettlementsApiService::processBatchAction(QJsonObject body)
{
    const QString path = settlementsPath() + QStringLiteral("/batch-action");
    const std::optional<QJsonValue> payload = QJsonValue(body);
    co_return co_await _http.post(path, payload);
}

QCoro::Task<HttpResponse> AgentLandlordSettlementsApiService::exportLandlordSettlements(QueryParams query)
{
    const QString path = settlementsPath() + QStringLiteral("/export");
    co_return co_await _http.get(path, query);
}

QCoro::Task<QJsonObject> AgentLandlordSettlementsApiService::getPaymentRuns(int page, int limit, std::optional<QString> status,
                                                                            std::optional<QString> dateFrom,
                                                                            std::optional<QString> dateTo,
                                                                            std::optional<QString> search)
{
    QueryParams query;
    query.append({QStringLiteral("page"), settleNumber(page)});
    query.append({QStringLiteral("limit"), settleNumber(limit)});
    if (status)
        query.append({QStringLiteral("status"), *status});
    if (dateFrom)
        query.append({QStringLiteral("date_from"), *dateFrom});
    if (dateTo)
        query.append({QStringLiteral("date_to"), *dateTo});
    // The trimmed text decides both whether the key appears and what it holds: " unit 4 " sends
    // "unit 4", and spaces alone send nothing. Status and dates are not trimmed.
    if (search && !search->trimmed().isEmpty())
        query.append({QStringLiteral("search"), search->trimmed()});
    const HttpResponse response = co_await _http.get(paymentRunsPath(), query);
    co_return ApiResponseHandler::handleApiResponse(response);
}

QCoro::Task<QJsonObject> AgentLandlordSettlementsApiService::getPaymentRunById(qint64 id)
{
    const QString path = settleIdPath(paymentRunsPath(), id);
    const QueryParams none;
    const HttpResponse response = co_await _http.get(path, none);
    co_return ApiResponseHandler::handleApiResponse(response);
}

// Uses the same path as getPaymentRunById; only the download and format keys in the query tell the
// two requests apart.
QCoro::Task<HttpResponse> AgentLandlordSettlementsApiService::downloadPaymentRunById(QString format, qint64 id)
{
    QueryParams query;
    query.append({QStringLiteral("download"), QStringLiteral("true")});
    query.append({QStringLiteral("format"), format});
    const QString path = settleIdPath(paymentRunsPath(), id);
    co_return co_await _http.get(path, query);
}
