/*
 * Fetches report summaries, rows and a tenant's statement, and keeps them as observable state for
 * the views. A fetch records its date range, raises a busy mark, awaits the service, checks that
 * its answer is still wanted, stores what it read and lowers the mark. Since the controller can be
 * destroyed or cleared during an await, report fetches compare a session number and statement
 * fetches a ticket before touching any member. The consolidated answer is parsed into a temporary
 * reading first, so a parse error cannot leave the fields half updated.
 */
#include "reports/controllers/reports_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/strict_json.h"
#include "reports/api/agent_reports_api_service.h"

#include <QPointer>

namespace {

const QString kReportsTag = QStringLiteral("ReportsController");

// Session-end texts are dropped here, so callers need not filter them. The dialog is not awaited:
// the fetch goes on and lowers its busy mark while the dialog may still be open.
void showReportsError(QString text)
{
    if (isSessionEndText(text))
        return;
    fireAndForget(DialogBridge::showErrorDialog(std::move(text), QStringLiteral("Error")), kReportsTag);
}

using Section = ReportsController::Section;

// Drives both the reading of an answer and the busy marks of a consolidated fetch. A new section
// must be added here, in sectionKey() and in kSections, which sizes the arrays indexed by section.
const QList<Section>& allReportSections()
{
    static const QList<Section> all{Section::RentCollection, Section::OutstandingRent, Section::MaintenanceCost,
                                    Section::Staff,          Section::Properties,      Section::Tenants,
                                    Section::Landlords,      Section::Vendors,         Section::Bills};
    return all;
}

// A member of the consolidated answer that must be an object when present.
std::optional<QJsonObject> reportSectionObject(const QJsonObject& json, const QString& key)
{
    return strictjson::object(json, key);
}

// Keeps "no rows given" apart from "an empty list": the first leaves the stored rows alone, the
// second replaces them with nothing. A row that fails to parse raises and discards the whole list.
template <class Row>
std::optional<QList<Row>> reportSectionRows(const QJsonObject& section)
{
    const std::optional<QList<QJsonObject>> rows = strictjson::objects(section, QStringLiteral("data"));
    if (!rows)
        return std::nullopt;
    QList<Row> out;
    out.reserve(rows->size());
    for (const QJsonObject& row : *rows)
        out.append(Row::fromJson(row));
    return out;
}

// Everything a consolidated answer carries, read before any of it is kept.
struct ConsolidatedReading {
    // Indexed by int(Section), like the controller's own summary array.
    std::array<std::optional<ReportSummary>, ReportsController::kSections> summaries{};
    std::optional<QList<RentCollectionReport>> rentCollection;
    std::optional<QList<OutstandingRentReport>> outstandingRent;
    std::optional<QList<MaintenanceCostReport>> maintenanceCost;
};

// Works on local data only, so an exception from any section reaches the caller before the
// controller has changed. A missing section is skipped and its members stay unset.
ConsolidatedReading readConsolidated(const QJsonObject& sections)
{
    ConsolidatedReading out;
    for (Section s : allReportSections()) {
        const std::optional<QJsonObject> section = reportSectionObject(sections, ReportsController::sectionKey(s));
        if (!section)
            continue;
        const std::optional<QJsonObject> summary = reportSectionObject(*section, QStringLiteral("summary"));
        if (summary)
            out.summaries[int(s)] = ReportSummary::fromJson(*summary);
        // Rows are kept for these three sections only; the others contribute just their summary.
        if (s == Section::RentCollection)
            out.rentCollection = reportSectionRows<RentCollectionReport>(*section);
        else if (s == Section::OutstandingRent)
            out.outstandingRent = reportSectionRows<OutstandingRentReport>(*section);
        else if (s == Section::MaintenanceCost)
            out.maintenanceCost = reportSectionRows<MaintenanceCostReport>(*section);
    }
    return out;
}

} // namespace

// The same key names a section in the request and finds it in the answer. Some keys differ from
// the enumerator: MaintenanceCost is "maintenance_costs" and Vendors is "maintenance_vendors".
QString ReportsController::sectionKey(Section section)
{
    switch (section) {
    case Section::RentCollection:
        return QStringLiteral("rent_collection");
    case Section::OutstandingRent:
        return QStringLiteral("outstanding_rent");
    case Section::MaintenanceCost:
        return QStringLiteral("maintenance_costs");
    case Section::Staff:
        return QStringLiteral("staff");
    case Section::Properties:
        return QStringLiteral("properties");
    case Section::Tenants:
        return QStringLiteral("tenants");
    case Section::Landlords:
        return QStringLiteral("landlords");
    case Section::Vendors:
        return QStringLiteral("maintenance_vendors");
    case Section::Bills:
        return QStringLiteral("bills");
    }
    // Reached only with a value outside the enum; the switch has no default, so compilers can warn
    // about an enumerator left out.
    return {};
}

// Looks the service up in the registry, so the service has to be registered before a controller is
// built; registered() keeps that order.
ReportsController::ReportsController()
    : _api(&Registry::instance().find<AgentReportsApiService>()), _clock([] { return QDateTime::currentDateTime(); })
{
}

ReportsController::~ReportsController() = default;

ReportsController& ReportsController::registered()
{
    Registry& r = Registry::instance();
    if (!r.isRegistered<AgentReportsApiService>())
        r.put(new AgentReportsApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    if (!r.isRegistered<ReportsController>())
        r.lazyPut<ReportsController>();
    return r.find<ReportsController>();
}

void ReportsController::setClock(Clock clock)
{
    // An empty function brings back the system clock; storing it would make now() throw
    // std::bad_function_call.
    _clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

QDateTime ReportsController::now() const
{
    return _clock();
}

// At 10:30 on 17 May the span runs from the start of 1 May to 10:30 on 17 May. On the first of a
// month both ends fall on the same day. startOfDay() also copes with zones where midnight is
// skipped by a clock change.
ReportsController::Span ReportsController::monthToDate(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    const QDate first(local.date().year(), local.date().month(), 1);
    return {first.startOfDay(), local};
}

// An invalid date is treated like a missing one, so the parameter is left out of the query.
std::optional<QString> ReportsController::_dateOnly(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    return date->date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> ReportsController::_dateOnly(const std::optional<QDate>& date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    return date->toString(QStringLiteral("yyyy-MM-dd"));
}

// Covers the report sections only; the statement has its own flag.
bool ReportsController::isLoadingAny() const
{
    for (int n : _running)
        if (n > 0)
            return true;
    return false;
}

// The range is stored and announced before the request goes out, so it shows even if the request
// then fails. The caller works on the returned copy, which a later fetch cannot change.
ReportsController::Span ReportsController::startRange(Range which)
{
    const Span span = monthToDate(now());
    _ranges[int(which)] = span;
    Q_EMIT rangesChanged();
    return span;
}

// Counts requests per section instead of holding a flag, because fetches can overlap. With a
// consolidated and a bills fetch running, the bills count is 2; the first to end makes it 1
// without a signal, the second makes it 0 and signals. One call signals at most once.
void ReportsController::addRunning(const QList<Section>& sections, int delta)
{
    bool changed = false;
    for (Section s : sections) {
        const bool before = _running[int(s)] > 0;
        _running[int(s)] = std::max(0, _running[int(s)] + delta);
        changed = changed || before != (_running[int(s)] > 0);
    }
    if (changed)
        Q_EMIT loadingChanged();
}

QCoro::Task<void> ReportsController::fetchConsolidatedReports()
{
    // Taken before the await, since the controller may be gone when the answer arrives; `self`
    // then reads as null.
    QPointer<ReportsController> self(this);
    const quint64 session = _session;
    const Span span = startRange(Range::Consolidated);
    // Marks all nine sections although four are requested, because the answer may fill any of
    // them. The decrement at the end must use the same list.
    addRunning(allReportSections(), +1);
    const QStringList sections{sectionKey(Section::RentCollection), sectionKey(Section::OutstandingRent),
                               sectionKey(Section::MaintenanceCost), sectionKey(Section::Bills)};
    const std::optional<QString> start = _dateOnly(std::optional<QDateTime>(span.start));
    const std::optional<QString> end = _dateOnly(std::optional<QDateTime>(span.end));
    const std::optional<QString> property = _selectedPropertyId;
    const std::optional<QString> landlord = _selectedLandlordId;
    AgentReportsApiService* api = _api;
    // Kept for after the try block, so that the check for a stale request comes before any error
    // is shown.
    std::exception_ptr failure;
    try {
        const ApiResponse<QJsonObject> answer = co_await api->getConsolidatedReports(sections, property, landlord, start, end);
        // `self` has to be tested first: `_session` is a member and may not be read once the
        // controller is destroyed.
        if (self && session == _session) {
            // Anything but an explicit true with data counts as a failure. The server's message is
            // shown, or the fixed text when it is missing or blank.
            if (answer.success != true || !answer.data) {
                const QString message = answer.message.value_or(QString()).trimmed();
                showReportsError(message.isEmpty() ? QStringLiteral("Failed to fetch consolidated reports") : message);
            } else {
                // A type error raised in here lands in the catch below and is reported like a
                // failed request.
                applyConsolidated(*answer.data);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // After clear() the counters are already zero. Lowering them here as well would take away the
    // mark of a newer fetch: its 1 would drop to 0 while it still runs.
    if (!self || session != _session)
        co_return;
    // An aborted request shows nothing, yet the counters still have to come down below.
    if (failure && !isRequestAborted(failure))
        showReportsError(QStringLiteral("An error occurred while fetching consolidated reports: ") +
                         ErrorUtils::getErrorMessage(failure));
    addRunning(allReportSections(), -1);
}

// The sections sit one level deeper, in a "data" object inside the payload. Without that object
// nothing changes and no signal is sent.
void ReportsController::applyConsolidated(const QJsonObject& data)
{
    const std::optional<QJsonObject> inner = reportSectionObject(data, QStringLiteral("data"));
    if (!inner)
        return;
    // Read whole first: a malformed section leaves every field as it was.
    ConsolidatedReading read = readConsolidated(*inner);
    bool summaries = false;
    // Only summaries present in the answer are replaced; a section it leaves out keeps its earlier
    // summary.
    for (int i = 0; i < kSections; ++i) {
        if (read.summaries[i]) {
            _summaries[i] = std::move(read.summaries[i]);
            summaries = true;
        }
    }
    // A list that is present but empty counts too, as it clears the stored rows.
    const bool rows = read.rentCollection || read.outstandingRent || read.maintenanceCost;
    if (read.rentCollection)
        _rentCollectionReports = std::move(*read.rentCollection);
    if (read.outstandingRent)
        _outstandingRentReports = std::move(*read.outstandingRent);
    if (read.maintenanceCost)
        _maintenanceCostReports = std::move(*read.maintenanceCost);
    // Signals come after all assignments, so a listener reading several properties sees them from
    // the same answer.
    if (summaries)
        Q_EMIT summariesChanged();
    if (rows)
        Q_EMIT reportsChanged();
}

// Sends the consolidated request for one section and stores only its summary; rows in the answer
// are ignored. An answer without a true success or without data leaves the summary as it was.
QCoro::Task<void> ReportsController::fetchSection(Section section, Range range)
{
    QPointer<ReportsController> self(this);
    const quint64 session = _session;
    const Span span = startRange(range);
    const QList<Section> only{section};
    addRunning(only, +1);
    const QStringList sections{sectionKey(section)};
    const std::optional<QString> start = _dateOnly(std::optional<QDateTime>(span.start));
    const std::optional<QString> end = _dateOnly(std::optional<QDateTime>(span.end));
    const std::optional<QString> property = _selectedPropertyId;
    const std::optional<QString> landlord = _selectedLandlordId;
    AgentReportsApiService* api = _api;
    std::exception_ptr failure;
    try {
        const ApiResponse<QJsonObject> answer = co_await api->getConsolidatedReports(sections, property, landlord, start, end);
        if (self && session == _session && answer.success == true && answer.data) {
            const std::optional<QJsonObject> inner = reportSectionObject(*answer.data, QStringLiteral("data"));
            // The descent stops at the first missing level and leaves the summary unset, whereas a
            // level of the wrong type raises.
            const std::optional<QJsonObject> member = inner ? reportSectionObject(*inner, sectionKey(section)) : std::nullopt;
            const std::optional<QJsonObject> summary =
                member ? reportSectionObject(*member, QStringLiteral("summary")) : std::nullopt;
            if (summary) {
                _summaries[int(section)] = ReportSummary::fromJson(*summary);
                Q_EMIT summariesChanged();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Lowered before the rethrow, which would otherwise leave the section busy for good.
    if (self && session == _session)
        addRunning(only, -1);
    // Passed on even when the controller was cleared or destroyed meanwhile, so the awaiting
    // caller has to handle it.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ReportsController::fetchRentCollectionSummary()
{
    // Section and Range are numbered separately: RentCollection is 0 as a section but 1 as a
    // range, and Bills is 8 and 4. Neither can be derived from the other, so both are passed.
    return fetchSection(Section::RentCollection, Range::RentCollection);
}

QCoro::Task<void> ReportsController::fetchOutstandingRentSummary()
{
    return fetchSection(Section::OutstandingRent, Range::OutstandingRent);
}

QCoro::Task<void> ReportsController::fetchMaintenanceCostSummary()
{
    return fetchSection(Section::MaintenanceCost, Range::MaintenanceCost);
}

QCoro::Task<void> ReportsController::fetchBillsSummary()
{
    return fetchSection(Section::Bills, Range::Bills);
}

void ReportsController::setLoadingStatement(bool loading)
{
    if (_isLoadingTenantStatement == loading)
        return;
    _isLoadingTenantStatement = loading;
    Q_EMIT isLoadingTenantStatementChanged(loading);
}

QCoro::Task<void> ReportsController::fetchTenantStatement(QString tenantId)
{
    QPointer<ReportsController> self(this);
    // A later call or clear() makes this ticket outdated, which is why no session number is needed
    // here.
    const LatestRequest::Ticket ticket = _statementRequests.begin();
    setLoadingStatement(true);
    // The old statement goes at once, so one tenant's figures do not stay on view while another's
    // are loading.
    if (_tenantStatement) {
        _tenantStatement.reset();
        Q_EMIT tenantStatementChanged();
    }
    const std::optional<QString> start = _dateOnly(_statementStart);
    const std::optional<QString> end = _dateOnly(_statementEnd);
    AgentReportsApiService* api = _api;
    std::exception_ptr failure;
    try {
        ApiResponse<TenantStatementReport> answer = co_await api->getTenantStatement(tenantId, start, end);
        if (self && ticket.isCurrent()) {
            if (answer.success != true || !answer.data) {
                const QString message = answer.message.value_or(QString()).trimmed();
                showReportsError(message.isEmpty() ? QStringLiteral("Failed to fetch tenant statement") : message);
            } else {
                _tenantStatement = std::move(answer.data);
                Q_EMIT tenantStatementChanged();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated request leaves the loading flag alone. If B starts while A is running, A ends
    // here and only B lowers the flag; after clear() it is already down.
    if (!self || !ticket.isCurrent())
        co_return;
    if (failure && !isRequestAborted(failure))
        showReportsError(QStringLiteral("An error occurred while fetching tenant statement: ") +
                         ErrorUtils::getErrorMessage(failure));
    setLoadingStatement(false);
}

// Only stores the period; a statement already loaded stays until fetchTenantStatement() is called
// again. Both days change under a single signal.
void ReportsController::setStatementPeriod(std::optional<QDate> start, std::optional<QDate> end)
{
    if (_statementStart == start && _statementEnd == end)
        return;
    _statementStart = start;
    _statementEnd = end;
    Q_EMIT statementPeriodChanged();
}

void ReportsController::setSelectedTab(int index)
{
    if (_selectedTab == index)
        return;
    _selectedTab = index;
    Q_EMIT selectedTabChanged(index);
}

QCoro::Task<HttpResponse> ReportsController::downloadTenantStatement(QString tenantId, QString format,
                                                                     std::optional<Period> period)
{
    // The stored period is replaced as a whole, not day by day: a given period with only a start
    // is sent without an end, even if an end is stored.
    const Period p = period.value_or(Period{_statementStart, _statementEnd});
    const std::optional<QDate> start = p.start;
    const std::optional<QDate> end = p.end;
    // No member is touched after this await, so no lifetime check is needed. Failures go to the
    // caller.
    co_return co_await _api->exportTenantStatement(std::move(tenantId), std::move(format), start, end);
}

void ReportsController::clear()
{
    // Done before any signal, so requests under way become outdated first and a fetch started by a
    // listener belongs to the new session.
    ++_session;
    _statementRequests.invalidate();
    _summaries = {};
    _running = {};
    _ranges = {};
    _rentCollectionReports.clear();
    _outstandingRentReports.clear();
    _maintenanceCostReports.clear();
    _tenantStatement.reset();
    _statementStart.reset();
    _statementEnd.reset();
    _isLoadingTenantStatement = false;
    _selectedTab = 0;
    // Sent once every field is reset, so no listener sees a mix of old and new state. They go out
    // even where a value was already at its default.
    Q_EMIT summariesChanged();
    Q_EMIT loadingChanged();
    Q_EMIT reportsChanged();
    Q_EMIT rangesChanged();
    Q_EMIT tenantStatementChanged();
    Q_EMIT isLoadingTenantStatementChanged(false);
    Q_EMIT statementPeriodChanged();
    Q_EMIT selectedTabChanged(0);
}
