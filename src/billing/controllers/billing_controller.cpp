#include "billing/controllers/billing_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/downloads/download_bytes_helper.h"
#include "foundation/downloads/download_names.h"
#include "foundation/list/list_paging.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "lookups/api/lookups_api_service.h"
#include "tenants/api/agent_tenant_api_service.h"

#include <QJsonDocument>
#include <QPointer>

namespace {
// A limit that covers every bill: the export holds all matching rows.
constexpr int kBillingAllRows = 100000;
const QString kBillingTag = QStringLiteral("billing");

std::optional<QString> billingOpt(const QString& v)
{
    if (v.isEmpty())
        return std::nullopt;
    return v;
}

std::optional<int> billingNarrow(const std::optional<qint64>& v)
{
    if (!v)
        return std::nullopt;
    return int(std::clamp<qint64>(*v, 0, std::numeric_limits<int>::max()));
}

template <class Info>
PageTotals billingTotals(const std::optional<Info>& p)
{
    if (!p)
        return {};
    return {billingNarrow(p->page), billingNarrow(p->total), billingNarrow(p->totalPages)};
}

std::exception_ptr billingRefusal(const std::optional<QString>& message)
{
    return std::make_exception_ptr(AppException(message.value_or(QString())));
}

QList<QJsonObject> billingObjectsOf(const QJsonValue& v)
{
    QList<QJsonObject> out;
    if (!v.isArray())
        return out;
    for (const QJsonValue& e : v.toArray())
        if (e.isObject())
            out.append(e.toObject());
    return out;
}

// The text of a failed receipt answer.
QString billingReceiptError(const HttpResponse& r)
{
    const QString coded = QStringLiteral("Failed to download receipt (%1)").arg(r.statusCode);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return coded;
    const QJsonValue message = doc.object().value(QStringLiteral("message"));
    if (message.isUndefined() || message.isNull())
        return QStringLiteral("Failed to download receipt");
    if (!message.isString())
        return coded;
    return message.toString();
}
} // namespace

BillingController::BillingController()
    : _billsPaging(_billsState, kBillingTag), _paymentsPaging(_paymentsState, kBillingTag)
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<AgentBillingApiService>())
        registry.put(new AgentBillingApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    _api = &registry.find<AgentBillingApiService>();
    _billsPaging.setLoader([this](bool append, int limit, int page) {
        return loadBills(
            _billsState->begin(page, limit, append ? PagedListState::Mode::Append : PagedListState::Mode::Replace));
    });
    _paymentsPaging.setLoader([this](bool append, int limit, int page) {
        return loadPayments(
            _paymentsState->begin(page, limit, append ? PagedListState::Mode::Append : PagedListState::Mode::Replace));
    });
    _export = new ExportFlow(&_api->http(), this);
    connect(_billsState, &PagedListState::changed, this, &BillingController::billPagingChanged);
    connect(_paymentsState, &PagedListState::changed, this, &BillingController::paymentPagingChanged);
    connect(_export, &ExportFlow::busyChanged, this, &BillingController::isExportingBillsChanged);
    connect(_billDetails, &DetailState::changed, this, [this] { setIsLoadingBillDetails(_billDetails->isLoading()); });
}

BillingController::~BillingController() = default;

const QList<int>& BillingController::pageSizeOptions()
{
    static const QList<int> sizes{5, 10, 20, 50};
    return sizes;
}

const QList<BillingOption>& BillingController::billStatusOptions()
{
    static const QList<BillingOption> options{
        {"issued", "Issued"}, {"pending", "Pending"}, {"draft", "Draft"},     {"partially_paid", "Partially Paid"},
        {"paid", "Paid"},     {"voided", "Voided"},   {"overdue", "Overdue"}, {"cancelled", "Cancelled (Legacy)"}};
    return options;
}

const QList<BillingOption>& BillingController::billTypeOptions()
{
    static const QList<BillingOption> options{
        {"rent", "Rent"},         {"water", "Water"},       {"electricity", "Electricity"},
        {"garbage_collection", "Garbage Collection"},        {"sewerage", "Sewerage"},
        {"internet", "Internet"}, {"security", "Security"}, {"parking", "Parking"},
        {"cleaning", "Cleaning"}, {"service_charge", "Service Charge"},
        {"maintenance", "Maintenance"}, {"deposit", "Deposit"}, {"penalty", "Penalty"},
        {"custom", "Custom"},     {"other", "Other"}};
    return options;
}

const QList<BillingOption>& BillingController::createBillTypeOptions()
{
    static const QList<BillingOption> options = [] {
        QList<BillingOption> out = billTypeOptions();
        out.removeFirst();
        return out;
    }();
    return options;
}

const QList<BillingOption>& BillingController::paymentMethodOptions()
{
    static const QList<BillingOption> options{{"cash", "Cash"}, {"bank", "Bank"}};
    return options;
}

QString BillingController::labelOf(const QList<BillingOption>& options, const QString& value)
{
    for (const BillingOption& o : options)
        if (o.value == value)
            return o.label;
    return value;
}

// ---- bills ----

BillFilters BillingController::currentBillFilters() const
{
    return {billingOpt(_billStatusFilter), billingOpt(_billTenantFilter), billingOpt(_billPropertyFilter),
            billingOpt(_billTypeFilter),   billingOpt(_billStartDate),    billingOpt(_billEndDate),
            billingOpt(_billSearchQuery)};
}

bool BillingController::hasBillFilters() const
{
    return !_billStatusFilter.isEmpty() || !_billTenantFilter.isEmpty() || !_billPropertyFilter.isEmpty()
           || !_billTypeFilter.isEmpty() || !_billStartDate.isEmpty() || !_billEndDate.isEmpty();
}

// The bills and the payments page alike: an appended page (none while one
// loads, unless forced), a forced replace at once, else the latest-wins
// replace of the page asked for last.
QCoro::Task<void> BillingController::fetchListPage(PagedListState* state, int* wanted, PageLoader load, int page,
                                                   bool appendData, bool forceFetch)
{
    if (appendData) {
        if ((state->isLoading() || state->isLoadingMore()) && !forceFetch)
            co_return;
        co_await load(state->begin(page, state->pageSize(), PagedListState::Mode::Append));
        co_return;
    }
    *wanted = page;
    if (forceFetch) {
        co_await load(state->begin(page, state->pageSize()));
        co_return;
    }
    LatestRequest::Load latest = [state, wanted, load](LatestRequest::Ticket ticket) {
        return load(state->begin(*wanted, state->pageSize(), PagedListState::Mode::Replace, ticket));
    };
    co_await state->latest().run(latest);
}

QCoro::Task<void> BillingController::fetchBills(int page, bool resetPagination, bool appendData, bool forceFetch)
{
    Q_UNUSED(resetPagination);
    PageLoader load = [this](PagedListState::Load l) { return loadBills(std::move(l)); };
    co_await fetchListPage(_billsState, &_billWantedPage, load, page, appendData, forceFetch);
}

QCoro::Task<void> BillingController::loadBills(PagedListState::Load load)
{
    AgentBillingApiService* api = _api;
    const BillFilters filters = currentBillFilters();
    const int page = load.page();
    const int limit = load.limit();
    // Named first: GCC 12 destroys temporaries of a co_await's call twice.
    ListPaging::Texts texts{"Error loading bills: ", "An error occurred while fetching bills.", QString()};
    texts.keepRows = true;
    texts.recordShownText = true;
    std::function<void()> notify = [this] {
        _filteredBills = _bills;
        Q_EMIT billsChanged();
    };
    std::function<QCoro::Task<FetchedPage<BillListItem>>()> fetch =
        [api, page, limit, filters]() -> QCoro::Task<FetchedPage<BillListItem>> {
        const BillListResponse r = co_await api->getBills(page, limit, filters);
        if (r.success != true || !r.data)
            throw AppException(ChangeOperation::messageOr(r.message, QStringLiteral("Failed to fetch bills")));
        FetchedPage<BillListItem> result;
        result.rows = r.data->data.value_or(QList<BillListItem>());
        result.totals = billingTotals(r.data->pagination);
        co_return result;
    };
    QPointer<QObject> self(this);
    co_await _billsPaging.apply<BillListItem>(self, {}, texts, load, &_bills, notify, fetch);
}

QCoro::Task<void> BillingController::refreshBills(bool forceFetch)
{
    _billsState->setPageSize(5);
    co_await fetchBills(1, true, false, forceFetch);
}

QCoro::Task<void> BillingController::searchBills(QString query)
{
    setBillSearchQuery(query);
    setIsSearchingBills(!query.isEmpty());
    if (query.isEmpty())
        co_await refreshBills();
    else
        co_await fetchBills(1, true);
}

QCoro::Task<void> BillingController::clearBillSearch()
{
    setBillSearchQuery(QString());
    setIsSearchingBills(false);
    co_await refreshBills();
}

QCoro::Task<void> BillingController::applyBillFilters() { co_await fetchBills(1, true); }

QCoro::Task<void> BillingController::clearBillFilters()
{
    setBillStatusFilter({});
    setBillTenantFilter({});
    setBillPropertyFilter({});
    setBillTypeFilter({});
    setBillStartDate({});
    setBillEndDate({});
    co_await refreshBills();
}

QCoro::Task<void> BillingController::resetBillSearchAndFilters()
{
    setBillSearchQuery(QString());
    setIsSearchingBills(false);
    setBillStatusFilter({});
    setBillTenantFilter({});
    setBillPropertyFilter({});
    setBillTypeFilter({});
    setBillStartDate({});
    setBillEndDate({});
    co_await refreshBills();
}

QCoro::Task<void> BillingController::onTenantChanged(QString tenantId)
{
    setBillTenantFilter(tenantId);
    co_await applyBillFilters();
}

QCoro::Task<void> BillingController::onPropertyChanged(QString propertyId)
{
    setBillPropertyFilter(propertyId);
    co_await applyBillFilters();
}

QCoro::Task<void> BillingController::setBillPageSize(int size)
{
    if (!pageSizeOptions().contains(size) || size == _billsState->pageSize())
        co_return;
    _billsState->setPageSize(size);
    co_await fetchBills(1, true, false, true);
}

QCoro::Task<void> BillingController::loadNextBillPage()
{
    if (isLoadingBills() || _billsState->page() >= _billsState->totalPages())
        co_return;
    co_await _billsPaging.next();
}

QCoro::Task<void> BillingController::retryBills()
{
    if (_billsPaging.failedAppend())
        co_await _billsPaging.next();
    else
        co_await fetchBills(1, true, false, true);
}

QCoro::Task<void> BillingController::exportBills(QString format)
{
    std::optional<ExportFormat> chosen;
    for (const ExportFormat& f : ExportFormats::standard())
        if (f.value == format)
            chosen = f;
    if (!chosen)
        chosen = ExportFormat{format, format, format};
    ExportSpec spec;
    spec.path = AgentBillingApiService::basePath() + QStringLiteral("/bills");
    spec.fileStem = QStringLiteral("Bills_Export");
    spec.stampFallbackName = false;
    spec.errorTitle = QStringLiteral("Export Error");
    spec.errorPrefix = QStringLiteral("An error occurred while exporting bills: ");
    spec.statusMessageFromBody = true;
    spec.statusErrorPrefix = QStringLiteral("Failed to export bills (");
    spec.statusErrorSuffix = QStringLiteral(")");
    AgentBillingApiService* api = _api;
    const BillFilters filters = currentBillFilters();
    ExportFlow::Fetch fetch = [api, format, filters]() { return api->exportBills(format, 1, kBillingAllRows, filters); };
    co_await _export->runFetched(spec, *chosen, fetch);
}

// ---- payments ----

QString BillingController::_formatDateOnly(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

PaymentFilters BillingController::currentPaymentFilters() const
{
    return {billingOpt(_paymentTenantFilter),          billingOpt(_paymentPropertyFilter),
            billingOpt(_paymentMethodFilter),          billingOpt(_formatDateOnly(_paymentStartDate)),
            billingOpt(_formatDateOnly(_paymentEndDate)), billingOpt(_paymentSearchQuery)};
}

QCoro::Task<void> BillingController::fetchPayments(int page, bool resetPagination, bool appendData, bool forceFetch)
{
    Q_UNUSED(resetPagination);
    PageLoader load = [this](PagedListState::Load l) { return loadPayments(std::move(l)); };
    co_await fetchListPage(_paymentsState, &_paymentWantedPage, load, page, appendData, forceFetch);
}

QCoro::Task<void> BillingController::loadPayments(PagedListState::Load load)
{
    AgentBillingApiService* api = _api;
    const PaymentFilters filters = currentPaymentFilters();
    const int page = load.page();
    const int limit = load.limit();
    ListPaging::Texts texts{"Error loading payments: ", "An error occurred while fetching payments.", QString()};
    texts.keepRows = true;
    texts.recordShownText = true;
    std::function<void()> notify = [this] {
        _filteredPayments = _payments;
        Q_EMIT paymentsChanged();
    };
    std::function<QCoro::Task<FetchedPage<PaymentListItem>>()> fetch =
        [api, page, limit, filters]() -> QCoro::Task<FetchedPage<PaymentListItem>> {
        const PaymentListResponse r = co_await api->getPayments(page, limit, filters);
        if (r.success != true || !r.data)
            throw AppException(ChangeOperation::messageOr(r.message, QStringLiteral("Failed to fetch payments")));
        FetchedPage<PaymentListItem> result;
        result.rows = r.data->data.value_or(QList<PaymentListItem>());
        result.totals = billingTotals(r.data->pagination);
        co_return result;
    };
    QPointer<QObject> self(this);
    co_await _paymentsPaging.apply<PaymentListItem>(self, {}, texts, load, &_payments, notify, fetch);
}

QCoro::Task<void> BillingController::refreshPayments(bool forceFetch)
{
    _paymentsState->setPageSize(5);
    co_await fetchPayments(1, true, false, forceFetch);
}

QCoro::Task<void> BillingController::searchPayments(QString query)
{
    setPaymentSearchQuery(query);
    setIsSearchingPayments(!query.isEmpty());
    if (query.isEmpty())
        co_await refreshPayments();
    else
        co_await fetchPayments(1, true);
}

QCoro::Task<void> BillingController::clearPaymentSearch()
{
    setPaymentSearchQuery(QString());
    setIsSearchingPayments(false);
    co_await refreshPayments();
}

QCoro::Task<void> BillingController::applyPaymentFilters() { co_await fetchPayments(1, true); }

QCoro::Task<void> BillingController::setPaymentPageSize(int size)
{
    if (size == _paymentsState->pageSize())
        co_return;
    _paymentsState->setPageSize(size);
    co_await fetchPayments(1, true, false, true);
}

QCoro::Task<void> BillingController::loadNextPaymentPage(bool appendData)
{
    if (isLoadingPayments() || _paymentsState->page() >= _paymentsState->totalPages())
        co_return;
    if (appendData)
        co_await _paymentsPaging.next();
    else
        co_await fetchPayments(_paymentsState->page() + 1, false);
}

QCoro::Task<void> BillingController::retryPayments()
{
    if (_paymentsPaging.failedAppend())
        co_await _paymentsPaging.next();
    else
        co_await fetchPayments(1, true, false, true);
}

// ---- pick-lists ----

QCoro::Task<void> BillingController::fetchPropertiesForDropdown(std::optional<QString> search)
{
    if (_isLoadingPropertyOptions)
        co_return;
    QPointer<BillingController> self(this);
    setIsLoadingPropertyOptions(true);
    std::exception_ptr failure;
    try {
        const QList<QJsonObject> rows = co_await getLightProperties(search);
        if (self) {
            _propertyOptions = rows;
            Q_EMIT propertyOptionsChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await DialogBridge::showErrorDialog(
            QStringLiteral("Failed to load properties: ") + ErrorUtils::getErrorMessage(failure), QStringLiteral("Error"));
    if (self)
        self->setIsLoadingPropertyOptions(false);
}

QCoro::Task<void> BillingController::fetchTenantsForDropdown(std::optional<QString> search)
{
    if (_isLoadingTenantOptions)
        co_return;
    QPointer<BillingController> self(this);
    setIsLoadingTenantOptions(true);
    std::exception_ptr failure;
    try {
        const QList<QJsonObject> rows = co_await getLightTenants(search);
        if (self) {
            _tenantOptions = rows;
            Q_EMIT tenantOptionsChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await DialogBridge::showErrorDialog(
            QStringLiteral("Failed to load tenants: ") + ErrorUtils::getErrorMessage(failure), QStringLiteral("Error"));
    if (self)
        self->setIsLoadingTenantOptions(false);
}

AgentTenantApiService& BillingController::tenantApi()
{
    // Looked up at first use: a service registered after this controller was made still counts.
    if (!_tenantApi) {
        Registry& registry = Registry::instance();
        if (!registry.isRegistered<AgentTenantApiService>())
            registry.put(new AgentTenantApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
        _tenantApi = &registry.find<AgentTenantApiService>();
    }
    return *_tenantApi;
}

QCoro::Task<QList<QJsonObject>> BillingController::getLightTenants(std::optional<QString> search)
{
    co_return co_await LookupsApiService::registered().tenants(search, QStringLiteral("active"));
}

QCoro::Task<QList<QJsonObject>> BillingController::getTenantPropertiesAndUnits(QString tenantId)
{
    const QJsonObject answer = co_await tenantApi().getTenantPropertiesAndUnits(tenantId);
    co_return billingObjectsOf(answer.value(QStringLiteral("data")));
}

QCoro::Task<QList<QJsonObject>> BillingController::getLightProperties(std::optional<QString> search)
{
    co_return co_await LookupsApiService::registered().properties(search, QStringLiteral("active"));
}

// ---- sections ----

void BillingController::setSelectedTab(int index)
{
    setSelectedTabValue(index);
    switch (index) {
    case 0:
        fireAndForget(fetchBillingOverview(), kBillingTag);
        break;
    case 1:
        fireAndForget(fetchBills(), kBillingTag);
        break;
    case 2:
        fireAndForget(fetchPayments(), kBillingTag);
        break;
    case 3:
        fireAndForget(fetchBillingSchedules(), kBillingTag);
        break;
    default:
        break;
    }
}

void BillingController::navigateToBillDetails(const QString& billId)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(Routes::agentBillingBillDetailPath(billId));
}

// ---- one bill ----

QCoro::Task<void> BillingController::fetchBillDetails(QString billId)
{
    if (billId == _billDetails->routeId() && _billDetails->isLoading())
        co_return;
    QPointer<BillingController> self(this);
    // Another bill's details never show under this id, so they go before the request.
    _billDetails->setRouteId(billId);
    const std::optional<DetailState::Load> load = _billDetails->begin();
    setIsLoadingBillDetails(_billDetails->isLoading());
    _selectedBill.reset();
    _billItems.clear();
    _billPayments.clear();
    Q_EMIT selectedBillChanged();
    if (!load) {
        // An id the endpoint cannot take: nothing is sent.
        co_await ErrorUtils::showError(std::make_exception_ptr(AppException(QStringLiteral("Requested resource not found."))),
                                       QStringLiteral("An error occurred while fetching bill details."));
        co_return;
    }
    std::exception_ptr failure;
    bool refused = false;
    std::optional<QString> message;
    try {
        const ApiResponse<QJsonObject> r = co_await _api->getBillDetailsRaw(billId);
        if (!self || !load->isCurrent())
            co_return;
        if (r.success != true || !r.data) {
            refused = true;
            message = r.message;
            _billDetails->showNotFound(*load);
        } else {
            const Billing bill = Billing::fromJson(*r.data);
            if (_billDetails->show(*load, bill.id ? QString::number(*bill.id) : QString())) {
                _selectedBill = bill;
                _billItems = billingObjectsOf(r.data->value(QStringLiteral("items")));
                _billPayments = billingObjectsOf(r.data->value(QStringLiteral("payments")));
                Q_EMIT selectedBillChanged();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !load->isCurrent())
        co_return;
    if (failure)
        _billDetails->showNotFound(*load);
    if (refused)
        co_await ErrorUtils::showError(billingRefusal(message), QStringLiteral("Failed to fetch bill details"));
    else if (failure)
        co_await ErrorUtils::showError(failure, QStringLiteral("An error occurred while fetching bill details."));
}

QCoro::Task<void> BillingController::downloadPaymentReceipt(QString paymentId)
{
    DialogBridge::loadingDialog(QStringLiteral("Preparing download..."));
    std::exception_ptr failure;
    std::optional<QString> statusError;
    try {
        const HttpResponse r = co_await _api->downloadPaymentReceipt(paymentId);
        if (r.statusCode < 200 || r.statusCode > 299) {
            statusError = billingReceiptError(r);
        } else {
            DialogBridge::hideLoadingDialog();
            // The id comes from the server: the name goes through the sanitiser.
            const QString name = DownloadNames::sanitizeOr(
                QStringLiteral("payment-receipt-") + paymentId + QLatin1Char('-')
                    + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".pdf"),
                QStringLiteral("payment-receipt.pdf"));
            co_await DownloadBytesHelper::download(r.body, name);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    DialogBridge::hideLoadingDialog();
    if (statusError)
        co_await DialogBridge::showErrorDialog(*statusError, QStringLiteral("Download Error"));
    else if (failure)
        co_await ErrorUtils::showError(failure, QStringLiteral("An error occurred while downloading receipt."));
}

QCoro::Task<bool> BillingController::createBill(QJsonObject body)
{
    ChangeOperation op(this, kBillingTag);
    op.guard = ChangeGuard::flag(&_isCreatingBill, [this] { Q_EMIT isCreatingBillChanged(); });
    AgentBillingApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, body] { return api->createBill(body); });
    op.refusedText = QStringLiteral("Failed to create bill");
    op.failureFallback = QStringLiteral("An error occurred while creating bill.");
    op.awaitFailureDialog = true;
    op.thenAwait([this] { return refreshBills(true); }).thenAwait([this] { return fetchBillingOverview(true); });
    co_return co_await op.run();
}

QCoro::Task<bool> BillingController::updateBill(QString billId, QJsonObject body)
{
    ChangeOperation op(this, kBillingTag);
    op.guard = ChangeGuard::flag(&_isUpdatingBill, [this] { Q_EMIT isUpdatingBillChanged(); });
    AgentBillingApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, billId, body] { return api->updateBill(billId, body); });
    op.refusedText = QStringLiteral("Failed to update bill");
    op.failureFallback = QStringLiteral("An error occurred while updating bill.");
    op.awaitFailureDialog = true;
    op.thenAwait([this, billId] { return fetchBillDetails(billId); })
        .thenAwait([this] { return refreshBills(true); })
        .thenAwait([this] { return fetchBillingOverview(true); });
    co_return co_await op.run();
}

QCoro::Task<bool> BillingController::recordPayment(QJsonObject body)
{
    ChangeOperation op(this, kBillingTag);
    AgentBillingApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, body] { return api->recordPayment(body); });
    op.refusedText = QStringLiteral("Failed to record payment");
    op.failureFallback = QStringLiteral("An error occurred while recording payment.");
    op.awaitFailureDialog = true;
    op.thenAwait([this] { return refreshPayments(true); })
        .thenAwait([this] { return refreshBills(true); })
        .thenAwait([this] { return fetchBillingOverview(true); });
    co_return co_await op.run();
}

// ---- overview ----

QPair<QString, QString> BillingController::monthRange(const QDate& date)
{
    const QDate first(date.year(), date.month(), 1);
    return {_formatDateOnly(first), _formatDateOnly(first.addMonths(1).addDays(-1))};
}

void BillingController::changeOverviewMonth(std::optional<QDate> date)
{
    setOverviewMonth(date.value_or(QDate()));
    fireAndForget(fetchBillingOverview(true), kBillingTag);
}

QCoro::Task<void> BillingController::fetchBillingOverview(bool forceFetch)
{
    if (_isLoadingOverview && !forceFetch)
        co_return;
    QPointer<BillingController> self(this);
    const LatestRequest::Ticket ticket = _overviewLatest.begin();
    setIsLoadingOverview(true);
    std::optional<QString> start, end;
    if (_overviewMonth.isValid()) {
        const auto range = monthRange(_overviewMonth);
        start = range.first;
        end = range.second;
    }
    std::exception_ptr failure;
    bool refused = false;
    std::optional<QString> message;
    try {
        const BillingOverviewResponse r = co_await _api->getBillingOverview(start, end);
        if (!self || !ticket.isCurrent())
            co_return; // the month chosen later owns the figures and the flag
        if (r.success != true || !r.data) {
            refused = true;
            message = r.message;
        } else {
            _billingOverview = r.data;
            Q_EMIT billingOverviewChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.isCurrent())
        co_return;
    if (refused)
        co_await ErrorUtils::showError(billingRefusal(message), QStringLiteral("Failed to fetch billing overview"));
    else if (failure)
        co_await ErrorUtils::showError(failure, QStringLiteral("An error occurred while fetching billing overview."));
    if (self && ticket.isCurrent())
        self->setIsLoadingOverview(false);
}

// ---- automation ----

QCoro::Task<void> BillingController::fetchBillingSchedules()
{
    if (_isLoadingSchedules)
        co_return;
    QPointer<BillingController> self(this);
    setIsLoadingSchedules(true);
    QList<QJsonObject> schedules;
    QString error;
    try {
        const ApiResponse<QList<QJsonObject>> r = co_await _api->getBillingSchedules();
        if (r.success == true && r.data)
            schedules = *r.data;
        else
            error = r.message && !r.message->isEmpty() ? *r.message : QStringLiteral("Failed to load billing schedules");
    } catch (...) {
        // No dialog: the tab shows the failure in place of the list.
        error = ErrorUtils::getErrorMessage(std::current_exception(), QStringLiteral("Failed to load billing schedules"));
    }
    if (!self)
        co_return;
    _billingSchedules = schedules;
    _schedulesError = error;
    Q_EMIT billingSchedulesChanged();
    setIsLoadingSchedules(false);
}

QCoro::Task<bool> BillingController::runAutomation(bool* flag, std::function<void()> changed, Call call,
                                                   QString successText, QString fallbackError, bool reloadBills,
                                                   bool reloadSchedules)
{
    ChangeOperation op(this, kBillingTag);
    op.guard = ChangeGuard::flag(flag, std::move(changed));
    op.request = ChangeOperation::envelope<QJsonObject>(std::move(call));
    op.refusedText = fallbackError;
    op.failureFallback = fallbackError;
    op.successText = successText;
    op.awaitFailureDialog = true;
    op.thenSuccess();
    if (reloadBills)
        op.thenAwait([this] { return refreshBills(true); }).thenAwait([this] { return fetchBillingOverview(true); });
    if (reloadSchedules)
        op.thenAwait([this] { return fetchBillingSchedules(); });
    return op.run();
}

QCoro::Task<bool> BillingController::createBillingSchedule(QJsonObject body)
{
    AgentBillingApiService* api = _api;
    Call call = [api, body] { return api->createBillingSchedule(body); };
    return runAutomation(&_isSavingSchedule, [this] { Q_EMIT isSavingScheduleChanged(); }, call,
                         QStringLiteral("Billing schedule created successfully"),
                         QStringLiteral("Failed to create billing schedule."), false, true);
}

QCoro::Task<bool> BillingController::updateBillingSchedule(QString scheduleId, QJsonObject body)
{
    AgentBillingApiService* api = _api;
    Call call = [api, scheduleId, body] { return api->updateBillingSchedule(scheduleId, body); };
    return runAutomation(&_isSavingSchedule, [this] { Q_EMIT isSavingScheduleChanged(); }, call,
                         QStringLiteral("Billing schedule updated successfully"),
                         QStringLiteral("Failed to update billing schedule."), false, true);
}

QCoro::Task<bool> BillingController::triggerBillGeneration()
{
    AgentBillingApiService* api = _api;
    Call call = [api] { return api->triggerBillGeneration(); };
    return runAutomation(&_isRunningBillGeneration, [this] { Q_EMIT isRunningBillGenerationChanged(); },
                         call, QStringLiteral("Bill generation triggered successfully"),
                         QStringLiteral("Failed to trigger bill generation."), true, true);
}

QCoro::Task<bool> BillingController::triggerArrearsScan(int thresholdDays)
{
    AgentBillingApiService* api = _api;
    Call call = [api, thresholdDays] { return api->triggerArrearsScan(thresholdDays); };
    return runAutomation(&_isRunningArrearsScan, [this] { Q_EMIT isRunningArrearsScanChanged(); }, call,
                         QStringLiteral("Arrears scan completed successfully"),
                         QStringLiteral("Failed to trigger arrears scan."), true, true);
}

QCoro::Task<bool> BillingController::triggerMonthlyUnpaidSummary()
{
    AgentBillingApiService* api = _api;
    Call call = [api] { return api->triggerMonthlyUnpaidSummary(); };
    return runAutomation(&_isRunningUnpaidSummary, [this] { Q_EMIT isRunningUnpaidSummaryChanged(); },
                         call, QStringLiteral("Monthly unpaid summary emails sent successfully"),
                         QStringLiteral("Failed to trigger monthly unpaid summary emails."), false, false);
}

// ---- sign-out ----

void BillingController::clear()
{
    _billsState->reset();
    _paymentsState->reset();
    _billsPaging.reset();
    _paymentsPaging.reset();
    _overviewLatest.invalidate();
    _billDetails->setRouteId(QString());
    _billDetails->clear();
    _bills.clear();
    _filteredBills.clear();
    _payments.clear();
    _filteredPayments.clear();
    _tenantOptions.clear();
    _propertyOptions.clear();
    _selectedBill.reset();
    _billItems.clear();
    _billPayments.clear();
    _billingOverview.reset();
    _billingSchedules.clear();
    _schedulesError.clear();
    Q_EMIT billsChanged();
    Q_EMIT paymentsChanged();
    Q_EMIT tenantOptionsChanged();
    Q_EMIT propertyOptionsChanged();
    Q_EMIT selectedBillChanged();
    Q_EMIT billingOverviewChanged();
    Q_EMIT billingSchedulesChanged();
    setBillSearchQuery({});
    setIsSearchingBills(false);
    setPaymentSearchQuery({});
    setIsSearchingPayments(false);
    setBillStatusFilter({});
    setBillTenantFilter({});
    setBillPropertyFilter({});
    setBillTypeFilter({});
    setBillStartDate({});
    setBillEndDate({});
    setPaymentMethodFilter({});
    setPaymentTenantFilter({});
    setPaymentPropertyFilter({});
    setPaymentStartDate({});
    setPaymentEndDate({});
    setOverviewMonth({});
    setSelectedTabValue(0);
    setIsLoadingOverview(false);
}

// ---- setters ----

void BillingController::setIsSearchingBills(bool v)
{
    if (_isSearchingBills == v)
        return;
    _isSearchingBills = v;
    Q_EMIT isSearchingBillsChanged();
}

void BillingController::setBillSearchQuery(const QString& v)
{
    if (_billSearchQuery == v)
        return;
    _billSearchQuery = v;
    Q_EMIT billSearchQueryChanged();
}

void BillingController::setIsSearchingPayments(bool v)
{
    if (_isSearchingPayments == v)
        return;
    _isSearchingPayments = v;
    Q_EMIT isSearchingPaymentsChanged();
}

void BillingController::setPaymentSearchQuery(const QString& v)
{
    if (_paymentSearchQuery == v)
        return;
    _paymentSearchQuery = v;
    Q_EMIT paymentSearchQueryChanged();
}

void BillingController::setIsLoadingTenantOptions(bool v)
{
    if (_isLoadingTenantOptions == v)
        return;
    _isLoadingTenantOptions = v;
    Q_EMIT isLoadingTenantOptionsChanged();
}

void BillingController::setIsLoadingPropertyOptions(bool v)
{
    if (_isLoadingPropertyOptions == v)
        return;
    _isLoadingPropertyOptions = v;
    Q_EMIT isLoadingPropertyOptionsChanged();
}

void BillingController::setSelectedTabValue(int v)
{
    if (_selectedTab == v)
        return;
    _selectedTab = v;
    Q_EMIT selectedTabChanged();
}

void BillingController::setIsLoadingBillDetails(bool v)
{
    if (_isLoadingBillDetails == v)
        return;
    _isLoadingBillDetails = v;
    Q_EMIT isLoadingBillDetailsChanged();
}



void BillingController::setIsLoadingOverview(bool v)
{
    if (_isLoadingOverview == v)
        return;
    _isLoadingOverview = v;
    Q_EMIT isLoadingOverviewChanged();
}

void BillingController::setOverviewMonth(const QDate& v)
{
    if (_overviewMonth == v)
        return;
    _overviewMonth = v;
    Q_EMIT overviewMonthChanged();
}

void BillingController::setIsLoadingSchedules(bool v)
{
    if (_isLoadingSchedules == v)
        return;
    _isLoadingSchedules = v;
    Q_EMIT isLoadingSchedulesChanged();
}





void BillingController::setBillStatusFilter(const QString& v)
{
    if (_billStatusFilter == v)
        return;
    _billStatusFilter = v;
    Q_EMIT billFiltersChanged();
}

void BillingController::setBillTenantFilter(const QString& v)
{
    if (_billTenantFilter == v)
        return;
    _billTenantFilter = v;
    Q_EMIT billFiltersChanged();
}

void BillingController::setBillPropertyFilter(const QString& v)
{
    if (_billPropertyFilter == v)
        return;
    _billPropertyFilter = v;
    Q_EMIT billFiltersChanged();
}

void BillingController::setBillTypeFilter(const QString& v)
{
    if (_billTypeFilter == v)
        return;
    _billTypeFilter = v;
    Q_EMIT billFiltersChanged();
}

void BillingController::setBillStartDate(const QString& v)
{
    if (_billStartDate == v)
        return;
    _billStartDate = v;
    Q_EMIT billFiltersChanged();
}

void BillingController::setBillEndDate(const QString& v)
{
    if (_billEndDate == v)
        return;
    _billEndDate = v;
    Q_EMIT billFiltersChanged();
}

void BillingController::setPaymentMethodFilter(const QString& v)
{
    if (_paymentMethodFilter == v)
        return;
    _paymentMethodFilter = v;
    Q_EMIT paymentFiltersChanged();
}

void BillingController::setPaymentTenantFilter(const QString& v)
{
    if (_paymentTenantFilter == v)
        return;
    _paymentTenantFilter = v;
    Q_EMIT paymentFiltersChanged();
}

void BillingController::setPaymentPropertyFilter(const QString& v)
{
    if (_paymentPropertyFilter == v)
        return;
    _paymentPropertyFilter = v;
    Q_EMIT paymentFiltersChanged();
}

void BillingController::setPaymentStartDate(const QDate& v)
{
    if (_paymentStartDate == v)
        return;
    _paymentStartDate = v;
    Q_EMIT paymentFiltersChanged();
}

void BillingController::setPaymentEndDate(const QDate& v)
{
    if (_paymentEndDate == v)
        return;
    _paymentEndDate = v;
    Q_EMIT paymentFiltersChanged();
}
