/*
 * Runs a paged list of payment runs, the load of one run by id and the download of a run's
 * schedule. A filter change copies the filters in force, alters the copy and hands it to the list,
 * whose fetch function turns it into a service request and unpacks the answer. The single run is
 * loaded beside the list under its own ticket, and its loading flag is merged into the one the
 * controller reports. The service object made in the constructor serves the list, the run load and
 * the export flow alike.
 */
#include "settlements/controllers/payment_runs_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/downloads/download_names.h"
#include "foundation/json_readers.h"
#include "foundation/money/money.h"

#include <QJsonArray>
#include <QPointer>

namespace {
const QString kRunsTag = QStringLiteral("payment-runs");

// The number is read as a double and cut to a whole number, so 3.7 counts as 3; a value that
// cannot be read as a number gives none instead of 0.
std::optional<int> runsCount(const QJsonObject& pagination, const char* key)
{
    const std::optional<double> n = json::number(pagination.value(QLatin1String(key)));
    if (!n)
        return std::nullopt;
    return PageTotals::count(qint64(*n));
}
} // namespace

PaymentRunsController::PaymentRunsController()
    : _api(new AgentLandlordSettlementsApiService(HttpHelper(HttpHelper::defaultBaseUrl())))
{
    // The fetch function captures this pointer by value, so it depends on the service and not on
    // the controller.
    AgentLandlordSettlementsApiService* api = _api;
    PaymentRunList::Fetch fetch = [api](PaymentRunFilters f, int page, int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        // "All" and an empty reference mean no filter and are passed on as none, so the service
        // never gets the word "All" as a status.
        const std::optional<QString> status = f.status == QLatin1String("All") ? std::nullopt : std::optional<QString>(f.status);
        const std::optional<QString> search = f.reference.isEmpty() ? std::nullopt : std::optional<QString>(f.reference);
        const QJsonObject body = co_await api->getPaymentRuns(page, limit, status, f.dateFrom, f.dateTo, search);
        const QJsonValue data = body.value(QStringLiteral("data"));
        // The comparison is with JSON true itself: a `success` of 1 or "true" counts as a refusal,
        // and so does a success without data.
        if (body.value(QStringLiteral("success")) != QJsonValue(true) || data.isUndefined() || data.isNull())
            throw ListRefused(json::str(body.value(QStringLiteral("message"))));
        // The answer is nested: the outer `data` is an object holding the row array, again named
        // `data`, beside `pagination`. An outer `data` that is not an object reads as an empty one
        // here and fails the array check below.
        const QJsonObject inner = data.toObject();
        const QJsonValue rows = inner.value(QStringLiteral("data"));
        if (!rows.isArray())
            throw AppException(QStringLiteral("type error: \"data\" is not a list"));
        FetchedPage<QJsonObject> out;
        // An entry that is not an object becomes an empty row rather than being skipped, so the
        // row count matches the answer.
        for (const QJsonValue& row : rows.toArray())
            out.rows.append(row.toObject());
        const QJsonObject pagination = inner.value(QStringLiteral("pagination")).toObject();
        PageTotals totals;
        // Without a `pagination` object all three totals stay none, and the rows are still
        // delivered.
        totals.page = runsCount(pagination, "page");
        totals.total = runsCount(pagination, "total");
        totals.totalPages = runsCount(pagination, "totalPages");
        out.totals = totals;
        co_return out;
    };
    PaymentRunList::Options options;
    options.pageSize = defaultPageSize;
    options.tag = kRunsTag;
    options.texts.logText = QStringLiteral("Payment runs failed: ");
    options.texts.fallback = QStringLiteral("An unexpected error occurred.");
    options.texts.refused = QStringLiteral("Failed to load payment runs");
    options.texts.keepRows = true;
    _list = new PaymentRunList(options, fetch, this);
    connect(_list, &PagedListBase::rowsChanged, this, &PaymentRunsController::rowsChanged);
    connect(_list, &PagedListBase::queryChanged, this, &PaymentRunsController::filtersChanged);
    connect(_list->state(), &PagedListState::changed, this, &PaymentRunsController::listChanged);
    _export = new ExportFlow(&_api->http(), this);
    connect(_export, &ExportFlow::busyChanged, this, &PaymentRunsController::downloadingChanged);
}

// The list and the export flow are given this object as parent; the service is not, so it is
// deleted by hand.
PaymentRunsController::~PaymentRunsController() { delete _api; }

PaymentRunsController& PaymentRunsController::registered()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<PaymentRunsController>())
        registry.lazyPut<PaymentRunsController>();
    return registry.find<PaymentRunsController>();
}

DownloadsPaymentRunsController& DownloadsPaymentRunsController::registered()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<DownloadsPaymentRunsController>())
        registry.lazyPut<DownloadsPaymentRunsController>();
    return registry.find<DownloadsPaymentRunsController>();
}

void PaymentRunsController::onInit() { fireAndForget(_list->refresh(), kRunsTag); }

// Covers both loads, which is why the run load also emits listChanged when its flag changes.
bool PaymentRunsController::isLoading() const { return _list->state()->isLoading() || _runLoading; }

int PaymentRunsController::currentPage() const { return _list->state()->page(); }

bool PaymentRunsController::hasActiveFilters() const
{
    // A range name that yields no days still counts as active, because it differs from "All Time".
    const PaymentRunFilters& f = filters();
    return f.status != QLatin1String("All") || f.dateRange != QLatin1String("All Time") || f.dateFrom || f.dateTo;
}

QCoro::Task<void> PaymentRunsController::fetchPaymentRuns(bool resetPage)
{
    // Applying the unchanged filters is the way back to page 1; a plain reload asks for the page
    // being shown.
    if (resetPage)
        return _list->applyFilters(_list->query());
    return _list->reload();
}

QCoro::Task<void> PaymentRunsController::onDateRangeChanged(QString range)
{
    PaymentRunFilters f = filters();
    f.dateRange = range;
    // The old days go first: "All Time" has no preset days, so without this the previous range
    // would still narrow the list.
    f.dateFrom.reset();
    f.dateTo.reset();
    // With today at 2024-03-15, "Last Month" stores "2024-02-01" and "2024-02-29".
    if (const auto days = presetRange(range, _today())) {
        f.dateFrom = days->first.toString(Qt::ISODate);
        f.dateTo = days->second.toString(Qt::ISODate);
    }
    return _list->applyFilters(f);
}

QCoro::Task<void> PaymentRunsController::onCustomRange(QDate from, QDate to)
{
    PaymentRunFilters f = filters();
    f.dateRange = QStringLiteral("Custom");
    f.dateFrom = from.toString(Qt::ISODate);
    f.dateTo = to.toString(Qt::ISODate);
    return _list->applyFilters(f);
}

QCoro::Task<void> PaymentRunsController::onStatusChanged(QString status)
{
    PaymentRunFilters f = filters();
    f.status = status;
    return _list->applyFilters(f);
}

void PaymentRunsController::onSearchChanged(QString text)
{
    PaymentRunFilters f = filters();
    f.reference = text;
    _list->storeFilters(f);
}

QCoro::Task<void> PaymentRunsController::onSearchSubmitted() { return fetchPaymentRuns(true); }

QCoro::Task<void> PaymentRunsController::clearAll()
{
    // Starting from default filters also empties both days, so a stored range cannot outlive its
    // name.
    PaymentRunFilters f;
    f.reference = filters().reference;
    return _list->applyFilters(f);
}

void PaymentRunsController::changeItemsPerPage(int size) { _list->changePageSize(size); }

void PaymentRunsController::goToPage(int page) { _list->goToPage(page); }

void PaymentRunsController::nextPage()
{
    // Until an answer has arrived the page count means nothing, so the step is refused. On page 3
    // of 3 the comparison fails and nothing is requested.
    const PagedListState* s = _list->state();
    if (s->hasAnswer() && s->page() < s->totalPages())
        _list->goToPage(s->page() + 1);
}

void PaymentRunsController::previousPage()
{
    if (currentPage() > 1)
        _list->goToPage(currentPage() - 1);
}

// ---- one run -----------------------------------------------------------------

QCoro::Task<void> PaymentRunsController::fetchPaymentRunById(qint64 id)
{
    // The controller may be destroyed while the request is awaited; this pointer then turns null,
    // where `this` would dangle.
    QPointer<PaymentRunsController> self(this);
    // Each load outdates the tickets before it. If run 7 is opened and then run 9, the late answer
    // for 7 fails the isCurrent check and changes nothing.
    const LatestRequest::Ticket mine = _runLoads.begin();
    // Run and id are set before the await, so selectedPaymentRun gives none for the new id while
    // it loads instead of the previous run's data.
    _run.reset();
    _runId = id;
    _runLoading = true;
    Q_EMIT runChanged();
    Q_EMIT listChanged();
    AgentLandlordSettlementsApiService* api = _api;
    // The exception is kept rather than handled in the catch block, so that the ticket check comes
    // first and an outdated load shows no error.
    std::exception_ptr failure;
    QJsonObject body;
    try {
        body = co_await api->getPaymentRunById(id);
    } catch (...) {
        failure = std::current_exception();
    }
    // This must precede any use of members. An outdated load also leaves the loading flag alone,
    // since it now belongs to the newer load.
    if (!self || !mine.isCurrent())
        co_return;
    self->_runLoading = false;
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (!failure && body.value(QStringLiteral("success")) == QJsonValue(true) && data.isObject())
        self->_run = data.toObject();
    Q_EMIT self->runChanged();
    Q_EMIT self->listChanged();
    if (failure) {
        // An aborted request ends quietly; other failures are shown without waiting for the dialog
        // to close.
        if (!isRequestAborted(failure))
            fireAndForget(ErrorUtils::showError(failure), kRunsTag);
    } else if (!self->_run) {
        // Reached when an answer came but `success` was not true or `data` was not an object; the
        // server's own text is preferred.
        const QString message = json::str(body.value(QStringLiteral("message")));
        fireAndForget(DialogBridge::showErrorDialog(message.isEmpty() ? QStringLiteral("Failed to load payment run details") : message,
                                                    QStringLiteral("Error")),
                      kRunsTag);
    }
}

std::optional<QJsonObject> PaymentRunsController::selectedPaymentRun(qint64 id) const
{
    // Before the first load and after clear the stored id is none, which differs from any number,
    // so this covers those cases too.
    if (_runId != id)
        return std::nullopt;
    return _run;
}

QCoro::Task<HttpResponse> PaymentRunsController::downloadPaymentRunById(QString format, qint64 id)
{
    co_return co_await _api->downloadPaymentRunById(format, id);
}

ExportSpec PaymentRunsController::scheduleSpec(qint64 id, const QString& fallbackStem)
{
    ExportSpec spec;
    spec.path = AgentLandlordSettlementsApiService::paymentRunsPath() + QStringLiteral("/") + QString::number(id);
    // A reference names the file whole: its separators become "_" rather than folders.
    spec.fileStem = fallbackStem.isEmpty() ? QStringLiteral("payment_run_schedule_%1").arg(id)
                                           : DownloadNames::fileBaseName(fallbackStem);
    spec.stampFallbackName = false; // the save helper stamps the name once
    spec.loadingText = QStringLiteral("Preparing download...");
    spec.errorPrefix = QStringLiteral("Failed to download payment schedule: ");
    spec.rawFailureText = true;
    spec.statusMessageFromBody = true;
    spec.statusErrorPrefix = QStringLiteral("Failed to download file (");
    spec.statusErrorSuffix = QStringLiteral(")");
    spec.logText = QStringLiteral("Payment schedule download failed: ");
    return spec;
}

bool PaymentRunsController::isDownloading() const { return _export->isBusy(); }

QCoro::Task<bool> PaymentRunsController::downloadSchedule(qint64 id, ExportFormat format, QString fallbackStem)
{
    // A second call while one download runs returns false at once and leaves the running one
    // alone.
    if (_export->isBusy())
        co_return false;
    QPointer<PaymentRunsController> self(this);
    const QString value = format.value;
    // The flow calls this later, so the controller is checked again; if it is gone, the download
    // ends as an aborted request.
    ExportFlow::Fetch fetch = [self, value, id]() -> QCoro::Task<HttpResponse> {
        if (!self)
            throw RequestAborted();
        co_return co_await self->downloadPaymentRunById(value, id);
    };
    const ExportSpec spec = scheduleSpec(id, fallbackStem);
    co_return co_await _export->runFetched(spec, format, fetch);
}

// ---- formatting --------------------------------------------------------------

std::optional<std::pair<QDate, QDate>> PaymentRunsController::presetRange(const QString& range, const QDate& today)
{
    if (range == QLatin1String("Today"))
        return std::pair{today, today};
    // Qt counts Monday as day 1, so a Wednesday (3) goes back two days to Monday. The range ends
    // today, not on Sunday.
    if (range == QLatin1String("This Week"))
        return std::pair{today.addDays(-(today.dayOfWeek() - 1)), today};
    if (range == QLatin1String("This Month")) {
        // One month on from the first, less a day, gives the month's last day whatever its length:
        // 29 for February 2024. The end may lie after today.
        const QDate first(today.year(), today.month(), 1);
        return std::pair{first, first.addMonths(1).addDays(-1)};
    }
    if (range == QLatin1String("Last Month")) {
        // Stepping back from the first of the month also crosses the year: any day in January 2025
        // gives 2024-12-01 to 2024-12-31.
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        return std::pair{first, first.addMonths(1).addDays(-1)};
    }
    if (range == QLatin1String("This Year"))
        return std::pair{QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    return std::nullopt;
}

QString PaymentRunsController::formatAmount(const QJsonValue& value)
{
    return Money::read(value).value_or(Money()).shown();
}

QString PaymentRunsController::formatDate(const std::optional<QString>& text)
{
    if (!text)
        return QStringLiteral("N/A");
    const std::optional<JsonDateTime> at = JsonReaders::parseIsoDateTime(*text);
    if (!at)
        return *text;
    return DateUtils::shownDay(std::optional<QDateTime>(at->at));
}

QString PaymentRunsController::getStatusColor(const QString& status)
{
    // Lower-casing makes "Completed" and "completed" match alike; a status outside the three names
    // ends up grey.
    const QString s = status.toLower();
    if (s == QLatin1String("completed"))
        return QStringLiteral("green");
    if (s == QLatin1String("processing"))
        return QStringLiteral("orange");
    if (s == QLatin1String("failed"))
        return QStringLiteral("red");
    return QStringLiteral("grey");
}

void PaymentRunsController::clear()
{
    // Invalidating the ticket keeps a load in flight from putting its run back after sign-out.
    // That load then returns without lowering the loading flag, so the flag is lowered here.
    _runLoads.invalidate();
    _run.reset();
    _runId.reset();
    _runLoading = false;
    _list->reset();
    Q_EMIT runChanged();
}
