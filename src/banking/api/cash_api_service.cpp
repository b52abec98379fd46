/*
 * Reads and changes the cash ledger over HTTP. JSON answers pass through ApiResponseHandler first
 * and are then unwrapped from their "data" member; where an object is expected, an absent or null
 * member reads as empty and another kind raises JsonTypeError. The download is the exception: its
 * body is a file, so it skips the handler and checks the status itself. The listing and the
 * download share CashFilters::query(), so the same filters select the same rows in both.
 */
#include "banking/api/cash_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

namespace {
const QString kCashBase = QStringLiteral("/api/agent/cash");

// A member as an object: absent or null gives an empty one, any other kind fails.
QJsonObject cashObjectOrEmpty(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not an object").arg(key).toStdString());
    return value.toObject();
}

} // namespace

QueryParams CashFilters::query() const
{
    QueryParams q;
    auto add = [&q](const char* key, const QString& value) {
        if (!value.isEmpty())
            q.append({QLatin1String(key), value});
    };
    add("transaction_type", transactionType);
    // An unset id becomes empty text, which add drops; an id of 0 becomes "0" and is still sent.
    add("tenant_id", tenantId ? QString::number(*tenantId) : QString());
    add("property_id", propertyId ? QString::number(*propertyId) : QString());
    add("start_date", startDate.value_or(QString()));
    add("end_date", endDate.value_or(QString()));
    return q;
}

CashApiService::CashApiService(HttpHelper http) : _http(std::move(http)) {}

QString CashApiService::basePath() { return kCashBase; }

QList<QJsonObject> CashApiService::_extractListData(const QJsonValue& value) { return envelope::listRows(value); }

QCoro::Task<CashPage> CashApiService::getCashTransactions(int page, int limit, CashFilters filters)
{
    QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    query.append(filters.query());
    const HttpResponse response = co_await _http.get(kCashBase, query);
    // The page is nested: the outer "data" object holds both the "data" rows and "pagination". If
    // the outer object is missing, the result is an empty page and not a failure.
    const QJsonObject data = cashObjectOrEmpty(ApiResponseHandler::handleApiResponse(response), QStringLiteral("data"));
    CashPage result;
    result.data = _extractListData(data.value(QStringLiteral("data")));
    result.pagination = cashObjectOrEmpty(data, QStringLiteral("pagination"));
    co_return result;
}

QCoro::Task<std::optional<Money>> CashApiService::fetchCurrentCashBalance()
{
    std::optional<Money> balance;
    try {
        // One row is enough, because its "balance_after" already carries the running total. This
        // relies on the server listing the newest transaction first.
        const HttpResponse response = co_await _http.get(kCashBase + QStringLiteral("?page=1&limit=1"));
        const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
        const QList<QJsonObject> rows = _extractListData(answer.value(QStringLiteral("data")));
        // A balance that does not read as an amount counts as 0.
        balance = rows.isEmpty() ? Money() : Money::read(rows.first().value(QStringLiteral("balance_after"))).value_or(Money());
    } catch (...) {
        // Transport, status and shape failures all end here as none, so the caller gets no
        // exception and has to test the optional.
        balance.reset();
    }
    co_return balance;
}

QCoro::Task<HttpResponse> CashApiService::downloadCashTransactions(QString format, CashFilters filters)
{
    QueryParams query{{QStringLiteral("download"), QStringLiteral("true")}, {QStringLiteral("format"), format}};
    query.append(filters.query());
    HttpResponse response = co_await _http.get(kCashBase, query);
    // Both ends count as success: 200 and 299 pass, 199 and 300 throw.
    if (response.statusCode < 200 || response.statusCode > 299)
        throw AppException(QStringLiteral("Failed to download cash transactions: ") + QString::number(response.statusCode));
    co_return response;
}

QCoro::Task<void> CashApiService::addCashAdjustment(Money amount)
{
    const QJsonObject body{{QStringLiteral("amount"), amount.toJson()}};
    const HttpResponse response =
        co_await _http.post(kCashBase + QStringLiteral("/adjustment"), QJsonValue(body));
    ApiResponseHandler::handleApiResponse(response);
}

QCoro::Task<QJsonObject> CashApiService::getCashTransactionDetails(QString id)
{
    const std::optional<QString> path = ApiPath(kCashBase).id(id).path();
    // An id that gives no path fails here, before a request is sent.
    if (!path)
        throw AppException(QStringLiteral("Transaction not found."));
    const HttpResponse response = co_await _http.get(*path);
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // Without a "data" member the whole answer is taken as the record.
    if (data.isUndefined() || data.isNull())
        co_return answer;
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    co_return data.toObject();
}
