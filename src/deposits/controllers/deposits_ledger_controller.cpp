/*
 * Runs the deposit ledger screen: a filtered, paged ledger, a short refund request list beside it,
 * the details of one refund request and one transaction, and the review and payout of refunds.
 * Filter setters store a changed copy of the ledger's query, and the ledger requests, the refund
 * list and the export all read their filters from there. Detail loads keep the record here and the
 * id and loading state in a DetailState, so a record is handed out just for the id it belongs to.
 * Changes run through ChangeOperation, with a reread of the refund list and the record as
 * follow-up steps. The free functions near the top are shared with the other deposit lists.
 */
#include "deposits/controllers/deposits_ledger_controller.h"

#include "deposits/api/deposits_ledger_api_service.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/export_flow.h"
#include "foundation/log.h"

#include <QJsonArray>
#include <QPointer>

namespace {
const QString kLedgerTag = QStringLiteral("deposits");

// A date as the requests carry it: four-digit year, zero-padded month and day.
QString dayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// An unset filter adds no key at all, so the server sees no empty parameters for it. The tenant's
// name in the query is not sent, just the id.
void appendFilters(QueryParams& q, const LedgerQuery& f)
{
    if (f.tenantId)
        q.append({QStringLiteral("tenant_id"), *f.tenantId});
    if (f.leaseId)
        q.append({QStringLiteral("lease_id"), *f.leaseId});
    if (!f.search.isEmpty())
        q.append({QStringLiteral("search"), f.search});
    if (f.startDate)
        q.append({QStringLiteral("start_date"), dayText(*f.startDate)});
    if (f.endDate)
        q.append({QStringLiteral("end_date"), dayText(*f.endDate)});
}

// An answer the server refused, as a text of the operation's own.
[[noreturn]] void refused(const ApiEnvelopeError& e, const QString& fallback)
{
    // A missing message and an empty one are treated alike, so the user does not get an error
    // without text. Rethrowing as AppException leaves later handlers with the bare message.
    const QString message = e.message().value_or(QString());
    throw AppException(message.isEmpty() ? fallback : message);
}

// One record of the ledger's: a refusal, or an answer without data, reads as
// refused with the server's message, else `fallback`.
QCoro::Task<DetailAnswer<QJsonObject>> ledgerRecord(std::function<QCoro::Task<ApiResponse<QJsonValue>>()> call,
                                                    QString fallback,
                                                    std::function<QJsonObject(const QJsonValue&)> recordOf)
{
    // The two failures leave by different ways: a refusal is thrown as AppException, while a
    // successful answer without data is returned as a refused DetailAnswer. The callables are
    // taken by value, so they live in this coroutine's frame across the wait.
    ApiResponse<QJsonValue> answer;
    try {
        answer = co_await call();
    } catch (const ApiEnvelopeError& e) {
        refused(e, fallback);
    }
    if (!answer.data)
        co_return DetailAnswer<QJsonObject>::refused(answer.message.value_or(fallback));
    co_return DetailAnswer<QJsonObject>::of(recordOf(*answer.data));
}

QString idText(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers go through qint64 because QString::number on a double keeps six
        // significant digits: 1234567 would become "1.23457e+06" and match no id. So 12.0 gives
        // "12", and 12.5 gives "12.5".
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    // Null, booleans, lists and objects give an empty text, which callers read as no id.
    return v.isString() ? v.toString() : QString();
}

} // namespace

ListPaging::Texts depositListTexts(const QString& logNoun, const QString& noun)
{
    ListPaging::Texts t;
    // The log and the user's message may name the list differently: the transactions list logs
    // "Loading deposit transactions failed: " but shows "An error occurred while fetching
    // transactions: ".
    t.logText = QStringLiteral("Loading %1 failed: ").arg(logNoun);
    t.fallback = QStringLiteral("An unexpected error occurred.");
    t.prefix = QStringLiteral("An error occurred while fetching %1: ").arg(noun);
    t.keepRows = true;
    return t;
}

QCoro::Task<ApiResponse<QJsonValue>> depositListAnswer(QCoro::Task<ApiResponse<QJsonValue>> request, QString noun)
{
    try {
        // The request has to be awaited inside the try. Handing the task on unawaited would let
        // the refusal surface in the caller, past this handler.
        co_return co_await std::move(request);
    } catch (const ApiEnvelopeError& e) {
        refused(e, QStringLiteral("Failed to fetch ") + noun);
    }
}

envelope::PageRules depositPageRules(qint64 limit)
{
    // The common reading rules for deposit lists. The limit matters when the answer leaves counts
    // out, since they are then worked out from it; the transactions list overrides otherRows
    // afterwards.
    envelope::PageRules rules;
    rules.otherRows = envelope::PageRules::OtherRows::Empty;
    rules.strictKinds = true;
    rules.workOutCounts = true;
    rules.defaultLimit = limit;
    return rules;
}

envelope::Page depositPage(const ApiResponse<QJsonValue>& answer, qint64 limit)
{
    return envelope::page(DepositsLedgerApiService::envelopeObject(answer), depositPageRules(limit));
}

DepositsLedgerController::DepositsLedgerController()
    : _api(&Registry::instance().find<DepositsLedgerApiService>()),
      _refundState(new DetailState({}, DetailState::integerIds(), this)),
      _transactionState(new DetailState({}, DetailState::integerIds(), this))
{
    // The lambdas below capture this plain pointer rather than the controller, so a fetch in
    // progress does not reach into the controller's members.
    DepositsLedgerApiService* api = _api;
    LedgerList::Fetch fetch = [api](LedgerQuery q, int page, int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        const QueryParams query = ledgerQuery(q, page, limit);
        const ApiResponse<QJsonValue> answer = co_await depositListAnswer(api->getDeposits(query), QStringLiteral("deposits"));
        // Counts left out are worked out at the ledger's own page size.
        const envelope::Page read = depositPage(answer, kPageSize);
        co_return FetchedPage<QJsonObject>{read.items, PageTotals::of(read)};
    };
    LedgerList::Options options;
    options.tag = kLedgerTag;
    options.pageSize = kPageSize;
    options.texts = depositListTexts(QStringLiteral("deposits"), QStringLiteral("deposits"));
    // openLedger relies on this: its request for page 1 joins the load onInit started instead of
    // sending a second one.
    options.joinsSameLoad = true;
    _ledger = new LedgerList(options, fetch, this);
    _export = new ExportFlow(&_api->http(), this);
    // The filter setters emit nothing themselves; filtersChanged reaches the screen through this
    // relay.
    connect(_ledger, &PagedListBase::queryChanged, this, &DepositsLedgerController::filtersChanged);

    // The ledger's tenant, lease and search go with each request; the list stays at its five.
    LedgerList* ledger = _ledger;
    // The page and limit handed in by the list are ignored, so each load asks for page 1 at
    // kPageSize. The ledger is captured as a pointer and must therefore be built before this
    // lambda; its filters are read at the time of the request.
    RefundRequestList::Fetch refundFetch = [api, ledger](SearchOnlyQuery, int, int) -> QCoro::Task<FetchedPage<QJsonObject>> {
        QueryParams query{{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("limit"), QString::number(kPageSize)}};
        // A copy, so dropping the dates for this request leaves the ledger's own date filter in
        // place.
        LedgerQuery f = ledger->query();
        f.startDate.reset();
        f.endDate.reset();
        appendFilters(query, f);
        const ApiResponse<QJsonValue> answer =
            co_await depositListAnswer(api->getRefundRequests(query), QStringLiteral("refund requests"));
        const envelope::Page read = depositPage(answer, kPageSize);
        PageTotals totals = PageTotals::of(read);
        // The list receives rows and counts but no page size from the answer.
        totals.limit.reset();
        co_return FetchedPage<QJsonObject>{read.items, totals};
    };
    RefundRequestList::Options refundOptions;
    refundOptions.tag = kLedgerTag;
    refundOptions.pageSize = kPageSize;
    refundOptions.texts = depositListTexts(QStringLiteral("refund requests"), QStringLiteral("refund requests"));
    _refunds = new RefundRequestList(refundOptions, refundFetch, this);
    // The loading flags are read from these states, so a change in loading goes out under the same
    // signal as a change of the record.
    connect(_refundState, &DetailState::changed, this, &DepositsLedgerController::refundRequestDetailsChanged);
    connect(_transactionState, &DetailState::changed, this, &DepositsLedgerController::transactionDetailsChanged);
}

DepositsLedgerController::~DepositsLedgerController() = default;

DepositsLedgerController& DepositsLedgerController::registered()
{
    // The service goes in first because the controller's constructor looks it up. The checks keep
    // instances that are already registered, so repeated calls are harmless and return the shared
    // controller.
    Registry& r = Registry::instance();
    if (!r.isRegistered<DepositsLedgerApiService>())
        r.put(new DepositsLedgerApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    if (!r.isRegistered<DepositsLedgerController>())
        r.lazyPut<DepositsLedgerController>();
    return r.find<DepositsLedgerController>();
}

// onInit cannot wait, so the first load runs on its own.
void DepositsLedgerController::onInit() { fireAndForget(_ledger->refresh(), kLedgerTag); }

// A search text alone counts as an active filter too.
bool DepositsLedgerController::hasActiveFilters() const { return _ledger->hasFilters() || !searchQuery().isEmpty(); }

QueryParams DepositsLedgerController::ledgerQuery(const LedgerQuery& filters, int page, int limit)
{
    // For page 2, limit 5 and the search "oak" this gives page=2, limit=5, search=oak, with the
    // paging keys ahead of the filters.
    QueryParams q{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    appendFilters(q, filters);
    return q;
}

QCoro::Task<void> DepositsLedgerController::fetchDeposits(int page, int limit, bool resetPagination, bool appendData)
{
    // The cases are tried in order and the first that fits wins: appending ignores the other
    // arguments, a new limit ignores the page, and a reset ignores the page as well. Asked for
    // page 3 at limit 10 while the size is 5, the ledger changes its size and loads page 1.
    if (appendData) {
        co_await _ledger->loadMore();
        co_return;
    }
    if (limit != _ledger->state()->pageSize()) {
        // The new size shows at once; page 1 at that size loads.
        _ledger->changePageSize(limit);
        co_return;
    }
    if (resetPagination) {
        co_await _ledger->refresh();
        co_return;
    }
    // Not awaited, so this task can end before the page has arrived.
    _ledger->goToPage(page);
}

QCoro::Task<void> DepositsLedgerController::openLedger()
{
    // Opening the screen brings a changed page size back to the default. Changing the size already
    // loads page 1, so applying the filters as well would ask twice.
    if (_ledger->state()->pageSize() != kPageSize) {
        _ledger->changePageSize(kPageSize);
        co_return;
    }
    // Page 1 with the filters kept; asked while the start-up load of just
    // that runs, it joins that load: one request.
    co_await _ledger->applyFilters(_ledger->query());
}

// The setters below hand their change to storeFilters; this applies the query as it then stands.
QCoro::Task<void> DepositsLedgerController::applyFilters() { return _ledger->applyFilters(_ledger->query()); }

QCoro::Task<void> DepositsLedgerController::search(QString text)
{
    // The same text again gives a task that is already finished, without a new request.
    if (text == _ledger->searchText())
        return finishedTask();
    return _ledger->search(std::move(text));
}

QCoro::Task<void> DepositsLedgerController::clearFilters() { return _ledger->clearQuery(); }

void DepositsLedgerController::storeFilters(LedgerQuery q) { _ledger->storeFilters(std::move(q)); }

void DepositsLedgerController::setTenantFilter(std::optional<QString> id, std::optional<QString> name)
{
    // Works on a copy of the whole query and stores it back, so the lease, dates and search text
    // survive a change of tenant. The setters below do the same for their own field.
    LedgerQuery q = _ledger->query();
    // The id is stored before the name is chosen, because the next step tests the stored id:
    // clearing the id drops the name even if the caller still passes one.
    q.tenantId = std::move(id);
    // The name lives and goes with the id.
    q.tenantName = q.tenantId ? std::move(name) : std::nullopt;
    storeFilters(std::move(q));
}

void DepositsLedgerController::setLeaseFilter(std::optional<QString> id)
{
    LedgerQuery q = _ledger->query();
    q.leaseId = std::move(id);
    storeFilters(std::move(q));
}

void DepositsLedgerController::setStartDate(std::optional<QDate> day)
{
    LedgerQuery q = _ledger->query();
    q.startDate = day;
    storeFilters(std::move(q));
}

void DepositsLedgerController::setEndDate(std::optional<QDate> day)
{
    LedgerQuery q = _ledger->query();
    q.endDate = day;
    storeFilters(std::move(q));
}

QueryParams DepositsLedgerController::exportQuery(const QString& format) const
{
    // The page and size shown on screen play no part here; the ledger's filters, dates included,
    // do.
    QueryParams q{{QStringLiteral("page"), QStringLiteral("1")},
                  {QStringLiteral("limit"), QLatin1String(kExportLimit)},
                  {QStringLiteral("download"), QStringLiteral("true")},
                  {QStringLiteral("format"), format}};
    appendFilters(q, _ledger->query());
    return q;
}

QCoro::Task<HttpResponse> DepositsLedgerController::downloadDepositsLedger(QString format)
{
    // Filters are taken before the wait, so later changes on screen do not affect this file. The
    // response comes back unchecked, and the caller has to judge its status.
    const QueryParams query = exportQuery(format);
    co_return co_await _api->downloadDeposits(query);
}

// ---- the controller's own refund requests ----

QCoro::Task<void> DepositsLedgerController::fetchRefundRequests()
{
    // A call during a running load returns at once and neither waits for that load nor sends
    // another request.
    if (_refunds->state()->isLoading())
        return finishedTask();
    return _refunds->refresh();
}

// ---- details ----

QJsonObject DepositsLedgerController::refundRecordOf(const QJsonValue& data)
{
    // The record can arrive in several shapes. [{"id":7}], {"data":[{"id":7}]}, {"data":{"id":7}}
    // and {"id":7} all give {"id":7}; an empty list or a plain value gives an empty object. Of a
    // longer list the first entry is taken.
    if (data.isArray()) {
        const QJsonArray list = data.toArray();
        if (!list.isEmpty() && list.first().isObject())
            return list.first().toObject();
    }
    if (data.isObject()) {
        // The wrapped forms have to be tried before the object itself, or the wrapper would be
        // returned as the record.
        const QJsonValue inner = data.toObject().value(QStringLiteral("data"));
        if (inner.isArray() && !inner.toArray().isEmpty() && inner.toArray().first().isObject())
            return inner.toArray().first().toObject();
        if (inner.isObject())
            return inner.toObject();
        return data.toObject();
    }
    return {};
}

bool DepositsLedgerController::isLoadingRefundRequestDetails() const { return _refundState->isLoading(); }
bool DepositsLedgerController::isLoadingTransactionDetails() const { return _transactionState->isLoading(); }

std::optional<QJsonObject> DepositsLedgerController::refundRequestFor(const QString& id) const
{
    // Without this test a screen for one id could show the record loaded for another.
    if (!_refundState->matches(id))
        return std::nullopt;
    return _refundRequestDetails;
}

std::optional<QJsonObject> DepositsLedgerController::transactionFor(const QString& id) const
{
    if (!_transactionState->matches(id))
        return std::nullopt;
    return _transactionDetails;
}

QCoro::Task<void> DepositsLedgerController::fetchRefundRequestDetails(QString refundRequestId)
{
    DepositsLedgerApiService* api = _api;
    // A QPointer turns null when the controller is destroyed, which lets loadDetail notice that
    // during the wait; the steps below use this directly and need a living controller.
    QPointer<QObject> self(this);
    DetailLoadSteps<QJsonObject> steps;
    // Captures the service and the id by value and not the controller, so the request itself does
    // not depend on the controller still being there.
    steps.request = [api, refundRequestId] {
        return ledgerRecord([api, refundRequestId] { return api->getRefundRequestById(refundRequestId); },
                            QStringLiteral("Failed to fetch refund request details"), &refundRecordOf);
    };
    // A record without an id of its own is the one the path asked for.
    steps.idOf = [refundRequestId](const QJsonObject& record) {
        const QString id = idText(record.value(QStringLiteral("id")));
        // A number 7 becomes "7" and can be compared with the id asked for. An id that is present
        // but null gives an empty text, not the requested id.
        return record.contains(QStringLiteral("id")) ? id : refundRequestId;
    };
    // The record is changed before the signal in both steps, so a slot reading refundRequestFor
    // sees the new state.
    steps.dropShown = [this] {
        _refundRequestDetails.reset();
        Q_EMIT refundRequestDetailsChanged();
    };
    steps.take = [this](const std::optional<QJsonObject>& record) {
        _refundRequestDetails = record;
        Q_EMIT refundRequestDetailsChanged();
    };
    steps.reportFailures(QStringLiteral("An error occurred while fetching refund request details: "), kLedgerTag);
    co_await loadDetail<QJsonObject>(self, _refundState, refundRequestId, steps);
}

// Works as the refund details do, except that the data must itself be the record: no list or inner
// "data" is unwrapped, and anything but an object becomes an empty one.
QCoro::Task<void> DepositsLedgerController::fetchTransactionDetails(QString transactionId)
{
    DepositsLedgerApiService* api = _api;
    QPointer<QObject> self(this);
    DetailLoadSteps<QJsonObject> steps;
    steps.request = [api, transactionId] {
        return ledgerRecord([api, transactionId] { return api->getDepositTransactionById(transactionId); },
                            QStringLiteral("Failed to fetch transaction details"),
                            [](const QJsonValue& data) { return data.isObject() ? data.toObject() : QJsonObject(); });
    };
    steps.idOf = [transactionId](const QJsonObject& record) {
        return record.contains(QStringLiteral("id")) ? idText(record.value(QStringLiteral("id"))) : transactionId;
    };
    steps.dropShown = [this] {
        _transactionDetails.reset();
        Q_EMIT transactionDetailsChanged();
    };
    steps.take = [this](const std::optional<QJsonObject>& record) {
        _transactionDetails = record;
        Q_EMIT transactionDetailsChanged();
    };
    steps.reportFailures(QStringLiteral("An error occurred while fetching transaction details: "), kLedgerTag);
    co_await loadDetail<QJsonObject>(self, _transactionState, transactionId, steps);
}

// ---- changes ----

QJsonObject DepositsLedgerController::reviewBody(const QString& status, const QString& decisionNotes,
                                                 const std::optional<QString>& approvedAmount)
{
    // Without an approved amount the key is left out rather than sent empty; the notes are sent
    // even when empty. The amount travels as text, just as it was given.
    QJsonObject body{{QStringLiteral("status"), status}};
    if (approvedAmount)
        body.insert(QStringLiteral("approved_amount"), *approvedAmount);
    body.insert(QStringLiteral("decision_notes"), decisionNotes);
    return body;
}

QCoro::Task<bool> DepositsLedgerController::reviewRefundRequest(QString refundRequestId, QString status, QString decisionNotes,
                                                                std::optional<QString> approvedAmount)
{
    ChangeOperation op(this, kLedgerTag);
    // The flag marks a review in progress, and busyChanged tells the screen whenever the guard
    // changes it.
    op.guard = ChangeGuard::flag(&_isReviewing, [this] { Q_EMIT busyChanged(); });
    DepositsLedgerApiService* api = _api;
    const QJsonObject body = reviewBody(status, decisionNotes, approvedAmount);
    // This lambda is itself a coroutine, so its captures live in op and not in the coroutine's own
    // frame. op has to stay alive until run() has finished, which awaiting it below ensures.
    op.request = [api, refundRequestId, body]() -> QCoro::Task<ChangeReply> {
        try {
            // The answer's content is not used: returning without an exception is what counts as
            // success, and the lists are reread afterwards.
            co_await api->reviewRefundRequest(refundRequestId, body);
        } catch (const ApiEnvelopeError& e) {
            refused(e, QStringLiteral("Failed to review refund request"));
        }
        co_return ChangeReply{};
    };
    op.failurePrefix = QStringLiteral("An error occurred while reviewing refund request: ");
    op.refusedText = QStringLiteral("Failed to review refund request");
    // The list is reread first and then the reviewed record, so both show the new status.
    op.thenAwait([this] { return fetchRefundRequests(); });
    op.thenAwait([this, refundRequestId] { return fetchRefundRequestDetails(refundRequestId); });
    co_return co_await op.run();
}

QCoro::Task<bool> DepositsLedgerController::markRefundPaid(std::optional<QString> refundRequestId, QJsonObject body)
{
    ChangeOperation op(this, kLedgerTag);
    // Payouts have a flag of their own, separate from the one for reviews.
    op.guard = ChangeGuard::flag(&_isMarkingPaid, [this] { Q_EMIT isMarkingPaidChanged(_isMarkingPaid); });
    DepositsLedgerApiService* api = _api;
    op.request = [api, refundRequestId, body]() -> QCoro::Task<ChangeReply> {
        try {
            co_await api->markRefundPaid(refundRequestId, body);
        } catch (const ApiEnvelopeError& e) {
            refused(e, QStringLiteral("Failed to mark refund as paid"));
        }
        co_return ChangeReply{};
    };
    op.failurePrefix = QStringLiteral("An error occurred while marking refund as paid: ");
    op.refusedText = QStringLiteral("Failed to mark refund as paid");
    // The dialog is awaited, so a second press stays refused until it closes.
    op.awaitFailureDialog = true;
    // Without an id (a forced vacation) the request the payout settled is the body's.
    QString reread = refundRequestId.value_or(QString());
    // An empty id counts as none, as it does in the service. With no id and a body holding
    // "refund_request_id": 42, idText gives "42" and that request's details are reread.
    if (reread.isEmpty())
        reread = idText(body.value(QStringLiteral("refund_request_id")));
    op.thenAwait([this] { return fetchRefundRequests(); });
    // With no id in either place there is no record to reread, and just the list is refreshed.
    if (!reread.isEmpty())
        op.thenAwait([this, reread] { return fetchRefundRequestDetails(reread); });
    co_return co_await op.run();
}

void DepositsLedgerController::clear()
{
    // The records are held outside the lists and states, so they need their own reset. Both are
    // emptied before the two signals below go out, so a slot answering either one finds no old
    // record.
    _ledger->reset();
    _refunds->reset();
    _refundState->clear();
    _transactionState->clear();
    _refundRequestDetails.reset();
    _transactionDetails.reset();
    Q_EMIT refundRequestDetailsChanged();
    Q_EMIT transactionDetailsChanged();
}
