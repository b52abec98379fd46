/*
 * Runs the landlord's settlements list, the settlement ledger, their downloads and the record of
 * one opened settlement. The constructor builds two paged lists, each with a fetch function that
 * turns the list's query into request parameters, calls the service and checks the reply. Most
 * public methods then just pass work to one of these lists. Downloads read the same stored queries
 * as the lists, so they follow the current filters. Details go through loadDetail(), which reports
 * back through setSelected(). The lists and the export flow are children of the controller, while
 * the service is borrowed.
 */
#include "landlord_portal/controllers/landlord_portal_settlements_controller.h"

#include "foundation/async.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/detail_state.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "foundation/strict_json.h"
#include "landlord_portal/api/landlord_api_service.h"

#include <QJsonArray>
#include <cmath>
#include <utility>

namespace {

const QString kSettlementsTag = QStringLiteral("LandlordPortalSettlements");
// The period choice that means no limit; landlordAddFilter() leaves it out of requests.
const QString kAllTime = QStringLiteral("all_time");

// Leaves out a filter that is unset or empty. With `period` true it also leaves out "all_time", so
// status "paid" with period "all_time" adds only status=paid.
void landlordAddFilter(QueryParams& q, const char* key, const std::optional<QString>& value, bool period = false)
{
    if (!value || value->isEmpty() || (period && *value == kAllTime))
        return;
    q.append({QString::fromLatin1(key), *value});
}

// A ledger count the reply must send as an integer (a text or a fraction fails the page).
qint64 ledgerInteger(const QJsonObject& page, const char* key)
{
    // JSON numbers are held as doubles here, so a whole number is one that equals its truncated
    // self: 12 passes and 12.5 throws. A missing key or a null is not a double and throws too.
    const QJsonValue v = page.value(QLatin1String(key));
    if (!v.isDouble() || v.toDouble() != std::trunc(v.toDouble()))
        throw JsonTypeError(std::string("type error: the ledger's \"") + key + "\" is not an integer");
    return qint64(v.toDouble());
}

// The held rows' ids; rows without one never match.
template <class Row, class IdOf>
void appendNewRows(QList<Row>& held, const QList<Row>& page, IdOf idOf)
{
    QList<QJsonValue> ids;
    for (const Row& row : held)
        if (const QJsonValue id = idOf(row); !id.isNull() && !id.isUndefined())
            ids.append(id);
    // Rows can move between pages while the user loads more, so a page may repeat rows already
    // held. Held ids 7 and 8 with a page of 8 and 9 give 7, 8, 9. The comparison is by JSON type
    // as well as value, so the number 7 and the text "7" differ. Rows are compared with those held
    // before the call, not with each other.
    for (const Row& row : page) {
        const QJsonValue id = idOf(row);
        if (!id.isNull() && !id.isUndefined() && ids.contains(id))
            continue;
        held.append(row);
    }
}

// `noun` is placed in the middle of both messages, so it has to read well after "Loading" and
// after "fetching".
ListPaging::Texts landlordListTexts(const QString& noun, const QString& refused)
{
    ListPaging::Texts t;
    t.logText = QStringLiteral("[LandlordPortal] Loading %1 failed: ").arg(noun);
    t.prefix = QStringLiteral("An error occurred while fetching %1: ").arg(noun);
    t.refused = refused;
    t.keepRows = true;
    return t;
}

ChoiceOption landlordChoice(const char* value, const char* label)
{
    return {QString::fromLatin1(value), QString::fromLatin1(label)};
}

} // namespace

// A null `api` selects the registered service. One that is passed in stays the caller's and must
// outlive the controller.
LandlordPortalSettlementsController::LandlordPortalSettlementsController(LandlordApiService* api)
    : _api(api ? api : &LandlordApiService::registered())
{
    // A plain copy of the pointer lets the fetch functions below work without capturing the
    // controller.
    LandlordApiService* service = _api;

    LandlordSettlementsList::Options settlements;
    settlements.pageSize = 5;
    settlements.tag = kSettlementsTag;
    settlements.texts = landlordListTexts(QStringLiteral("settlements"), QStringLiteral("Failed to fetch settlements"));
    settlements.joinsSameLoad = true;
    // Hands the query back unchanged, so a refresh keeps the search text and the filters.
    settlements.refreshStartsOver = [](const LandlordSettlementsQuery& q) { return q; };
    settlements.appendRows = [](QList<Settlement>& held, const QList<Settlement>& page) {
        appendNewRows(held, page, [](const Settlement& s) { return strictjson::orNull(s.id); });
    };
    // The query and the numbers are taken by value because the coroutine still needs its arguments
    // after the caller's have gone. `service` is read through the closure, which therefore has to
    // live until the coroutine ends.
    LandlordSettlementsList::Fetch fetchSettlements = [service](LandlordSettlementsQuery q, int page,
                                                                int limit) -> QCoro::Task<FetchedPage<Settlement>> {
        const QueryParams query = settlementsQuery(q, page, limit);
        const SettlementResponse reply = co_await service->getSettlements(query);
        // Refused only when success is not true and there are no items either. A reply with items
        // is accepted even without a success flag, and success without items counts as an empty
        // page.
        if (reply.success != true && !reply.items)
            throw ListRefused(reply.message.value_or(QString()));
        FetchedPage<Settlement> out;
        out.rows = reply.items.value_or(QList<Settlement>());
        // The reply's own figures go in together with the number of rows received and the limit
        // that was asked for.
        const PageTotals::Reply figures{reply.page, reply.total, reply.limit, reply.totalPages};
        out.totals = PageTotals::offered(figures, int(out.rows.size()), limit);
        co_return out;
    };
    // The controller is the Qt parent and deletes the list. The options and the fetch function are
    // moved, so neither may be used below this line.
    _settlements = new LandlordSettlementsList(std::move(settlements), std::move(fetchSettlements), this);
    _settlements->acceptPageSizes({5, 10, 20, 50});

    LandlordLedgerList::Options ledger;
    ledger.pageSize = 5;
    ledger.tag = kSettlementsTag;
    ledger.texts = landlordListTexts(QStringLiteral("settlement ledger"), QStringLiteral("Failed to fetch settlement ledger"));
    ledger.joinsSameLoad = true;
    ledger.refreshStartsOver = [](const LandlordLedgerQuery& q) { return q; };
    ledger.appendRows = [](QList<QJsonObject>& held, const QList<QJsonObject>& page) {
        appendNewRows(held, page, [](const QJsonObject& e) { return e.value(QStringLiteral("id")); });
    };
    // Stricter than the settlements fetch: the ledger arrives as plain JSON, so every field used
    // for paging is checked here, and one of the wrong kind fails the page with a JsonTypeError.
    LandlordLedgerList::Fetch fetchLedger = [service](LandlordLedgerQuery q, int page,
                                                      int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        const QueryParams query = ledgerQuery(q, page, limit);
        const QJsonObject reply = co_await service->getSettlementLedger(query);
        const QJsonValue items = reply.value(QStringLiteral("items"));
        if (!items.isArray())
            throw JsonTypeError("type error: the ledger's \"items\" is not a list");
        const QJsonValue pages = reply.value(QStringLiteral("totalPages"));
        if (!pages.isDouble())
            throw JsonTypeError("type error: the ledger's \"totalPages\" is not a number");
        PageTotals::Reply figures;
        figures.total = ledgerInteger(reply, "total");
        figures.page = ledgerInteger(reply, "page");
        figures.limit = ledgerInteger(reply, "limit");
        // totalPages only has to be a number, and a fraction is cut off: 2.5 becomes 2. The other
        // three counts must be whole.
        figures.totalPages = qint64(pages.toDouble());
        FetchedPage<QJsonObject> out;
        for (const QJsonValue& row : items.toArray()) {
            // One entry that is not an object fails the whole page, and the rows gathered so far
            // are dropped with it.
            if (!row.isObject())
                throw JsonTypeError("type error: a ledger entry is not an object");
            out.rows.append(row.toObject());
        }
        out.totals = PageTotals::offered(figures, int(out.rows.size()), limit);
        co_return out;
    };
    _ledger = new LandlordLedgerList(std::move(ledger), std::move(fetchLedger), this);
    _ledger->acceptPageSizes({5, 10, 20, 50});

    // Shares the service's HttpHelper rather than making its own, so the service has to outlive
    // the flow.
    _export = new ExportFlow(&_api->http(), this);

    // The list has one signal for any query change, and this splits it by comparing with the last
    // query seen. Clearing a search and a status together emits both signals, while a change to
    // the status alone emits only filtersChanged.
    connect(_settlements, &PagedListBase::queryChanged, this, [this] {
        const LandlordSettlementsQuery q = _settlements->query();
        if (q.search != _lastQuery.search)
            Q_EMIT searchQueryChanged();
        if (q.status != _lastQuery.status || q.period != _lastQuery.period)
            Q_EMIT filtersChanged();
        // Stored after the comparisons; stored earlier, it would make every comparison equal and
        // no signal would go out.
        _lastQuery = q;
    });
    connect(_ledger, &PagedListBase::queryChanged, this, [this] {
        const LandlordLedgerQuery q = _ledger->query();
        if (q.search != _lastLedgerQuery.search)
            Q_EMIT ledgerSearchQueryChanged();
        if (q.entryType != _lastLedgerQuery.entryType || q.period != _lastLedgerQuery.period)
            Q_EMIT ledgerFiltersChanged();
        _lastLedgerQuery = q;
    });
    connect(_export, &ExportFlow::busyChanged, this, &LandlordPortalSettlementsController::exportingChanged);
}

LandlordPortalSettlementsController::~LandlordPortalSettlementsController() = default;

LandlordPortalSettlementsController& LandlordPortalSettlementsController::registered()
{
    return Registry::instance().find<LandlordPortalSettlementsController>();
}

// Starts the settlements list only. The ledger is not requested until one of its own methods is
// called.
void LandlordPortalSettlementsController::onInit() { fireAndForget(fetchSettlements(), kSettlementsTag); }

// ---- the settlements list

bool LandlordPortalSettlementsController::hasSettlementFilters() const
{
    const LandlordSettlementsQuery& q = _settlements->query();
    // A search made of spaces alone does not count as a filter.
    return q.status || q.period || !q.search.trimmed().isEmpty();
}

// Like most methods below, this returns the list's own task instead of awaiting it, so the caller
// waits on the list directly.
QCoro::Task<void> LandlordPortalSettlementsController::fetchSettlements() { return _settlements->showPage(1); }
QCoro::Task<void> LandlordPortalSettlementsController::refreshSettlements() { return _settlements->refresh(); }
QCoro::Task<void> LandlordPortalSettlementsController::searchSettlements(QString text)
{
    return _settlements->search(std::move(text));
}

// Changes one field in a copy of the stored query, so the period and the search text survive.
// nullopt removes the status filter. applyFilters() later passes the stored query back to the
// list.
void LandlordPortalSettlementsController::setSelectedStatus(std::optional<QString> status)
{
    LandlordSettlementsQuery q = _settlements->query();
    q.status = std::move(status);
    _settlements->storeFilters(q);
}

void LandlordPortalSettlementsController::setSelectedPeriod(std::optional<QString> period)
{
    LandlordSettlementsQuery q = _settlements->query();
    q.period = std::move(period);
    _settlements->storeFilters(q);
}

QCoro::Task<void> LandlordPortalSettlementsController::applyFilters()
{
    return _settlements->applyFilters(_settlements->query());
}

QCoro::Task<void> LandlordPortalSettlementsController::resetSettlementFilters() { return _settlements->clearQuery(); }
void LandlordPortalSettlementsController::goToPage(int page) { _settlements->goToPage(page); }
void LandlordPortalSettlementsController::changePageSize(int size) { _settlements->changePageSize(size); }

// With `append` the list is asked for more rows to go with those held; without it the next page is
// opened, so page 2 leads to page 3. No upper bound is checked here.
QCoro::Task<void> LandlordPortalSettlementsController::loadNextPage(bool append)
{
    if (append)
        return _settlements->loadMore();
    return _settlements->openPage(_settlements->state()->page() + 1);
}

QCoro::Task<void> LandlordPortalSettlementsController::loadPreviousPage()
{
    return _settlements->openPage(_settlements->state()->page() - 1);
}

// ---- the ledger

bool LandlordPortalSettlementsController::hasLedgerFilters() const
{
    const LandlordLedgerQuery& q = _ledger->query();
    return q.entryType || q.period || !q.search.trimmed().isEmpty();
}

QCoro::Task<void> LandlordPortalSettlementsController::fetchLedger() { return _ledger->showPage(1); }
QCoro::Task<void> LandlordPortalSettlementsController::refreshLedger() { return _ledger->refresh(); }
QCoro::Task<void> LandlordPortalSettlementsController::searchLedger(QString text) { return _ledger->search(std::move(text)); }

// Works like setSelectedStatus(), on the ledger's own query: the two lists share no filters.
void LandlordPortalSettlementsController::setSelectedEntryType(std::optional<QString> type)
{
    LandlordLedgerQuery q = _ledger->query();
    q.entryType = std::move(type);
    _ledger->storeFilters(q);
}

void LandlordPortalSettlementsController::setSelectedLedgerPeriod(std::optional<QString> period)
{
    LandlordLedgerQuery q = _ledger->query();
    q.period = std::move(period);
    _ledger->storeFilters(q);
}

QCoro::Task<void> LandlordPortalSettlementsController::applyLedgerFilters() { return _ledger->applyFilters(_ledger->query()); }
QCoro::Task<void> LandlordPortalSettlementsController::resetLedgerFilters() { return _ledger->clearQuery(); }
void LandlordPortalSettlementsController::goToLedgerPage(int page) { _ledger->goToPage(page); }
void LandlordPortalSettlementsController::changeLedgerPageSize(int size) { _ledger->changePageSize(size); }

QCoro::Task<void> LandlordPortalSettlementsController::loadNextLedgerPage(bool append)
{
    if (append)
        return _ledger->loadMore();
    return _ledger->openPage(_ledger->state()->page() + 1);
}

QCoro::Task<void> LandlordPortalSettlementsController::loadPreviousLedgerPage()
{
    return _ledger->openPage(_ledger->state()->page() - 1);
}

// ---- choices

const QList<ChoiceOption>& LandlordPortalSettlementsController::statusOptions()
{
    static const QList<ChoiceOption> options{landlordChoice("draft", "Draft"),       landlordChoice("pending", "Pending"),
                                             landlordChoice("calculated", "Calculated"), landlordChoice("approved", "Approved"),
                                             landlordChoice("paid", "Paid"),           landlordChoice("cancelled", "Cancelled")};
    return options;
}

// "all_time" can be chosen and has a label, but the query builders never send it.
const QList<ChoiceOption>& LandlordPortalSettlementsController::periodOptions()
{
    static const QList<ChoiceOption> options{
        landlordChoice("this_week", "This Week"),         landlordChoice("this_month", "This Month"),
        landlordChoice("last_month", "Last Month"),       landlordChoice("last_4_months", "Last 4 Months"),
        landlordChoice("last_6_months", "Last 6 Months"), landlordChoice("this_year", "This Year"),
        landlordChoice("last_year", "Last Year"),         landlordChoice("last_5_years", "Last 5 Years"),
        landlordChoice("past_one_year", "Past One Year"), landlordChoice("past_one_month", "Past One Month"),
        landlordChoice("all_time", "All Time")};
    return options;
}

const QList<ChoiceOption>& LandlordPortalSettlementsController::entryTypeOptions()
{
    static const QList<ChoiceOption> options{landlordChoice("credit", "Credit"), landlordChoice("debit", "Debit"),
                                             landlordChoice("adjustment", "Adjustment")};
    return options;
}

// A value missing from the options is shown as it stands instead of being hidden. "last_year"
// gives "Last Year", an unknown "q3" gives "q3", and an unset or empty value gives the fallback.
// An option with an empty label shows its value.
QString LandlordPortalSettlementsController::filterLabel(const std::optional<QString>& value,
                                                         const QList<ChoiceOption>& options, const QString& fallback)
{
    if (!value || value->isEmpty())
        return fallback;
    for (const ChoiceOption& o : options)
        if (o.value == *value)
            return o.label.isEmpty() ? o.value : o.label;
    return *value;
}

// ---- queries and downloads

QueryParams LandlordPortalSettlementsController::settlementsQuery(const LandlordSettlementsQuery& q, int page, int limit)
{
    QueryParams out{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    landlordAddFilter(out, "status", q.status);
    landlordAddFilter(out, "period", q.period, true);
    if (!q.search.isEmpty())
        out.append({QStringLiteral("search"), q.search});
    return out;
}

// Same layout as settlementsQuery(), with entry_type in place of status.
QueryParams LandlordPortalSettlementsController::ledgerQuery(const LandlordLedgerQuery& q, int page, int limit)
{
    QueryParams out{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    landlordAddFilter(out, "entry_type", q.entryType);
    landlordAddFilter(out, "period", q.period, true);
    if (!q.search.isEmpty())
        out.append({QStringLiteral("search"), q.search});
    return out;
}

// Carries no page or limit, so the export request is not tied to the page on screen. The search is
// trimmed first, and one of spaces alone becomes empty and is left out.
QueryParams LandlordPortalSettlementsController::settlementsExportQuery(const LandlordSettlementsQuery& q,
                                                                        const QString& format)
{
    QueryParams out{{QStringLiteral("download"), QStringLiteral("true")}, {QStringLiteral("format"), format}};
    landlordAddFilter(out, "status", q.status);
    landlordAddFilter(out, "period", q.period, true);
    landlordAddFilter(out, "search", q.search.trimmed());
    return out;
}

QueryParams LandlordPortalSettlementsController::ledgerExportQuery(const LandlordLedgerQuery& q, const QString& format)
{
    QueryParams out{{QStringLiteral("download"), QStringLiteral("true")}, {QStringLiteral("format"), format}};
    landlordAddFilter(out, "entry_type", q.entryType);
    landlordAddFilter(out, "period", q.period, true);
    landlordAddFilter(out, "search", q.search.trimmed());
    return out;
}

// Reads the stored query at the moment of the call, so the request follows the filters as they are
// then.
QCoro::Task<HttpResponse> LandlordPortalSettlementsController::exportSettlements(QString format)
{
    return _api->exportSettlements(settlementsExportQuery(_settlements->query(), format));
}

QCoro::Task<HttpResponse> LandlordPortalSettlementsController::exportLedger(QString format)
{
    return _api->exportSettlementLedger(ledgerExportQuery(_ledger->query(), format));
}

namespace {

// Shared by both downloads, with the settlements path as the starting value; the ledger replaces
// only the path and the error prefix.
ExportSpec landlordExportSpec(const QString& errorPrefix)
{
    ExportSpec spec = ExportSpec::fileDownload(QStringLiteral("landlord_settlements"), errorPrefix,
                                               QStringLiteral("[LandlordPortal] Download failed: "));
    spec.path = QString::fromLatin1(LandlordApiService::kBase) + QStringLiteral("/settlements/export");
    return spec;
}

} // namespace

ExportSpec LandlordPortalSettlementsController::settlementsExportSpec()
{
    return landlordExportSpec(QStringLiteral("Failed to download settlements: "));
}

ExportSpec LandlordPortalSettlementsController::ledgerExportSpec()
{
    ExportSpec spec = landlordExportSpec(QStringLiteral("Failed to download settlement ledger: "));
    // With the service's base this gives "/api/landlord/settlements/ledger/export".
    spec.path = QString::fromLatin1(LandlordApiService::kBase) + QStringLiteral("/settlements/ledger/export");
    return spec;
}

const QList<ExportFormat>& LandlordPortalSettlementsController::exportFormats() { return ExportFormats::named(); }

// The filters are read when the flow calls `fetch`, not when the download is requested. `spec` and
// `fetch` are named locals so that they last as long as the awaited flow.
QCoro::Task<bool> LandlordPortalSettlementsController::downloadSettlements(ExportFormat format)
{
    QPointer<LandlordPortalSettlementsController> self(this);
    const QString value = format.value;
    ExportFlow::Fetch fetch = [self, value]() -> QCoro::Task<HttpResponse> {
        // The flow may call this after the controller has been destroyed. Throwing RequestAborted
        // ends the download without touching the dead object.
        if (!self)
            throw RequestAborted();
        co_return co_await self->exportSettlements(value);
    };
    const ExportSpec spec = settlementsExportSpec();
    co_return co_await _export->runFetched(spec, format, fetch);
}

// Follows the same steps as downloadSettlements(), but with the ledger's query and spec.
QCoro::Task<bool> LandlordPortalSettlementsController::downloadLedger(ExportFormat format)
{
    QPointer<LandlordPortalSettlementsController> self(this);
    const QString value = format.value;
    ExportFlow::Fetch fetch = [self, value]() -> QCoro::Task<HttpResponse> {
        if (!self)
            throw RequestAborted();
        co_return co_await self->exportLedger(value);
    };
    const ExportSpec spec = ledgerExportSpec();
    co_return co_await _export->runFetched(spec, format, fetch);
}

// ---- one settlement

void LandlordPortalSettlementsController::setSelected(std::optional<Settlement> settlement)
{
    // Clearing an empty selection emits nothing. Setting a settlement always emits, even for the
    // one already selected, because the records are not compared.
    if (!settlement && !_selected)
        return;
    _selected = std::move(settlement);
    Q_EMIT selectedSettlementChanged();
}

// Loads one settlement into `state` and mirrors the result in the selected settlement. The request
// step captures only the service and the id, while dropShown and take use the controller directly
// and so may run only while it exists.
QCoro::Task<void> LandlordPortalSettlementsController::fetchSettlementDetails(DetailState* state, QString id)
{
    QPointer<LandlordPortalSettlementsController> self(this);
    LandlordApiService* api = _api;
    DetailLoadSteps<Settlement> steps;
    steps.request = [api, id]() -> QCoro::Task<DetailAnswer<Settlement>> {
        const SettlementResponse reply = co_await api->getSettlementById(id);
        // Needs both a true success and a record; success without data is refused as well. The
        // fixed text is used only when the reply has no message at all, so an empty message is
        // passed on as it is.
        if (reply.success == true && reply.data)
            co_return DetailAnswer<Settlement>::of(*reply.data);
        co_return DetailAnswer<Settlement>::refused(reply.message.value_or(QStringLiteral("Failed to fetch settlement details")));
    };
    // A record without an id gives an empty string, which matches no real id.
    steps.idOf = [](const Settlement& s) { return s.id ? QString::number(*s.id) : QString(); };
    steps.dropShown = [this] { setSelected(std::nullopt); };
    steps.take = [this](const std::optional<Settlement>& s) { setSelected(s); };
    steps.reportFailures(QStringLiteral("An error occurred while fetching settlement details: "), kSettlementsTag);
    // A count, not a flag, because detail loads can overlap. Two at once go 0, 1, 2, 1, 0, whereas
    // a flag would be cleared by the first to finish.
    ++_detailLoads;
    Q_EMIT detailsLoadingChanged();
    const QPointer<QObject> owner(this);
    co_await loadDetail<Settlement>(owner, state, id, steps);
    // The controller may have been destroyed during the wait, so its count and signal are used
    // only if it is still there.
    if (!self)
        co_return;
    --_detailLoads;
    Q_EMIT detailsLoadingChanged();
}

// Does nothing when there is no root router.
void LandlordPortalSettlementsController::navigateToSettlementDetails(const QString& id)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(Routes::landlordSettlementDetailPath(id));
}

// Resets both lists and drops the selected settlement, which emits its signal only if one was
// selected. It starts no load itself.
void LandlordPortalSettlementsController::clear()
{
    _settlements->reset();
    _ledger->reset();
    setSelected(std::nullopt);
}
