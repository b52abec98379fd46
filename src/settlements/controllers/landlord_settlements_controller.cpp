/*
 * Runs the landlord settlements desk: the filtered list, its pick lists, approvals and payouts,
 * batch actions and the export. A filter change is written into a copy of the current filters and
 * applied through list(), whose request turns them into an API query. Approvals and payouts share
 * runChange(), which also reloads the list when the server refuses; batch actions report through a
 * BatchResult and leave any reload to the caller. The requests hold a plain pointer to the API
 * service, which the controller owns, so code that resumes after an await must check that the
 * controller still exists before using either.
 */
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

// Only a truly empty search becomes none; one made of spaces is passed on as it stands.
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
    // The cast drops any fraction first, so 3.9 is counted as 3.
    return PageTotals::count(qint64(*n));
}

// A failure the server itself answered (a failing status or a refusing body),
// as opposed to a request that never got an answer.
bool settleServerAnswered(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        // The exact type decides: an AppException itself gives true, while an exception of a
        // derived class is caught here too but gives false. Anything else falls through to the
        // false at the end.
        return typeid(e) == typeid(AppException);
    } catch (...) {
    }
    return false;
}

// batchProcess keeps its default of false here; fetchBatchSettlements() switches it on for its own
// copy.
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
    : PropertyFilteredList(kSettlementsTag), _api(new AgentLandlordSettlementsApiService(HttpHelper(HttpHelper::defaultBaseUrl())))
{
    AgentLandlordSettlementsApiService* api = _api;
    // The lambda is not a coroutine itself: it returns the service's task, which holds page, limit
    // and query by value, so nothing depends on the lambda once it has returned.
    Request request = [api](SettlementFilters filters, int page, int limit) {
        return api->getLandlordSettlements(page, limit, settleQueryOf(filters));
    };
    // Each count is read on its own, so one missing or unreadable value does not disturb the other
    // two.
    Counts counts = [](const QJsonObject& pagination) {
        PageTotals totals;
        totals.page = settleCount(pagination, "page");
        totals.total = settleCount(pagination, "total");
        totals.totalPages = settleCount(pagination, "totalPages");
        return totals;
    };
    makeList({QStringLiteral("Settlement list failed: "), QStringLiteral("settlements"), QStringLiteral("settlement")}, request,
             counts);

    LookupsApiService* lookups = this->lookups();
    // This loader is a coroutine, and its capture lives in the loader object, not in the coroutine
    // frame. The captured pointer is therefore used only to start the lookup, before the first
    // suspension; the code after it works on locals.
    PickListSource::Loader landlords = [lookups](QString search) -> QCoro::Task<QList<QJsonObject>> {
        const std::optional<QString> text = settleSearchOrNone(search);
        const std::optional<QString> status = QStringLiteral("active");
        const QList<QVariantMap> maps = co_await lookups->landlords(text, status);
        QList<QJsonObject> rows;
        for (const QVariantMap& m : maps)
            rows.append(QJsonObject::fromVariantMap(m));
        co_return rows;
    };
    // The pick list gets this controller as its parent, so Qt deletes it along with the
    // controller.
    _landlords = new PickListSource(landlords, QStringLiteral("Failed to load landlords: "), kSettlementsTag, this);
    connect(_landlords, &PickListSource::changed, this, &LandlordSettlementsController::picksChanged);
    // The export receives a pointer into the API service, so _api must not be replaced while the
    // export can still use it.
    bindExport(&_api->http());
}

// The API service is no QObject and has no parent to delete it, so it is deleted by hand.
LandlordSettlementsController::~LandlordSettlementsController() { delete _api; }

LandlordSettlementsController& LandlordSettlementsController::registered()
{
    return registeredOrMade<LandlordSettlementsController>();
}

void LandlordSettlementsController::onInit()
{
    // The three loads do not wait for each other, so their answers may arrive in any order. Units
    // are not asked for here.
    fireAndForget(fetchLandlordsForDropdown(), kSettlementsTag);
    fireAndForget(fetchPropertiesForDropdown(), kSettlementsTag);
    fireAndForget(list()->refresh(), kSettlementsTag);
}

QCoro::Task<void> LandlordSettlementsController::fetchSettlements() { return list()->reload(); }

// ---- filters ----------------------------------------------------------------

void LandlordSettlementsController::storeFilters(SettlementFilters filters)
{
    // The filters go in first because keepChosen() then matches the kept picks against the
    // selected ids.
    list()->storeFilters(std::move(filters));
    keepChosen();
}

QCoro::Task<void> LandlordSettlementsController::setStatus(std::optional<QString> status)
{
    // Working on a copy of the current filters leaves landlord, property, unit and dates as they
    // were; a status of none lifts the status filter.
    SettlementFilters f = filters();
    f.status = std::move(status);
    return list()->applyFilters(f);
}

QCoro::Task<void> LandlordSettlementsController::onLandlordChanged(std::optional<qint64> id)
{
    // Property and unit hang on the landlord, so both are dropped with the old one. With landlord
    // 4, property 9 and unit 2 chosen, a change to landlord 5 applies landlord 5 with no property
    // and no unit, while status and dates stay.
    SettlementFilters f = filters();
    f.landlordId = id;
    f.propertyId.reset();
    f.unitId.reset();
    // The choice is taken from the rows loaded now, because a later search may replace them with
    // rows that lack this landlord.
    _keptLandlord.keep(_landlords->rows(), id);
    _keptProperty.reset();
    forgetUnits();
    // The signal goes out before the list is asked for, so the pickers can show the new choice
    // without waiting for the server.
    Q_EMIT picksChanged();
    return list()->applyFilters(f);
}

QCoro::Task<void> LandlordSettlementsController::fetchLandlordsForDropdown(bool forceFetch, QString search)
{
    return _landlords->fetch(forceFetch, std::move(search));
}

void LandlordSettlementsController::restoreUnits(QList<QJsonObject> units)
{
    // The units are put in place first, so that the choice is followed against the new list and
    // not the old one.
    replaceUnits(std::move(units));
    keepChosen();
}

std::optional<QJsonObject> LandlordSettlementsController::chosenLandlord() const
{
    return _keptLandlord.chosen(_landlords->rows(), selectedLandlordId());
}

void LandlordSettlementsController::keepChosen()
{
    // The landlord is followed here and the remaining picks by followChosen(); one signal after
    // both spares listeners a half-updated state.
    _keptLandlord.follow(_landlords->rows(), selectedLandlordId());
    followChosen();
    Q_EMIT picksChanged();
}

QList<QPair<QString, QString>> LandlordSettlementsController::exportSummary() const
{
    using PickEntries::Kind;
    auto named = [](const QString& fallback, Kind kind, const QList<QJsonObject>& rows, const std::optional<QJsonObject>& chosen,
                    std::optional<qint64> id) {
        // The chosen row is added to a copy of the loaded rows, since a search may have left it
        // out of them; the pick list itself stays unchanged.
        QList<QJsonObject> options = rows;
        if (chosen)
            options.append(*chosen);
        return PickEntries::resolveFilterName(fallback, PickEntries::nameKeys(kind), options, id);
    };
    const SettlementFilters& f = filters();
    const QString dates = f.dateFrom && f.dateTo ? *f.dateFrom + QStringLiteral(" to ") + *f.dateTo : QStringLiteral("All dates");
    return {
        {QStringLiteral("Landlord"), named(QStringLiteral("All landlords"), Kind::Landlord, _landlords->rows(), chosenLandlord(), f.landlordId)},
        {QStringLiteral("Property"), named(QStringLiteral("All properties"), Kind::Property, propertiesForDropdown(), chosenProperty(), f.propertyId)},
        {QStringLiteral("Unit"), named(QStringLiteral("All units"), Kind::Unit, unitsForDropdown(), chosenUnit(), f.unitId)},
        {QStringLiteral("Status"), f.status ? *f.status : QStringLiteral("All statuses")},
        {QStringLiteral("Date Range"), dates},
    };
}

// ---- changes ----------------------------------------------------------------

QCoro::Task<bool> LandlordSettlementsController::runChange(QString refusedText, QString fallback,
                                                           std::function<QCoro::Task<QJsonObject>()> call)
{
    // The request lambda writes this flag and the code after run() reads it, so both share
    // ownership and neither depends on the other's lifetime.
    auto outcome = std::make_shared<ChangeOutcome>();
    ChangeOperation op(this, kSettlementsTag);
    op.request = [call, outcome]() -> QCoro::Task<ChangeReply> {
        QJsonObject body;
        try {
            body = co_await call();
        } catch (...) {
            // The flag is set before the exception is thrown on, so the operation still handles
            // the failure while the code below can tell a refusal from a request that got no
            // answer.
            outcome->serverAnswered = settleServerAnswered(std::current_exception());
            throw;
        }
        outcome->serverAnswered = true;
        // Only the JSON boolean true is accepted below: the text "true", the number 1 and a
        // missing key all leave the change refused.
        ChangeReply reply;
        // Done means the server said success; a message merely naming the state is no success.
        reply.accepted = body.value(QStringLiteral("success")) == QJsonValue(true);
        // A missing or null message leaves reply.message at its default, instead of a text made
        // out of null.
        const QJsonValue message = body.value(QStringLiteral("message"));
        if (!message.isUndefined() && !message.isNull())
            reply.message = json::str(message);
        co_return reply;
    };
    op.refusedText = refusedText;
    op.failureFallback = fallback;
    op.thenAwait([this] { return fetchSettlements(); });
    // The controller may be deleted while the change runs; the pointer then turns null, and the
    // reload below is skipped.
    QPointer<LandlordSettlementsController> self(this);
    // Example: the row was approved elsewhere and the server answers with success false. Then done
    // is false and serverAnswered is true, so the list is loaded again. If the request got no
    // answer, serverAnswered stays false and no second request is tried.
    const bool done = co_await op.run();
    // A refusal may mean the row moved on (approved or paid already): show its real status.
    if (!done && self && outcome->serverAnswered)
        co_await self->fetchSettlements();
    co_return done;
}

QCoro::Task<bool> LandlordSettlementsController::approveSettlement(qint64 id, std::optional<QString> notes)
{
    AgentLandlordSettlementsApiService* api = _api;
    // The lambda copies the id and the notes, so the request does not depend on this coroutine's
    // parameters when the operation calls it.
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
    QueryParams query = exportQueryStart(format);
    if (f.landlordId)
        query.append({QStringLiteral("landlord_id"), QString::number(*f.landlordId)});
    appendPlace(query, f);
    // An empty status is left out here, whereas the list request sends a status as given.
    if (f.status && !f.status->isEmpty())
        query.append({QStringLiteral("status"), *f.status});
    appendDates(query, f);
    return query;
}

QCoro::Task<HttpResponse> LandlordSettlementsController::exportSettlements(QString format)
{
    // The query is fixed before the request starts, so a filter changed during the export does not
    // affect it.
    const QueryParams query = exportQuery(filters(), format);
    co_return co_await _api->exportLandlordSettlements(query);
}

ExportSpec LandlordSettlementsController::exportSpec()
{
    // This must stay the same path that exportLandlordSettlements() uses.
    return downloadSpec(AgentLandlordSettlementsApiService::settlementsPath() + QStringLiteral("/export"),
                        QStringLiteral("agent_landlord_settlements"), QStringLiteral("settlements"),
                        QStringLiteral("Settlement export failed: "));
}

QCoro::Task<bool> LandlordSettlementsController::downloadSettlements(ExportFormat format)
{
    return downloadAs(exportSpec(), std::move(format));
}

// ---- batches -------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> LandlordSettlementsController::fetchBatchSettlements()
{
    QPointer<LandlordSettlementsController> self(this);
    // The filters are copied once, so all pages of the walk use the same ones even if the user
    // changes them in between.
    SettlementListQuery query = settleQueryOf(filters());
    query.batchProcess = true;
    AgentLandlordSettlementsApiService* api = _api;
    QList<QJsonObject> rows;
    int page = 1;
    int totalPages = 1;
    do {
        const QJsonObject body = co_await api->getLandlordSettlements(page, batchPageSize, query);
        // The controller owns the API service, so once it is gone the next page would be asked of
        // a deleted object. The walk ends with an empty list, and the rows gathered so far are
        // dropped.
        if (!self)
            co_return {};
        const QJsonValue data = body.value(QStringLiteral("data"));
        // An answer that carries data is read whatever its success says. Missing data throws
        // unless success is true; with success true it gives no rows and ends the walk below.
        if ((data.isUndefined() || data.isNull()) && body.value(QStringLiteral("success")) != QJsonValue(true)) {
            const QString message = json::str(body.value(QStringLiteral("message")));
            throw AppException(message.isEmpty() ? QStringLiteral("Failed to fetch batch settlements") : message);
        }
        // The rows sit one level deeper, under data.data, as an array or as a single object that
        // counts as one row. Array elements that are not objects are skipped and not counted.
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
        // The page count is read anew from each answer. With 3 pages the loop asks for 1, 2 and 3,
        // then stops as 4 is greater than 3. Without a count the current page stands in, so the
        // walk ends after it.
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
    // A batch names its settlements one by one, so this key is always sent as false.
    body.insert(QStringLiteral("include_all"), false);
    if (paymentMethod)
        body.insert(QStringLiteral("payment_method"), *paymentMethod);
    // An empty optional never equals "bank", so an account id goes out only with that method; for
    // any other method a given account is left out.
    if (paymentMethod == QStringLiteral("bank") && bankAccountId)
        body.insert(QStringLiteral("bank_account_id"), double(*bankAccountId));
    // The ids keep their order and any duplicates; no ids give an empty array, not a missing key.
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
    // Malformed JSON gives a null document, so the object check below covers it as well as a body
    // that is an array.
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue message = doc.object().value(QStringLiteral("message"));
    // An empty text counts as none, so that the caller's value_or() puts its own wording in place.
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
    // A request that throws is reported in result.message and not passed on, so the caller has one
    // place to look for the outcome.
    try {
        response = co_await api->processBatchAction(body);
    } catch (...) {
        result.message = QStringLiteral("Batch action failed: ") + describeFailure(std::current_exception());
        co_return result;
    }
    // Read before the status check because both refusals below prefer the server's own message.
    const std::optional<QString> message = extractBatchResponseMessage(response);
    if (response.statusCode < 200 || response.statusCode > 299) {
        result.message = message.value_or(QStringLiteral("Batch action failed"));
        co_return result;
    }
    // A body that is not a JSON object gives an empty object here. It holds no success false, so a
    // 2xx with such a body goes on as a success; only an explicit false is refused.
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    // A 2xx that says it failed is a failure.
    if (answer.value(QStringLiteral("success")) == QJsonValue(false)) {
        result.message = message.value_or(QStringLiteral("Batch action failed"));
        co_return result;
    }
    result.success = true;
    const QJsonObject data = answer.value(QStringLiteral("data")).toObject();
    // Kept as a value because a missing list and an empty one differ below. With 3 ids sent, a
    // list of two readable ids makes done 2, an empty list makes it 0, and no list makes it 3.
    const QJsonValue succeeded = data.value(QStringLiteral("succeeded"));
    for (const QJsonValue& id : succeeded.toArray()) {
        // The bare id is wrapped in an object so that the same reader serves it and whole rows; an
        // id it cannot read is skipped and not counted as done.
        if (const std::optional<qint64> n = SettlementRows::idOf(QJsonObject{{QStringLiteral("id"), id}}))
            result.succeeded.append(*n);
    }
    for (const QJsonValue& entry : data.value(QStringLiteral("failed")).toArray()) {
        const QJsonObject failure = entry.toObject();
        const std::optional<qint64> n = SettlementRows::idOf(failure);
        // A failed entry without a readable id is dropped, since its reason could not be tied to a
        // settlement.
        if (n)
            result.failed.append({*n, json::str(failure.value(QStringLiteral("reason")))});
    }
    // Without a list of what was carried out, every id sent counts as done.
    result.done = succeeded.isArray() ? int(result.succeeded.size()) : int(ids.size());
    co_return result;
}

QString LandlordSettlementsController::batchSuccessText(const QString& action, int count)
{
    // Each arg() fills the lowest marker left, so the calls must keep this order. "approve" with 1
    // gives "Successfully approved 1 settlement"; any other action with 3 gives "Successfully
    // processed 3 settlements".
    return QStringLiteral("Successfully %1 %2 settlement%3")
        .arg(action == QLatin1String("approve") ? QStringLiteral("approved") : QStringLiteral("processed"))
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

void LandlordSettlementsController::setBatchProcessing(bool busy)
{
    // Setting the same value again sends no signal, so listeners hear of real changes only.
    if (_batchProcessing == busy)
        return;
    _batchProcessing = busy;
    Q_EMIT batchProcessingChanged();
}

void LandlordSettlementsController::clearOwnPicks()
{
    // The rows and the kept choice go together; otherwise a landlord from before the clearing
    // could still be reported as chosen.
    _landlords->clear();
    _keptLandlord.reset();
}

void LandlordSettlementsController::clear()
{
    list()->reset();
    clearPicks();
    // Both signals wait until the list and the picks are emptied, so a listener that reads back at
    // once finds the cleared state.
    Q_EMIT picksChanged();
    Q_EMIT rowsChanged();
}
