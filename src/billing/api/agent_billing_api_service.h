#pragma once

#include "billing/models/billing_records.h"
#include "billing/models/unmapped_payment.h"
#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/http_response.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The bills list's filters; an unset or empty one is not sent.
struct BillFilters {
    std::optional<QString> status;
    std::optional<QString> tenantId;
    std::optional<QString> propertyId;
    std::optional<QString> billType;
    std::optional<QString> startDate; // yyyy-MM-dd
    std::optional<QString> endDate;
    std::optional<QString> search;

    // status, tenant_id, property_id, bill_type, start_date, end_date, search.
    QueryParams query() const;
};

struct PaymentFilters {
    std::optional<QString> tenantId;
    std::optional<QString> propertyId;
    std::optional<QString> paymentMethod;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> search;

    QueryParams query() const;
};

// The agent's billing requests under "/api/agent/billing" and
// "/api/agent/billing-automation". Bill, payment and schedule ids must be
// integers: any other text sends nothing and fails as not found.
class AgentBillingApiService {
public:
    explicit AgentBillingApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }
    static QString basePath();
    static QString automationPath();

    QCoro::Task<BillListResponse> getBills(int page, int limit, BillFilters filters = {});
    // The raw answer whatever its status.
    QCoro::Task<HttpResponse> exportBills(QString format, int page, int limit, BillFilters filters = {});
    QCoro::Task<ApiResponse<QJsonObject>> getBillDetailsRaw(QString billId);
    QCoro::Task<ApiResponse<QJsonObject>> createBill(QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> updateBill(QString billId, QJsonObject body);

    QCoro::Task<PaymentListResponse> getPayments(int page, int limit, PaymentFilters filters = {});
    QCoro::Task<ApiResponse<QJsonObject>> recordPayment(QJsonObject body);
    QCoro::Task<HttpResponse> downloadPaymentReceipt(QString paymentId);

    // No dates: no query at all.
    QCoro::Task<BillingOverviewResponse> getBillingOverview(std::optional<QString> startDate = std::nullopt,
                                                            std::optional<QString> endDate = std::nullopt);

    QCoro::Task<UnmappedPaymentListResponse> getUnmappedPayments(int page, int limit, QString startDate = {},
                                                                 QString endDate = {});
    // Everything in one file: page 1, limit 100000.
    QCoro::Task<HttpResponse> downloadUnmappedPayments(QString format, QString startDate = {}, QString endDate = {});
    QCoro::Task<ApiResponse<QJsonObject>> mapUnmappedPayment(qint64 inboxPaymentId, QJsonObject body);

    // `data` holds the normalised schedules (an element that is no object becomes {}).
    QCoro::Task<ApiResponse<QList<QJsonObject>>> getBillingSchedules();
    QCoro::Task<ApiResponse<QJsonObject>> createBillingSchedule(QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> updateBillingSchedule(QString scheduleId, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> triggerBillGeneration();
    QCoro::Task<ApiResponse<QJsonObject>> triggerArrearsScan(int thresholdDays);
    QCoro::Task<ApiResponse<QJsonObject>> triggerMonthlyUnpaidSummary();

    // "paused" (any case) becomes "inactive"; a missing or empty type
    // "monthly"; day_of_month an integer (null for a text that is none).
    static QJsonObject _normalizeSchedule(const QJsonObject& schedule);

private:
    HttpHelper _http;
};
