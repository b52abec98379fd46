/*
 * Turns the agent's billing calls into HTTP requests and reads the answers back into typed values.
 * A request method first settles its query or path, awaits the one HttpHelper the service holds,
 * then passes the response through ApiResponseHandler and a JSON reader. The bill export, the
 * receipt and the unmapped-payments download leave out that last step and return the raw
 * HttpResponse, so their callers must judge the status themselves. Schedules take one more step,
 * which brings their fields to one form. The helper is the sole member state, so the calls need no
 * order among themselves.
 */
#include "billing/api/agent_billing_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

#include <QJsonArray>

namespace {
const QString kBillingBase = QStringLiteral("/api/agent/billing");
const QString kAutomationBase = QStringLiteral("/api/agent/billing-automation");

// An unset or empty value goes in as a null QVariant: the key is skipped.
void billingAdd(QueryParams& q, const QString& key, const std::optional<QString>& value)
{
    // The set-but-empty case matters as much as the unset one: a plain QString argument turns into
    // a set optional, so the default dates of getUnmappedPayments arrive here as "" and are
    // dropped by the isEmpty() test.
    q.append({key, value && !value->isEmpty() ? QVariant(*value) : QVariant()});
}

QueryParams billingPage(int page, int limit)
{
    // Both numbers go out as text and as given; no range is checked here, so the caller picks a
    // sensible page and limit.
    return {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
}

// An id that is not an integer names no bill: nothing is sent.
QString billingIdPath(const QString& base, const QString& collection, const QString& id, const QString& action = {})
{
    // The parts are joined in the order base, collection, id, action: a receipt is built from the
    // billing base, "payments", the payment id and "receipt".
    ApiPath p(base);
    p.lit(collection).intId(id);
    if (!action.isEmpty())
        p.lit(action);
    // The check must come before the path is dereferenced below. Callers build the path ahead of
    // their request, so this exception reaches whoever awaits the task and no request has started.
    if (!p.isValid())
        throw AppException(QStringLiteral("Requested resource not found."));
    return *p.path();
}

// Reads an answer whose "data" should be an object. The reader throws for another kind of value
// because toObject() would turn an array or a text into {} without a word, and the caller would
// take that for an empty record.
ApiResponse<QJsonObject> billingObjectAnswer(const HttpResponse& response)
{
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    return ApiResponse<QJsonObject>::fromJson(answer, [](const QJsonValue& v) {
        if (!v.isObject())
            throw JsonTypeError("type error: \"data\" is not an object");
        return v.toObject();
    });
}
} // namespace

// With just status "paid" set, the list still has seven entries: one with a value and six with
// null ones, which are skipped when the request is made.
QueryParams BillFilters::query() const
{
    QueryParams q;
    billingAdd(q, QStringLiteral("status"), status);
    billingAdd(q, QStringLiteral("tenant_id"), tenantId);
    billingAdd(q, QStringLiteral("property_id"), propertyId);
    billingAdd(q, QStringLiteral("bill_type"), billType);
    billingAdd(q, QStringLiteral("start_date"), startDate);
    billingAdd(q, QStringLiteral("end_date"), endDate);
    billingAdd(q, QStringLiteral("search"), search);
    return q;
}

QueryParams PaymentFilters::query() const
{
    QueryParams q;
    billingAdd(q, QStringLiteral("tenant_id"), tenantId);
    billingAdd(q, QStringLiteral("property_id"), propertyId);
    billingAdd(q, QStringLiteral("payment_method"), paymentMethod);
    billingAdd(q, QStringLiteral("start_date"), startDate);
    billingAdd(q, QStringLiteral("end_date"), endDate);
    billingAdd(q, QStringLiteral("search"), search);
    return q;
}

// The service keeps its own helper and http() hands out a reference to it, so the service must
// outlive whoever holds that reference, such as the controller's export flow.
AgentBillingApiService::AgentBillingApiService(HttpHelper http) : _http(std::move(http)) {}

// Callers that describe a request themselves, as the controller's bill export does, take the base
// from here so that it cannot drift from the paths used below.
QString AgentBillingApiService::basePath() { return kBillingBase; }
QString AgentBillingApiService::automationPath() { return kAutomationBase; }

// The filters come by value, so they live in the coroutine's own frame and do not depend on the
// caller's object after the first suspension.
QCoro::Task<BillListResponse> AgentBillingApiService::getBills(int page, int limit, BillFilters filters)
{
    QueryParams query = billingPage(page, limit);
    query.append(filters.query());
    const HttpResponse response = co_await _http.get(kBillingBase + QStringLiteral("/bills"), query);
    co_return BillListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<HttpResponse> AgentBillingApiService::exportBills(QString format, int page, int limit, BillFilters filters)
{
    // Same endpoint as getBills; "download" and "format" are what set the export apart. The format
    // text is passed on unchecked.
    QueryParams query = billingPage(page, limit);
    query.append({QStringLiteral("download"), QStringLiteral("true")});
    query.append({QStringLiteral("format"), format});
    query.append(filters.query());
    co_return co_await _http.get(kBillingBase + QStringLiteral("/bills"), query);
}

// The bill stays a JSON object because the caller also reads the "items" and "payments" arrays
// that sit beside its own fields.
QCoro::Task<ApiResponse<QJsonObject>> AgentBillingApiService::getBillDetailsRaw(QString billId)
{
    const QString path = billingIdPath(kBillingBase, QStringLiteral("bills"), billId);
    co_return billingObjectAnswer(co_await _http.get(path));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentBillingApiService::createBill(QJsonObject body)
{
    co_return billingObjectAnswer(co_await _http.post(kBillingBase + QStringLiteral("/bills"), QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentBillingApiService::updateBill(QString billId, QJsonObject body)
{
    const QString path = billingIdPath(kBillingBase, QStringLiteral("bills"), billId);
    co_return billingObjectAnswer(co_await _http.put(path, QJsonValue(body)));
}

QCoro::Task<PaymentListResponse> AgentBillingApiService::getPayments(int page, int limit, PaymentFilters filters)
{
    QueryParams query = billingPage(page, limit);
    query.append(filters.query());
    const HttpResponse response = co_await _http.get(kBillingBase + QStringLiteral("/payments"), query);
    co_return PaymentListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentBillingApiService::recordPayment(QJsonObject body)
{
    co_return billingObjectAnswer(co_await _http.post(kBillingBase + QStringLiteral("/payments"), QJsonValue(body)));
}

QCoro::Task<HttpResponse> AgentBillingApiService::downloadPaymentReceipt(QString paymentId)
{
    // The receipt is a sub-resource of the payment, hence the fourth argument; an id that is no
    // integer throws here, before the request.
    const QString path = billingIdPath(kBillingBase, QStringLiteral("payments"), paymentId, QStringLiteral("receipt"));
    const QueryParams query{{QStringLiteral("format"), QStringLiteral("pdf")}};
    co_return co_await _http.get(path, query);
}

QCoro::Task<BillingOverviewResponse> AgentBillingApiService::getBillingOverview(std::optional<QString> startDate,
                                                                                std::optional<QString> endDate)
{
    QueryParams query;
    billingAdd(query, QStringLiteral("start_date"), startDate);
    billingAdd(query, QStringLiteral("end_date"), endDate);
    const HttpResponse response = co_await _http.get(kBillingBase + QStringLiteral("/overview"), query);
    co_return BillingOverviewResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

// The dates go out as startDate and endDate here, not as the start_date and end_date of the
// filters and the overview. Sharing one date helper between them would change the requests.
QCoro::Task<UnmappedPaymentListResponse> AgentBillingApiService::getUnmappedPayments(int page, int limit,
                                                                                     QString startDate, QString endDate)
{
    QueryParams query = billingPage(page, limit);
    billingAdd(query, QStringLiteral("startDate"), startDate);
    billingAdd(query, QStringLiteral("endDate"), endDate);
    const HttpResponse response = co_await _http.get(kBillingBase + QStringLiteral("/payments/unmapped"), query);
    co_return UnmappedPaymentListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<HttpResponse> AgentBillingApiService::downloadUnmappedPayments(QString format, QString startDate,
                                                                          QString endDate)
{
    QueryParams query{{QStringLiteral("page"), QStringLiteral("1")},
                      {QStringLiteral("limit"), QStringLiteral("100000")},
                      {QStringLiteral("download"), QStringLiteral("true")},
                      {QStringLiteral("format"), format}};
    billingAdd(query, QStringLiteral("startDate"), startDate);
    billingAdd(query, QStringLiteral("endDate"), endDate);
    co_return co_await _http.get(kBillingBase + QStringLiteral("/payments/unmapped"), query);
}

// The id is already a qint64, so there is no text to check and billingIdPath is not used.
QCoro::Task<ApiResponse<QJsonObject>> AgentBillingApiService::mapUnmappedPayment(qint64 inboxPaymentId, QJsonObject body)
{
    const QString path = *ApiPath(kBillingBase).lit(QStringLiteral("payments/unmapped")).id(inboxPaymentId)
                              .lit(QStringLiteral("map")).path();
    co_return billingObjectAnswer(co_await _http.post(path, QJsonValue(body)));
}

// Works on a copy and leaves the other keys as they came. For example {"status": "Paused",
// "day_of_month": "5"} becomes status "inactive", schedule_type "monthly" and day_of_month 5.
QJsonObject AgentBillingApiService::_normalizeSchedule(const QJsonObject& schedule)
{
    QJsonObject s = schedule;
    const QJsonValue status = s.value(QStringLiteral("status"));
    // A missing status stays missing, while a missing type below gets a default. A status other
    // than "paused" keeps its own spelling and case.
    if (!status.isUndefined() && json::str(status).toLower() == QLatin1String("paused"))
        s.insert(QStringLiteral("status"), QStringLiteral("inactive"));
    const QJsonValue type = s.value(QStringLiteral("schedule_type"));
    if (type.isUndefined() || type.isNull() || json::str(type).isEmpty())
        s.insert(QStringLiteral("schedule_type"), QStringLiteral("monthly"));
    // Texts and numbers need different readers, and either one that yields no integer is written
    // back as null. A missing or null day matches neither branch and is left alone.
    const QJsonValue day = s.value(QStringLiteral("day_of_month"));
    if (day.isString()) {
        const auto v = JsonReaders::_toInt(day);
        s.insert(QStringLiteral("day_of_month"), v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null));
    } else if (day.isDouble()) {
        const auto v = intFromJson(day);
        s.insert(QStringLiteral("day_of_month"), v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null));
    }
    return s;
}

QCoro::Task<ApiResponse<QList<QJsonObject>>> AgentBillingApiService::getBillingSchedules()
{
    const HttpResponse response = co_await _http.get(kAutomationBase + QStringLiteral("/schedules"));
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    ApiResponse<QList<QJsonObject>> r;
    r.success = strictjson::flag(answer, QStringLiteral("success"));
    r.message = strictjson::text(answer, QStringLiteral("message"));
    QList<QJsonObject> list;
    // Data that is not an array gives an empty list, not a failure. r.data is set even then, so a
    // caller cannot tell that case from an agent without schedules.
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // An element that is no object keeps its place as {}, so the list has as many entries as the
    // server's array.
    if (data.isArray())
        for (const QJsonValue& e : data.toArray())
            list.append(e.isObject() ? _normalizeSchedule(e.toObject()) : QJsonObject());
    r.data = list;
    co_return r;
}

// The returned schedule is not normalised; the controller reloads the list after a change and gets
// the normalised form from there.
QCoro::Task<ApiResponse<QJsonObject>> AgentBillingApiService::createBillingSchedule(QJsonObject body)
{
    co_return billingObjectAnswer(co_await _http.post(kAutomationBase + QStringLiteral("/schedules"), QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentBillingApiService::updateBillingSchedule(QString scheduleId, QJsonObject body)
{
    const QString path = billingIdPath(kAutomationBase, QStringLiteral("schedules"), scheduleId);
    co_return billingObjectAnswer(co_await _http.put(path, QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentBillingApiService::triggerBillGeneration()
{
    // The run takes no parameters, yet an empty JSON object is sent as its body.
    co_return billingObjectAnswer(
        co_await _http.post(kAutomationBase + QStringLiteral("/run/billing"), QJsonValue(QJsonObject())));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentBillingApiService::triggerArrearsScan(int thresholdDays)
{
    const QJsonObject body{{QStringLiteral("threshold_days"), thresholdDays}};
    co_return billingObjectAnswer(co_await _http.post(kAutomationBase + QStringLiteral("/run/arrears"), QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentBillingApiService::triggerMonthlyUnpaidSummary()
{
    co_return billingObjectAnswer(co_await _http.post(kAutomationBase + QStringLiteral("/run/monthly-unpaid-summary"),
                                                      QJsonValue(QJsonObject())));
}
