#pragma once

#include "records/dashboard/dashboard_response.h"
#include "deposits/models/deposit.h"
#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "maintenance/models/maintenance_records.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// One page of a tenant billing list as the back end sent it: the rows as
// maps, the pagination and (for the statement) the summary, each empty when
// the answer had none. What they hold is read by the billing controller.
struct TenantBillingPage {
    QList<QJsonObject> entries;
    QJsonObject pagination;
    QJsonObject summary;
};

// The account statement's filters as a request sends them: each trimmed and
// sent only when not empty, in the order search, entry_type, date_from, date_to.
struct TenantStatementFilters {
    std::optional<QString> search{};
    std::optional<QString> entryType{};
    std::optional<QString> dateFrom{};
    std::optional<QString> dateTo{};
};

// The tenant portal's one client of "/api/tenant": the dashboard, the billing
// lists and their downloads, deposits, maintenance, support tickets and the
// tenant's properties and units. It keeps nothing but its HttpHelper and
// shows nothing: failures reach the caller as exceptions whose text is fit
// for the user. Every answer but the two downloads passes
// ApiResponseHandler::handleApiResponse first.
class TenantApiService {
public:
    static constexpr const char* kBase = "/api/tenant";

    explicit TenantApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    // The registered service; a page that finds none makes one on the
    // default base URL and registers it.
    static TenantApiService& registered();

    HttpHelper& http() { return _http; }

    // "data" when the answer has the key (it must be an object), else the whole answer.
    QCoro::Task<DashboardResponse> getDashboard();

    // Billing lists: page and limit in decimal (limit 5 unless given). An
    // answer counts only when "success" is the JSON true and "data" is there;
    // else its message, or "Failed to fetch leases" (bills, payments, account
    // statement). "data" must be an object and its "data" a list of objects.
    QCoro::Task<TenantBillingPage> getMyLeases(int page, int limit = 5);
    QCoro::Task<TenantBillingPage> getMyBills(int page, int limit = 5);
    QCoro::Task<TenantBillingPage> getMyPayments(int page, int limit = 5);
    QCoro::Task<TenantBillingPage> getMyAccountStatement(int page, int limit = 5, TenantStatementFilters filters = {});

    // The raw answers, whatever their status (the caller reads it, names and saves the file).
    // download=true, the format and the statement's filters; no page.
    QCoro::Task<HttpResponse> downloadMyAccountStatement(QString format, TenantStatementFilters filters = {});
    // The payment's PDF receipt; the id is one path segment and must be a
    // whole number (anything else sends nothing and raises).
    QCoro::Task<HttpResponse> downloadMyPaymentReceipt(QString paymentId);

    // Deposits: the caller's query sent unchanged. The deposit transactions
    // (rows prepared by normalizeDepositTransactionRow) and the tenant's own
    // deposit records with the held and unpaid totals (rows prepared by
    // prepareDepositSummaryRow); both read by depositResponseOf.
    QCoro::Task<DepositResponse> getDeposits(QueryParams query);
    QCoro::Task<DepositResponse> getMyDepositSummary(QueryParams query);
    // A deposits answer: "data" when an object (else empty), its "data" a list
    // when present (elements that are no object skipped), the figures from its
    // "pagination" (total and limit else the rows received, page else 1),
    // "success" a flag when sent (true when absent); with `summary` the two totals.
    static DepositResponse depositResponseOf(const QJsonObject& answer, bool summary);
    // A refund request's body posted unchanged ({lease_id, requested_amount, reason}).
    // A 4xx answer whose envelope says success false is returned as that refusal.
    QCoro::Task<ApiResponse<QJsonObject>> requestDepositRefund(QJsonObject body);
    // A deposit transaction row as the deposit records read it, from a copy:
    // amounts sent as text read as numbers (0 when unreadable), the currency,
    // code, type and status filled in, the balance, payment date, paid,
    // refunded and unpaid amounts derived where missing, and the place and
    // tenant named when absent.
    static QJsonObject normalizeDepositTransactionRow(const QJsonObject& row);
    // A deposit summary row, from a copy: its amounts sent as text read as
    // numbers, or null when unreadable; nothing derived.
    static QJsonObject prepareDepositSummaryRow(const QJsonObject& row);
    // A summary total (total_held, total_unpaid): a number or a numeric text, else 0.
    static Money depositTotalOf(const QJsonValue& value);

    // Maintenance (the tenant's maintenance pages): page, limit "5", then
    // status, priority and search when not empty (as given).
    QCoro::Task<MaintenanceListResponse> getMaintenanceRequests(int page, std::optional<QString> status = std::nullopt,
                                                                std::optional<QString> priority = std::nullopt,
                                                                std::optional<QString> search = std::nullopt);
    // A whole-number id only: anything else sends nothing and raises.
    QCoro::Task<MaintenanceResponse> getMaintenanceById(QString id);
    QCoro::Task<ApiResponse<QJsonObject>> createMaintenanceRequest(QJsonObject body);
    // The body file_name, file_type, file_size, visibility, then property_id
    // and unit_id when given; the answer's "data" copied (empty without one).
    // The argument order is MaintenanceAttachmentUploader's.
    QCoro::Task<QJsonObject> generateMaintenanceUploadUrl(QString fileName, QString fileType, qint64 fileSize,
                                                          QJsonValue propertyId, QJsonValue unitId, QString visibility);
    QCoro::Task<QJsonObject> confirmMaintenanceUpload(QJsonObject body);
    // {"data": [properties with their units]}: "data" as a list, or the list
    // under "data.data"; an answer that is no success, or holds neither,
    // fails with its message or "Failed to fetch tenant properties and units".
    QCoro::Task<QJsonObject> getMyTenantPropertiesAndUnits();

    // Support tickets: the envelope whatever "success" holds ("data" and
    // each of "items" must be objects). Ids are one path segment each.
    QCoro::Task<ApiResponse<QJsonObject>> getSupportTickets(QueryParams query);
    QCoro::Task<ApiResponse<QJsonObject>> getSupportTicketById(QString id);
    QCoro::Task<ApiResponse<QJsonObject>> createSupportTicket(QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> replyToSupportTicket(QString ticketId, QJsonObject body);

    // The query of a billing list page.
    static QueryParams pageQuery(int page, int limit);
    // The statement's filters as query entries (trimmed, only when not empty, in order).
    static QueryParams filterQuery(const TenantStatementFilters& filters);
    // A billing answer as its page, or the failure it stands for.
    static TenantBillingPage billingPageOf(const QJsonObject& answer, const QString& fallback);
    // The envelope with "data" as a map.
    static ApiResponse<QJsonObject> envelopeOf(const QJsonObject& answer);

private:
    QCoro::Task<TenantBillingPage> billingList(QString path, int page, int limit, TenantStatementFilters filters,
                                               QString fallback);

    HttpHelper _http;
};
