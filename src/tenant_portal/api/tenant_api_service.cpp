/*
 * Sends the tenant's requests under kBase and turns the JSON answers into records, envelopes or
 * plain maps. A typical call builds its path and query, awaits _http, lets
 * ApiResponseHandler::handleApiResponse judge the response and hands the resulting object to a
 * static reader such as billingPageOf, depositResponseOf or envelopeOf. The two downloads stop
 * after the request and return the raw response. Ids go through tenantIdPath before anything is
 * sent, so a refused id ends the call without a request. The calls share no state but _http and
 * need no particular order; registered() supplies the one instance kept in the Registry.
 */
#include "tenant_portal/api/tenant_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "foundation/strict_json.h"
#include "maintenance/api/maintenance_attachment_uploader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString tenantPath(const char* tail) { return QString::fromLatin1(TenantApiService::kBase) + QLatin1String(tail); }

// A text of the answer's "message", or none.
std::optional<QString> tenantMessageOf(const QJsonObject& answer)
{
    // A missing key reads as an undefined value, which is no string, so it needs no check of its
    // own. An empty text also counts as none, so that value_or(fallback) at the callers shows
    // their own wording instead of a blank error.
    const QJsonValue m = answer.value(QStringLiteral("message"));
    return m.isString() && !m.toString().isEmpty() ? std::optional<QString>(m.toString()) : std::nullopt;
}

// "success" is the JSON true and "data" is there and not null.
bool tenantSucceededWithData(const QJsonObject& answer)
{
    // Strict on purpose of the type: a number 1 or the text "true" does not count as success, and
    // neither does {"success": true, "data": null}. The kind of "data" is left to the caller,
    // since some accept an object and others a list too.
    const QJsonValue success = answer.value(QStringLiteral("success"));
    const QJsonValue data = answer.value(QStringLiteral("data"));
    return success.isBool() && success.toBool() && !data.isUndefined() && !data.isNull();
}

void tenantAddTrimmed(QueryParams& q, const char* key, const std::optional<QString>& value)
{
    // An unset filter and one holding only blanks both leave the query untouched, so the server
    // never receives an empty parameter; " rent " is sent as "rent".
    if (!value)
        return;
    const QString t = value->trimmed();
    if (!t.isEmpty())
        q.append({QString::fromLatin1(key), t});
}

void tenantAddNonEmpty(QueryParams& q, const char* key, const std::optional<QString>& value)
{
    // Unlike tenantAddTrimmed, the text is sent exactly as given: " leak " keeps its blanks, and a
    // text of blanks only is still sent.
    if (value && !value->isEmpty())
        q.append({QString::fromLatin1(key), *value});
}

// An id as one path segment under `base`; `integer` ids must be whole numbers.
QString tenantIdPath(const QString& base, const QString& id, bool integer, const QString& refused,
                     const QStringList& tail = {})
{
    // The id is checked by ApiPath as it is added, and the tail parts follow it as fixed text.
    // Payment 12 with the tail "receipt" gives /api/tenant/billing/payments/12/receipt.
    ApiPath p(base);
    if (integer)
        p.intId(id);
    else
        p.id(id);
    for (const QString& part : tail)
        p.lit(part);
    // An id that ApiPath refuses shows up only here, as an empty result. It becomes an
    // AppException with the caller's wording, so callers must build the path before they await the
    // request.
    const std::optional<QString> path = p.path();
    if (!path)
        throw AppException(refused);
    return *path;
}

// "data" as a copied map: absent or null is empty, another kind a type error.
QJsonObject tenantDataMap(const QJsonObject& answer)
{
    return strictjson::object(answer, QStringLiteral("data")).value_or(QJsonObject());
}

} // namespace

TenantApiService::TenantApiService(HttpHelper http) : _http(std::move(http)) {}

TenantApiService& TenantApiService::registered()
{
    // Looks before it makes, so that later callers get the service registered first, along with
    // its HttpHelper, instead of a second one.
    Registry& r = Registry::instance();
    if (auto* found = r.tryFind<TenantApiService>())
        return *found;
    return *r.put(new TenantApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
}

QCoro::Task<DashboardResponse> TenantApiService::getDashboard()
{
    const HttpResponse response = co_await _http.get(tenantPath("/dashboard"));
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    // The test is for the key, not for a usable value: an answer without "data" is read whole as
    // the dashboard, while {"data": null} has the key, is no object and ends in the type error
    // below.
    if (!answer.contains(QStringLiteral("data")))
        co_return DashboardResponse::fromJson(answer);
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    co_return DashboardResponse::fromJson(data.toObject());
}

QueryParams TenantApiService::pageQuery(int page, int limit)
{
    return {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
}

QueryParams TenantApiService::filterQuery(const TenantStatementFilters& filters)
{
    // Shared by the statement list and its download, so both apply the same filters in the same
    // way. With only search " rent " and dateTo "2024-01-31" set, the result is search=rent,
    // date_to=2024-01-31.
    QueryParams q;
    tenantAddTrimmed(q, "search", filters.search);
    tenantAddTrimmed(q, "entry_type", filters.entryType);
    tenantAddTrimmed(q, "date_from", filters.dateFrom);
    tenantAddTrimmed(q, "date_to", filters.dateTo);
    return q;
}

TenantBillingPage TenantApiService::billingPageOf(const QJsonObject& answer, const QString& fallback)
{
    // Two kinds of failure leave this method: an answer without success or data raises
    // AppException with the server's message or the fallback, while a successful answer of the
    // wrong shape raises JsonTypeError. The success check has to come first, or a refusal without
    // data would be reported as a type error and its message lost.
    if (!tenantSucceededWithData(answer))
        throw AppException(tenantMessageOf(answer).value_or(fallback));
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    // The list is nested one level down, as in {"success": true, "data": {"data": [...],
    // "pagination": {...}, "summary": {...}}}. Each of the three parts may be absent and is then
    // left empty, which is how lists without a summary pass through the same reader.
    const QJsonObject d = data.toObject();
    TenantBillingPage out;
    out.entries = strictjson::objects(d, QStringLiteral("data")).value_or(QList<QJsonObject>());
    out.pagination = strictjson::object(d, QStringLiteral("pagination")).value_or(QJsonObject());
    out.summary = strictjson::object(d, QStringLiteral("summary")).value_or(QJsonObject());
    return out;
}

// The parameters are taken by value because this is a coroutine: they live in its frame across the
// await. The public list methods are plain functions that return this task at once, so references
// to their temporaries would dangle when the response arrives.
QCoro::Task<TenantBillingPage> TenantApiService::billingList(QString path, int page, int limit,
                                                             TenantStatementFilters filters, QString fallback)
{
    // Page and limit come first, then the filters that are set; leases, bills and payments pass
    // empty filters and so send only page and limit.
    QueryParams q = pageQuery(page, limit);
    q.append(filterQuery(filters));
    const HttpResponse response = co_await _http.get(path, q);
    co_return billingPageOf(ApiResponseHandler::handleApiResponse(response), fallback);
}

QCoro::Task<TenantBillingPage> TenantApiService::getMyLeases(int page, int limit)
{
    return billingList(tenantPath("/billing/leases"), page, limit, {}, QStringLiteral("Failed to fetch leases"));
}

QCoro::Task<TenantBillingPage> TenantApiService::getMyBills(int page, int limit)
{
    return billingList(tenantPath("/billing/bills"), page, limit, {}, QStringLiteral("Failed to fetch bills"));
}

QCoro::Task<TenantBillingPage> TenantApiService::getMyPayments(int page, int limit)
{
    return billingList(tenantPath("/billing/payments"), page, limit, {}, QStringLiteral("Failed to fetch payments"));
}

QCoro::Task<TenantBillingPage> TenantApiService::getMyAccountStatement(int page, int limit, TenantStatementFilters filters)
{
    // Only this list passes filters on; they are moved into billingList's own parameter, which
    // keeps them alive until the request is done.
    return billingList(tenantPath("/billing/account-statement"), page, limit, std::move(filters),
                       QStringLiteral("Failed to fetch account statement"));
}

QCoro::Task<HttpResponse> TenantApiService::downloadMyAccountStatement(QString format, TenantStatementFilters filters)
{
    // The path is the same as for the statement list; download=true and the format are what set
    // this request apart. The response skips handleApiResponse, so an error status comes back as a
    // response and not as an exception.
    QueryParams q{{QStringLiteral("download"), QStringLiteral("true")}, {QStringLiteral("format"), format}};
    q.append(filterQuery(filters));
    co_return co_await _http.get(tenantPath("/billing/account-statement"), q);
}

QCoro::Task<HttpResponse> TenantApiService::downloadMyPaymentReceipt(QString paymentId)
{
    // Built before the await, so an id that is no whole number raises the message for the row and
    // no request goes out. As this is a coroutine, the exception reaches the caller when the task
    // is awaited.
    const QString path = tenantIdPath(tenantPath("/billing/payments"), paymentId, true,
                                      QStringLiteral("Payment ID is missing for this row."), {QStringLiteral("receipt")});
    const QueryParams query{{QStringLiteral("format"), QStringLiteral("pdf")}};
    co_return co_await _http.get(path, query);
}

QCoro::Task<ApiResponse<QJsonObject>> TenantApiService::requestDepositRefund(QJsonObject body)
{
    // An error status (a pending request, a lease not found) fails with the
    // server's text; only a 2xx answer's `success` false is a refusal.
    const HttpResponse response = co_await _http.post(tenantPath("/deposits/me/refund-requests"), QJsonValue(body));
    co_return envelopeOf(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<DepositResponse> TenantApiService::getDeposits(QueryParams query)
{
    // The flag given to depositResponseOf picks how rows are prepared: false fills in and derives
    // fields for transactions, true only converts amounts and also reads the two totals.
    const HttpResponse response = co_await _http.get(tenantPath("/deposits/me/transactions"), query);
    co_return depositResponseOf(ApiResponseHandler::handleApiResponse(response), false);
}

QCoro::Task<DepositResponse> TenantApiService::getMyDepositSummary(QueryParams query)
{
    const HttpResponse response = co_await _http.get(tenantPath("/deposits/me/summary"), query);
    co_return depositResponseOf(ApiResponseHandler::handleApiResponse(response), true);
}

DepositResponse TenantApiService::depositResponseOf(const QJsonObject& answer, bool summary)
{
    const QJsonValue dataValue = answer.value(QStringLiteral("data"));
    // A "data" that is missing or of another kind becomes an empty object, so the answer yields no
    // rows instead of failing. This keeps the server's message readable on a refusal that carries
    // no data.
    const QJsonObject data = dataValue.isObject() ? dataValue.toObject() : QJsonObject();
    const QJsonValue rowsValue = data.value(QStringLiteral("data"));
    // Absent and null rows are let through, because toArray() turns both into an empty list; a
    // text or an object in their place is a type error and would otherwise pass as an empty list.
    if (!rowsValue.isUndefined() && !rowsValue.isNull() && !rowsValue.isArray())
        throw JsonTypeError("type error: \"data\" is not a list");
    DepositResponse out;
    for (const QJsonValue& row : rowsValue.toArray()) {
        if (!row.isObject())
            continue;
        // The row is prepared before Deposit::fromJson reads it, since amounts may arrive as text
        // and transaction rows may lack fields.
        out.items.append(Deposit::fromJson(summary ? prepareDepositSummaryRow(row.toObject())
                                                   : normalizeDepositTransactionRow(row.toObject())));
    }
    const QJsonValue success = answer.value(QStringLiteral("success"));
    // A flag of another kind, such as the text "true", is refused here, so that the default of
    // true below covers only an absent or null flag.
    if (!success.isUndefined() && !success.isNull() && !success.isBool())
        throw JsonTypeError("type error: \"success\" is not a flag");
    out.success = success.isBool() ? success.toBool() : true;
    out.message = lenientjson::text(answer, QStringLiteral("message"));
    const QJsonObject pagination = data.value(QStringLiteral("pagination")).toObject();
    // Counted after the skipping above. Three elements of which one is no object, sent without
    // pagination, give total 2, page 1 and limit 2.
    const qint64 received = out.items.size();
    out.total = lenientjson::integer(pagination, QStringLiteral("total")).value_or(received);
    out.page = lenientjson::integer(pagination, QStringLiteral("page")).value_or(1);
    out.limit = lenientjson::integer(pagination, QStringLiteral("limit")).value_or(received);
    // Transactions leave both totals as DepositResponse initialises them; a summary answer without
    // its "summary" object gives 0 for each.
    if (summary) {
        const QJsonObject totals = data.value(QStringLiteral("summary")).toObject();
        out.totalHeld = depositTotalOf(totals.value(QStringLiteral("total_held")));
        out.totalUnpaid = depositTotalOf(totals.value(QStringLiteral("total_unpaid")));
    }
    return out;
}

// The steps run in order on one copy, and later ones build on earlier ones. A "Charge" with amount
// "1500" and required_amount "2000" gets numeric amounts in step 1, status "paid" in step 6,
// paid_amount 1500 in step 8 and from that unpaid_balance 500 in step 10. Steps 4 and 5 write
// deposit_code and deposit_type whatever the row held; the others after step 1 fill only gaps.
QJsonObject TenantApiService::normalizeDepositTransactionRow(const QJsonObject& source)
{
    QJsonObject row = source;
    // Reads the row through a reference, so a field filled by an earlier step counts as present in
    // a later one. Null counts as missing, just like an absent key.
    const auto present = [&row](const char* key) {
        const QJsonValue v = row.value(QLatin1String(key));
        return !v.isUndefined() && !v.isNull();
    };
    // Also reads the current row. Step 9 drops the sign, so a refund of -300 gives refunded_amount
    // 300; step 10 stops at zero, so 2500 paid against 2000 required gives 0 and not -500.
    const auto decimal = [&row](const char* key) { return Money::of(JsonReaders::_toDouble(row.value(QLatin1String(key)))); };
    const QJsonValue typeValue = row.value(QStringLiteral("transaction_type"));
    // Lower case serves the comparisons below only; deposit_type in step 5 keeps the type as it
    // was sent. Without a type the optional is empty and equals none of the compared names.
    const std::optional<QString> type = typeValue.isUndefined() || typeValue.isNull()
                                            ? std::nullopt
                                            : std::optional<QString>(json::str(typeValue).toLower());
    // 1. Amounts sent as text become numbers; what does not read is 0.
    for (const char* key : {"amount", "balance_after", "balance", "required_amount", "paid_amount", "refunded_amount",
                            "unpaid_balance"}) {
        const QJsonValue v = row.value(QLatin1String(key));
        // Only text is converted, so a null amount stays null and can still be filled by a later
        // step. An unreadable text becomes 0 and then counts as present: a balance of "abc" ends
        // as 0 and is not replaced by balance_after.
        if (v.isString())
            row.insert(QLatin1String(key), Money::of(JsonReaders::_toDouble(v)).toJson());
    }
    // 2.
    if (!present("currency"))
        row.insert(QStringLiteral("currency"), QStringLiteral("KES"));
    // 3.
    if (!present("balance") && present("balance_after"))
        row.insert(QStringLiteral("balance"), row.value(QStringLiteral("balance_after")));
    // 4.
    row.insert(QStringLiteral("deposit_code"),
               QStringLiteral("TXN-") + (present("id") ? json::str(row.value(QStringLiteral("id"))) : QStringLiteral("N/A")));
    // 5.
    row.insert(QStringLiteral("deposit_type"), type ? typeValue : QJsonValue(QStringLiteral("security")));
    // 6.
    const QJsonValue status = row.value(QStringLiteral("status"));
    // An empty text is treated like a missing status, while a value already sent is kept even if
    // it disagrees with the type.
    if (status.isUndefined() || status.isNull() || (status.isString() && status.toString().isEmpty())) {
        // Stands only when the row has no type at all. "Charge" gives "paid", "credit" and
        // "refund" give "partial_refund", and another type such as "Adjustment" becomes the status
        // itself in lower case, "adjustment".
        QString derived = QStringLiteral("pending");
        if (type == QLatin1String("charge"))
            derived = QStringLiteral("paid");
        else if (type == QLatin1String("credit") || type == QLatin1String("refund"))
            derived = QStringLiteral("partial_refund");
        else if (type)
            derived = *type;
        row.insert(QStringLiteral("status"), derived);
    }
    // 7.
    if (!present("payment_date") && present("created_at"))
        row.insert(QStringLiteral("payment_date"), row.value(QStringLiteral("created_at")));
    // 8.
    if (!present("paid_amount") && type == QLatin1String("charge"))
        row.insert(QStringLiteral("paid_amount"), row.value(QStringLiteral("amount")));
    // 9.
    if (!present("refunded_amount") && (type == QLatin1String("credit") || type == QLatin1String("refund")))
        row.insert(QStringLiteral("refunded_amount"), decimal("amount").abs().toJson());
    // 10.
    if (!present("unpaid_balance") && present("required_amount") && present("paid_amount"))
        row.insert(QStringLiteral("unpaid_balance"), std::max(Money(), decimal("required_amount") - decimal("paid_amount")).toJson());
    // 11.
    for (const auto& [key, fallback] : {std::pair{"property_name", "Property"}, std::pair{"unit_label", "Unit"},
                                        std::pair{"tenant_name", "Tenant"}})
        if (!present(key))
            row.insert(QLatin1String(key), QLatin1String(fallback));
    return row;
}

QJsonObject TenantApiService::prepareDepositSummaryRow(const QJsonObject& source)
{
    // Works on a copy and leaves missing fields missing, unlike normalizeDepositTransactionRow: no
    // status, balance or name is made up for a summary row.
    QJsonObject row = source;
    for (const char* key : {"amount", "required_amount", "paid_amount", "refunded_amount", "deducted_amount", "held_deposit",
                            "unpaid_balance", "balance", "balance_after", "total_tenant_balance", "rent_amount"}) {
        const QJsonValue v = row.value(QLatin1String(key));
        // Numbers, nulls and absent keys stay as they are; without this, an absent key would be
        // inserted as null.
        if (!v.isString())
            continue;
        const std::optional<double> read = JsonReaders::_toDouble(v);
        // An unreadable amount becomes null and not 0, so that it stays distinct from a real zero:
        // "1200.50" gives 1200.5, "n/a" gives null.
        row.insert(QLatin1String(key), read ? QJsonValue(*read) : QJsonValue(QJsonValue::Null));
    }
    return row;
}

Money TenantApiService::depositTotalOf(const QJsonValue& value) { return Money::of(JsonReaders::_toDouble(value)); }

QCoro::Task<MaintenanceListResponse> TenantApiService::getMaintenanceRequests(int page, std::optional<QString> status,
                                                                              std::optional<QString> priority,
                                                                              std::optional<QString> search)
{
    // The page size is fixed at 5 here and callers cannot change it, unlike the billing lists,
    // where 5 is only the default.
    QueryParams q{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QStringLiteral("5")}};
    tenantAddNonEmpty(q, "status", status);
    tenantAddNonEmpty(q, "priority", priority);
    tenantAddNonEmpty(q, "search", search);
    const HttpResponse response = co_await _http.get(tenantPath("/maintenance"), q);
    co_return MaintenanceListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<MaintenanceResponse> TenantApiService::getMaintenanceById(QString id)
{
    // Maintenance ids must be whole numbers, so "12" gives /api/tenant/maintenance/12, while "12a"
    // raises the not-found message without asking the server.
    const QString path = tenantIdPath(tenantPath("/maintenance"), id, true, QStringLiteral("Maintenance request not found"));
    const HttpResponse response = co_await _http.get(path);
    co_return MaintenanceResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

ApiResponse<QJsonObject> TenantApiService::envelopeOf(const QJsonObject& answer)
{
    // The envelope is returned to the caller with its success flag unread here, so a false one
    // raises nothing, in contrast to billingPageOf. The reader passed along accepts only an object
    // as "data" and raises a type error for a list or a text.
    return ApiResponse<QJsonObject>::fromJson(answer, [](const QJsonValue& v) {
        if (!v.isObject())
            throw JsonTypeError("type error: \"data\" is not an object");
        return v.toObject();
    });
}

QCoro::Task<ApiResponse<QJsonObject>> TenantApiService::createMaintenanceRequest(QJsonObject body)
{
    const HttpResponse response = co_await _http.post(tenantPath("/maintenance"), QJsonValue(body));
    co_return envelopeOf(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<QJsonObject> TenantApiService::generateMaintenanceUploadUrl(QString fileName, QString fileType, qint64 fileSize,
                                                                        QJsonValue propertyId, QJsonValue unitId,
                                                                        QString visibility)
{
    // The body comes from MaintenanceAttachmentUploader, which keeps its field names and order in
    // one place; the arguments must stay in this order, as several share a type and a swap would
    // still compile.
    const QJsonObject body =
        MaintenanceAttachmentUploader::uploadAddressBody(fileName, fileType, fileSize, propertyId, unitId, visibility);
    const HttpResponse response = co_await _http.post(tenantPath("/maintenance/generate-upload-url"), QJsonValue(body));
    // Neither "success" nor the message is looked at here; an answer without "data" gives an empty
    // map, so callers have to check for the keys they need.
    co_return tenantDataMap(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<QJsonObject> TenantApiService::confirmMaintenanceUpload(QJsonObject body)
{
    const HttpResponse response = co_await _http.post(tenantPath("/maintenance/confirm-upload"), QJsonValue(body));
    co_return tenantDataMap(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<QJsonObject> TenantApiService::getMyTenantPropertiesAndUnits()
{
    const HttpResponse response = co_await _http.get(tenantPath("/tenants/get-my/properties-units"));
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    const QString fallback = QStringLiteral("Failed to fetch tenant properties and units");
    if (!tenantSucceededWithData(answer))
        throw AppException(tenantMessageOf(answer).value_or(fallback));
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // Two shapes are brought to one: {"data": {"data": [...]}} and {"data": [...]} both return
    // {"data": [...]}, so callers read a single key. Other keys beside the inner list are dropped.
    if (data.isObject() && data.toObject().value(QStringLiteral("data")).isArray())
        co_return QJsonObject{{QStringLiteral("data"), data.toObject().value(QStringLiteral("data"))}};
    if (data.isArray())
        co_return QJsonObject{{QStringLiteral("data"), data}};
    // Reached when the answer reports success but "data" is neither a list nor an object holding
    // one. It fails like a refusal, and the server's message, if there is one, is used even though
    // success was true.
    throw AppException(tenantMessageOf(answer).value_or(fallback));
}

QCoro::Task<ApiResponse<QJsonObject>> TenantApiService::getSupportTickets(QueryParams query)
{
    const HttpResponse response = co_await _http.get(tenantPath("/support"), query);
    co_return envelopeOf(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<ApiResponse<QJsonObject>> TenantApiService::getSupportTicketById(QString id)
{
    // Passing false lifts the whole-number rule that payments and maintenance have; the id must
    // still be one that ApiPath accepts as a single segment.
    const QString path = tenantIdPath(tenantPath("/support"), id, false, QStringLiteral("Support ticket not found"));
    const HttpResponse response = co_await _http.get(path);
    co_return envelopeOf(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<ApiResponse<QJsonObject>> TenantApiService::createSupportTicket(QJsonObject body)
{
    const HttpResponse response = co_await _http.post(tenantPath("/support"), QJsonValue(body));
    co_return envelopeOf(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<ApiResponse<QJsonObject>> TenantApiService::replyToSupportTicket(QString ticketId, QJsonObject body)
{
    // The path is built before the body is posted, so a refused ticket id sends no reply. Ticket 7
    // gives /api/tenant/support/7/reply.
    const QString path =
        tenantIdPath(tenantPath("/support"), ticketId, false, QStringLiteral("Support ticket not found"), {QStringLiteral("reply")});
    const HttpResponse response = co_await _http.post(path, QJsonValue(body));
    co_return envelopeOf(ApiResponseHandler::handleApiResponse(response));
}
