#include "settlements/controllers/landlord_settlements_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/json_readers.h"
#include "lookups/api/lookups_api_service.h"
#include "settlements/models/settlement_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <typeinfo>

namespace {
const QString kSettlementsTag = QStringLiteral("settlements");

std::optional<QString> settleSearchOrNone(const QString& search)
{
    return search.isEmpty() ? std::nullopt : std::optional<QString>(search);
}

// A whole number of a pagination map (a number or its text); none when absent or not one.
std::optional<int> settleCount(const QJsonObject& pagination, const char* key)
{
    const std::optional<double> n = json::number(pagination.value(QLatin1String(key)));
    if (!n)
        return std::nullopt;
    return PageTotals::count(qint64(*n));
}

// A failure the server itself answered (a failing status or a refusing body),
// as opposed to a request that never got an answer.
bool settleServerAnswered(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        return typeid(e) == typeid(AppException);
    } catch (...) {
    }
    return false;
}

SettlementListQuery settleQueryOf(const SettlementFilters& f)
{
    SettlementListQuery q;
    q.landlordId = f.landlordId;
    q.propertyId = f.propertyId;
    q.unitId = f.unitId;
    q.status = f.status;
    q.dateFrom = f.dateFrom;
    q.dateTo = f.dateTo;
    return q;
}
} // namespace

LandlordSettlementsController::LandlordSettlementsController()
    : _api(new AgentLandlordSettlementsApiService(HttpHelper(HttpHelper::defaultBaseUrl()))),
      _lookups(std::make_unique<LookupsApiService>(HttpHelper(HttpHelper::defaultBaseUrl())))
{
    AgentLandlordSettlementsApiService* api = _api;
    // The totals of the answer being applied: set by the fetch just before its rows land.
    auto pendingTotal = std::make_shared<std::optional<int>>();
    SettlementList::Fetch fetch = [api, pendingTotal](SettlementFilters filters, int page,
                                                      int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        const SettlementListQuery query = settleQueryOf(filters);
        const QJsonObject body = co_await api->getLandlordSettlements(page, limit, query);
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
        FetchedPage<QJsonObject> out;
        for (const QJsonValue& row : rows.toArray()) {
            if (!row.isObject())
                throw AppException(QStringLiteral("type error: a settlement row is not an object"));
            out.rows.append(row.toObject());
        }
        const QJsonObject pagination = inner.value(QStringLiteral("pagination")).toObject();
        PageTotals totals;
        totals.page = settleCount(pagination, "page");
        totals.total = settleCount(pagination, "total");
        totals.totalPages = settleCount(pagination, "totalPages");
        *pendingTotal = totals.total;
        out.totals = totals;
        co_return out;
    };
    SettlementList::Options options;
    options.pageSize = defaultPageSize;
    options.tag = kSettlementsTag;
    options.texts.logText = QStringLiteral("Settlement list failed: ");
    options.texts.prefix = QStringLiteral("Error fetching settlements: ");
    options.texts.rawFailureText = true;
    options.texts.refused = QStringLiteral("Failed to fetch settlements");
    options.texts.keepRows = true;
    options.refreshStartsOver = [](const SettlementFilters& f) { return f; };
    _list = new SettlementList(options, fetch, this);
    connect(_list, &PagedListBase::rowsChanged, this, [this, pendingTotal] {
        _total = *pendingTotal;
        Q_EMIT rowsChanged();
    });
    connect(_list, &PagedListBase::queryChanged, this, &LandlordSettlementsController::filtersChanged);
    connect(_list->state(), &PagedListState::changed, this, &LandlordSettlementsController::listChanged);

    LookupsApiService* lookups = _lookups.get();
    PickListSource::Loader landlords = [lookups](QString search) -> QCoro::Task<QList<QJsonObject>> {
        const std::optional<QString> text = settleSearchOrNone(search);
        const std::optional<QString> status = QStringLiteral("active");
        const QList<QVariantMap> maps = co_await lookups->landlords(text, status);
        QList<QJsonObject> rows;
        for (const QVariantMap& m : maps)
            rows.append(QJsonObject::fromVariantMap(m));
        co_return rows;
    };
    PickListSource::Loader properties = [lookups](QString search) -> QCoro::Task<QList<QJsonObject>> {
        const std::optional<QString> text = settleSearchOrNone(search);
        const std::optional<QString> status = QStringLiteral("active");
        co_return co_await lookups->properties(text, status);
    };
    _unitsLoader = [lookups](QString propertyId) { return lookups->propertyUnits(propertyId); };
    _landlords = new PickListSource(landlords, QStringLiteral("Failed to load landlords: "), kSettlementsTag, this);
    _properties = new PickListSource(properties, QStringLiteral("Failed to load properties: "), kSettlementsTag, this);
    connect(_landlords, &PickListSource::changed, this, &LandlordSettlementsController::picksChanged);
    connect(_properties, &PickListSource::changed, this, &LandlordSettlementsController::picksChanged);

    _export = new ExportFlow(&_api->http(), this);
    connect(_export, &ExportFlow::busyChanged, this, &LandlordSettlementsController::exportingChanged);
}

LandlordSettlementsController::~LandlordSettlementsController() { delete _api; }

LandlordSettlementsController& LandlordSettlementsController::registered()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<LandlordSettlementsController>())
        registry.lazyPut<LandlordSettlementsController>();
    return registry.find<LandlordSettlementsController>();
}

void LandlordSettlementsController::onInit()
{
    fireAndForget(fetchLandlordsForDropdown(), kSettlementsTag);
    fireAndForget(fetchPropertiesForDropdown(), kSettlementsTag);
    fireAndForget(_list->refresh(), kSettlementsTag);
}

bool LandlordSettlementsController::isLoading() const
{
    return _list->state()->isLoading() || _list->state()->isLoadingMore();
}

int LandlordSettlementsController::currentPage() const { return _list->state()->page(); }

int LandlordSettlementsController::pageSize() const { return _list->state()->pageSize(); }

int LandlordSettlementsController::totalPages() const { return _list->state()->totalPages(); }

// ---- the list ---------------------------------------------------------------

QCoro::Task<void> LandlordSettlementsController::fetchSettlements() { return _list->reload(); }

QCoro::Task<void> LandlordSettlementsController::applyFilters() { return _list->applyFilters(_list->query()); }

QCoro::Task<void> LandlordSettlementsController::clearFilters()
{
    _units.clear();
    _unitsLatest.invalidate();
    _unitsLoading = false;
    _keptLandlord.reset();
    _keptProperty.reset();
    _keptUnit.reset();
    Q_EMIT picksChanged();
    return _list->clearFilters();
}

QCoro::Task<void> LandlordSettlementsController::refresh() { return _list->refresh(); }

void LandlordSettlementsController::onPageChanged(int page) { _list->goToPage(page); }

void LandlordSettlementsController::onPageSizeChanged(int size) { _list->changePageSize(size); }

QCoro::Task<void> LandlordSettlementsController::loadNextPageMobile() { return _list->loadMore(); }

// ---- filters ----------------------------------------------------------------

bool LandlordSettlementsController::hasFiltersApplied() const { return _list->hasFilters(); }

void LandlordSettlementsController::storeFilters(SettlementFilters filters)
{
    _list->storeFilters(std::move(filters));
    keepChosen();
}

QCoro::Task<void> LandlordSettlementsController::setStatus(std::optional<QString> status)
{
    SettlementFilters f = filters();
    f.status = std::move(status);
    return _list->applyFilters(f);
}

QCoro::Task<void> LandlordSettlementsController::setStartDate(QString date)
{
    SettlementFilters f = filters();
    f.dateFrom = date;
    if (!f.dateTo) {
        _list->storeFilters(f);
        co_return;
    }
    co_await _list->applyFilters(f);
}

QCoro::Task<void> LandlordSettlementsController::setEndDate(QString date)
{
    SettlementFilters f = filters();
    f.dateTo = date;
    if (!f.dateFrom) {
        _list->storeFilters(f);
        co_return;
    }
    co_await _list->applyFilters(f);
}

QCoro::Task<void> LandlordSettlementsController::clearDates()
{
    SettlementFilters f = filters();
    f.dateFrom.reset();
    f.dateTo.reset();
    return _list->applyFilters(f);
}

QCoro::Task<void> LandlordSettlementsController::onLandlordChanged(std::optional<qint64> id)
{
    SettlementFilters f = filters();
    f.landlordId = id;
    f.propertyId.reset();
    f.unitId.reset();
    _keptLandlord = SettlementPicks::find(_landlords->rows(), id);
    _keptProperty.reset();
    _keptUnit.reset();
    _units.clear();
    _unitsLatest.invalidate();
    _unitsLoading = false;
    Q_EMIT picksChanged();
    return _list->applyFilters(f);
}

QCoro::Task<void> LandlordSettlementsController::onPropertyChanged(std::optional<qint64> id)
{
    SettlementFilters f = filters();
    f.propertyId = id;
    f.unitId.reset();
    _keptProperty = SettlementPicks::find(_properties->rows(), id);
    _keptUnit.reset();
    _units.clear();
    _unitsLatest.invalidate();
    _unitsLoading = false;
    Q_EMIT picksChanged();
    _list->storeFilters(f);
    QPointer<LandlordSettlementsController> self(this);
    if (id)
        co_await fetchUnitsForPropertyDropdown(QString::number(*id));
    if (!self)
        co_return;
    co_await _list->applyFilters(_list->query());
}

QCoro::Task<void> LandlordSettlementsController::onUnitChanged(std::optional<qint64> id)
{
    SettlementFilters f = filters();
    f.unitId = id;
    _keptUnit = SettlementPicks::find(_units, id);
    return _list->applyFilters(f);
}

// ---- pick-lists -------------------------------------------------------------

QCoro::Task<void> LandlordSettlementsController::fetchLandlordsForDropdown(bool forceFetch, QString search)
{
    return _landlords->fetch(forceFetch, std::move(search));
}

QCoro::Task<void> LandlordSettlementsController::fetchPropertiesForDropdown(bool forceFetch, QString search)
{
    return _properties->fetch(forceFetch, std::move(search));
}

QCoro::Task<void> LandlordSettlementsController::fetchUnitsForPropertyDropdown(QString propertyId)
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
    QPointer<LandlordSettlementsController> self(this);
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
                      kSettlementsTag);
}

void LandlordSettlementsController::restoreUnits(QList<QJsonObject> units)
{
    _unitsLatest.invalidate();
    _unitsLoading = false;
    _units = std::move(units);
    keepChosen();
}

std::optional<QJsonObject> LandlordSettlementsController::chosenLandlord() const
{
    const std::optional<qint64> id = selectedLandlordId();
    if (const auto listed = SettlementPicks::find(_landlords->rows(), id))
        return listed;
    return id && _keptLandlord && SettlementPicks::idOf(*_keptLandlord) == id ? _keptLandlord : std::nullopt;
}

std::optional<QJsonObject> LandlordSettlementsController::chosenProperty() const
{
    const std::optional<qint64> id = selectedPropertyId();
    if (const auto listed = SettlementPicks::find(_properties->rows(), id))
        return listed;
    return id && _keptProperty && SettlementPicks::idOf(*_keptProperty) == id ? _keptProperty : std::nullopt;
}

std::optional<QJsonObject> LandlordSettlementsController::chosenUnit() const
{
    const std::optional<qint64> id = selectedUnitId();
    if (const auto listed = SettlementPicks::find(_units, id))
        return listed;
    return id && _keptUnit && SettlementPicks::idOf(*_keptUnit) == id ? _keptUnit : std::nullopt;
}

void LandlordSettlementsController::keepChosen()
{
    const SettlementFilters& f = filters();
    auto keep = [](std::optional<QJsonObject>& kept, const QList<QJsonObject>& rows, std::optional<qint64> id) {
        if (const auto listed = SettlementPicks::find(rows, id))
            kept = listed;
        else if (!id || !kept || SettlementPicks::idOf(*kept) != id)
            kept.reset();
    };
    keep(_keptLandlord, _landlords->rows(), f.landlordId);
    keep(_keptProperty, _properties->rows(), f.propertyId);
    keep(_keptUnit, _units, f.unitId);
    Q_EMIT picksChanged();
}

QList<QPair<QString, QString>> LandlordSettlementsController::exportSummary() const
{
    using SettlementPicks::Kind;
    auto named = [](const QString& fallback, Kind kind, const QList<QJsonObject>& rows, const std::optional<QJsonObject>& chosen,
                    std::optional<qint64> id) {
        QList<QJsonObject> options = rows;
        if (chosen)
            options.append(*chosen);
        return SettlementPicks::resolveFilterName(fallback, SettlementPicks::nameKeys(kind), options, id);
    };
    const SettlementFilters& f = filters();
    const QString dates = f.dateFrom && f.dateTo ? *f.dateFrom + QStringLiteral(" to ") + *f.dateTo : QStringLiteral("All dates");
    return {
        {QStringLiteral("Landlord"), named(QStringLiteral("All landlords"), Kind::Landlord, _landlords->rows(), chosenLandlord(), f.landlordId)},
        {QStringLiteral("Property"), named(QStringLiteral("All properties"), Kind::Property, _properties->rows(), chosenProperty(), f.propertyId)},
        {QStringLiteral("Unit"), named(QStringLiteral("All units"), Kind::Unit, _units, chosenUnit(), f.unitId)},
        {QStringLiteral("Status"), f.status ? *f.status : QStringLiteral("All statuses")},
        {QStringLiteral("Date Range"), dates},
    };
}

// ---- changes ----------------------------------------------------------------

QCoro::Task<bool> LandlordSettlementsController::runChange(QString refusedText, QString fallback,
                                                           std::function<QCoro::Task<QJsonObject>()> call)
{
    auto outcome = std::make_shared<ChangeOutcome>();
    ChangeOperation op(this, kSettlementsTag);
    op.request = [call, outcome]() -> QCoro::Task<ChangeReply> {
        QJsonObject body;
        try {
            body = co_await call();
        } catch (...) {
            outcome->serverAnswered = settleServerAnswered(std::current_exception());
            throw;
        }
        outcome->serverAnswered = true;
        ChangeReply reply;
        // Done means the server said success; a message merely naming the state is no success.
        reply.accepted = body.value(QStringLiteral("success")) == QJsonValue(true);
        const QJsonValue message = body.value(QStringLiteral("message"));
        if (!message.isUndefined() && !message.isNull())
            reply.message = json::str(message);
        co_return reply;
    };
    op.refusedText = refusedText;
    op.failureFallback = fallback;
    op.thenAwait([this] { return fetchSettlements(); });
    QPointer<LandlordSettlementsController> self(this);
    const bool done = co_await op.run();
    // A refusal may mean the row moved on (approved or paid already): show its real status.
    if (!done && self && outcome->serverAnswered)
        co_await self->fetchSettlements();
    co_return done;
}

QCoro::Task<bool> LandlordSettlementsController::approveSettlement(qint64 id, std::optional<QString> notes)
{
    AgentLandlordSettlementsApiService* api = _api;
    std::function<QCoro::Task<QJsonObject>()> call = [api, id, notes] { return api->approveSettlement(id, notes); };
    co_return co_await runChange(QStringLiteral("Failed to approve settlement"), QStringLiteral("Failed to approve settlement."), call);
}

QCoro::Task<bool> LandlordSettlementsController::markSettlementPaid(qint64 id, QString paymentMethod,
                                                                    std::optional<qint64> bankAccountId,
                                                                    std::optional<QString> notes)
{
    AgentLandlordSettlementsApiService* api = _api;
    std::function<QCoro::Task<QJsonObject>()> call = [api, id, paymentMethod, bankAccountId, notes] {
        return api->markSettlementPaid(id, paymentMethod, bankAccountId, notes);
    };
    co_return co_await runChange(QStringLiteral("Failed to process settlement payout"),
                                 QStringLiteral("Failed to process settlement payout."), call);
}

// ---- the export -------------------------------------------------------------

QueryParams LandlordSettlementsController::exportQuery(const SettlementFilters& f, const QString& format)
{
    QueryParams query;
    query.append({QStringLiteral("download"), QStringLiteral("true")});
    query.append({QStringLiteral("format"), format});
    if (f.landlordId)
        query.append({QStringLiteral("landlord_id"), QString::number(*f.landlordId)});
    if (f.propertyId)
        query.append({QStringLiteral("property_id"), QString::number(*f.propertyId)});
    if (f.unitId)
        query.append({QStringLiteral("unit_id"), QString::number(*f.unitId)});
    if (f.status && !f.status->isEmpty())
        query.append({QStringLiteral("status"), *f.status});
    if (f.dateFrom && !f.dateFrom->isEmpty())
        query.append({QStringLiteral("date_from"), *f.dateFrom});
    if (f.dateTo && !f.dateTo->isEmpty())
        query.append({QStringLiteral("date_to"), *f.dateTo});
    return query;
}

QCoro::Task<HttpResponse> LandlordSettlementsController::exportSettlements(QString format)
{
    const QueryParams query = exportQuery(filters(), format);
    co_return co_await _api->exportLandlordSettlements(query);
}

ExportSpec LandlordSettlementsController::exportSpec()
{
    ExportSpec spec;
    spec.path = AgentLandlordSettlementsApiService::settlementsPath() + QStringLiteral("/export");
    spec.fileStem = QStringLiteral("agent_landlord_settlements");
    spec.stampFallbackName = false; // the save helper stamps the name once
    spec.loadingText = QStringLiteral("Preparing download...");
    spec.errorPrefix = QStringLiteral("Failed to download settlements: ");
    spec.rawFailureText = true;
    spec.errorTitle = QStringLiteral("Download Error");
    spec.statusMessageFromBody = true;
    spec.statusErrorPrefix = QStringLiteral("Failed to download file (");
    spec.statusErrorSuffix = QStringLiteral(")");
    spec.statusErrorTitle = QStringLiteral("Error");
    spec.logText = QStringLiteral("Settlement export failed: ");
    return spec;
}

QCoro::Task<bool> LandlordSettlementsController::downloadSettlements(ExportFormat format)
{
    QPointer<LandlordSettlementsController> self(this);
    const QString value = format.value;
    ExportFlow::Fetch fetch = [self, value]() -> QCoro::Task<HttpResponse> {
        if (!self)
            throw RequestAborted();
        co_return co_await self->exportSettlements(value);
    };
    const ExportSpec spec = exportSpec();
    co_return co_await _export->runFetched(spec, format, fetch);
}

// ---- batches -------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> LandlordSettlementsController::fetchBatchSettlements()
{
    QPointer<LandlordSettlementsController> self(this);
    SettlementListQuery query = settleQueryOf(filters());
    query.batchProcess = true;
    AgentLandlordSettlementsApiService* api = _api;
    QList<QJsonObject> rows;
    int page = 1;
    int totalPages = 1;
    do {
        const QJsonObject body = co_await api->getLandlordSettlements(page, batchPageSize, query);
        if (!self)
            co_return {};
        const QJsonValue data = body.value(QStringLiteral("data"));
        if ((data.isUndefined() || data.isNull()) && body.value(QStringLiteral("success")) != QJsonValue(true)) {
            const QString message = json::str(body.value(QStringLiteral("message")));
            throw AppException(message.isEmpty() ? QStringLiteral("Failed to fetch batch settlements") : message);
        }
        const QJsonValue inner = data.toObject().value(QStringLiteral("data"));
        int added = 0;
        if (inner.isArray()) {
            for (const QJsonValue& row : inner.toArray()) {
                if (row.isObject()) {
                    rows.append(row.toObject());
                    ++added;
                }
            }
        } else if (inner.isObject()) {
            rows.append(inner.toObject());
            ++added;
        }
        const QJsonObject pagination = data.toObject().value(QStringLiteral("pagination")).toObject();
        totalPages = settleCount(pagination, "totalPages").value_or(page);
        // A page without rows ends the walk, whatever the page count claims.
        if (added == 0)
            break;
        ++page;
    } while (page <= totalPages);
    co_return rows;
}

QJsonObject LandlordSettlementsController::batchBody(const QString& action, const QList<qint64>& ids,
                                                     const std::optional<QString>& paymentMethod,
                                                     std::optional<qint64> bankAccountId)
{
    QJsonObject body;
    body.insert(QStringLiteral("action"), action);
    body.insert(QStringLiteral("include_all"), false);
    if (paymentMethod)
        body.insert(QStringLiteral("payment_method"), *paymentMethod);
    if (paymentMethod == QStringLiteral("bank") && bankAccountId)
        body.insert(QStringLiteral("bank_account_id"), double(*bankAccountId));
    QJsonArray idList;
    for (qint64 id : ids)
        idList.append(double(id));
    body.insert(QStringLiteral("settlement_ids"), idList);
    return body;
}

std::optional<QString> LandlordSettlementsController::extractBatchResponseMessage(const HttpResponse& response)
{
    if (response.body.trimmed().isEmpty())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue message = doc.object().value(QStringLiteral("message"));
    if (!message.isString() || message.toString().isEmpty())
        return std::nullopt;
    return message.toString();
}

QCoro::Task<LandlordSettlementsController::BatchResult> LandlordSettlementsController::processBatchAction(
    QString action, QList<qint64> ids, std::optional<QString> paymentMethod, std::optional<qint64> bankAccountId)
{
    const QJsonObject body = batchBody(action, ids, paymentMethod, bankAccountId);
    AgentLandlordSettlementsApiService* api = _api;
    BatchResult result;
    HttpResponse response;
    try {
        response = co_await api->processBatchAction(body);
    } catch (...) {
        result.message = QStringLiteral("Batch action failed: ") + describeFailure(std::current_exception());
        co_return result;
    }
    const std::optional<QString> message = extractBatchResponseMessage(response);
    if (response.statusCode < 200 || response.statusCode > 299) {
        result.message = message.value_or(QStringLiteral("Batch action failed"));
        co_return result;
    }
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    // A 2xx that says it failed is a failure.
    if (answer.value(QStringLiteral("success")) == QJsonValue(false)) {
        result.message = message.value_or(QStringLiteral("Batch action failed"));
        co_return result;
    }
    result.success = true;
    const QJsonObject data = answer.value(QStringLiteral("data")).toObject();
    const QJsonValue succeeded = data.value(QStringLiteral("succeeded"));
    for (const QJsonValue& id : succeeded.toArray()) {
        if (const std::optional<qint64> n = SettlementRows::idOf(QJsonObject{{QStringLiteral("id"), id}}))
            result.succeeded.append(*n);
    }
    for (const QJsonValue& entry : data.value(QStringLiteral("failed")).toArray()) {
        const QJsonObject failure = entry.toObject();
        const std::optional<qint64> n = SettlementRows::idOf(failure);
        if (n)
            result.failed.append({*n, json::str(failure.value(QStringLiteral("reason")))});
    }
    // Without a list of what was carried out, every id sent counts as done.
    result.done = succeeded.isArray() ? int(result.succeeded.size()) : int(ids.size());
    co_return result;
}

QString LandlordSettlementsController::batchSuccessText(const QString& action, int count)
{
    return QStringLiteral("Successfully %1 %2 settlement%3")
        .arg(action == QLatin1String("approve") ? QStringLiteral("approved") : QStringLiteral("processed"))
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

void LandlordSettlementsController::setBatchProcessing(bool busy)
{
    if (_batchProcessing == busy)
        return;
    _batchProcessing = busy;
    Q_EMIT batchProcessingChanged();
}

void LandlordSettlementsController::clear()
{
    _list->reset();
    _landlords->clear();
    _properties->clear();
    _units.clear();
    _unitsLatest.invalidate();
    _unitsLoading = false;
    _keptLandlord.reset();
    _keptProperty.reset();
    _keptUnit.reset();
    _total.reset();
    Q_EMIT picksChanged();
    Q_EMIT rowsChanged();
}
