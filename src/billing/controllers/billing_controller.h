#pragma once

#include "billing/api/agent_billing_api_service.h"
#include "billing/models/billing_records.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/list_paging.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

Q_DECLARE_METATYPE(BillListItem)
Q_DECLARE_METATYPE(PaymentListItem)
Q_DECLARE_METATYPE(std::optional<Billing>)
Q_DECLARE_METATYPE(std::optional<BillingOverview>)

class AgentTenantApiService;

// One option of the fixed lists: the value sent and the label shown.
struct BillingOption {
    QString value;
    QString label;
};

// The Billing Center's state: the bills and payments lists (server-paged,
// filtered, searched), the pick-lists, the section, one bill's details, the
// overview of a chosen month, the schedules and the three manual runs. Each
// list applies only the answer to its newest request; a search, filter or
// page change made while a load runs is applied by one fresh load after it.
class BillingController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isSearchingBills READ isSearchingBills NOTIFY isSearchingBillsChanged)
    Q_PROPERTY(QString billSearchQuery READ billSearchQuery NOTIFY billSearchQueryChanged)
    Q_PROPERTY(bool isSearchingPayments READ isSearchingPayments NOTIFY isSearchingPaymentsChanged)
    Q_PROPERTY(QString paymentSearchQuery READ paymentSearchQuery NOTIFY paymentSearchQueryChanged)
    Q_PROPERTY(bool isLoadingTenantOptions READ isLoadingTenantOptions NOTIFY isLoadingTenantOptionsChanged)
    Q_PROPERTY(bool isLoadingPropertyOptions READ isLoadingPropertyOptions NOTIFY isLoadingPropertyOptionsChanged)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool isLoadingBillDetails READ isLoadingBillDetails NOTIFY isLoadingBillDetailsChanged)
    Q_PROPERTY(bool isCreatingBill READ isCreatingBill NOTIFY isCreatingBillChanged)
    Q_PROPERTY(bool isUpdatingBill READ isUpdatingBill NOTIFY isUpdatingBillChanged)
    Q_PROPERTY(bool isLoadingOverview READ isLoadingOverview NOTIFY isLoadingOverviewChanged)
    Q_PROPERTY(QDate overviewMonth READ overviewMonth NOTIFY overviewMonthChanged)
    Q_PROPERTY(bool isLoadingSchedules READ isLoadingSchedules NOTIFY isLoadingSchedulesChanged)
    Q_PROPERTY(bool isSavingSchedule READ isSavingSchedule NOTIFY isSavingScheduleChanged)
    Q_PROPERTY(QString schedulesError READ schedulesError NOTIFY billingSchedulesChanged)
    Q_PROPERTY(bool isRunningBillGeneration READ isRunningBillGeneration NOTIFY isRunningBillGenerationChanged)
    Q_PROPERTY(bool isRunningArrearsScan READ isRunningArrearsScan NOTIFY isRunningArrearsScanChanged)
    Q_PROPERTY(bool isRunningUnpaidSummary READ isRunningUnpaidSummary NOTIFY isRunningUnpaidSummaryChanged)
    Q_PROPERTY(QString billStatusFilter READ billStatusFilter WRITE setBillStatusFilter NOTIFY billFiltersChanged)
    Q_PROPERTY(QString billTenantFilter READ billTenantFilter WRITE setBillTenantFilter NOTIFY billFiltersChanged)
    Q_PROPERTY(QString billPropertyFilter READ billPropertyFilter WRITE setBillPropertyFilter NOTIFY billFiltersChanged)
    Q_PROPERTY(QString billTypeFilter READ billTypeFilter WRITE setBillTypeFilter NOTIFY billFiltersChanged)
    Q_PROPERTY(QString billStartDate READ billStartDate WRITE setBillStartDate NOTIFY billFiltersChanged)
    Q_PROPERTY(QString billEndDate READ billEndDate WRITE setBillEndDate NOTIFY billFiltersChanged)
    Q_PROPERTY(QString paymentMethodFilter READ paymentMethodFilter WRITE setPaymentMethodFilter NOTIFY paymentFiltersChanged)
    Q_PROPERTY(QString paymentTenantFilter READ paymentTenantFilter WRITE setPaymentTenantFilter NOTIFY paymentFiltersChanged)
    Q_PROPERTY(QString paymentPropertyFilter READ paymentPropertyFilter WRITE setPaymentPropertyFilter NOTIFY paymentFiltersChanged)
    Q_PROPERTY(QDate paymentStartDate READ paymentStartDate WRITE setPaymentStartDate NOTIFY paymentFiltersChanged)
    Q_PROPERTY(QDate paymentEndDate READ paymentEndDate WRITE setPaymentEndDate NOTIFY paymentFiltersChanged)
    Q_PROPERTY(QList<BillListItem> bills READ bills NOTIFY billsChanged)
    Q_PROPERTY(QList<BillListItem> filteredBills READ filteredBills NOTIFY billsChanged)
    Q_PROPERTY(QList<PaymentListItem> payments READ payments NOTIFY paymentsChanged)
    Q_PROPERTY(QList<PaymentListItem> filteredPayments READ filteredPayments NOTIFY paymentsChanged)
    Q_PROPERTY(QList<QJsonObject> tenantOptions READ tenantOptions NOTIFY tenantOptionsChanged)
    Q_PROPERTY(QList<QJsonObject> propertyOptions READ propertyOptions NOTIFY propertyOptionsChanged)
    Q_PROPERTY(std::optional<Billing> selectedBill READ selectedBill NOTIFY selectedBillChanged)
    Q_PROPERTY(QList<QJsonObject> billItems READ billItems NOTIFY selectedBillChanged)
    Q_PROPERTY(QList<QJsonObject> billPayments READ billPayments NOTIFY selectedBillChanged)
    Q_PROPERTY(std::optional<BillingOverview> billingOverview READ billingOverview NOTIFY billingOverviewChanged)
    Q_PROPERTY(QList<QJsonObject> billingSchedules READ billingSchedules NOTIFY billingSchedulesChanged)
    Q_PROPERTY(bool isLoadingBills READ isLoadingBills NOTIFY billPagingChanged)
    Q_PROPERTY(int billCurrentPage READ billCurrentPage NOTIFY billPagingChanged)
    Q_PROPERTY(int billTotalPages READ billTotalPages NOTIFY billPagingChanged)
    Q_PROPERTY(int billTotalItems READ billTotalItems NOTIFY billPagingChanged)
    Q_PROPERTY(int billPageSize READ billPageSize NOTIFY billPagingChanged)
    Q_PROPERTY(bool isLoadingPayments READ isLoadingPayments NOTIFY paymentPagingChanged)
    Q_PROPERTY(int paymentCurrentPage READ paymentCurrentPage NOTIFY paymentPagingChanged)
    Q_PROPERTY(int paymentTotalPages READ paymentTotalPages NOTIFY paymentPagingChanged)
    Q_PROPERTY(int paymentTotalItems READ paymentTotalItems NOTIFY paymentPagingChanged)
    Q_PROPERTY(int paymentPageSize READ paymentPageSize NOTIFY paymentPagingChanged)
    Q_PROPERTY(bool isExportingBills READ isExportingBills NOTIFY isExportingBillsChanged)
public:
    // Takes the registered billing service (one of its own when none is
    // registered) and the property service the same way.
    BillingController();
    ~BillingController() override;

    AgentBillingApiService& api() { return *_api; }
    PagedListState* billsState() const { return _billsState; }
    PagedListState* paymentsState() const { return _paymentsState; }
    ExportFlow* exportFlow() const { return _export; }

    static const QList<int>& pageSizeOptions();
    static const QList<BillingOption>& billStatusOptions();
    static const QList<BillingOption>& billTypeOptions();
    static const QList<BillingOption>& createBillTypeOptions();
    static const QList<BillingOption>& paymentMethodOptions();
    // The label of a value in one of the lists, else the value itself.
    static QString labelOf(const QList<BillingOption>& options, const QString& value);

    bool isSearchingBills() const { return _isSearchingBills; }
    const QString& billSearchQuery() const { return _billSearchQuery; }
    bool isSearchingPayments() const { return _isSearchingPayments; }
    const QString& paymentSearchQuery() const { return _paymentSearchQuery; }
    bool isLoadingTenantOptions() const { return _isLoadingTenantOptions; }
    bool isLoadingPropertyOptions() const { return _isLoadingPropertyOptions; }
    int selectedTab() const { return _selectedTab; }
    bool isLoadingBillDetails() const { return _isLoadingBillDetails; }
    bool isCreatingBill() const { return _isCreatingBill; }
    bool isUpdatingBill() const { return _isUpdatingBill; }
    bool isLoadingOverview() const { return _isLoadingOverview; }
    const QDate& overviewMonth() const { return _overviewMonth; }
    bool isLoadingSchedules() const { return _isLoadingSchedules; }
    bool isSavingSchedule() const { return _isSavingSchedule; }
    // Why the last schedule list load failed; empty after a good one. An empty
    // list is then not "no schedules", so the tab offers "Retry", not "Create".
    const QString& schedulesError() const { return _schedulesError; }
    bool isRunningBillGeneration() const { return _isRunningBillGeneration; }
    bool isRunningArrearsScan() const { return _isRunningArrearsScan; }
    bool isRunningUnpaidSummary() const { return _isRunningUnpaidSummary; }
    const QString& billStatusFilter() const { return _billStatusFilter; }
    void setBillStatusFilter(const QString& v);
    const QString& billTenantFilter() const { return _billTenantFilter; }
    void setBillTenantFilter(const QString& v);
    const QString& billPropertyFilter() const { return _billPropertyFilter; }
    void setBillPropertyFilter(const QString& v);
    const QString& billTypeFilter() const { return _billTypeFilter; }
    void setBillTypeFilter(const QString& v);
    const QString& billStartDate() const { return _billStartDate; }
    void setBillStartDate(const QString& v);
    const QString& billEndDate() const { return _billEndDate; }
    void setBillEndDate(const QString& v);
    const QString& paymentMethodFilter() const { return _paymentMethodFilter; }
    void setPaymentMethodFilter(const QString& v);
    const QString& paymentTenantFilter() const { return _paymentTenantFilter; }
    void setPaymentTenantFilter(const QString& v);
    const QString& paymentPropertyFilter() const { return _paymentPropertyFilter; }
    void setPaymentPropertyFilter(const QString& v);
    const QDate& paymentStartDate() const { return _paymentStartDate; }
    void setPaymentStartDate(const QDate& v);
    const QDate& paymentEndDate() const { return _paymentEndDate; }
    void setPaymentEndDate(const QDate& v);
    const QList<BillListItem>& bills() const { return _bills; }
    const QList<BillListItem>& filteredBills() const { return _filteredBills; }
    const QList<PaymentListItem>& payments() const { return _payments; }
    const QList<PaymentListItem>& filteredPayments() const { return _filteredPayments; }
    const QList<QJsonObject>& tenantOptions() const { return _tenantOptions; }
    const QList<QJsonObject>& propertyOptions() const { return _propertyOptions; }
    const std::optional<Billing>& selectedBill() const { return _selectedBill; }
    const QList<QJsonObject>& billItems() const { return _billItems; }
    const QList<QJsonObject>& billPayments() const { return _billPayments; }
    const std::optional<BillingOverview>& billingOverview() const { return _billingOverview; }
    const QList<QJsonObject>& billingSchedules() const { return _billingSchedules; }
    bool isLoadingBills() const { return _billsState->isLoading() || _billsState->isLoadingMore(); }
    int billCurrentPage() const { return _billsState->page(); }
    int billTotalPages() const { return _billsState->totalPages(); }
    int billTotalItems() const { return _billsState->total(); }
    int billPageSize() const { return _billsState->pageSize(); }
    bool isLoadingPayments() const { return _paymentsState->isLoading() || _paymentsState->isLoadingMore(); }
    int paymentCurrentPage() const { return _paymentsState->page(); }
    int paymentTotalPages() const { return _paymentsState->totalPages(); }
    int paymentTotalItems() const { return _paymentsState->total(); }
    int paymentPageSize() const { return _paymentsState->pageSize(); }
    bool isExportingBills() const { return _export->isBusy(); }

    // Bills.
    QCoro::Task<void> fetchBills(int page = 1, bool resetPagination = true, bool appendData = false,
                                 bool forceFetch = false);
    QCoro::Task<void> refreshBills(bool forceFetch = false);
    QCoro::Task<void> searchBills(QString query);
    QCoro::Task<void> clearBillSearch();
    QCoro::Task<void> applyBillFilters();
    QCoro::Task<void> clearBillFilters();
    QCoro::Task<void> onTenantChanged(QString tenantId);
    QCoro::Task<void> onPropertyChanged(QString propertyId);
    QCoro::Task<void> setBillPageSize(int size);
    QCoro::Task<void> loadNextBillPage();
    // "Try Again": the same next page after a failed load-more, else page 1 at the shown size.
    QCoro::Task<void> retryBills();
    // Every bill the filters and search match, as one file.
    QCoro::Task<void> exportBills(QString format);
    // The filters and search as the query sends them.
    BillFilters currentBillFilters() const;
    bool hasBillFilters() const;
    // "Reset": the search and the six filters cleared first, then one reload.
    QCoro::Task<void> resetBillSearchAndFilters();

    // Payments.
    QCoro::Task<void> fetchPayments(int page = 1, bool resetPagination = true, bool appendData = false,
                                    bool forceFetch = false);
    QCoro::Task<void> refreshPayments(bool forceFetch = false);
    QCoro::Task<void> searchPayments(QString query);
    QCoro::Task<void> clearPaymentSearch();
    QCoro::Task<void> applyPaymentFilters();
    QCoro::Task<void> setPaymentPageSize(int size);
    QCoro::Task<void> loadNextPaymentPage(bool appendData = false);
    QCoro::Task<void> retryPayments();
    PaymentFilters currentPaymentFilters() const;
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
    // one for the bill that is loading already is dropped.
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

    QCoro::Task<void> fetchBillingSchedules();
    QCoro::Task<bool> createBillingSchedule(QJsonObject body);
    QCoro::Task<bool> updateBillingSchedule(QString scheduleId, QJsonObject body);
    QCoro::Task<bool> triggerBillGeneration();
    QCoro::Task<bool> triggerArrearsScan(int thresholdDays);
    QCoro::Task<bool> triggerMonthlyUnpaidSummary();

    // Sign-out: every list, filter and figure back to the start; answers in flight are dropped.
    void clear();

Q_SIGNALS:
    void billFiltersChanged();
    void billPagingChanged();
    void billSearchQueryChanged();
    void billingOverviewChanged();
    void billingSchedulesChanged();
    void billsChanged();
    void isCreatingBillChanged();
    void isExportingBillsChanged();
    void isLoadingBillDetailsChanged();
    void isLoadingOverviewChanged();
    void isLoadingPropertyOptionsChanged();
    void isLoadingSchedulesChanged();
    void isLoadingTenantOptionsChanged();
    void isRunningArrearsScanChanged();
    void isRunningBillGenerationChanged();
    void isRunningUnpaidSummaryChanged();
    void isSavingScheduleChanged();
    void isSearchingBillsChanged();
    void isSearchingPaymentsChanged();
    void isUpdatingBillChanged();
    void overviewMonthChanged();
    void paymentFiltersChanged();
    void paymentPagingChanged();
    void paymentSearchQueryChanged();
    void paymentsChanged();
    void propertyOptionsChanged();
    void selectedBillChanged();
    void selectedTabChanged();
    void tenantOptionsChanged();

private:
    void setIsSearchingBills(bool v);
    void setBillSearchQuery(const QString& v);
    void setIsSearchingPayments(bool v);
    void setPaymentSearchQuery(const QString& v);
    void setIsLoadingTenantOptions(bool v);
    void setIsLoadingPropertyOptions(bool v);
    void setIsLoadingBillDetails(bool v);
    void setIsLoadingOverview(bool v);
    void setOverviewMonth(const QDate& v);
    void setIsLoadingSchedules(bool v);
    void setSelectedTabValue(int v);
    QCoro::Task<void> loadBills(PagedListState::Load load);
    QCoro::Task<void> loadPayments(PagedListState::Load load);
    using PageLoader = std::function<QCoro::Task<void>(PagedListState::Load)>;
    QCoro::Task<void> fetchListPage(PagedListState* state, int* wanted, PageLoader load, int page, bool appendData,
                                    bool forceFetch);
    AgentTenantApiService& tenantApi();
    // The three runs and the schedule saves: success dialog, then the follow-ups.
    using Call = std::function<QCoro::Task<ApiResponse<QJsonObject>>()>;
    QCoro::Task<bool> runAutomation(bool* flag, std::function<void()> changed, Call call, QString successText,
                                    QString fallbackError, bool reloadBills, bool reloadSchedules);

    AgentBillingApiService* _api = nullptr;
    AgentTenantApiService* _tenantApi = nullptr;
    PagedListState* _billsState = new PagedListState(5, this);
    PagedListState* _paymentsState = new PagedListState(5, this);
    ListPaging _billsPaging;
    ListPaging _paymentsPaging;
    ExportFlow* _export = nullptr;
    LatestRequest _overviewLatest;
    LatestRequest _detailsLatest;
    DetailState* _billDetails = new DetailState(QString(), DetailState::integerIds(), this);
    int _overviewRunning = 0;
    int _billWantedPage = 1;
    int _paymentWantedPage = 1;
    bool _isSearchingBills = false;
    QString _billSearchQuery;
    bool _isSearchingPayments = false;
    QString _paymentSearchQuery;
    bool _isLoadingTenantOptions = false;
    bool _isLoadingPropertyOptions = false;
    int _selectedTab = 0;
    bool _isLoadingBillDetails = false;
    bool _isCreatingBill = false;
    bool _isUpdatingBill = false;
    bool _isLoadingOverview = false;
    QDate _overviewMonth;
    bool _isLoadingSchedules = false;
    bool _isSavingSchedule = false;
    bool _isRunningBillGeneration = false;
    bool _isRunningArrearsScan = false;
    bool _isRunningUnpaidSummary = false;
    QString _billStatusFilter;
    QString _billTenantFilter;
    QString _billPropertyFilter;
    QString _billTypeFilter;
    QString _billStartDate;
    QString _billEndDate;
    QString _paymentMethodFilter;
    QString _paymentTenantFilter;
    QString _paymentPropertyFilter;
    QDate _paymentStartDate;
    QDate _paymentEndDate;
    QList<BillListItem> _bills;
    QList<BillListItem> _filteredBills;
    QList<PaymentListItem> _payments;
    QList<PaymentListItem> _filteredPayments;
    QList<QJsonObject> _tenantOptions;
    QList<QJsonObject> _propertyOptions;
    std::optional<Billing> _selectedBill;
    QList<QJsonObject> _billItems;
    QList<QJsonObject> _billPayments;
    std::optional<BillingOverview> _billingOverview;
    QList<QJsonObject> _billingSchedules;
    QString _schedulesError;
};
