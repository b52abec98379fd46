#include "banking/controllers/cash_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/json_readers.h"
#include "lookups/api/lookups_api_service.h"

#include <QPointer>

namespace {
const QString kCashTag = QStringLiteral("cash");

CashApiService* cashRegisteredApi()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<CashApiService>())
        registry.put(new CashApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    return &registry.find<CashApiService>();
}

// The active properties and the tenants of the agency, from the look-ups.
CashController::PickLoader cashPropertyPickList()
{
    return [](QString search) {
        return LookupsApiService::registered().properties(search.isEmpty() ? std::nullopt : std::optional<QString>(search),
                                                          QStringLiteral("active"));
    };
}

CashController::PickLoader cashTenantPickList()
{
    return [](QString search) {
        return LookupsApiService::registered().tenants(search.isEmpty() ? std::nullopt : std::optional<QString>(search));
    };
}
} // namespace

CashController::CashController() : CashController(cashTenantPickList(), cashPropertyPickList()) {}

CashController::CashController(PickLoader tenants, PickLoader properties)
{
    _api = cashRegisteredApi();
    _tenants.loader = std::move(tenants);
    _properties.loader = std::move(properties);
    setUp();
}

void CashController::setUp()
{
    _list = new PagedListState(5, this);
    _detail = new DetailState(QString(), {}, this);
    _export = new ExportFlow(&_api->http(), this);
    connect(_list, &PagedListState::changed, this, &CashController::listChanged);
    connect(_detail, &DetailState::changed, this, &CashController::detailsChanged);
}

CashController::~CashController() = default;

CashController& CashController::shared()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<CashController>())
        registry.lazyPut<CashController>();
    return registry.find<CashController>();
}

void CashController::onInit()
{
    fireAndForget(fetchTenantsForDropdown(), kCashTag);
    fireAndForget(fetchPropertiesForDropdown(), kCashTag);
    fireAndForget(fetchTransactions(true), kCashTag);
}

void CashController::onClose() { clear(); }

// ---- ledger ------------------------------------------------------------------

QCoro::Task<void> CashController::fetchTransactions(bool refresh)
{
    if (refresh) {
        LatestRequest::Load load = [this](LatestRequest::Ticket t) { return loadWanted(t); };
        co_await _list->latest().run(load);
        co_return;
    }
    if (!_list->canLoadMore() || _list->latest().isRunning())
        co_return;
    auto load = _list->beginNextPage();
    const int page = load.page();
    QPointer<CashController> self(this);
    std::exception_ptr failure;
    try {
        const CashPage answer = co_await _api->getCashTransactions(page, load.limit(), _filters);
        if (!self || !load.isCurrent())
            co_return;
        _transactions.append(answer.data);
        _pagination = answer.pagination;
        _wantedPage = page;
        Q_EMIT transactionsChanged();
        PageTotals totals;
        totals.total = int(intFromJson(answer.pagination.value(QStringLiteral("total"))).value_or(0));
        if (const auto pages = intFromJson(answer.pagination.value(QStringLiteral("totalPages"))))
            totals.totalPages = int(*pages);
        _list->succeedWithTotals(load, totals);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && _list->fail(load, ErrorUtils::getErrorMessage(failure)))
        fireAndForget(ErrorUtils::showError(failure, QStringLiteral("Failed to fetch cash transactions")), kCashTag);
}

QCoro::Task<void> CashController::loadWanted(LatestRequest::Ticket ticket)
{
    auto load = _list->begin(_wantedPage, _list->pageSize(), PagedListState::Mode::Replace, ticket);
    const int page = load.page();
    const CashFilters filters = _filters;
    QPointer<CashController> self(this);
    std::exception_ptr failure;
    try {
        const CashPage answer = co_await _api->getCashTransactions(page, load.limit(), filters);
        if (!self || !load.isCurrent())
            co_return;
        _transactions = answer.data;
        _pagination = answer.pagination;
        Q_EMIT transactionsChanged();
        PageTotals totals;
        totals.total = int(intFromJson(answer.pagination.value(QStringLiteral("total"))).value_or(0));
        if (const auto pages = intFromJson(answer.pagination.value(QStringLiteral("totalPages"))))
            totals.totalPages = int(*pages);
        _list->succeedWithTotals(load, totals);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && _list->fail(load, ErrorUtils::getErrorMessage(failure))) {
        _wantedPage = _list->page();   // the pager keeps naming the page shown
        fireAndForget(ErrorUtils::showError(failure, QStringLiteral("Failed to fetch cash transactions")), kCashTag);
    }
}

void CashController::onPageChanged(int page)
{
    _wantedPage = page;
    fireAndForget(fetchTransactions(true), kCashTag);
}

void CashController::onPageSizeChanged(int size)
{
    if (size == _list->pageSize())
        return;
    _list->setPageSize(size);
    _wantedPage = 1;
    fireAndForget(fetchTransactions(true), kCashTag);
}

QCoro::Task<void> CashController::fetchFirstPage()
{
    _wantedPage = 1;
    return fetchTransactions(true);
}

QCoro::Task<void> CashController::clearFilters()
{
    _filters = CashFilters{};
    Q_EMIT filtersChanged();
    return fetchFirstPage();
}

bool CashController::hasFiltersApplied() const
{
    return !_filters.transactionType.isEmpty() || _filters.tenantId || _filters.propertyId || _filters.startDate ||
           _filters.endDate;
}

QCoro::Task<void> CashController::setTransactionType(QString type)
{
    _filters.transactionType = type;
    Q_EMIT filtersChanged();
    return fetchFirstPage();
}

QCoro::Task<void> CashController::setTenantId(std::optional<qint64> id)
{
    _filters.tenantId = id;
    Q_EMIT filtersChanged();
    return fetchFirstPage();
}

QCoro::Task<void> CashController::setPropertyId(std::optional<qint64> id)
{
    _filters.propertyId = id;
    Q_EMIT filtersChanged();
    return fetchFirstPage();
}

QCoro::Task<void> CashController::setStartDate(std::optional<QString> date)
{
    const bool fetch = _filters.endDate.has_value() || !date.has_value();
    _filters.startDate = std::move(date);
    Q_EMIT filtersChanged();
    if (fetch)
        co_await fetchFirstPage();
}

QCoro::Task<void> CashController::setEndDate(std::optional<QString> date)
{
    const bool fetch = _filters.startDate.has_value() || !date.has_value();
    _filters.endDate = std::move(date);
    Q_EMIT filtersChanged();
    if (fetch)
        co_await fetchFirstPage();
}

// ---- pick-lists --------------------------------------------------------------

QCoro::Task<void> CashController::fetchTenantsForDropdown(bool forceFetch, QString search)
{
    return fetchPickList(&_tenants, forceFetch, std::move(search), QStringLiteral("Failed to load tenants: "),
                         &CashController::tenantsChanged);
}

QCoro::Task<void> CashController::fetchPropertiesForDropdown(bool forceFetch, QString search)
{
    return fetchPickList(&_properties, forceFetch, std::move(search), QStringLiteral("Failed to load properties: "),
                         &CashController::propertiesChanged);
}

QCoro::Task<void> CashController::fetchPickList(PickList* list, bool forceFetch, QString search, QString failureText,
                                                void (CashController::*changed)())
{
    if (!forceFetch && (list->loading || !list->rows.isEmpty()))
        co_return;
    list->search = search;
    if (!list->loading) {
        list->loading = true;
        Q_EMIT(this->*changed)();
    }
    QPointer<CashController> self(this);
    // One read at a time; a search typed meanwhile runs once after it, with the latest text.
    LatestRequest::Load load = [this, list, failureText, changed](LatestRequest::Ticket t) {
        return loadPickList(list, failureText, changed, t);
    };
    co_await list->latest.run(load);
    if (self && !list->latest.isRunning() && list->loading) {
        list->loading = false;
        Q_EMIT(this->*changed)();
    }
}

QCoro::Task<void> CashController::loadPickList(PickList* list, QString failureText, void (CashController::*changed)(),
                                               LatestRequest::Ticket ticket)
{
    PickLoader reader = list->loader;
    const QString text = list->search;
    QPointer<CashController> self(this);
    std::exception_ptr failure;
    try {
        QList<QJsonObject> rows = co_await reader(text);
        if (!self || !ticket.isCurrent())
            co_return;
        list->rows = std::move(rows);
        Q_EMIT(this->*changed)();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && ticket.isCurrent())
        fireAndForget(DialogBridge::showErrorDialog(failureText + describeFailure(failure), QStringLiteral("Error")),
                      kCashTag);
}

// ---- labels ------------------------------------------------------------------

std::optional<qint64> CashController::pickRowId(const QJsonObject& row)
{
    return ApiPath::strictInteger(json::str(row.value(QStringLiteral("id"))).trimmed());
}

QString CashController::tenantLabel(const QJsonObject& row)
{
    auto present = [&row](const char* key) {
        const QJsonValue v = row.value(QLatin1String(key));
        return !v.isUndefined() && !v.isNull();
    };
    QString label;
    if (present("name"))
        label = json::str(row.value(QStringLiteral("name")));
    else if (present("tenant_name"))
        label = json::str(row.value(QStringLiteral("tenant_name")));
    else
        label = json::str(row.value(QStringLiteral("first_name"))) + QLatin1Char(' ') +
                json::str(row.value(QStringLiteral("last_name")));
    label = label.trimmed();
    return label.isEmpty() ? QStringLiteral("Tenant ") + json::str(row.value(QStringLiteral("id"))) : label;
}

QString CashController::propertyLabel(const QJsonObject& row)
{
    for (const char* key : {"property_name", "name"}) {
        const QJsonValue v = row.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return json::str(v);
    }
    return QStringLiteral("Property");
}

std::optional<QJsonObject> CashController::pickRow(const QList<QJsonObject>& rows, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const QJsonObject& row : rows)
        if (pickRowId(row) == id)
            return row;
    return std::nullopt;
}

QString CashController::tenantFilterText() const
{
    const auto row = pickRow(_tenants.rows, _filters.tenantId);
    return row ? tenantLabel(*row) : QStringLiteral("All Tenants");
}

QString CashController::propertyFilterText() const
{
    const auto row = pickRow(_properties.rows, _filters.propertyId);
    return row ? propertyLabel(*row) : QStringLiteral("All Properties");
}

QList<QPair<QString, QString>> CashController::appliedFilterSummary() const
{
    QList<QPair<QString, QString>> out;
    if (!_filters.transactionType.isEmpty())
        out.append({QStringLiteral("Type"), _filters.transactionType});
    if (_filters.tenantId) {
        const auto row = pickRow(_tenants.rows, _filters.tenantId);
        out.append({QStringLiteral("Tenant"), row ? tenantLabel(*row) : QStringLiteral("ID: ") + QString::number(*_filters.tenantId)});
    }
    if (_filters.propertyId) {
        const auto row = pickRow(_properties.rows, _filters.propertyId);
        out.append({QStringLiteral("Property"),
                    row ? propertyLabel(*row) : QStringLiteral("ID: ") + QString::number(*_filters.propertyId)});
    }
    if (_filters.startDate)
        out.append({QStringLiteral("Start Date"), *_filters.startDate});
    if (_filters.endDate)
        out.append({QStringLiteral("End Date"), *_filters.endDate});
    return out;
}

// ---- details -----------------------------------------------------------------

QCoro::Task<void> CashController::fetchTransactionDetails(QString id)
{
    _detail->setRouteId(id);
    _details = QJsonObject();
    Q_EMIT detailsChanged();
    const std::optional<DetailState::Load> load = _detail->begin();
    if (!load)
        co_return;
    QPointer<CashController> self(this);
    std::exception_ptr failure;
    try {
        const QJsonObject details = co_await _api->getCashTransactionDetails(id);
        if (!self || !load->isCurrent())
            co_return;
        const QJsonValue recordId = details.value(QStringLiteral("id"));
        const QString shownId = recordId.isUndefined() || recordId.isNull() ? id : json::str(recordId);
        if (details.isEmpty()) {
            _detail->showNotFound(*load);
        } else if (_detail->show(*load, shownId) && _detail->isShowing()) {
            _details = details;
            Q_EMIT detailsChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && _detail->fail(*load, ErrorUtils::getErrorMessage(failure)))
        fireAndForget(ErrorUtils::showError(failure, QStringLiteral("Failed to fetch transaction details")), kCashTag);
}

// ---- changes -----------------------------------------------------------------

QCoro::Task<bool> CashController::addAdjustment(QString type, double amount)
{
    const double signedAmount = type == QLatin1String("debit") ? -amount : amount;
    std::exception_ptr failure;
    try {
        co_await _api->addCashAdjustment(signedAmount);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    fireAndForget(ErrorUtils::showError(failure, QStringLiteral("Failed to record cash adjustment")), kCashTag);
    co_return false;
}

QCoro::Task<bool> CashController::exportTransactions(QString format)
{
    ExportFormat chosen{format, format, format};
    for (const ExportFormat& f : ExportFormats::standard())
        if (f.value == format)
            chosen = f;
    ExportSpec spec;
    spec.path = CashApiService::basePath();
    spec.fileStem = QStringLiteral("Cash_Ledger_");
    spec.successText = QStringLiteral("Export downloaded successfully.");
    spec.logText = QStringLiteral("Error exporting cash ledger: ");
    spec.errorFallback = QStringLiteral("Failed to export cash transactions");
    CashApiService* api = _api;
    const CashFilters filters = _filters;
    ExportFlow::Fetch fetch = [api, format, filters]() { return api->downloadCashTransactions(format, filters); };
    co_return co_await _export->runFetched(spec, chosen, fetch);
}

void CashController::clear()
{
    _list->reset();
    _list->latest().invalidate();
    _tenants.latest.invalidate();
    _properties.latest.invalidate();
    _detail->clear();
    _transactions.clear();
    _pagination = QJsonObject();
    _wantedPage = 1;
    _filters = CashFilters{};
    _tenants.rows.clear();
    _tenants.loading = false;
    _properties.rows.clear();
    _properties.loading = false;
    _details = QJsonObject();
    Q_EMIT transactionsChanged();
    Q_EMIT listChanged();
    Q_EMIT filtersChanged();
    Q_EMIT tenantsChanged();
    Q_EMIT propertiesChanged();
    Q_EMIT detailsChanged();
}
