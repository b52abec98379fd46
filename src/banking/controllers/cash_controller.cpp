/*
 * Keeps the state behind a cash ledger view: paged rows, two pick-lists, one opened transaction,
 * adjustments and the export. The filters live only in the ledger's query; each setter copies
 * them, changes one field and hands the copy to applyFilters, and the labels, summary and export
 * read them back from there. Both pick-lists go through one path, where fetchPickList handles the
 * loading flag and loadPickList the rows, with tickets deciding which answer still counts. Code
 * that resumes after a pick-list read checks that the controller still exists before it touches a
 * member.
 */
#include "banking/controllers/cash_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/json_readers.h"
#include "foundation/list/detail_load.h"
#include "lookups/api/lookups_api_service.h"

#include <QPointer>

namespace {
const QString kCashTag = QStringLiteral("cash");

// Registers a service only when none is there, so controllers made later share the same one. The
// pointer is borrowed: the controller never deletes it.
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
    // An empty search is passed on as no search at all, not as an empty text to match.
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
    // Must come before setUp, which captures this pointer for the ledger's fetch and takes its
    // HTTP helper for the export.
    _api = cashRegisteredApi();
    _tenants.loader = std::move(tenants);
    _properties.loader = std::move(properties);
    setUp();
}

void CashController::setUp()
{
    CashApiService* api = _api;
    // Captures the service and not the controller, so a page request under way uses no controller
    // member. Of the query only the filters are sent; its search text is left out.
    CashLedgerList::Fetch fetch = [api](CashQuery q, int page, int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        const CashPage answer = co_await api->getCashTransactions(page, limit, q.filters);
        PageTotals totals;
        // A missing or unreadable total counts as 0, while a missing page count leaves the field
        // at its default instead of forcing a number on it.
        totals.total = int(intFromJson(answer.pagination.value(QStringLiteral("total"))).value_or(0));
        if (const auto pages = intFromJson(answer.pagination.value(QStringLiteral("totalPages"))))
            totals.totalPages = int(*pages);
        FetchedPage<QJsonObject> out;
        out.rows = answer.data;
        out.totals = totals;
        co_return out;
    };
    CashLedgerList::Options options;
    options.pageSize = firstPageSize;
    options.tag = kCashTag;
    options.texts.fallback = QStringLiteral("Failed to fetch cash transactions");
    options.texts.keepRows = true;
    options.texts.recordShownText = true;
    _ledger = new CashLedgerList(options, fetch, this);
    _detail = new DetailState(QString(), {}, this);
    _export = new ExportFlow(&_api->http(), this);
    // isLoadingDetails is read from the detail state but announced through detailsChanged. Without
    // this relay, a change of loading alone would not reach bound views.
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
    // The three reads start without waiting for one another, so a slow pick-list does not hold
    // back the ledger.
    fireAndForget(fetchTenantsForDropdown(), kCashTag);
    fireAndForget(fetchPropertiesForDropdown(), kCashTag);
    fireAndForget(_ledger->refresh(), kCashTag);
}

void CashController::onClose() { clear(); }

// ---- filters -------------------------------------------------------------------

QCoro::Task<void> CashController::applyFilters(CashFilters filters, bool load)
{
    CashQuery q;
    q.filters = std::move(filters);
    // Without a load the filters are only stored: filters() returns them at once, while no request
    // is started for them. The caller still gets a task it can await, one that has already
    // finished.
    if (load)
        return _ledger->applyFilters(q);
    _ledger->storeFilters(q);
    return finishedTask();
}

// filters() refers to the ledger's own query, so the change is made on a copy; the other four
// filters are carried over unchanged.
QCoro::Task<void> CashController::setTransactionType(QString type)
{
    CashFilters f = filters();
    f.transactionType = type;
    return applyFilters(f);
}

QCoro::Task<void> CashController::setTenantId(std::optional<qint64> id)
{
    CashFilters f = filters();
    f.tenantId = id;
    return applyFilters(f);
}

QCoro::Task<void> CashController::setPropertyId(std::optional<qint64> id)
{
    CashFilters f = filters();
    f.propertyId = id;
    return applyFilters(f);
}

QCoro::Task<void> CashController::setStartDate(std::optional<QString> date)
{
    CashFilters f = filters();
    // With no end date held, a new start date gives false || false and is only stored; setting the
    // end date afterwards then loads page 1 with both. Clearing gives true, since removing a bound
    // changes the matching rows by itself.
    const bool load = f.endDate.has_value() || !date.has_value();
    f.startDate = std::move(date);
    return applyFilters(f, load);
}

QCoro::Task<void> CashController::setEndDate(std::optional<QString> date)
{
    CashFilters f = filters();
    const bool load = f.startDate.has_value() || !date.has_value();
    f.endDate = std::move(date);
    return applyFilters(f, load);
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
    // An unforced call ends here while a read runs or rows are held, and its search text is then
    // ignored. An empty result does not count as loaded, so the next unforced call reads again.
    if (!forceFetch && (list->loading || !list->rows.isEmpty()))
        co_return;
    // Stored before the run because loadPickList takes the text from here when it starts. If "an"
    // is being read when "ann" is typed, the follow-up read finds "ann".
    list->search = search;
    // Only the first of several overlapping calls raises the flag and signals, so typing on does
    // not announce loading again.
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
    // self is tested first because list points into the controller, which may be gone after the
    // wait. The flag stays up while another read runs, and if clear() has already lowered it no
    // second signal is sent.
    if (self && !list->latest.isRunning() && list->loading) {
        list->loading = false;
        Q_EMIT(this->*changed)();
    }
}

QCoro::Task<void> CashController::loadPickList(PickList* list, QString failureText, void (CashController::*changed)(),
                                               LatestRequest::Ticket ticket)
{
    // Local copies keep the reader alive across the wait even if the controller is destroyed, and
    // keep a later search from changing the text of this read.
    PickLoader reader = list->loader;
    const QString text = list->search;
    QPointer<CashController> self(this);
    std::exception_ptr failure;
    try {
        QList<QJsonObject> rows = co_await reader(text);
        // An outdated answer is dropped without a word, leaving the rows as they are.
        if (!self || !ticket.isCurrent())
            co_return;
        list->rows = std::move(rows);
        Q_EMIT(this->*changed)();
    } catch (...) {
        // Kept until after the block, where a failure must pass the same two checks as a success
        // before it is shown. The rows already held stay in place.
        failure = std::current_exception();
    }
    if (failure && self && ticket.isCurrent())
        fireAndForget(DialogBridge::showErrorDialog(failureText + describeFailure(failure), QStringLiteral("Error")),
                      kCashTag);
}

// ---- labels ------------------------------------------------------------------

std::optional<qint64> CashController::pickRowId(const QJsonObject& row)
{
    return json::rowId(row);
}

QString CashController::tenantLabel(const QJsonObject& row)
{
    // Only a missing or null key counts as absent. A row with id 7 and an empty "name" therefore
    // does not go on to "tenant_name"; its label ends as "Tenant 7".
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
    // Trimming removes the joining space when one name part is empty: " Lee" becomes "Lee". With
    // both parts empty nothing remains, and the id is used.
    label = label.trimmed();
    return label.isEmpty() ? QStringLiteral("Tenant ") + json::str(row.value(QStringLiteral("id"))) : label;
}

QString CashController::propertyLabel(const QJsonObject& row)
{
    // The first key present wins, even when its text is empty; the fixed word is used only when
    // both are missing or null.
    for (const char* key : {"property_name", "name"}) {
        const QJsonValue v = row.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return json::str(v);
    }
    return QStringLiteral("Property");
}

std::optional<QJsonObject> CashController::pickRow(const QList<QJsonObject>& rows, std::optional<qint64> id)
{
    return json::rowWithId(rows, id);
}

QString CashController::tenantFilterText() const
{
    const auto row = pickRow(_tenants.rows, filters().tenantId);
    return row ? tenantLabel(*row) : QStringLiteral("All Tenants");
}

QString CashController::propertyFilterText() const
{
    const auto row = pickRow(_properties.rows, filters().propertyId);
    return row ? propertyLabel(*row) : QStringLiteral("All Properties");
}

QList<QPair<QString, QString>> CashController::appliedFilterSummary() const
{
    QList<QPair<QString, QString>> out;
    // The type has no optional: an empty text means that no type is chosen.
    if (!filters().transactionType.isEmpty())
        out.append({QStringLiteral("Type"), filters().transactionType});
    if (filters().tenantId) {
        // The filter can be in force while its row is not in the pick-list, for instance before
        // the list has loaded or after a search replaced its rows. The summary then shows the
        // number, such as "ID: 12".
        const auto row = pickRow(_tenants.rows, filters().tenantId);
        out.append({QStringLiteral("Tenant"), row ? tenantLabel(*row) : QStringLiteral("ID: ") + QString::number(*filters().tenantId)});
    }
    if (filters().propertyId) {
        const auto row = pickRow(_properties.rows, filters().propertyId);
        out.append({QStringLiteral("Property"),
                    row ? propertyLabel(*row) : QStringLiteral("ID: ") + QString::number(*filters().propertyId)});
    }
    if (filters().startDate)
        out.append({QStringLiteral("Start Date"), *filters().startDate});
    if (filters().endDate)
        out.append({QStringLiteral("End Date"), *filters().endDate});
    return out;
}

// ---- details -----------------------------------------------------------------

QCoro::Task<void> CashController::fetchTransactionDetails(QString id)
{
    // Emptied and announced before the request starts, so the previous transaction is not shown
    // while the new one loads.
    _details = QJsonObject();
    Q_EMIT detailsChanged();
    CashApiService* api = _api;
    DetailLoadSteps<QJsonObject> steps;
    steps.request = [api, id]() -> QCoro::Task<DetailAnswer<QJsonObject>> {
        const QJsonObject details = co_await api->getCashTransactionDetails(id);
        // An empty object is treated as a refusal, not as a transaction with blank fields.
        co_return details.isEmpty() ? DetailAnswer<QJsonObject>::refused({}) : DetailAnswer<QJsonObject>::of(details);
    };
    // A record without an id is the one asked for.
    steps.idOf = [id](const QJsonObject& d) {
        const QJsonValue v = d.value(QStringLiteral("id"));
        return v.isUndefined() || v.isNull() ? id : json::str(v);
    };
    steps.take = [this](const std::optional<QJsonObject>& details) {
        // With nothing to take, _details stays the empty object set at the start.
        if (!details)
            return;
        _details = *details;
        Q_EMIT detailsChanged();
    };
    steps.failed = [](std::exception_ptr failure) {
        fireAndForget(ErrorUtils::showError(failure, QStringLiteral("Failed to fetch transaction details")), kCashTag);
    };
    // The steps live in this coroutine until the load ends, which keeps the captured id and
    // service pointer valid. The guarded pointer lets the load notice that the controller has
    // gone.
    co_await loadDetail<QJsonObject>(QPointer<QObject>(this), _detail, id, steps);
}

// ---- changes -----------------------------------------------------------------

QCoro::Task<bool> CashController::addAdjustment(QString type, Money amount)
{
    // Only the exact text "debit" flips the sign: 50 is sent as -50, and with any other type as
    // 50. Callers pass the amount unsigned, because a debit of -50 would go out as 50.
    const Money signedAmount = type == QLatin1String("debit") ? -amount : amount;
    ChangeOperation op(this, kCashTag);
    CashApiService* api = _api;
    // The request reports failure by throwing; reaching the empty reply means that the adjustment
    // was recorded.
    op.request = [api, signedAmount]() -> QCoro::Task<ChangeReply> {
        co_await api->addCashAdjustment(signedAmount);
        co_return ChangeReply{};
    };
    op.failureFallback = QStringLiteral("Failed to record cash adjustment");
    // The dialog reloads the rows and tells the success itself.
    co_return co_await op.run();
}

QCoro::Task<bool> CashController::exportTransactions(QString format)
{
    // A format outside the standard ones is still exported, with its raw text standing in for all
    // three fields.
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
    // Copied when the export is asked for, so a filter changed meanwhile does not alter the file.
    // No page or size is passed along, so the export is not tied to the page shown.
    const CashFilters filters = this->filters();
    ExportFlow::Fetch fetch = [api, format, filters]() { return api->downloadCashTransactions(format, filters); };
    co_return co_await _export->runFetched(spec, chosen, fetch);
}

// Invalidating the tickets keeps a pick-list read still under way from refilling the emptied rows
// or showing its error. The search texts may stay, since fetchPickList overwrites them before the
// next read. The signals come last so that listeners find all the fields already emptied.
void CashController::clear()
{
    _ledger->reset();
    _tenants.latest.invalidate();
    _properties.latest.invalidate();
    _detail->clear();
    _tenants.rows.clear();
    _tenants.loading = false;
    _properties.rows.clear();
    _properties.loading = false;
    _details = QJsonObject();
    Q_EMIT tenantsChanged();
    Q_EMIT propertiesChanged();
    Q_EMIT detailsChanged();
}
