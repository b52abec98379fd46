/*
 * Drives the agent's maintenance pages: the paged request and vendor lists, the opened request,
 * the opened vendor with its jobs, the pick-lists and the changes sent to the back end. The loads
 * of details, jobs, units and pick-lists take a ticket first and apply their answer only while it
 * is current, so a newer load or clear() drops a late one. Changes run through ChangeOperation and
 * then reload what they touched. Running changes leave marks in two sets, which syncBusy() joins
 * with the list states into the busy signals. After an await the controller may be gone, so
 * members are touched only after a check.
 */
#include "maintenance/controllers/maintenance_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/strict_json.h"
#include "maintenance/controllers/maintenance_list_texts.h"
#include "lookups/api/lookups_api_service.h"

#include <QPointer>
#include <QSet>
#include <memory>

namespace {

const QString kMaintenanceTag = QStringLiteral("MaintenanceController");

// Null counts as unset here. The edit steps that test with contains() instead pass an explicit
// null on.
bool maintenanceIsSet(const QJsonObject& map, const QString& key) { return map.contains(key) && !map.value(key).isNull(); }

// Rows that moved onto the next page since the last load are listed once.
void appendNewRequests(QList<MaintenanceListItem>& held, const QList<MaintenanceListItem>& page)
{
    // The known ids come from the rows already held: with 1, 2, 3 held and 3, 4 arriving, only 4
    // is added. A row without an id cannot be compared, so it is added each time.
    QSet<qint64> known;
    for (const MaintenanceListItem& r : held)
        if (r.id)
            known.insert(*r.id);
    for (const MaintenanceListItem& r : page)
        if (!r.id || !known.contains(*r.id))
            held.append(r);
}

// The same for vendors; one without an id joins unless one without an id is listed already.
void appendNewVendors(QList<MaintenanceVendor>& held, const QList<MaintenanceVendor>& page)
{
    QSet<qint64> known;
    bool knownWithoutId = false;
    // Called for held rows and for rows as they join, so a vendor repeated within the new page is
    // dropped too. With 7 and one vendor without an id held, a page of 7, no id and 9 adds only 9.
    auto note = [&](const MaintenanceVendor& v) {
        if (v.id)
            known.insert(*v.id);
        else
            knownWithoutId = true;
    };
    for (const MaintenanceVendor& v : held)
        note(v);
    for (const MaintenanceVendor& v : page) {
        if (v.id ? known.contains(*v.id) : knownWithoutId)
            continue;
        note(v);
        held.append(v);
    }
}

// A step of an edit: an answer whose success is not true stops the edit with its message.
void maintenanceStepPassed(const AgentMaintenanceApiService::Envelope& answer, const QString& failureText)
{
    // success may be absent, and an absent one fails the step as false does. An empty or missing
    // message gives way to the step's own text, so the error is never blank.
    if (answer.success != true) {
        const QString message = answer.message.value_or(QString());
        throw AppException(message.isEmpty() ? failureText : message);
    }
}

// Builds the request list: the fetch turns a list query and page into one service call and its
// answer into rows with totals. The lambda captures the service pointer and not the owner, so a
// page still loading does not reach into the controller.
MaintenanceRequestList* makeRequestList(AgentMaintenanceApiService* api, QObject* owner)
{
    MaintenanceRequestList::Fetch fetch = [api](MaintenanceListQuery q, int page,
                                                int limit) -> QCoro::Task<FetchedPage<MaintenanceListItem>> {
        MaintenanceRequestQuery query;
        query.page = page;
        query.limit = limit;
        query.status = q.status;
        query.priority = q.priority;
        query.propertyId = q.propertyId;
        // An empty search stays unset in the query instead of going along as an empty text.
        if (!q.search.isEmpty())
            query.search = q.search;
        const MaintenanceListResponse answer = co_await api->getMaintenanceRequests(query);
        // No pagination reads as every count absent: the page and size asked for, one page, no rows counted.
        FetchedPage<MaintenanceListItem> out = fetchedPageOf(answer);
        // The page size the back end reports is taken over as well, since it may differ from the
        // one asked for.
        if (answer.data->pagination)
            out.totals->limit = PageTotals::count(answer.data->pagination->limit);
        co_return out;
    };
    MaintenanceRequestList::Options o;
    o.pageSize = MaintenanceController::defaultPageSize;
    o.tag = kMaintenanceTag;
    o.texts = MaintenanceListTexts::loads(QStringLiteral("Maintenance list failed: "));
    o.searchTexts = MaintenanceListTexts::searches(QStringLiteral("Maintenance list failed: "));
    o.appendRows = appendNewRequests;
    // Hands the query back unchanged, filters and search included. The vendor list below hands
    // back an empty one instead.
    o.refreshStartsOver = [](const MaintenanceListQuery& q) { return q; };
    return new MaintenanceRequestList(o, fetch, owner);
}

// The vendor counterpart of makeRequestList(). Its filters arrive as the texts of the filter form
// and are turned into typed values here, and its pagination is a raw map that must be read key by
// key.
MaintenanceVendorList* makeVendorList(AgentMaintenanceApiService* api, QObject* owner)
{
    MaintenanceVendorList::Fetch fetch = [api](VendorDirectoryQuery q, int page,
                                               int limit) -> QCoro::Task<FetchedPage<MaintenanceVendor>> {
        MaintenanceVendorQuery query;
        query.page = page;
        query.limit = limit;
        if (!q.search.isEmpty())
            query.search = q.search;
        query.status = q.status;
        query.trade = q.trade;
        // Three states: no choice leaves the filter out, "true" asks for emergency vendors, and
        // another text asks for those that are not.
        if (q.emergency)
            query.emergency = *q.emergency == QLatin1String("true");
        if (q.minRating)
            query.minRating = q.minRating->toDouble();
        const MaintenanceVendorPage answer = co_await api->getMaintenanceVendorsPaginated(query);
        // Each count must be a JSON number when present: a text fails the answer.
        const QJsonObject& p = answer.pagination;
        // When total is missing, the rows of this page are counted in its place: 5 vendors without
        // a total give 5. The other counts have no such substitute and stay absent.
        PageTotals totals{PageTotals::count(strictjson::integer(p, QStringLiteral("page"))),
                          PageTotals::count(strictjson::integer(p, QStringLiteral("total")).value_or(answer.vendors.size())),
                          PageTotals::count(strictjson::integer(p, QStringLiteral("totalPages")))};
        totals.limit = PageTotals::count(strictjson::integer(p, QStringLiteral("limit")));
        FetchedPage<MaintenanceVendor> out;
        out.rows = answer.vendors;
        out.totals = totals;
        co_return out;
    };
    MaintenanceVendorList::Options o;
    o.pageSize = MaintenanceController::defaultPageSize;
    o.tag = kMaintenanceTag;
    o.texts.logText = QStringLiteral("Vendor directory failed: ");
    o.texts.fallback = QStringLiteral("An error occurred while fetching maintenance vendors.");
    o.texts.keepRows = true;
    o.appendRows = appendNewVendors;
    o.refreshStartsOver = [](const VendorDirectoryQuery&) { return VendorDirectoryQuery{}; };
    return new MaintenanceVendorList(o, fetch, owner);
}

} // namespace

// Both list factories read _api, so it must be declared before the two lists in the class: members
// are initialised in declaration order, whatever the order written here.
MaintenanceController::MaintenanceController()
    : _api(&Registry::instance().find<AgentMaintenanceApiService>()), _requests(makeRequestList(_api, this)),
      _vendors(makeVendorList(_api, this))
{
    // The busy flags are derived from the list states, so a change in either list must pass
    // through syncBusy() for the pages to hear of it.
    connect(_requests->state(), &PagedListState::changed, this, &MaintenanceController::syncBusy);
    connect(_vendors->state(), &PagedListState::changed, this, &MaintenanceController::syncBusy);
}

MaintenanceController::~MaintenanceController() = default;

// Starts both first pages without waiting, so the two lists load side by side and a slow one does
// not hold up the other.
void MaintenanceController::onInit()
{
    fireAndForget(fetchMaintenance(), kMaintenanceTag);
    fireAndForget(_vendors->showPage(1), kMaintenanceTag);
}

const QList<MaintenanceController::Option>& MaintenanceController::statusOptions()
{
    // A function-local static: built on the first call and alive until the program ends, so
    // callers may keep the returned reference.
    static const QList<Option> options{{"pending", "Pending"},
                                       {"in_progress", "In Progress"},
                                       {"completed", "Completed"},
                                       {"closed", "Closed"},
                                       {"cancelled", "Cancelled"}};
    return options;
}

const QList<MaintenanceController::Option>& MaintenanceController::priorityOptions()
{
    static const QList<Option> options{{"low", "Low"}, {"medium", "Medium"}, {"high", "High"}, {"urgent", "Urgent"}};
    return options;
}

const QList<MaintenanceController::Option>& MaintenanceController::vendorStatusOptions()
{
    static const QList<Option> options{{"active", "Active"}, {"inactive", "Inactive"}, {"blacklisted", "Blacklisted"}};
    return options;
}

const QStringList& MaintenanceController::vendorTrades()
{
    static const QStringList trades{"Plumbing", "Electrical", "Carpentry", "Painting", "Masonry",
                                    "Cleaning", "Fumigation", "Gardening", "General Repairs"};
    return trades;
}

// Busy covers three things: the first load, loading a further page, and changes still holding a
// mark. The vendor flag follows the same rule with its own list and set.
bool MaintenanceController::isLoading() const
{
    const PagedListState* s = _requests->state();
    return s->isLoading() || s->isLoadingMore() || !_runningChanges.isEmpty();
}

bool MaintenanceController::isLoadingVendors() const
{
    const PagedListState* s = _vendors->state();
    return s->isLoading() || s->isLoadingMore() || !_runningVendorChanges.isEmpty();
}

void MaintenanceController::syncBusy()
{
    // The last announced value is kept, so a signal goes out only on a real change. If two changes
    // run and one ends, a mark remains, isLoading() stays true and nothing is emitted.
    if (_wasLoading != isLoading()) {
        _wasLoading = isLoading();
        Q_EMIT isLoadingChanged();
    }
    if (_wasLoadingVendors != isLoadingVendors()) {
        _wasLoadingVendors = isLoadingVendors();
        Q_EMIT isLoadingVendorsChanged();
    }
}

QString MaintenanceController::nextChangeKey(const char* kind)
{
    // Changes do not wait for each other: each holds a mark of its own, all of them count as busy.
    return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(++_changeCount);
}

// Starts the error dialog without waiting for it, so the caller finishes even while the dialog is
// open.
void MaintenanceController::showLater(std::exception_ptr error, QString fallback)
{
    fireAndForget(ErrorUtils::showError(std::move(error), std::move(fallback)), kMaintenanceTag);
}

void MaintenanceController::showMessageLater(const std::optional<QString>& message, QString fallback)
{
    // A refusal is wrapped as an exception to use the same dialog path as a raised error. A
    // missing message becomes an empty text and travels with the fallback.
    showLater(std::make_exception_ptr(AppException(message.value_or(QString()))), std::move(fallback));
}

// Returns the held details only when they belong to this id, so a page cannot show another
// request's data while its own is loading. An id that is no strict integer matches nothing.
std::optional<Maintenance> MaintenanceController::selectedMaintenanceFor(const QString& id) const
{
    const auto wanted = ApiPath::strictInteger(id);
    if (!wanted || !_selectedMaintenance || _selectedMaintenance->id != *wanted)
        return std::nullopt;
    return _selectedMaintenance;
}

// ---- request list ----

QCoro::Task<void> MaintenanceController::fetchMaintenance(bool forceFetch)
{
    // While busy, a plain call is dropped, not queued. Since isLoading() also counts running
    // changes, a reload that must happen after a change has to pass forceFetch.
    if (isLoading() && !forceFetch)
        co_return;
    co_await _requests->showPage(1);
}

QCoro::Task<void> MaintenanceController::refreshMaintenance(bool forceFetch)
{
    if (isLoading() && !forceFetch)
        co_return;
    co_await _requests->refresh();
}

// An empty text goes through clearSearch(), which restarts the list with the current filters and
// no search.
QCoro::Task<void> MaintenanceController::searchMaintenance(QString text)
{
    if (text.isEmpty())
        co_await clearSearch();
    else
        co_await _requests->search(text);
}

QCoro::Task<void> MaintenanceController::clearSearch()
{
    // Starts from a copy of the present query so that the filters survive; only the search text is
    // removed.
    MaintenanceListQuery q = _requests->query();
    q.search.clear();
    co_await _requests->restart(q);
}

QCoro::Task<void> MaintenanceController::clearFilters()
{
    // The reverse of clearSearch(): a fresh query has no filters, and the search text is carried
    // into it.
    MaintenanceListQuery q;
    q.search = _requests->searchText();
    co_await _requests->restart(q);
}

QCoro::Task<void> MaintenanceController::resetFiltersAndSearch()
{
    const MaintenanceListQuery none;
    co_await _requests->restart(none);
}

QCoro::Task<void> MaintenanceController::refreshVendors() { co_await _vendors->refresh(); }

// ---- request side ----

QCoro::Task<void> MaintenanceController::fetchMaintenanceDetails(QString id)
{
    QPointer<MaintenanceController> self(this);
    // Taken before the id check, so even an id that sends nothing makes an older load's answer
    // stale.
    const LatestRequest::Ticket ticket = _detailsLatest.begin();
    // Emptied before the request goes out, so the page does not show the previous request under
    // the new id.
    _selectedMaintenance.reset();
    // An id no request can have sends nothing: the page reads it as not found.
    if (!ApiPath::isIntegerId(id)) {
        _isLoadingDetails = false;
        Q_EMIT selectedMaintenanceChanged();
        co_return;
    }
    _isLoadingDetails = true;
    Q_EMIT selectedMaintenanceChanged();
    std::exception_ptr failure;
    std::optional<QString> refusal;
    bool refused = false;
    // Refusals and exceptions are only noted inside the try. The loading flag and the signal come
    // first afterwards, so the page has left its loading state by the time the dialog is started.
    try {
        const MaintenanceResponse answer = co_await _api->getMaintenanceRequestById(id);
        // self is tested first: once the controller is gone, no member may be touched. A stale
        // ticket means a newer load now owns the flag and the result, so this one leaves both
        // alone.
        if (!self || !ticket.isCurrent())
            co_return;
        // Success without data is treated as a refusal too, since there would be nothing to show.
        if (answer.success != true || !answer.data) {
            refused = true;
            refusal = answer.message;
        } else {
            _selectedMaintenance = answer.data;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Needed a second time for the exception path, which skips the check inside the try: a late
    // failure must not raise a dialog over a newer load.
    if (!self || !ticket.isCurrent())
        co_return;
    _isLoadingDetails = false;
    Q_EMIT selectedMaintenanceChanged();
    if (refused)
        showMessageLater(refusal, QStringLiteral("Failed to fetch maintenance request details"));
    if (failure)
        showLater(failure, QStringLiteral("An error occurred while fetching maintenance request details."));
}

// Reloads what a change affected, as chosen by its After value. The list goes first and is
// awaited, so with ListThenDetails the details are requested only once the list load has finished.
QCoro::Task<void> MaintenanceController::refreshAfter(After after, QString id)
{
    QPointer<MaintenanceController> self(this);
    if (after == After::List || after == After::ListThenDetails) {
        // Forced because isLoading() counts change marks: with one still held, an unforced refresh
        // would return without loading.
        co_await refreshMaintenance(true);
        if (!self)
            co_return;
    }
    if (after == After::Details || after == After::ListThenDetails)
        co_await fetchMaintenanceDetails(id);
}

// The common path of the changes made of a single request: it awaits the prepared call, then
// reloads by After. The texts cross over in name: failureText becomes the text for a refused
// answer, errorText the fallback for a failure.
QCoro::Task<bool> MaintenanceController::oneShot(QCoro::Task<Envelope> call, QString id, QString successText,
                                                 QString failureText, QString errorText, After after)
{
    // A task can be moved but not copied. Holding it through a shared pointer lets the lambda that
    // captures it be copied. The await moves from it, so the request must run no more than once.
    auto task = std::make_shared<QCoro::Task<Envelope>>(std::move(call));
    ChangeOperation op(this, kMaintenanceTag);
    op.guard = ChangeGuard::key(&_runningChanges, nextChangeKey("change"), [this] { syncBusy(); });
    op.request = [task]() -> QCoro::Task<ChangeReply> {
        const Envelope answer = co_await std::move(*task);
        co_return ChangeReply::of(answer);
    };
    op.failureFallback = errorText;
    op.refusedText = failureText;
    op.successText = successText;
    op.thenSuccess().thenAwait([this, after, id] { return refreshAfter(after, id); });
    co_return co_await op.run();
}

QCoro::Task<bool> MaintenanceController::createMaintenanceRequest(QJsonObject body)
{
    QCoro::Task<Envelope> call = _api->createMaintenanceRequest(body);
    // No id is passed: After::List reloads the list alone and never reads it.
    co_return co_await oneShot(std::move(call), QString(),
                               QStringLiteral("Maintenance request created successfully"),
                               QStringLiteral("Failed to create maintenance request"),
                               QStringLiteral("An error occurred while creating maintenance request."), After::List);
}

QCoro::Task<bool> MaintenanceController::addMaintenanceWatcher(QString id, QJsonObject body)
{
    QCoro::Task<Envelope> call = _api->addMaintenanceWatcher(id, body);
    co_return co_await oneShot(std::move(call), id, QStringLiteral("Watcher added successfully"),
                               QStringLiteral("Failed to add maintenance watcher."),
                               QStringLiteral("An error occurred while adding maintenance watcher."), After::Details);
}

QCoro::Task<bool> MaintenanceController::escalateMaintenanceRequest(QString id, QString escalationLevel, QString notes)
{
    // notes turns into a filled optional even when it is an empty text; nothing is left out here,
    // unlike in assignVendor().
    QCoro::Task<Envelope> call = _api->escalateMaintenanceRequest(id, escalationLevel, notes);
    co_return co_await oneShot(std::move(call), id,
                               QStringLiteral("Maintenance request escalated successfully"),
                               QStringLiteral("Failed to escalate maintenance request."),
                               QStringLiteral("An error occurred while escalating maintenance request."),
                               After::ListThenDetails);
}

QCoro::Task<bool> MaintenanceController::overrideMaintenanceSla(QString id, QString notes, std::optional<qint64> slaHours)
{
    QCoro::Task<Envelope> call = _api->overrideMaintenanceSla(id, notes, slaHours);
    co_return co_await oneShot(std::move(call), id,
                               QStringLiteral("Maintenance SLA updated successfully"),
                               QStringLiteral("Failed to override maintenance SLA."),
                               QStringLiteral("An error occurred while overriding maintenance SLA."), After::ListThenDetails);
}

QCoro::Task<bool> MaintenanceController::approveMaintenanceCost(QString id, bool approve, QString notes)
{
    QCoro::Task<Envelope> call = _api->approveMaintenanceCost(id, approve, notes);
    // Declining is also a successful change: approve only picks the success text, while the
    // failure texts serve both choices.
    co_return co_await oneShot(std::move(call), id,
                               approve ? QStringLiteral("Maintenance cost approved successfully")
                                       : QStringLiteral("Maintenance cost flagged for review"),
                               QStringLiteral("Failed to update maintenance approval state."),
                               QStringLiteral("An error occurred while updating maintenance approval state."),
                               After::ListThenDetails);
}

QCoro::Task<bool> MaintenanceController::assignVendor(QString id, qint64 vendorId, QString notes,
                                                      std::optional<Money> quoteAmount)
{
    // Only given values enter the body, so an assignment without quote and notes sends an empty
    // object.
    QJsonObject body;
    if (quoteAmount)
        body.insert(QStringLiteral("quote_amount"), quoteAmount->toJson());
    if (!notes.isEmpty())
        body.insert(QStringLiteral("notes"), notes);
    QCoro::Task<Envelope> call = _api->assignVendorToRequest(id, vendorId, body);
    co_return co_await oneShot(std::move(call), id,
                               QStringLiteral("Vendor assigned successfully"),
                               QStringLiteral("Failed to assign vendor to the request."),
                               QStringLiteral("An error occurred while assigning the vendor."), After::ListThenDetails);
}

QCoro::Task<QList<QJsonObject>> MaintenanceController::uploadMaintenanceAttachments(QList<MaintenancePickedFile> files,
                                                                                   QStringList visibilities,
                                                                                   QJsonValue propertyId, QJsonValue unitId)
{
    // The callbacks hold the service pointer and not this, so they can run on after the controller
    // is gone.
    AgentMaintenanceApiService* api = _api;
    MaintenanceUploadUrlFn uploadUrl = [api](QString name, QString type, qint64 size, QJsonValue property, QJsonValue unit,
                                             QString visibility) {
        // The order of arguments changes here: the uploader passes name, type, size, while the
        // service takes name, size, type.
        return api->generateMaintenanceUploadUrl(name, size, type, property, unit, visibility);
    };
    MaintenanceConfirmFn confirm = [api](QJsonObject map) { return api->confirmMaintenanceUpload(map); };
    co_return co_await MaintenanceAttachmentUploader::uploadFiles(files, visibilities, propertyId, unitId, uploadUrl, confirm);
}

QCoro::Task<bool> MaintenanceController::updateMaintenanceRequest(QString id, QJsonObject changes)
{
    // An empty outer optional says that the caller did not name the current vendor, so runUpdate()
    // looks at the selected request instead.
    return runUpdate(std::move(id), std::move(changes), std::nullopt);
}

QCoro::Task<bool> MaintenanceController::updateMaintenanceRequest(QString id, QJsonObject changes,
                                                                  std::optional<qint64> assignedVendorId)
{
    // The outer optional is always filled here, even around an empty inner one. That keeps "the
    // request has no vendor" apart from "not told", which the overload above passes.
    return runUpdate(std::move(id), std::move(changes), std::optional<std::optional<qint64>>(assignedVendorId));
}

// Splits one edit into up to five calls, in this order: details, status, costing, vendor
// assignment, assignment update. A step runs only when changes holds something for it, and a
// failed one raises, so the later ones are not sent. There is no rollback; stepsDone counts what
// went through, and decides at the end whether a failed edit still needs a reload.
QCoro::Task<bool> MaintenanceController::runUpdate(QString id, QJsonObject changes,
                                                   std::optional<std::optional<qint64>> assignedVendorId)
{
    QPointer<MaintenanceController> self(this);
    AgentMaintenanceApiService* api = _api;
    // The vendor the request has now decides whether `vendor_id` is a new assignment.
    std::optional<qint64> current;
    if (assignedVendorId)
        current = *assignedVendorId;
    else if (_selectedMaintenance)
        current = _selectedMaintenance->assignedVendorId;
    auto stepsDone = std::make_shared<int>(0);
    ChangeOperation op(this, kMaintenanceTag);
    op.guard = ChangeGuard::key(&_runningChanges, nextChangeKey("update"), [this] { syncBusy(); });
    op.request = [api, self, id, changes, current, stepsDone]() -> QCoro::Task<ChangeReply> {
        static const QStringList detailKeys{"title",        "description",  "priority",     "property_id",
                                            "unit_id",      "tenant_id",    "landlord_id",  "requested_by",
                                            "requested_at", "scheduled_at", "follow_up_at", "follow_up_notes",
                                            "cost_catered_by"};
        QJsonObject details;
        // contains() lets an explicit null through, so a detail can be sent as null. notes is not
        // among these keys: it travels with the status, costing and vendor bodies.
        for (const QString& k : detailKeys)
            if (changes.contains(k))
                details.insert(k, changes.value(k));
        if (!details.isEmpty()) {
            const Envelope a = co_await api->updateMaintenanceRequest(id, details);
            maintenanceStepPassed(a, QStringLiteral("Failed to update maintenance details"));
            ++*stepsDone;
        }
        // Checked between steps: when the controller has gone, the remaining calls are not sent.
        if (!self)
            co_return ChangeReply{};
        if (maintenanceIsSet(changes, "status")) {
            QJsonObject body{{QStringLiteral("status"), changes.value("status")}};
            if (maintenanceIsSet(changes, "notes"))
                body.insert(QStringLiteral("notes"), changes.value("notes"));
            const Envelope a = co_await api->updateMaintenanceStatus(id, body);
            maintenanceStepPassed(a, QStringLiteral("Failed to update maintenance status"));
            ++*stepsDone;
        }
        if (!self)
            co_return ChangeReply{};
        // cost_catered_by is in both key lists, so an edit holding only that key sends a details
        // call and a costing call.
        static const QStringList costKeys{"cost_estimate",       "actual_cost",         "materials_cost", "labour_cost",
                                          "vendor_quote_amount", "vendor_final_amount", "cost_catered_by"};
        QJsonObject costing;
        for (const QString& k : costKeys)
            if (changes.contains(k))
                costing.insert(k, changes.value(k));
        // Tested before notes is added, so that notes alone does not cause a costing call.
        if (!costing.isEmpty()) {
            if (maintenanceIsSet(changes, "notes"))
                costing.insert(QStringLiteral("notes"), changes.value("notes"));
            const Envelope a = co_await api->updateMaintenanceCosting(id, costing);
            maintenanceStepPassed(a, QStringLiteral("Failed to update maintenance costing"));
            ++*stepsDone;
        }
        // The last two steps address a vendor by id, so without vendor_id the edit ends here,
        // whatever vendor_ keys are left.
        if (!self || !maintenanceIsSet(changes, "vendor_id"))
            co_return ChangeReply{};
        const QJsonValue rawVendor = changes.value("vendor_id");
        // The id must be a JSON number: 7 passes, the text "7" raises. Steps already done stay
        // counted, so the reload at the end still happens.
        if (!rawVendor.isDouble())
            throw AppException(QStringLiteral("Failed to assign vendor"));
        const qint64 vendorId = rawVendor.toInteger();
        // An empty current differs from every id. With current 7 and vendor_id 7 the assignment is
        // skipped and only the update below may run; with current empty or 5, vendor 7 is assigned
        // first.
        if (current != vendorId) {
            QJsonObject body;
            if (maintenanceIsSet(changes, "vendor_quote_amount"))
                body.insert(QStringLiteral("quote_amount"), changes.value("vendor_quote_amount"));
            if (maintenanceIsSet(changes, "notes"))
                body.insert(QStringLiteral("notes"), changes.value("notes"));
            const Envelope a = co_await api->assignVendorToRequest(id, vendorId, body);
            maintenanceStepPassed(a, QStringLiteral("Failed to assign vendor"));
            ++*stepsDone;
            if (!self)
                co_return ChangeReply{};
        }
        // Runs for a vendor just assigned as well as for one kept. A vendor_quote_amount in the
        // changes therefore goes out with the new assignment and again here.
        if (maintenanceIsSet(changes, "vendor_assignment_status") || maintenanceIsSet(changes, "vendor_final_amount") ||
            maintenanceIsSet(changes, "vendor_quote_amount") || maintenanceIsSet(changes, "vendor_rating")) {
            QJsonObject body;
            const QJsonValue status = changes.value("vendor_assignment_status");
            // The form's "rejected" is called "declined" in this call. Other statuses pass as
            // given, and without one "assigned" is sent, so the body always has a status.
            if (status.toString() == QLatin1String("rejected"))
                body.insert(QStringLiteral("status"), QStringLiteral("declined"));
            else if (maintenanceIsSet(changes, "vendor_assignment_status"))
                body.insert(QStringLiteral("status"), status);
            else
                body.insert(QStringLiteral("status"), QStringLiteral("assigned"));
            const QList<QPair<const char*, const char*>> pairs{{"vendor_final_amount", "final_amount"},
                                                               {"vendor_quote_amount", "quote_amount"},
                                                               {"vendor_rating", "rating"},
                                                               {"notes", "notes"}};
            // Renames the form's keys to those of the assignment body, for example vendor_rating
            // to rating. Unset and null values are left out.
            for (const auto& [from, to] : pairs)
                if (maintenanceIsSet(changes, from))
                    body.insert(QString::fromLatin1(to), changes.value(from));
            const Envelope a = co_await api->updateVendorAssignment(id, vendorId, body);
            maintenanceStepPassed(a, QStringLiteral("Failed to update vendor assignment"));
            ++*stepsDone;
        }
        co_return ChangeReply{};
    };
    op.failureFallback = QStringLiteral("An error occurred while updating maintenance request.");
    op.successText = QStringLiteral("Maintenance request updated successfully");
    op.thenSuccess().thenAwait([this, id] { return refreshAfter(After::ListThenDetails, id); });
    const bool done = co_await op.run();
    // Earlier steps stay applied on the back end: show what it now holds.
    if (!done && self && *stepsDone > 0)
        co_await refreshAfter(After::ListThenDetails, id);
    co_return done;
}

// Uploads all files first and only then posts one document per payload. A failed upload thus posts
// no document, while a failed post leaves the earlier ones on the request.
QCoro::Task<bool> MaintenanceController::addMaintenanceDocuments(QString id, QList<MaintenancePickedFile> files,
                                                                 QString description, QString visibility)
{
    if (files.isEmpty()) {
        showMessageLater(QStringLiteral("Please select at least one attachment."),
                         QStringLiteral("An unexpected error occurred."));
        co_return false;
    }
    QPointer<MaintenanceController> self(this);
    AgentMaintenanceApiService* api = _api;
    auto posted = std::make_shared<int>(0);
    ChangeOperation op(this, kMaintenanceTag);
    op.guard = ChangeGuard::key(&_runningChanges, nextChangeKey("documents"), [this] { syncBusy(); });
    op.request = [api, self, id, files, description, visibility, posted]() -> QCoro::Task<ChangeReply> {
        if (!self)
            co_return ChangeReply{};
        // The form has one visibility for all files, but the uploader wants one per file and
        // raises when the list is shorter than the files.
        QStringList visibilities;
        for (qsizetype i = 0; i < files.size(); ++i)
            visibilities.append(visibility);
        // A default QJsonValue is null, so these uploads name no property or unit.
        const QJsonValue noPlace;
        const QList<QJsonObject> payloads = co_await self->uploadMaintenanceAttachments(files, visibilities, noPlace, noPlace);
        // Taken by value because visibility and description are written into it; the visibility
        // chosen in the form replaces one that the back end put there.
        for (QJsonObject payload : payloads) {
            if (!self)
                co_return ChangeReply{};
            payload.insert(QStringLiteral("visibility"), visibility);
            if (!description.isEmpty())
                payload.insert(QStringLiteral("description"), description);
            const Envelope a = co_await api->addMaintenanceDocument(id, payload);
            // The first refused document ends the loop and its answer becomes the reply, so that
            // the user sees the back end's message.
            if (a.success != true)
                co_return ChangeReply::of(a);
            // Counted only after an accepted answer, as this number decides below whether a failed
            // run still reloads the details.
            ++*posted;
        }
        co_return ChangeReply{};
    };
    op.refusedText = QStringLiteral("Failed to add maintenance document.");
    op.failureFallback = QStringLiteral("An error occurred while adding maintenance documents.");
    op.successText = QStringLiteral("Documents added successfully.");
    op.thenSuccess().thenAwait([this, id] { return fetchMaintenanceDetails(id); });
    const bool done = co_await op.run();
    // The documents posted before a failure stay on the request.
    if (!done && self && *posted > 0)
        co_await fetchMaintenanceDetails(id);
    co_return done;
}

// Rates a finished job and then reloads the three views that can show it, one after another: the
// request, the vendor and the vendor's jobs.
QCoro::Task<bool> MaintenanceController::rateVendorAssignment(qint64 vendorId, qint64 requestId, double rating)
{
    AgentMaintenanceApiService* api = _api;
    ChangeOperation op(this, kMaintenanceTag);
    op.request = [api, vendorId, requestId, rating]() -> QCoro::Task<ChangeReply> {
        const Envelope answer = co_await api->rateVendorAssignment(vendorId, requestId, rating);
        ChangeReply reply = ChangeReply::of(answer);
        // The success dialog's text is the client's own.
        if (reply.accepted)
            reply.message.reset();
        co_return reply;
    };
    op.refusedText = QStringLiteral("Failed to rate vendor job");
    op.failureFallback = QStringLiteral("An error occurred while rating the vendor job.");
    op.successText = QStringLiteral("Job rated successfully");
    // The fetch methods take ids as text, so the numbers are converted once and captured by value
    // for the later steps.
    const QString request = QString::number(requestId), vendor = QString::number(vendorId);
    op.thenSuccess()
        .thenAwait([this, request] { return fetchMaintenanceDetails(request); })
        .thenAwait([this, vendor] { return fetchVendorDetails(vendor); })
        .thenAwait([this, vendor] { return fetchVendorJobs(vendor); });
    co_return co_await op.run();
}

// ---- pick-lists ----

QCoro::Task<void> MaintenanceController::fetchVendorsForDropdown(bool forceFetch, std::optional<QString> search)
{
    // The pick-list methods share runPick() and differ in where they keep their state, what they
    // fetch and how they store the rows. Here the rows are turned into vendors, while the
    // properties stay raw maps.
    return runPick(
        _vendorPick, !_vendorsForDropdown.isEmpty(), forceFetch, std::move(search),
        [](std::optional<QString> text) { return LookupsApiService::registered().vendors(text); },
        [this](QList<QJsonObject> rows) {
            _vendorsForDropdown.clear();
            for (const QJsonObject& row : rows)
                _vendorsForDropdown.append(MaintenanceVendor::fromJson(row));
        },
        QStringLiteral("An error occurred while fetching maintenance vendors."));
}

QCoro::Task<void> MaintenanceController::fetchPropertiesForDropdown(bool forceFetch, std::optional<QString> search)
{
    return runPick(
        _propertyPick, !_propertiesForDropdown.isEmpty(), forceFetch, std::move(search),
        [](std::optional<QString> text) { return LookupsApiService::registered().properties(text, QStringLiteral("active")); },
        [this](QList<QJsonObject> rows) { _propertiesForDropdown = std::move(rows); },
        QStringLiteral("An error occurred while fetching properties."));
}

// Loads a pick-list while the user types, with one request at a time per list. A different search
// arriving meanwhile waits in pending and is run when the current one ends; a later one replaces
// it, so the searches between are never sent.
QCoro::Task<void> MaintenanceController::runPick(PickLoad& pick, bool held, bool forceFetch, std::optional<QString> search,
                                                 std::function<QCoro::Task<QList<QJsonObject>>(std::optional<QString>)> fetch,
                                                 std::function<void(QList<QJsonObject>)> take, QString failureText)
{
    // Comes before the forceFetch test: even a forced call does not start a second request next to
    // a running one.
    if (pick.running) {
        if (search != pick.runningSearch)
            pick.pending = search;
        co_return;
    }
    // Rows already held are enough for a plain call, whatever its search text; a new search over
    // held rows therefore needs forceFetch.
    if (!forceFetch && held)
        co_return;
    std::optional<QString> text = search;
    for (;;) {
        // A fresh ticket for each round, so that clear() can stop the loop at whichever request it
        // has reached.
        const LatestRequest::Ticket ticket = pick.latest.begin();
        pick.running = true;
        pick.runningSearch = text;
        Q_EMIT pickListsChanged();
        // None: a newer load began, or the controller went with its pick-lists.
        const auto answer = co_await awaitLatest(ticket, fetch(text));
        // Leaves running as it is: the controller may be gone, and pick is one of its members.
        // When clear() dropped the load, it has reset the flag itself.
        if (!answer)
            co_return;
        // On failure there is no value, so the rows from before stay in the list.
        if (answer->value)
            take(std::move(*answer->value));
        pick.running = false;
        Q_EMIT pickListsChanged();
        if (answer->failure)
            showLater(answer->failure, failureText);
        // Example: "a" is loading while "ab" and then "abc" come in. Pending ends as "abc", so the
        // second round fetches "abc" and "ab" is skipped.
        if (!pick.pending)
            co_return;
        text = *pick.pending;
        pick.pending.reset();
    }
}

QCoro::Task<void> MaintenanceController::fetchUnitsForPropertyDropdown(QString propertyId)
{
    // Begun even for an empty property, so that units still on their way for the previous one are
    // dropped.
    const LatestRequest::Ticket ticket = _unitsLatest.begin();
    _unitsPropertyId = propertyId;
    // Units belong to one property, so the old ones go at once and cannot be picked under the new
    // property while it loads.
    _unitsForDropdown.clear();
    // An empty id sends nothing, so the flag must not be raised: the early return below would
    // leave it set.
    _isLoadingUnits = !propertyId.isEmpty();
    Q_EMIT pickListsChanged();
    if (propertyId.isEmpty())
        co_return;
    const auto answer = co_await awaitLatest(ticket, LookupsApiService::registered().propertyUnits(propertyId));
    if (!answer)
        co_return;
    if (answer->value)
        _unitsForDropdown = std::move(*answer->value);
    _isLoadingUnits = false;
    Q_EMIT pickListsChanged();
    if (answer->failure)
        showLater(answer->failure, QStringLiteral("An error occurred while fetching units."));
}

// ---- vendor side ----

QCoro::Task<void> MaintenanceController::fetchVendorDetails(QString vendorId)
{
    // Unlike the request details, this leaves both checks after the await to awaitLatest(): an
    // empty result means that the answer must not be applied.
    const LatestRequest::Ticket ticket = _vendorDetailsLatest.begin();
    _selectedVendor.reset();
    _isLoadingVendorDetails = true;
    Q_EMIT selectedVendorChanged();
    const auto answer = co_await awaitLatest(ticket, _api->getMaintenanceVendor(vendorId));
    if (!answer)
        co_return;
    if (answer->value)
        _selectedVendor = std::move(*answer->value);
    // Lowered after success and failure alike, and before the error is shown. On failure the
    // selection stays empty.
    _isLoadingVendorDetails = false;
    Q_EMIT selectedVendorChanged();
    if (answer->failure)
        showLater(answer->failure, QStringLiteral("An error occurred while fetching vendor details."));
}

QCoro::Task<void> MaintenanceController::fetchVendorJobs(QString vendorId)
{
    const LatestRequest::Ticket ticket = _vendorJobsLatest.begin();
    // A reload for the same vendor keeps its jobs visible until the new ones arrive. Another
    // vendor's jobs are cleared first.
    if (vendorId != _vendorJobsId) {
        _vendorJobsId = vendorId;
        _vendorJobs.clear();
    }
    _isLoadingVendorJobs = true;
    Q_EMIT vendorJobsChanged();
    AgentMaintenanceApiService* api = _api;
    // Every page of the vendor's jobs; a newer load stops the pages early.
    using Jobs = QList<MaintenanceListItem>;
    // Kept in a named variable on purpose: a lambda coroutine reads its captures from the closure,
    // so the closure must live until the awaited task has ended.
    const std::function<QCoro::Task<Jobs>()> allJobs = [api, vendorId, ticket]() -> QCoro::Task<Jobs> {
        Jobs jobs;
        MaintenanceRequestQuery query;
        query.limit = 100;
        query.vendorId = vendorId;
        for (int page = 1;; ++page) {
            query.page = page;
            const MaintenanceListResponse answer = co_await api->getMaintenanceRequests(query);
            // Stops asking for further pages. The partial list is not shown, because the outer
            // await drops the result of a stale ticket.
            if (!ticket.isCurrent())
                break;
            if (answer.data && answer.data->data)
                jobs.append(*answer.data->data);
            // An answer without a page count is read as a single page, so the loop ends after it.
            qint64 pages = 1;
            if (answer.data && answer.data->pagination)
                pages = answer.data->pagination->totalPages.value_or(1);
            const bool gotRows = answer.data && answer.data->data && !answer.data->data->isEmpty();
            // With 250 jobs at 100 a page and totalPages 3, pages 1 to 3 are read and the loop
            // ends at 3. An empty page ends it earlier, and the limit of 1000 pages bounds it if
            // the back end keeps reporting more.
            if (page >= pages || !gotRows || page >= 1000)
                break;
        }
        co_return jobs;
    };
    const auto answer = co_await awaitLatest(ticket, allJobs());
    if (!answer)
        co_return;
    if (answer->value)
        _vendorJobs = std::move(*answer->value);
    _isLoadingVendorJobs = false;
    Q_EMIT vendorJobsChanged();
    if (answer->failure)
        showLater(answer->failure, QStringLiteral("An error occurred while fetching vendor jobs."));
}

QCoro::Task<bool> MaintenanceController::updateVendor(qint64 vendorId, QJsonObject body)
{
    QCoro::Task<Envelope> call = _api->updateMaintenanceVendor(vendorId, body);
    // Edit reloads the directory on the page it is showing.
    co_return co_await vendorChange(std::move(call), VendorChange::Edit, QStringLiteral("Vendor updated successfully"),
                                    QStringLiteral("Failed to update vendor"),
                                    QStringLiteral("An error occurred while updating vendor."));
}

QCoro::Task<bool> MaintenanceController::createVendor(QJsonObject body)
{
    QCoro::Task<Envelope> call = _api->createMaintenanceVendor(body);
    // Create reloads the directory from page 1, wherever the user was before.
    co_return co_await vendorChange(std::move(call), VendorChange::Create, QStringLiteral("Vendor created successfully"),
                                    QStringLiteral("Failed to create vendor"),
                                    QStringLiteral("An error occurred while creating vendor."));
}

// The common path of the vendor changes. It stores the outcome's text in _lastVendorMessage and
// then reloads the directory; kind decides how strictly success is read, whether the success step
// is added and which page is loaded.
QCoro::Task<bool> MaintenanceController::vendorChange(QCoro::Task<Envelope> call, VendorChange kind, QString successText,
                                                      QString failureText, QString errorText)
{
    // A save counts unless the back end says success is false, and its page shows the message;
    // a toggle needs success and shows it here.
    const bool saving = kind != VendorChange::Toggle;
    auto task = std::make_shared<QCoro::Task<Envelope>>(std::move(call));
    // Shared by the request, which fills it, and the later step, which reads it: the reply's
    // message has to be remembered from one to the other.
    auto message = std::make_shared<std::optional<QString>>();
    ChangeOperation op(this, kMaintenanceTag);
    op.guard = ChangeGuard::key(&_runningVendorChanges, nextChangeKey("vendor"), [this] { syncBusy(); });
    // A save's reload is the directory's own load, busy by itself.
    op.releaseAfterRequest = saving;
    op.request = [task, message, saving]() -> QCoro::Task<ChangeReply> {
        const Envelope answer = co_await std::move(*task);
        *message = answer.message;
        ChangeReply reply = ChangeReply::of(answer);
        // success has three states. A missing one passes for a save but not for a toggle, where
        // the reading made by ChangeReply::of() stands.
        if (saving)
            reply.accepted = answer.success != false;
        co_return reply;
    };
    op.failureFallback = errorText;
    op.refusedText = failureText;
    op.successText = successText;
    // Placed before the reload so that the text is already there for the page while the directory
    // is still loading.
    op.then([this, message, successText] { _lastVendorMessage = ChangeOperation::messageOr(*message, successText); });
    if (!saving)
        op.thenSuccess();
    const bool firstPage = kind == VendorChange::Create;
    // The current page is read when this step runs, not when it is set up, so a page turned in the
    // meantime is respected.
    op.thenAwait([this, firstPage] { return _vendors->showPage(firstPage ? 1 : _vendors->state()->page()); });
    co_return co_await op.run();
}

QCoro::Task<bool> MaintenanceController::suspendVendor(qint64 vendorId)
{
    QCoro::Task<Envelope> call = _api->suspendMaintenanceVendor(vendorId);
    // A toggle, like reinstating and archiving: it needs a clear success and then reloads the
    // directory page shown.
    co_return co_await vendorChange(std::move(call), VendorChange::Toggle, QStringLiteral("Vendor suspended successfully"),
                                    QStringLiteral("Failed to suspend vendor"),
                                    QStringLiteral("An error occurred while suspending vendor."));
}

QCoro::Task<bool> MaintenanceController::reinstateVendor(qint64 vendorId)
{
    QCoro::Task<Envelope> call = _api->reinstateMaintenanceVendor(vendorId);
    co_return co_await vendorChange(std::move(call), VendorChange::Toggle, QStringLiteral("Vendor reinstated successfully"),
                                    QStringLiteral("Failed to reinstate vendor"),
                                    QStringLiteral("An error occurred while reinstating vendor."));
}

QCoro::Task<bool> MaintenanceController::archiveVendor(qint64 vendorId)
{
    QCoro::Task<Envelope> call = _api->archiveMaintenanceVendor(vendorId);
    co_return co_await vendorChange(std::move(call), VendorChange::Toggle, QStringLiteral("Vendor archived successfully"),
                                    QStringLiteral("Failed to archive vendor"),
                                    QStringLiteral("An error occurred while archiving vendor."));
}

// Returns the controller to its empty state. Lists are reset and tickets invalidated before the
// fields are emptied, so an answer still on its way cannot fill them again. Marks of running
// changes are left alone, since those changes are still under way.
void MaintenanceController::clear()
{
    _requests->reset();
    _vendors->reset();
    _detailsLatest.invalidate();
    _vendorDetailsLatest.invalidate();
    _vendorJobsLatest.invalidate();
    _unitsLatest.invalidate();
    _vendorPick.latest.invalidate();
    _propertyPick.latest.invalidate();
    for (PickLoad* pick : {&_vendorPick, &_propertyPick}) {
        // A dropped load returns without lowering this flag. Left set, it would make runPick()
        // queue later searches behind a request that no longer reports back.
        pick->running = false;
        pick->runningSearch.reset();
        pick->pending.reset();
    }
    _selectedMaintenance.reset();
    // The same holds for the other loading flags: a load whose ticket is stale leaves them as they
    // are, so they are lowered here.
    _isLoadingDetails = false;
    _lastVendorMessage.reset();
    _selectedVendor.reset();
    _isLoadingVendorDetails = false;
    _vendorJobs.clear();
    _vendorJobsId.clear();
    _isLoadingVendorJobs = false;
    _vendorsForDropdown.clear();
    _propertiesForDropdown.clear();
    _unitsForDropdown.clear();
    _unitsPropertyId.clear();
    _isLoadingUnits = false;
    // Emitted only after all fields are empty, so a listener that reads several of them sees one
    // consistent state.
    Q_EMIT selectedMaintenanceChanged();
    Q_EMIT selectedVendorChanged();
    Q_EMIT vendorJobsChanged();
    Q_EMIT pickListsChanged();
    // Last, because the list resets and the marks still held decide together whether the busy
    // flags have changed.
    syncBusy();
}
