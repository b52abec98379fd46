#include "expenses/controllers/agent_commissions_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/envelope.h"
#include "foundation/json_readers.h"
#include "lookups/api/lookups_api_service.h"
#include "settlements/models/settlement_rows.h"

#include <QJsonArray>
#include <QPointer>

namespace {
const QString kCommissionsTag = QStringLiteral("commissions");

CommissionListQuery commissionQueryOf(const CommissionFilters& f)
{
    CommissionListQuery q;
    q.entryType = f.entryType;
    q.referenceType = f.referenceType;
    q.propertyId = f.propertyId;
    q.unitId = f.unitId;
    q.dateFrom = f.dateFrom;
    q.dateTo = f.dateTo;
    return q;
}

std::optional<int> commissionCount(const std::optional<qint64>& n) { return n ? PageTotals::count(*n) : std::nullopt; }
} // namespace

AgentCommissionsController::AgentCommissionsController()
    : _api(new AgentCommissionsApiService(HttpHelper(HttpHelper::defaultBaseUrl()))),
      _lookups(std::make_unique<LookupsApiService>(HttpHelper(HttpHelper::defaultBaseUrl())))
{
    AgentCommissionsApiService* api = _api;
    // The total of the answer being applied: set by the fetch just before its rows land.
    auto pendingTotal = std::make_shared<std::optional<int>>();
    CommissionList::Fetch fetch = [api, pendingTotal](CommissionFilters filters, int page,
                                                      int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        const CommissionListQuery query = commissionQueryOf(filters);
        const QJsonObject body = co_await api->getAgentCommissions(page, limit, query);
        const QJsonValue data = body.value(QStringLiteral("data"));
        // A body with data is shown even when its success is not true.
        if (data.isUndefined() || data.isNull()) {
            if (body.value(QStringLiteral("success")) != QJsonValue(true))
                throw ListRefused(json::str(body.value(QStringLiteral("message"))));
        }
        if (!data.isObject())
            throw AppException(QStringLiteral("type error: \"data\" is not an object"));
        const QJsonObject inner = data.toObject();
        const QJsonValue rows = inner.value(QStringLiteral("data"));
        if (!rows.isUndefined() && !rows.isNull() && !rows.isArray())
            throw AppException(QStringLiteral("type error: \"data\" is not a list"));
        // The whole answer is read before any of it lands: rows and figures together or not at all.
        FetchedPage<QJsonObject> out;
        for (const QJsonValue& row : rows.toArray()) {
            if (!row.isObject())
                throw AppException(QStringLiteral("type error: a commission row is not an object"));
            out.rows.append(row.toObject());
        }
        const envelope::Pagination pagination =
            envelope::Pagination::fromJson(inner.value(QStringLiteral("pagination")).toObject(), envelope::Reading::Lenient);
        PageTotals totals;
        totals.page = commissionCount(pagination.page);
        totals.total = commissionCount(pagination.total);
        totals.totalPages = commissionCount(pagination.totalPages);
        *pendingTotal = totals.total;
        out.totals = totals;
        co_return out;
    };
    CommissionList::Options options;
    options.pageSize = defaultPageSize;
    options.tag = kCommissionsTag;
    options.texts.logText = QStringLiteral("Commission ledger failed: ");
    options.texts.prefix = QStringLiteral("Error fetching commissions: ");
    options.texts.rawFailureText = true;
    options.texts.refused = QStringLiteral("Failed to fetch commissions");
    options.texts.keepRows = true;
    options.refreshStartsOver = [](const CommissionFilters& f) { return f; };
    _list = new CommissionList(options, fetch, this);
    connect(_list, &PagedListBase::rowsChanged, this, [this, pendingTotal] {
        _total = *pendingTotal;
        Q_EMIT rowsChanged();
    });
    connect(_list, &PagedListBase::queryChanged, this, &AgentCommissionsController::filtersChanged);
    connect(_list->state(), &PagedListState::changed, this, &AgentCommissionsController::listChanged);

    LookupsApiService* lookups = _lookups.get();
    PickListSource::Loader properties = [lookups](QString search) -> QCoro::Task<QList<QJsonObject>> {
        const std::optional<QString> text = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
        const std::optional<QString> status = QStringLiteral("active");
        co_return co_await lookups->properties(text, status);
    };
    _unitsLoader = [lookups](QString propertyId) { return lookups->propertyUnits(propertyId); };
    _properties = new PickListSource(properties, QStringLiteral("Failed to load properties: "), kCommissionsTag, this);
    connect(_properties, &PickListSource::changed, this, &AgentCommissionsController::picksChanged);

    _export = new ExportFlow(&_api->http(), this);
    connect(_export, &ExportFlow::busyChanged, this, &AgentCommissionsController::exportingChanged);
}

AgentCommissionsController::~AgentCommissionsController() { delete _api; }

AgentCommissionsController& AgentCommissionsController::registered()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<AgentCommissionsController>())
        registry.lazyPut<AgentCommissionsController>();
    return registry.find<AgentCommissionsController>();
}

void AgentCommissionsController::onInit()
{
    fireAndForget(fetchPropertiesForDropdown(), kCommissionsTag);
    fireAndForget(_list->refresh(), kCommissionsTag);
}

bool AgentCommissionsController::isLoading() const
{
    return _list->state()->isLoading() || _list->state()->isLoadingMore();
}

int AgentCommissionsController::currentPage() const { return _list->state()->page(); }

int AgentCommissionsController::pageSize() const { return _list->state()->pageSize(); }

int AgentCommissionsController::totalPages() const { return _list->state()->totalPages(); }

// ---- the list ---------------------------------------------------------------

QCoro::Task<void> AgentCommissionsController::fetchCommissions() { return _list->reload(); }

QCoro::Task<void> AgentCommissionsController::applyFilters() { return _list->applyFilters(_list->query()); }

QCoro::Task<void> AgentCommissionsController::clearFilters()
{
    forgetUnits();
    _keptProperty.reset();
    Q_EMIT picksChanged();
    return _list->clearFilters();
}

QCoro::Task<void> AgentCommissionsController::refresh() { return _list->refresh(); }

void AgentCommissionsController::onPageChanged(int page) { _list->goToPage(page); }

void AgentCommissionsController::onPageSizeChanged(int size) { _list->changePageSize(size); }

QCoro::Task<void> AgentCommissionsController::loadNextPageMobile() { return _list->loadMore(); }

// ---- filters ----------------------------------------------------------------

bool AgentCommissionsController::hasFiltersApplied() const { return _list->hasFilters(); }

QCoro::Task<void> AgentCommissionsController::setEntryType(std::optional<QString> type)
{
    CommissionFilters f = filters();
    f.entryType = std::move(type);
    return _list->applyFilters(f);
}

QCoro::Task<void> AgentCommissionsController::setReferenceType(std::optional<QString> type)
{
    CommissionFilters f = filters();
    f.referenceType = std::move(type);
    return _list->applyFilters(f);
}

QCoro::Task<void> AgentCommissionsController::setStartDate(QString date)
{
    CommissionFilters f = filters();
    f.dateFrom = date;
    if (!f.dateTo) {
        _list->storeFilters(f);
        co_return;
    }
    co_await _list->applyFilters(f);
}

QCoro::Task<void> AgentCommissionsController::setEndDate(QString date)
{
    CommissionFilters f = filters();
    f.dateTo = date;
    if (!f.dateFrom) {
        _list->storeFilters(f);
        co_return;
    }
    co_await _list->applyFilters(f);
}

QCoro::Task<void> AgentCommissionsController::clearDates()
{
    CommissionFilters f = filters();
    f.dateFrom.reset();
    f.dateTo.reset();
    return _list->applyFilters(f);
}

void AgentCommissionsController::forgetUnits()
{
    _units.clear();
    _unitsLatest.invalidate();
    _unitsLoading = false;
    _keptUnit.reset();
}

QCoro::Task<void> AgentCommissionsController::onPropertyChanged(std::optional<qint64> id)
{
    CommissionFilters f = filters();
    f.propertyId = id;
    f.unitId.reset();
    if (const auto listed = SettlementPicks::find(_properties->rows(), id))
        _keptProperty = listed;
    else
        _keptProperty.reset();
    forgetUnits();
    Q_EMIT picksChanged();
    _list->storeFilters(f);
    QPointer<AgentCommissionsController> self(this);
    if (id)
        co_await fetchUnitsForPropertyDropdown(QString::number(*id));
    if (!self)
        co_return;
    co_await _list->applyFilters(_list->query());
}

QCoro::Task<void> AgentCommissionsController::onUnitChanged(std::optional<qint64> id)
{
    CommissionFilters f = filters();
    f.unitId = id;
    _keptUnit = SettlementPicks::find(_units, id);
    Q_EMIT picksChanged();
    return _list->applyFilters(f);
}

// ---- pick-lists -------------------------------------------------------------

QCoro::Task<void> AgentCommissionsController::fetchPropertiesForDropdown(bool forceFetch, QString search)
{
    return _properties->fetch(forceFetch, std::move(search));
}

QCoro::Task<void> AgentCommissionsController::fetchUnitsForPropertyDropdown(QString propertyId)
{
    // Every call starts anew: a property chosen since drops the answer for the one before.
    const LatestRequest::Ticket ticket = _unitsLatest.begin();
    _units.clear();
    if (propertyId.isEmpty()) {
        _unitsLoading = false;
        Q_EMIT picksChanged();
        co_return;
    }
    _unitsLoading = true;
    Q_EMIT picksChanged();
    QPointer<AgentCommissionsController> self(this);
    const UnitsLoader loader = _unitsLoader;
    std::exception_ptr failure;
    QList<QJsonObject> rows;
    try {
        rows = co_await loader(propertyId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.isCurrent())
        co_return;
    const std::optional<qint64> chosen = filters().propertyId;
    if (!failure && chosen && QString::number(*chosen) == propertyId)
        _units = rows;
    _unitsLoading = false;
    Q_EMIT picksChanged();
    if (failure && !isRequestAborted(failure))
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Failed to load units: ") + describeFailure(failure),
                                                    QStringLiteral("Error")),
                      kCommissionsTag);
}

std::optional<QJsonObject> AgentCommissionsController::chosenProperty() const
{
    const std::optional<qint64> id = filters().propertyId;
    if (const auto listed = SettlementPicks::find(_properties->rows(), id))
        return listed;
    return id && _keptProperty && SettlementPicks::idOf(*_keptProperty) == id ? _keptProperty : std::nullopt;
}

std::optional<QJsonObject> AgentCommissionsController::chosenUnit() const
{
    const std::optional<qint64> id = filters().unitId;
    if (const auto listed = SettlementPicks::find(_units, id))
        return listed;
    return id && _keptUnit && SettlementPicks::idOf(*_keptUnit) == id ? _keptUnit : std::nullopt;
}

QString AgentCommissionsController::chosenPropertyName() const
{
    const std::optional<qint64> id = filters().propertyId;
    if (!id)
        return {};
    const std::optional<QJsonObject> chosen = chosenProperty();
    const QString fallback = QStringLiteral("Property %1").arg(*id);
    if (!chosen)
        return fallback;
    return SettlementPicks::resolveFilterName(fallback, SettlementPicks::nameKeys(SettlementPicks::Kind::Property), {*chosen},
                                              id);
}

// ---- the export -------------------------------------------------------------

QList<QPair<QString, QString>> AgentCommissionsController::exportSummary() const
{
    using SettlementPicks::Kind;
    const CommissionFilters& f = filters();
    auto setText = [](const std::optional<QString>& v, const QString& none) { return v && !v->isEmpty() ? *v : none; };
    QString unit = QStringLiteral("All units");
    if (f.unitId) {
        const std::optional<QJsonObject> chosen = chosenUnit();
        const QList<QJsonObject> options = chosen ? QList<QJsonObject>{*chosen} : QList<QJsonObject>{};
        unit = SettlementPicks::resolveFilterName(QStringLiteral("Unit %1").arg(*f.unitId), SettlementPicks::nameKeys(Kind::Unit),
                                                  options, f.unitId);
        unit = SettlementRows::formatUnitLabel(unit);
    }
    const bool from = f.dateFrom && !f.dateFrom->isEmpty();
    const bool to = f.dateTo && !f.dateTo->isEmpty();
    QString dates = QStringLiteral("All dates");
    if (from && to)
        dates = *f.dateFrom + QStringLiteral(" to ") + *f.dateTo;
    else if (from)
        dates = QStringLiteral("from ") + *f.dateFrom;
    else if (to)
        dates = QStringLiteral("until ") + *f.dateTo;
    return {
        {QStringLiteral("Entry Type"), setText(f.entryType, QStringLiteral("All types"))},
        {QStringLiteral("Reference Type"), setText(f.referenceType, QStringLiteral("All references"))},
        {QStringLiteral("Property"), f.propertyId ? chosenPropertyName() : QStringLiteral("All properties")},
        {QStringLiteral("Unit"), unit},
        {QStringLiteral("Date Range"), dates},
    };
}

QueryParams AgentCommissionsController::exportQuery(const CommissionFilters& f, const QString& format)
{
    QueryParams query;
    query.append({QStringLiteral("download"), QStringLiteral("true")});
    query.append({QStringLiteral("format"), format});
    if (f.entryType && !f.entryType->isEmpty())
        query.append({QStringLiteral("entry_type"), *f.entryType});
    if (f.referenceType && !f.referenceType->isEmpty())
        query.append({QStringLiteral("reference_type"), *f.referenceType});
    if (f.propertyId)
        query.append({QStringLiteral("property_id"), QString::number(*f.propertyId)});
    if (f.unitId)
        query.append({QStringLiteral("unit_id"), QString::number(*f.unitId)});
    if (f.dateFrom && !f.dateFrom->isEmpty())
        query.append({QStringLiteral("date_from"), *f.dateFrom});
    if (f.dateTo && !f.dateTo->isEmpty())
        query.append({QStringLiteral("date_to"), *f.dateTo});
    return ExportFlow::matchingRows(query, {QStringLiteral("page"), QStringLiteral("limit")});
}

QCoro::Task<HttpResponse> AgentCommissionsController::exportCommissions(QString format)
{
    const QueryParams query = exportQuery(filters(), format);
    co_return co_await _api->exportAgentCommissions(query);
}

ExportSpec AgentCommissionsController::exportSpec()
{
    ExportSpec spec;
    spec.path = AgentCommissionsApiService::commissionsPath() + QStringLiteral("/export");
    spec.fileStem = QStringLiteral("agent_commissions");
    spec.stampFallbackName = false; // the save helper stamps the name once
    spec.loadingText = QStringLiteral("Preparing download...");
    spec.errorPrefix = QStringLiteral("Failed to download commissions: ");
    spec.rawFailureText = true;
    spec.errorTitle = QStringLiteral("Download Error");
    spec.statusMessageFromBody = true;
    spec.statusErrorPrefix = QStringLiteral("Failed to download file (");
    spec.statusErrorSuffix = QStringLiteral(")");
    spec.statusErrorTitle = QStringLiteral("Error");
    spec.logText = QStringLiteral("Commission export failed: ");
    return spec;
}

const QList<ExportFormat>& AgentCommissionsController::exportFormats()
{
    static const QList<ExportFormat> formats{
        {QStringLiteral("Excel (.xlsx)"), QStringLiteral("excel"), QStringLiteral("xlsx")},
        {QStringLiteral("PDF Document"), QStringLiteral("pdf"), QStringLiteral("pdf")},
        {QStringLiteral("CSV File"), QStringLiteral("csv"), QStringLiteral("csv")},
    };
    return formats;
}

QCoro::Task<bool> AgentCommissionsController::downloadCommissions(ExportFormat format)
{
    QPointer<AgentCommissionsController> self(this);
    const QString value = format.value;
    ExportFlow::Fetch fetch = [self, value]() -> QCoro::Task<HttpResponse> {
        if (!self)
            throw RequestAborted();
        co_return co_await self->exportCommissions(value);
    };
    const ExportSpec spec = exportSpec();
    co_return co_await _export->runFetched(spec, format, fetch);
}

void AgentCommissionsController::clear()
{
    _list->reset();
    _properties->clear();
    forgetUnits();
    _keptProperty.reset();
    _total.reset();
    Q_EMIT picksChanged();
    Q_EMIT filtersChanged();
    Q_EMIT listChanged();
}
