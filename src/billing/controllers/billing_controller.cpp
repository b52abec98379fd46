/*
 * Holds the state behind the billing pages and runs their loads and changes. A list hands its
 * query to a fetch lambda made in the constructor, which calls AgentBillingApiService and returns
 * a page of rows. Changes go through a ChangeOperation, which carries the request, its texts and
 * the reloads that should follow. The bill and overview loads can overlap, so after an await they
 * check that the controller still exists and that their load is the current one before they touch
 * shared fields. Sign-out calls clear(), which empties the fields and makes a running overview
 * load out of date.
 */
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
#include "services/tenants/agent_tenant_api_service.h"

#include <QJsonDocument>
#include <QPointer>

namespace {
// A limit that covers every bill: the export holds all matching rows.
constexpr int kBillingAllRows = 100000;
const QString kBillingTag = QStringLiteral("billing");

// A filter as the request sends it: none when unset or empty.
std::optional<QString> billingOpt(const std::optional<QString>& v) { return textOrNone(v.value_or(QString())); }

// Wraps a refusal in an exception so that it can go through the same ErrorUtils call as a caught
// failure. A missing message becomes an empty text, and the call sites pass a fallback text along
// with it.
std::exception_ptr billingRefusal(const std::optional<QString>& message)
{
    return std::make_exception_ptr(AppException(message.value_or(QString())));
}

// Skips elements that are no objects, so the result can be shorter than the array: [{...}, 3,
// {...}] gives two entries. A value that is no array, including a missing one, gives an empty
// list.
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
    // Used when the body says nothing readable: status 500 gives "Failed to download receipt
    // (500)".
    const QString coded = QStringLiteral("Failed to download receipt (%1)").arg(r.statusCode);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
    // An error body need not be JSON; an HTML page, for instance, ends here with the status code
    // as its text.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return coded;
    const QJsonValue message = doc.object().value(QStringLiteral("message"));
    // A JSON object without a message gets the plain text, while a message of the wrong type gets
    // the one with the status code.
    if (message.isUndefined() || message.isNull())
        return QStringLiteral("Failed to download receipt");
    if (!message.isString())
        return coded;
    return message.toString();
}

// Both lists: five a page, a failed load keeps the rows shown and records the
// text its dialog shows.
template <class List>
typename List::Options billingListOptions(const QString& noun)
{
    // The noun fills all three texts, so "bills" gives "Failed to fetch bills" for a refusal.
    typename List::Options o;
    o.pageSize = BillingController::firstPageSize;
    o.tag = kBillingTag;
    o.texts.logText = QStringLiteral("Error loading %1: ").arg(noun);
    o.texts.fallback = QStringLiteral("An error occurred while fetching %1.").arg(noun);
    o.texts.refused = QStringLiteral("Failed to fetch %1").arg(noun);
    o.texts.keepRows = true;
    o.texts.recordShownText = true;
    // A refresh starts over at five a page, with the search and filters in force.
    o.refreshStartsOver = [](const auto& query) { return query; };
    return o;
}

// An empty text starts the list over at its first page size, as a refresh does.
template <class List>
QCoro::Task<void> billingSearch(List* list, QString text)
{
    if (!text.isEmpty())
        return list->search(std::move(text));
    // Changes a copy of the query in force, so the filters stay set while the search goes.
    auto query = list->query();
    query.search.clear();
    return list->restart(query);
}
} // namespace

BillFilters BillQuery::filters() const
{
    // The values are matched to BillFilters by position, and all seven have the same type. A field
    // moved in either struct would still compile and send its value under the wrong key.
    return {billingOpt(status), billingOpt(tenantId), billingOpt(propertyId), billingOpt(billType),
            billingOpt(startDate), billingOpt(endDate), textOrNone(search)};
}

PaymentFilters PaymentQuery::filters() const
{
    // Matched by position as well. The dates are QDate values here: an invalid one formats to an
    // empty text, which textOrNone turns into no filter.
    return {billingOpt(tenantId),
            billingOpt(propertyId),
            billingOpt(method),
            textOrNone(BillingController::_formatDateOnly(startDate)),
            textOrNone(BillingController::_formatDateOnly(endDate)),
            textOrNone(search)};
}

BillingController::BillingController()
{
    Registry& registry = Registry::instance();
    // billingModule binds this service too, and a registration already there wins; the default one
    // is made just when there is none.
    if (!registry.isRegistered<AgentBillingApiService>())
        registry.put(new AgentBillingApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    _api = &registry.find<AgentBillingApiService>();
    // The fetch lambdas capture this pointer rather than the controller, so they do not reach into
    // controller fields while a request runs.
    AgentBillingApiService* api = _api;
    BillList::Fetch bills = [api](BillQuery q, int page, int limit) -> QCoro::Task<FetchedPage<BillListItem>> {
        // Named first: GCC 12 destroys temporaries of a co_await's call twice.
        const BillFilters filters = q.filters();
        const BillListResponse answer = co_await api->getBills(page, limit, filters);
        co_return fetchedPageOf(answer);
    };
    _bills = new BillList(billingListOptions<BillList>(QStringLiteral("bills")), bills, this);
    // The payments list takes any size its pager asks for; the bills only the offered ones.
    _bills->acceptPageSizes(pageSizeOptions());
    PaymentList::Fetch payments = [api](PaymentQuery q, int page, int limit) -> QCoro::Task<FetchedPage<PaymentListItem>> {
        const PaymentFilters filters = q.filters();
        const PaymentListResponse answer = co_await api->getPayments(page, limit, filters);
        co_return fetchedPageOf(answer);
    };
    _payments = new PaymentList(billingListOptions<PaymentList>(QStringLiteral("payments")), payments, this);
    // Schedules come in one answer without paging, so the query, page and limit the list passes
    // are ignored.
    ScheduleList::Fetch schedules = [api](ScheduleQuery, int, int) -> QCoro::Task<FetchedPage<QJsonObject>> {
        const ApiResponse<QList<QJsonObject>> r = co_await api->getBillingSchedules();
        // A refusal is thrown as ListRefused, which keeps it apart from a failed request and
        // carries the server's message, or an empty text if there is none.
        if (r.success != true || !r.data)
            throw ListRefused(r.message.value_or(QString()));
        FetchedPage<QJsonObject> out;
        out.rows = *r.data;
        // The totals describe a single page: seven schedules give {1, 7, 1}.
        out.totals = PageTotals{1, int(out.rows.size()), 1};
        co_return out;
    };
    ScheduleList::Options scheduleOptions;
    scheduleOptions.tag = kBillingTag;
    // No dialog: the tab shows the failure in place of the list, which empties.
    scheduleOptions.texts.logText = QStringLiteral("Error loading billing schedules: ");
    // Refusals and failures read the same on the tab, so one text is assigned to both.
    scheduleOptions.texts.fallback = scheduleOptions.texts.refused = QStringLiteral("Failed to load billing schedules");
    scheduleOptions.texts.showError = false;
    scheduleOptions.texts.recordShownText = true;
    _schedules = new ScheduleList(scheduleOptions, schedules, this);
    // The export flow gets a pointer to the service's own helper, so the service must stay alive
    // as long as the flow does.
    _export = new ExportFlow(&_api->http(), this);
    connect(_export, &ExportFlow::busyChanged, this, &BillingController::isExportingBillsChanged);
    // Keeps the controller's flag in step with the detail state. fetchBillDetails also sets it
    // directly, which is harmless because the setter ignores an equal value.
    connect(_billDetails, &DetailState::changed, this, [this] { setIsLoadingBillDetails(_billDetails->isLoading()); });
}

BillingController::~BillingController() = default;

const QList<int>& BillingController::pageSizeOptions()
{
    // Made at the first call and kept until the program ends, so the returned reference stays
    // valid. The constructor gives the same sizes to the bills list as the ones it accepts.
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

// "rent" must stay first: createBillTypeOptions drops the first entry by position, not by value.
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
        // A copy, so that removing "rent" leaves the list used by the filters whole.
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

// The comparison is exact, case included: among the bill statuses "paid" gives "Paid", while
// "PAID" or an unknown value comes back unchanged and can still be displayed.
QString BillingController::labelOf(const QList<BillingOption>& options, const QString& value)
{
    for (const BillingOption& o : options)
        if (o.value == value)
            return o.label;
    return value;
}

QList<QPair<QString, QString>> BillingController::pairsOf(const QList<BillingOption>& options)
{
    QList<QPair<QString, QString>> out;
    for (const BillingOption& o : options)
        out.append({o.value, o.label});
    return out;
}

// ---- bills and payments ----

QCoro::Task<void> BillingController::searchBills(QString text) { return billingSearch(_bills, std::move(text)); }

QCoro::Task<void> BillingController::clearBillFilters()
{
    // Starts from a default query, so a filter added to BillQuery later is cleared here without a
    // change; the search text is the one thing carried over.
    BillQuery query;
    query.search = _bills->searchText();
    return _bills->restart(query);
}

// The search and the filters go at once: no load with one of them still set may land last.
QCoro::Task<void> BillingController::resetBills() { return _bills->restart(BillQuery{}); }

QCoro::Task<void> BillingController::searchPayments(QString text) { return billingSearch(_payments, std::move(text)); }

QCoro::Task<void> BillingController::exportBills(QString format)
{
    std::optional<ExportFormat> chosen;
    for (const ExportFormat& f : ExportFormats::standard())
        if (f.value == format)
            chosen = f;
    // An unlisted format is still tried: "xml" becomes a format whose three fields are all "xml",
    // and the server decides what to do with it.
    if (!chosen)
        chosen = ExportFormat{format, format, format};
    ExportSpec spec;
    spec.path = AgentBillingApiService::basePath() + QStringLiteral("/bills");
    spec.fileStem = QStringLiteral("Bills_Export");
    spec.stampFallbackName = false;
    spec.errorTitle = QStringLiteral("Export Error");
    spec.errorPrefix = QStringLiteral("An error occurred while exporting bills: ");
    spec.statusMessageFromBody = true;
    // The prefix opens a bracket that the suffix closes, so the two texts must be changed
    // together.
    spec.statusErrorPrefix = QStringLiteral("Failed to export bills (");
    spec.statusErrorSuffix = QStringLiteral(")");
    AgentBillingApiService* api = _api;
    // Taken when the export starts: filters changed while it runs do not alter the file. The
    // search is part of them, so the export matches the query behind the list.
    const BillFilters filters = _bills->query().filters();
    ExportFlow::Fetch fetch = [api, format, filters]() { return api->exportBills(format, 1, kBillingAllRows, filters); };
    co_await _export->runFetched(spec, *chosen, fetch);
}

// An invalid date gives a null text, which callers treat as no date. Padding keeps the width
// fixed: 5 March 2024 becomes "2024-03-05".
QString BillingController::_formatDateOnly(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// ---- pick-lists ----

QCoro::Task<void> BillingController::fetchPropertiesForDropdown(std::optional<QString> search)
{
    return fetchOptions(false, std::move(search));
}

QCoro::Task<void> BillingController::fetchTenantsForDropdown(std::optional<QString> search)
{
    return fetchOptions(true, std::move(search));
}

// One body serves both pick-lists, with the bool choosing the fields, signals and texts. A failed
// load leaves the earlier options in place, because they are replaced after the answer has
// arrived.
QCoro::Task<void> BillingController::fetchOptions(bool tenants, std::optional<QString> search)
{
    // The two pick-lists have separate flags, so tenants and properties can load side by side. A
    // call made while its own list is loading returns at once and its search is not queued.
    if (tenants ? _isLoadingTenantOptions : _isLoadingPropertyOptions)
        co_return;
    QPointer<BillingController> self(this);
    setOptionsLoading(tenants, true);
    // The language forbids co_await inside a catch handler, so the exception is kept here and its
    // dialog is awaited after the try block.
    std::exception_ptr failure;
    try {
        QList<QJsonObject> rows;
        if (tenants)
            rows = co_await getLightTenants(search);
        else
            rows = co_await getLightProperties(search);
        // The controller may have been destroyed during the await; its fields are touched just
        // when self still points to it.
        if (self && tenants) {
            _tenantOptions = rows;
            Q_EMIT tenantOptionsChanged();
        } else if (self) {
            _propertyOptions = rows;
            Q_EMIT propertyOptionsChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await DialogBridge::showErrorDialog((tenants ? QStringLiteral("Failed to load tenants: ")
                                                        : QStringLiteral("Failed to load properties: "))
                                                   + ErrorUtils::getErrorMessage(failure),
                                               QStringLiteral("Error"));
    // The dialog was another suspension, so self is tested again. The flag stays up until that
    // dialog's task has finished, which holds back a repeated load meanwhile.
    if (self)
        self->setOptionsLoading(tenants, false);
}

AgentTenantApiService& BillingController::tenantApi()
{
    // Looked up at first use: a service registered after this controller was made still counts.
    if (!_tenantApi) {
        // The same rule as in the constructor: an existing registration is used, otherwise a
        // default service is put in. The pointer is then kept for later calls.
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
    // Passing through billingObjectsOf means a missing "data" gives an empty list instead of an
    // error.
    co_return billingObjectsOf(answer.value(QStringLiteral("data")));
}

QCoro::Task<QList<QJsonObject>> BillingController::getLightProperties(std::optional<QString> search)
{
    co_return co_await LookupsApiService::registered().properties(search, QStringLiteral("active"));
}

// ---- sections ----

void BillingController::setSelectedTab(int index)
{
    // The setter is silent when the tab is already selected, but the load below still runs, so
    // choosing the same tab again reloads it.
    setSelectedTabValue(index);
    // The numbers match the sections that billingModule gives its routes: 0 overview, 1 bills, 2
    // payments, 3 automation. Reordering the tabs there means changing these cases too.
    switch (index) {
    case 0:
        // Not forced, so an overview load already running is left to finish.
        fireAndForget(fetchBillingOverview(), kBillingTag);
        break;
    case 1:
        // Page 1 at the size in force; only a refresh starts over at five a page.
        fireAndForget(_bills->showPage(1), kBillingTag);
        break;
    case 2:
        fireAndForget(_payments->showPage(1), kBillingTag);
        break;
    case 3:
        fireAndForget(_schedules->refresh(), kBillingTag);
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
    // Asking again for the bill that is already loading does nothing; asking for another one goes
    // on and replaces it.
    if (billId == _billDetails->routeId() && _billDetails->isLoading())
        co_return;
    QPointer<BillingController> self(this);
    // Another bill's details never show under this id, and the page reads as
    // loading until the answer: what was shown goes before the request.
    _billDetails->setRouteId(billId);
    _billDetails->clear();
    // The load returned here is the ticket for this request. After each await, isCurrent() tells
    // whether a later request has taken over the detail state.
    const std::optional<DetailState::Load> load = _billDetails->begin();
    setIsLoadingBillDetails(_billDetails->isLoading());
    // The bill, its items and its payments are emptied together under one signal, so a page never
    // pairs one bill with another's payments.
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
        // An answer for a bill the user has left is dropped without a dialog.
        if (!self || !load->isCurrent())
            co_return;
        if (r.success != true || !r.data) {
            refused = true;
            message = r.message;
            _billDetails->showNotFound(*load);
        } else {
            const Billing bill = Billing::fromJson(*r.data);
            // The id found in the answer goes in with the load, as an empty text if the bill has
            // none. The fields are filled just when show() accepts it.
            if (_billDetails->show(*load, bill.id ? QString::number(*bill.id) : QString())) {
                _selectedBill = bill;
                // Items and payments are read from the raw object, not from the parsed Billing.
                _billItems = billingObjectsOf(r.data->value(QStringLiteral("items")));
                _billPayments = billingObjectsOf(r.data->value(QStringLiteral("payments")));
                Q_EMIT selectedBillChanged();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Needed again although the try block has the same test: an exception from the request jumps
    // over that one.
    if (!self || !load->isCurrent())
        co_return;
    if (failure)
        _billDetails->showNotFound(*load);
    // The dialog comes last, when the detail state is already settled, so nothing has to be
    // written after this await.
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
        // The service returns the raw answer, so the status is judged here: 200 to 299 counts as a
        // file, and with another status the body is read as an error instead of being saved.
        if (r.statusCode < 200 || r.statusCode > 299) {
            statusError = billingReceiptError(r);
        } else {
            // Closed before the file is handed over, so the loading dialog does not cover that
            // step.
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
    // A bad status or a failed request skips the call inside the try block; this one closes the
    // loading dialog for them before an error dialog opens.
    DialogBridge::hideLoadingDialog();
    if (statusError)
        co_await DialogBridge::showErrorDialog(*statusError, QStringLiteral("Download Error"));
    else if (failure)
        co_await ErrorUtils::showError(failure, QStringLiteral("An error occurred while downloading receipt."));
}

// The operation is described first and started by run(). Its guard ties the busy flag to its
// signal, and the reloads are queued in the order given, the bills before the overview.
QCoro::Task<bool> BillingController::createBill(QJsonObject body)
{
    ChangeOperation op(this, kBillingTag);
    op.guard = ChangeGuard::flag(&_isCreatingBill, [this] { Q_EMIT isCreatingBillChanged(); });
    AgentBillingApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, body] { return api->createBill(body); });
    op.refusedText = QStringLiteral("Failed to create bill");
    op.failureFallback = QStringLiteral("An error occurred while creating bill.");
    op.awaitFailureDialog = true;
    // The overview is forced: a load that began before the change could still bring the old
    // figures, and an unforced call would give way to it.
    op.thenAwait([this] { return _bills->refresh(); }).thenAwait([this] { return fetchBillingOverview(true); });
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
    // The open bill is reloaded first, then the list and the figures. The id is captured by value
    // because these steps run after the request has finished.
    op.thenAwait([this, billId] { return fetchBillDetails(billId); })
        .thenAwait([this] { return _bills->refresh(); })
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
    // A payment shows in three places, so the payments, the bills and the overview are reloaded in
    // turn.
    op.thenAwait([this] { return _payments->refresh(); })
        .thenAwait([this] { return _bills->refresh(); })
        .thenAwait([this] { return fetchBillingOverview(true); });
    co_return co_await op.run();
}

// ---- overview ----

QPair<QString, QString> BillingController::monthRange(const QDate& date)
{
    // The last day is found without a table of month lengths: for February 2024 the first is
    // 2024-02-01, a month later is 2024-03-01, and one day back is 2024-02-29. December passes
    // into the next year the same way.
    const QDate first(date.year(), date.month(), 1);
    return {_formatDateOnly(first), _formatDateOnly(first.addMonths(1).addDays(-1))};
}

void BillingController::changeOverviewMonth(std::optional<QDate> date)
{
    // No date becomes an invalid QDate, which stands for no chosen month.
    setOverviewMonth(date.value_or(QDate()));
    // Must be forced: a load for the month chosen before may still be running, and an unforced
    // call would return without fetching the new one.
    fireAndForget(fetchBillingOverview(true), kBillingTag);
}

QCoro::Task<void> BillingController::fetchBillingOverview(bool forceFetch)
{
    if (_isLoadingOverview && !forceFetch)
        co_return;
    QPointer<BillingController> self(this);
    // Beginning a new ticket makes the earlier ones out of date, so when forced loads overlap the
    // last one started supplies the figures, whatever order the answers arrive in.
    const LatestRequest::Ticket ticket = _overviewLatest.begin();
    setIsLoadingOverview(true);
    // Without a chosen month both stay unset and the request carries no dates.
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
            // The figures are replaced just on success; after a refusal or a failure the earlier
            // ones remain.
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
    // Tested once more because the error dialog may have been open for a while. If a newer load
    // started meanwhile, the flag belongs to it and must stay up.
    if (self && ticket.isCurrent())
        self->setIsLoadingOverview(false);
}

// ---- automation ----

QCoro::Task<bool> BillingController::runAutomation(bool* flag, std::function<void()> changed, Call call,
                                                   QString successText, QString fallbackError, bool reloadBills,
                                                   bool reloadSchedules)
{
    // The shared frame of the schedule changes and the automation runs. The flag pointer must stay
    // valid until the operation ends; the callers pass members of this controller.
    ChangeOperation op(this, kBillingTag);
    op.guard = ChangeGuard::flag(flag, std::move(changed));
    op.request = ChangeOperation::envelope<QJsonObject>(std::move(call));
    // A refusal and a failure fall back to the same text here, unlike the bill changes, which have
    // one for each.
    op.refusedText = fallbackError;
    op.failureFallback = fallbackError;
    op.successText = successText;
    op.awaitFailureDialog = true;
    // Queued ahead of the reloads, so the success step does not wait for them.
    op.thenSuccess();
    if (reloadBills)
        op.thenAwait([this] { return _bills->refresh(); }).thenAwait([this] { return fetchBillingOverview(true); });
    if (reloadSchedules)
        op.thenAwait([this] { return _schedules->refresh(); });
    return op.run();
}

// Creating and updating share one saving flag. The last two arguments ask for the schedules to be
// reloaded but not the bills, which a saved schedule leaves as they are on screen.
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

// Both reloads are asked for, so the bills, the overview and the schedules are fetched again after
// the run.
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

// This run sends emails, and none of the lists held here is reloaded for it.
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
    _bills->reset();
    _payments->reset();
    _schedules->reset();
    // An overview answer still on its way for the previous user is dropped when it arrives. That
    // load then leaves the loading flag alone too, which is why the flag is lowered at the end of
    // this method.
    _overviewLatest.invalidate();
    _billDetails->setRouteId(QString());
    _billDetails->clear();
    _tenantOptions.clear();
    _propertyOptions.clear();
    _selectedBill.reset();
    _billItems.clear();
    _billPayments.clear();
    _billingOverview.reset();
    // The signals start after the fields above are empty, so a slot that reads a neighbouring
    // field does not find the previous user's data.
    Q_EMIT tenantOptionsChanged();
    Q_EMIT propertyOptionsChanged();
    Q_EMIT selectedBillChanged();
    Q_EMIT billingOverviewChanged();
    setOverviewMonth({});
    // Sets the value alone; setSelectedTab(0) would start an overview request during sign-out.
    setSelectedTabValue(0);
    setIsLoadingOverview(false);
}

// ---- setters ----

namespace {
// A field's setter: the signal only when the value changes.
template <class T>
void billingSet(BillingController* c, T& field, const T& value, void (BillingController::*changed)())
{
    if (field == value)
        return;
    // Stored before the signal, so a slot that reads the field sees the new value. The equality
    // test above also ends a loop in which a slot sets the same value again.
    field = value;
    Q_EMIT(c->*changed)();
}
} // namespace

void BillingController::setOptionsLoading(bool tenants, bool v)
{
    if (tenants)
        billingSet(this, _isLoadingTenantOptions, v, &BillingController::isLoadingTenantOptionsChanged);
    else
        billingSet(this, _isLoadingPropertyOptions, v, &BillingController::isLoadingPropertyOptionsChanged);
}

// Stores and signals without loading; setSelectedTab adds the load for the tab.
void BillingController::setSelectedTabValue(int v) { billingSet(this, _selectedTab, v, &BillingController::selectedTabChanged); }

void BillingController::setIsLoadingBillDetails(bool v)
{
    billingSet(this, _isLoadingBillDetails, v, &BillingController::isLoadingBillDetailsChanged);
}

void BillingController::setIsLoadingOverview(bool v)
{
    billingSet(this, _isLoadingOverview, v, &BillingController::isLoadingOverviewChanged);
}

void BillingController::setOverviewMonth(const QDate& v)
{
    // Two invalid dates compare equal, so clearing a month that is not set sends no signal.
    billingSet(this, _overviewMonth, v, &BillingController::overviewMonthChanged);
}
