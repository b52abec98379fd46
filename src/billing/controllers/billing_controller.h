#pragma once

#include "billing/api/agent_billing_api_service.h"
#include "billing/models/billing_records.h"
#include "foundation/async.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

Q_DECLARE_METATYPE(std::optional<Billing>)
Q_DECLARE_METATYPE(std::optional<BillingOverview>)

class AgentTenantApiService;

// One option of the fixed lists: the value sent and the label shown.
struct BillingOption {
    QString value;
    QString label;
};

// What the bills list is fetched with: the search text and the six filters
// (none: not sent; dates as yyyy-MM-dd).
struct BillQuery {
    QString search{};
    std::optional<QString> status{}, tenantId{}, propertyId{}, billType{}, startDate{}, endDate{};
    bool operator==(const BillQuery&) const = default;
    // As the request sends them, the search included.
    BillFilters filters() const;
};
using BillList = PagedList<BillListItem, BillQuery>;

// What the payments list is fetched with: the search text and the five filters.
struct PaymentQuery {
    QString search{};
    std::optional<QString> method{}, tenantId{}, propertyId{};
    QDate startDate{}, endDate{}; // invalid: none
    bool operator==(const PaymentQuery&) const = default;
    PaymentFilters filters() const;
};
using PaymentList = PagedList<PaymentListItem, PaymentQuery>;

// The schedules come as one list without pages or search.
struct ScheduleQuery {
    QString search{};
    bool operator==(const ScheduleQuery&) const = default;
};
using ScheduleList = PagedList<QJsonObject, ScheduleQuery>;

// The Billing Center's state: the bills, payments and schedule lists, the
// pick-lists, the section, one bill's details, the overview of a chosen
// month and the three manual runs. The bills and payments lists start over at
// five a page whenever they are refreshed or their search is emptied.
class BillingController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoadingTenantOptions READ isLoadingTenantOptions NOTIFY isLoadingTenantOptionsChanged)
    Q_PROPERTY(bool isLoadingPropertyOptions READ isLoadingPropertyOptions NOTIFY isLoadingPropertyOptionsChanged)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool isLoadingBillDetails READ isLoadingBillDetails NOTIFY isLoadingBillDetailsChanged)
    Q_PROPERTY(bool isCreatingBill READ isCreatingBill NOTIFY isCreatingBillChanged)
    Q_PROPERTY(bool isUpdatingBill READ isUpdatingBill NOTIFY isUpdatingBillChanged)
    Q_PROPERTY(bool isLoadingOverview READ isLoadingOverview NOTIFY isLoadingOverviewChanged)
    Q_PROPERTY(QDate overviewMonth READ overviewMonth NOTIFY overviewMonthChanged)
    Q_PROPERTY(bool isSavingSchedule READ isSavingSchedule NOTIFY isSavingScheduleChanged)
    Q_PROPERTY(bool isRunningBillGeneration READ isRunningBillGeneration NOTIFY isRunningBillGenerationChanged)
    Q_PROPERTY(bool isRunningArrearsScan READ isRunningArrearsScan NOTIFY isRunningArrearsScanChanged)
    Q_PROPERTY(bool isRunningUnpaidSummary READ isRunningUnpaidSummary NOTIFY isRunningUnpaidSummaryChanged)
    Q_PROPERTY(QList<QJsonObject> tenantOptions READ tenantOptions NOTIFY tenantOptionsChanged)
    Q_PROPERTY(QList<QJsonObject> propertyOptions READ propertyOptions NOTIFY propertyOptionsChanged)
    Q_PROPERTY(std::optional<Billing> selectedBill READ selectedBill NOTIFY selectedBillChanged)
    Q_PROPERTY(QList<QJsonObject> billItems READ billItems NOTIFY selectedBillChanged)
    Q_PROPERTY(QList<QJsonObject> billPayments READ billPayments NOTIFY selectedBillChanged)
    Q_PROPERTY(std::optional<BillingOverview> billingOverview READ billingOverview NOTIFY billingOverviewChanged)
    Q_PROPERTY(bool isExportingBills READ isExportingBills NOTIFY isExportingBillsChanged)
public:
    static constexpr int firstPageSize = 5;

    // Takes the registered billing service (one of its own when none is
    // registered) and the property service the same way.
    BillingController();
    ~BillingController() override;

    AgentBillingApiService& api() { return *_api; }
    BillList* bills() const { return _bills; }
    PaymentList* payments() const { return _payments; }
    ScheduleList* schedules() const { return _schedules; }

    // The payments list under the names the payments tab and dialogs use;
    // the list does the work.
    const QList<PaymentListItem>& filteredPayments() const { return _payments->rows(); }
    bool isLoadingPayments() const { return _payments->state()->isLoading(); }
    int paymentCurrentPage() const { return _payments->state()->page(); }
    int paymentTotalPages() const { return _payments->state()->totalPages(); }
    int paymentTotalItems() const { return _payments->state()->total(); }
    int paymentPageSize() const { return _payments->state()->pageSize(); }
    const QString& paymentSearchQuery() const { return _payments->query().search; }
    bool isSearchingPayments() const { return !paymentSearchQuery().isEmpty(); }
    const std::optional<QString>& paymentMethodFilter() const { return _payments->query().method; }
    const std::optional<QString>& paymentTenantFilter() const { return _payments->query().tenantId; }
    const std::optional<QString>& paymentPropertyFilter() const { return _payments->query().propertyId; }
    std::optional<QDate> paymentStartDate() const { return dateOrNone(_payments->query().startDate); }
    std::optional<QDate> paymentEndDate() const { return dateOrNone(_payments->query().endDate); }
    // `page` in place of the rows; appending, the page after the last one loaded.
    QCoro::Task<void> fetchPayments(int page = 1, bool appendData = false)
    {
        return appendData ? _payments->loadMore() : _payments->showPage(page);
    }
    QCoro::Task<void> applyPaymentFilters() { return _payments->applyFilters(_payments->query()); }
    // Page 1 at five a page.
    QCoro::Task<void> refreshPayments() { return _payments->refresh(); }
    // The bills list again from page 1 at five a page (its search and filters kept).
    QCoro::Task<void> refreshBills() { return _bills->refresh(); }
    // The next page, appended or in place of the rows; nothing during a load or on the last page.
    QCoro::Task<void> loadNextPaymentPage(bool appendData = false)
    {
        if (appendData)
            return _payments->loadMore();
        const PagedListState* s = _payments->state();
        return s->isBusy() ? finishedTask() : _payments->openPage(s->page() + 1);
    }
    void setPaymentPageSize(int size) { _payments->changePageSize(size); }
    ExportFlow* exportFlow() const { return _export; }

    static const QList<int>& pageSizeOptions();
    static const QList<BillingOption>& billStatusOptions();
    static const QList<BillingOption>& billTypeOptions();
    static const QList<BillingOption>& createBillTypeOptions();
    static const QList<BillingOption>& paymentMethodOptions();
    // The label of a value in one of the lists, else the value itself.
    static QString labelOf(const QList<BillingOption>& options, const QString& value);
    // A list as value and label pairs (a drop-down's options).
    static QList<QPair<QString, QString>> pairsOf(const QList<BillingOption>& options);

    bool isLoadingTenantOptions() const { return _isLoadingTenantOptions; }
    bool isLoadingPropertyOptions() const { return _isLoadingPropertyOptions; }
    int selectedTab() const { return _selectedTab; }
    bool isLoadingBillDetails() const { return _isLoadingBillDetails; }
    bool isCreatingBill() const { return _isCreatingBill; }
    bool isUpdatingBill() const { return _isUpdatingBill; }
    bool isLoadingOverview() const { return _isLoadingOverview; }
    const QDate& overviewMonth() const { return _overviewMonth; }
    bool isSavingSchedule() const { return _isSavingSchedule; }
    bool isRunningBillGeneration() const { return _isRunningBillGeneration; }
    bool isRunningArrearsScan() const { return _isRunningArrearsScan; }
    bool isRunningUnpaidSummary() const { return _isRunningUnpaidSummary; }
    const QList<QJsonObject>& tenantOptions() const { return _tenantOptions; }
    const QList<QJsonObject>& propertyOptions() const { return _propertyOptions; }
    const std::optional<Billing>& selectedBill() const { return _selectedBill; }
    const QList<QJsonObject>& billItems() const { return _billItems; }
    const QList<QJsonObject>& billPayments() const { return _billPayments; }
    const std::optional<BillingOverview>& billingOverview() const { return _billingOverview; }
    bool isExportingBills() const { return _export->isBusy(); }

    // The bills and payments lists' own rules: a text searches page 1, an
    // empty one (like a refresh of the list) starts over at five a page.
    QCoro::Task<void> searchBills(QString text);
    // The six filters emptied, the search kept, then one reload at five a page.
    QCoro::Task<void> clearBillFilters();
    // "Reset": the search and the six filters emptied at once, then one reload at five a page.
    QCoro::Task<void> resetBills();
    QCoro::Task<void> searchPayments(QString text);
    // Every bill the filters and search match, as one file.
    QCoro::Task<void> exportBills(QString format);
    static QString _formatDateOnly(const QDate& date);

    // Pick-lists.
    QCoro::Task<void> fetchTenantsForDropdown(std::optional<QString> search = std::nullopt);
    QCoro::Task<void> fetchPropertiesForDropdown(std::optional<QString> search = std::nullopt);
    QCoro::Task<QList<QJsonObject>> getLightTenants(std::optional<QString> search = std::nullopt);
    QCoro::Task<QList<QJsonObject>> getLightProperties(std::optional<QString> search = std::nullopt);
    QCoro::Task<QList<QJsonObject>> getTenantPropertiesAndUnits(QString tenantId);

    // Sections: 0 overview, 1 bills, 2 payments, 3 automation; starts that
    // section's load.
    void setSelectedTab(int index);
    // Only stores the section (the page picks it from its location and the
    // tab starts its own first load).
    void selectTabOnly(int index) { setSelectedTabValue(index); }
    void navigateToBillDetails(const QString& billId);

    // One bill, its changes and payments.
    // A load for another bill always goes ahead and makes older answers stale;
    // one for the bill that is loading already is dropped. A load empties what
    // was shown first, so the page reads as loading until its answer.
    QCoro::Task<void> fetchBillDetails(QString billId);
    DetailState* billDetailState() const { return _billDetails; }
    // The bill of `billId` is the one held (the page shows and acts on it only then).
    bool holdsBill(const QString& billId) const { return _selectedBill && _billDetails->matches(billId); }
    QCoro::Task<void> downloadPaymentReceipt(QString paymentId);
    QCoro::Task<bool> createBill(QJsonObject body);
    QCoro::Task<bool> updateBill(QString billId, QJsonObject body);
    QCoro::Task<bool> recordPayment(QJsonObject body);

    // The overview of the month holding `date` (none: all time); the answer
    // for the month chosen last is the one shown.
    void changeOverviewMonth(std::optional<QDate> date);
    QCoro::Task<void> fetchBillingOverview(bool forceFetch = false);
    // First and last day of the month as yyyy-MM-dd.
    static QPair<QString, QString> monthRange(const QDate& date);

    QCoro::Task<bool> createBillingSchedule(QJsonObject body);
    QCoro::Task<bool> updateBillingSchedule(QString scheduleId, QJsonObject body);
    QCoro::Task<bool> triggerBillGeneration();
    QCoro::Task<bool> triggerArrearsScan(int thresholdDays);
    QCoro::Task<bool> triggerMonthlyUnpaidSummary();

    // Sign-out: every list, filter and figure back to the start; answers in flight are dropped.
    void clear();

Q_SIGNALS:
    void billingOverviewChanged();
    void isCreatingBillChanged();
    void isExportingBillsChanged();
    void isLoadingBillDetailsChanged();
    void isLoadingOverviewChanged();
    void isLoadingPropertyOptionsChanged();
    void isLoadingTenantOptionsChanged();
    void isRunningArrearsScanChanged();
    void isRunningBillGenerationChanged();
    void isRunningUnpaidSummaryChanged();
    void isSavingScheduleChanged();
    void isUpdatingBillChanged();
    void overviewMonthChanged();
    void propertyOptionsChanged();
    void selectedBillChanged();
    void selectedTabChanged();
    void tenantOptionsChanged();

private:
    static std::optional<QDate> dateOrNone(const QDate& d) { return d.isValid() ? std::optional<QDate>(d) : std::nullopt; }
    // The tenant (or property) pick-list: dropped while it loads; a failure keeps it and says why.
    QCoro::Task<void> fetchOptions(bool tenants, std::optional<QString> search);
    void setOptionsLoading(bool tenants, bool v);
    void setIsLoadingBillDetails(bool v);
    void setIsLoadingOverview(bool v);
    void setOverviewMonth(const QDate& v);
    void setSelectedTabValue(int v);
    AgentTenantApiService& tenantApi();
    // The three runs and the schedule saves: success dialog, then the follow-ups.
    using Call = std::function<QCoro::Task<ApiResponse<QJsonObject>>()>;
    QCoro::Task<bool> runAutomation(bool* flag, std::function<void()> changed, Call call, QString successText,
                                    QString fallbackError, bool reloadBills, bool reloadSchedules);

    AgentBillingApiService* _api = nullptr;
    AgentTenantApiService* _tenantApi = nullptr;
    BillList* _bills = nullptr;
    PaymentList* _payments = nullptr;
    ScheduleList* _schedules = nullptr;
    ExportFlow* _export = nullptr;
    LatestRequest _overviewLatest;
    DetailState* _billDetails = new DetailState(QString(), DetailState::integerIds(), this);
    bool _isLoadingTenantOptions = false;
    bool _isLoadingPropertyOptions = false;
    int _selectedTab = 0;
    bool _isLoadingBillDetails = false;
    bool _isCreatingBill = false;
    bool _isUpdatingBill = false;
    bool _isLoadingOverview = false;
    QDate _overviewMonth;
    bool _isSavingSchedule = false;
    bool _isRunningBillGeneration = false;
    bool _isRunningArrearsScan = false;
    bool _isRunningUnpaidSummary = false;
    QList<QJsonObject> _tenantOptions;
    QList<QJsonObject> _propertyOptions;
    std::optional<Billing> _selectedBill;
    QList<QJsonObject> _billItems;
    QList<QJsonObject> _billPayments;
    std::optional<BillingOverview> _billingOverview;
};
