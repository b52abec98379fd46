#include "maintenance/controllers/maintenance_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/strict_json.h"
#include "lookups/api/lookups_api_service.h"

#include <QPointer>
#include <QSet>

// Holds one of the controller's busy counts for as long as it lives.
class MaintenanceBusy {
public:
    MaintenanceBusy(MaintenanceController* c, bool vendor) : _c(c), _vendor(vendor) { apply(+1); }
    ~MaintenanceBusy() { apply(-1); }
    MaintenanceBusy(const MaintenanceBusy&) = delete;
    MaintenanceBusy& operator=(const MaintenanceBusy&) = delete;
    void release()
    {
        apply(-1);
        _c = nullptr;
    }

private:
    void apply(int delta)
    {
        if (!_c)
            return;
        if (_vendor)
            _c->setVendorBusy(delta);
        else
            _c->setBusy(delta);
    }
    QPointer<MaintenanceController> _c;
    bool _vendor;
};

namespace {

const QString kMaintenanceTag = QStringLiteral("MaintenanceController");

bool maintenanceIsSet(const QJsonObject& map, const QString& key) { return map.contains(key) && !map.value(key).isNull(); }

// A pagination count that must be a JSON number when present.
std::optional<qint64> vendorPageCount(const QJsonObject& pagination, const char* key)
{
    return strictjson::integer(pagination, QString::fromLatin1(key));
}

} // namespace

MaintenanceController::MaintenanceController() : _api(&Registry::instance().find<AgentMaintenanceApiService>()) {}

MaintenanceController::~MaintenanceController() = default;

void MaintenanceController::onInit()
{
    fireAndForget(fetchMaintenance(), kMaintenanceTag);
    fireAndForget(fetchVendors(), kMaintenanceTag);
}

const QList<MaintenanceController::Option>& MaintenanceController::statusOptions()
{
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

void MaintenanceController::setBusy(int delta)
{
    _busy += delta;
    if (_wasLoading != isLoading()) {
        _wasLoading = isLoading();
        Q_EMIT isLoadingChanged();
    }
}

void MaintenanceController::setVendorBusy(int delta)
{
    _vendorBusy += delta;
    if (_wasLoadingVendors != isLoadingVendors()) {
        _wasLoadingVendors = isLoadingVendors();
        Q_EMIT isLoadingVendorsChanged();
    }
}

void MaintenanceController::showLater(std::exception_ptr error, QString fallback)
{
    fireAndForget(ErrorUtils::showError(std::move(error), std::move(fallback)), kMaintenanceTag);
}

void MaintenanceController::showMessageLater(const std::optional<QString>& message, QString fallback)
{
    showLater(std::make_exception_ptr(AppException(message.value_or(QString()))), std::move(fallback));
}

std::optional<Maintenance> MaintenanceController::selectedMaintenanceFor(const QString& id) const
{
    const auto wanted = ApiPath::strictInteger(id);
    if (!wanted || !_selectedMaintenance || _selectedMaintenance->id != *wanted)
        return std::nullopt;
    return _selectedMaintenance;
}

// ---- request list ----

QCoro::Task<void> MaintenanceController::fetchMaintenance(FetchOptions options)
{
    if (isLoading() && !options.forceFetch)
        co_return;
    if (options.resetPagination && _currentPage != 1) {
        _currentPage = 1;
        Q_EMIT requestsChanged();
    }
    ListAsk ask;
    ask.page = options.page;
    ask.limit = options.limit;
    const LatestRequest::Ticket ticket = _listLatest.begin();
    co_await loadList(ticket, ask);
}

QCoro::Task<void> MaintenanceController::queueList(ListAsk ask)
{
    // A change made while a load runs is loaded once more after it, with the values in force then.
    _listAsk = ask;
    LatestRequest::Load load = [this](LatestRequest::Ticket ticket) { return loadList(ticket, _listAsk); };
    co_await _listLatest.run(load);
}

QCoro::Task<void> MaintenanceController::loadList(LatestRequest::Ticket ticket, ListAsk ask)
{
    QPointer<MaintenanceController> self(this);
    MaintenanceBusy busy(this, false);
    MaintenanceRequestQuery query;
    query.page = ask.search ? 1 : ask.page.value_or(_currentPage);
    query.limit = ask.search ? _limit : ask.limit.value_or(_limit);
    query.status = _selectedStatus;
    query.priority = _selectedPriority;
    query.propertyId = _selectedPropertyId;
    if (!_searchQuery.isEmpty())
        query.search = _searchQuery;
    std::exception_ptr failure;
    try {
        const MaintenanceListResponse answer = co_await _api->getMaintenanceRequests(query);
        if (!self || !ticket.isCurrent())
            co_return;
        if (answer.success != true || !answer.data) {
            if (ask.search)
                showMessageLater(answer.message, QStringLiteral("Search failed"));
            else
                showMessageLater(answer.message, QStringLiteral("Failed to fetch maintenance requests"));
            co_return;
        }
        // No pagination reads as every count absent.
        const MaintenancePaginationInfo pagination = answer.data->pagination.value_or(MaintenancePaginationInfo{});
        _totalPages = static_cast<int>(pagination.totalPages.value_or(1));
        _total = static_cast<int>(pagination.total.value_or(0));
        if (ask.search) {
            // A search replaces the shown rows only; the page size and the loaded page stay.
            _currentPage = static_cast<int>(pagination.page.value_or(1));
            _filteredRequests = answer.data->data.value_or(QList<MaintenanceListItem>());
        } else {
            _currentPage = static_cast<int>(pagination.page.value_or(ask.page.value_or(1)));
            _limit = static_cast<int>(pagination.limit.value_or(ask.limit.value_or(5)));
            const QList<MaintenanceListItem> rows = answer.data->data.value_or(QList<MaintenanceListItem>());
            if (ask.append) {
                // Rows that moved onto the next page since the last load are listed once.
                QSet<qint64> known;
                for (const MaintenanceListItem& r : _maintenanceRequests)
                    if (r.id)
                        known.insert(*r.id);
                for (const MaintenanceListItem& r : rows)
                    if (!r.id || !known.contains(*r.id))
                        _maintenanceRequests.append(r);
            } else {
                _maintenanceRequests = rows;
            }
            _filteredRequests = _maintenanceRequests;
        }
        Q_EMIT requestsChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && ticket.isCurrent())
        showLater(failure, ask.search ? QStringLiteral("An error occurred while searching maintenance requests.")
                                      : QStringLiteral("An error occurred while fetching maintenance requests."));
}

QCoro::Task<void> MaintenanceController::applyFilters()
{
    if (_currentPage != 1) {
        _currentPage = 1;
        Q_EMIT requestsChanged();
    }
    ListAsk ask;
    ask.page = 1;
    co_await queueList(ask);
}

QCoro::Task<void> MaintenanceController::clearFilters()
{
    _selectedStatus.reset();
    _selectedPriority.reset();
    _selectedPropertyId.reset();
    Q_EMIT requestsChanged();
    co_await reloadFirstPage();
}

QCoro::Task<void> MaintenanceController::searchMaintenance(QString text)
{
    _searchQuery = text;
    _isSearching = !text.isEmpty();
    Q_EMIT requestsChanged();
    if (text.isEmpty()) {
        co_await reloadFirstPage();
        co_return;
    }
    ListAsk ask;
    ask.search = true;
    co_await queueList(ask);
}

QCoro::Task<void> MaintenanceController::clearSearch()
{
    _searchQuery.clear();
    _isSearching = false;
    Q_EMIT requestsChanged();
    co_await reloadFirstPage();
}

QCoro::Task<void> MaintenanceController::resetFiltersAndSearch()
{
    _searchQuery.clear();
    _isSearching = false;
    _selectedStatus.reset();
    _selectedPriority.reset();
    _selectedPropertyId.reset();
    co_await reloadFirstPage();
}

QCoro::Task<void> MaintenanceController::reloadFirstPage()
{
    // refreshMaintenance's reset, queued behind a running load instead of dropped.
    _limit = 5;
    _currentPage = 1;
    Q_EMIT requestsChanged();
    ListAsk ask;
    ask.page = 1;
    ask.limit = 5;
    co_await queueList(ask);
}

void MaintenanceController::changePageSize(int size)
{
    _limit = size;
    _currentPage = 1;
    Q_EMIT requestsChanged();
    ListAsk ask;
    ask.page = 1;
    ask.limit = size;
    fireAndForget(queueList(ask), kMaintenanceTag);
}

QCoro::Task<void> MaintenanceController::loadNextRequestsPage()
{
    if (isLoading() || _currentPage >= _totalPages)
        co_return;
    ListAsk ask;
    ask.page = _currentPage + 1;
    ask.append = true;
    const LatestRequest::Ticket ticket = _listLatest.begin();
    co_await loadList(ticket, ask);
}

QCoro::Task<void> MaintenanceController::goToPage(int page)
{
    if (page < 1 || page > _totalPages)
        co_return;
    ListAsk ask;
    ask.page = page;
    co_await queueList(ask);
}

QCoro::Task<void> MaintenanceController::refreshMaintenance(bool forceFetch)
{
    if (_limit != 5) {
        _limit = 5;
        Q_EMIT requestsChanged();
    }
    FetchOptions options;
    options.page = 1;
    options.limit = 5;
    options.resetPagination = true;
    options.forceFetch = forceFetch;
    co_await fetchMaintenance(options);
}

QCoro::Task<void> MaintenanceController::fetchMaintenanceDetails(QString id)
{
    QPointer<MaintenanceController> self(this);
    const LatestRequest::Ticket ticket = _detailsLatest.begin();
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
    try {
        const MaintenanceResponse answer = co_await _api->getMaintenanceRequestById(id);
        if (!self || !ticket.isCurrent())
            co_return;
        if (answer.success != true || !answer.data) {
            refused = true;
            refusal = answer.message;
        } else {
            _selectedMaintenance = answer.data;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.isCurrent())
        co_return;
    _isLoadingDetails = false;
    Q_EMIT selectedMaintenanceChanged();
    if (refused)
        showMessageLater(refusal, QStringLiteral("Failed to fetch maintenance request details"));
    if (failure)
        showLater(failure, QStringLiteral("An error occurred while fetching maintenance request details."));
}

QCoro::Task<void> MaintenanceController::refreshAfter(After after, QString id)
{
    QPointer<MaintenanceController> self(this);
    if (after == After::List || after == After::ListThenDetails) {
        co_await refreshMaintenance(true);
        if (!self)
            co_return;
    }
    if (after == After::Details || after == After::ListThenDetails)
        co_await fetchMaintenanceDetails(id);
}

QCoro::Task<bool> MaintenanceController::oneShot(QCoro::Task<Envelope> call, QString id, QString successText,
                                                 QString failureText, QString errorText, After after)
{
    // Request changes do not wait for each other: each holds its own mark, and all of them count as isLoading.
    auto task = std::make_shared<QCoro::Task<Envelope>>(std::move(call));
    ChangeOperation op(this, kMaintenanceTag);
    op.guard = ChangeGuard::key(&_runningChanges, QStringLiteral("change-%1").arg(++_changeCount),
                                [this] { setBusy(0); });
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
    co_return co_await oneShot(std::move(call), id,
                               approve ? QStringLiteral("Maintenance cost approved successfully")
                                       : QStringLiteral("Maintenance cost flagged for review"),
                               QStringLiteral("Failed to update maintenance approval state."),
                               QStringLiteral("An error occurred while updating maintenance approval state."),
                               After::ListThenDetails);
}

QCoro::Task<bool> MaintenanceController::assignVendor(QString id, qint64 vendorId, QString notes,
                                                      std::optional<double> quoteAmount)
{
    QJsonObject body;
    if (quoteAmount)
        body.insert(QStringLiteral("quote_amount"), *quoteAmount);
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
    AgentMaintenanceApiService* api = _api;
    MaintenanceUploadUrlFn uploadUrl = [api](QString name, QString type, qint64 size, QJsonValue property, QJsonValue unit,
                                             QString visibility) {
        return api->generateMaintenanceUploadUrl(name, size, type, property, unit, visibility);
    };
    MaintenanceConfirmFn confirm = [api](QJsonObject map) { return api->confirmMaintenanceUpload(map); };
    co_return co_await MaintenanceAttachmentUploader::uploadFiles(files, visibilities, propertyId, unitId, uploadUrl, confirm);
}

namespace {
// A step of an edit: an answer whose success is not true stops the edit with its message.
void maintenanceStepPassed(const AgentMaintenanceApiService::Envelope& answer, const QString& failureText)
{
    if (answer.success != true) {
        const QString message = answer.message.value_or(QString());
        throw AppException(message.isEmpty() ? failureText : message);
    }
}
} // namespace

QCoro::Task<bool> MaintenanceController::updateMaintenanceRequest(QString id, QJsonObject changes)
{
    return runUpdate(std::move(id), std::move(changes), std::nullopt);
}

QCoro::Task<bool> MaintenanceController::updateMaintenanceRequest(QString id, QJsonObject changes,
                                                                  std::optional<qint64> assignedVendorId)
{
    return runUpdate(std::move(id), std::move(changes), std::optional<std::optional<qint64>>(assignedVendorId));
}

QCoro::Task<bool> MaintenanceController::runUpdate(QString id, QJsonObject changes,
                                                   std::optional<std::optional<qint64>> assignedVendorId)
{
    QPointer<MaintenanceController> self(this);
    MaintenanceBusy busy(this, false);
    int stepsDone = 0;
    std::exception_ptr failure;
    try {
        static const QStringList detailKeys{"title",        "description",  "priority",     "property_id",
                                            "unit_id",      "tenant_id",    "landlord_id",  "requested_by",
                                            "requested_at", "scheduled_at", "follow_up_at", "follow_up_notes",
                                            "cost_catered_by"};
        QJsonObject details;
        for (const QString& k : detailKeys)
            if (changes.contains(k))
                details.insert(k, changes.value(k));
        if (!details.isEmpty()) {
            const Envelope a = co_await _api->updateMaintenanceRequest(id, details);
            maintenanceStepPassed(a, QStringLiteral("Failed to update maintenance details"));
            ++stepsDone;
        }
        if (!self)
            co_return false;
        if (maintenanceIsSet(changes, "status")) {
            QJsonObject body{{QStringLiteral("status"), changes.value("status")}};
            if (maintenanceIsSet(changes, "notes"))
                body.insert(QStringLiteral("notes"), changes.value("notes"));
            const Envelope a = co_await _api->updateMaintenanceStatus(id, body);
            maintenanceStepPassed(a, QStringLiteral("Failed to update maintenance status"));
            ++stepsDone;
        }
        if (!self)
            co_return false;
        static const QStringList costKeys{"cost_estimate",       "actual_cost",         "materials_cost", "labour_cost",
                                          "vendor_quote_amount", "vendor_final_amount", "cost_catered_by"};
        QJsonObject costing;
        for (const QString& k : costKeys)
            if (changes.contains(k))
                costing.insert(k, changes.value(k));
        if (!costing.isEmpty()) {
            if (maintenanceIsSet(changes, "notes"))
                costing.insert(QStringLiteral("notes"), changes.value("notes"));
            const Envelope a = co_await _api->updateMaintenanceCosting(id, costing);
            maintenanceStepPassed(a, QStringLiteral("Failed to update maintenance costing"));
            ++stepsDone;
        }
        if (!self)
            co_return false;
        if (maintenanceIsSet(changes, "vendor_id")) {
            const QJsonValue rawVendor = changes.value("vendor_id");
            if (!rawVendor.isDouble())
                throw AppException(QStringLiteral("Failed to assign vendor"));
            const qint64 vendorId = rawVendor.toInteger();
            const std::optional<qint64> current =
                assignedVendorId ? *assignedVendorId
                                 : (_selectedMaintenance ? _selectedMaintenance->assignedVendorId : std::nullopt);
            const bool sameVendor = current == vendorId;
            if (!sameVendor) {
                QJsonObject body;
                if (maintenanceIsSet(changes, "vendor_quote_amount"))
                    body.insert(QStringLiteral("quote_amount"), changes.value("vendor_quote_amount"));
                if (maintenanceIsSet(changes, "notes"))
                    body.insert(QStringLiteral("notes"), changes.value("notes"));
                const Envelope a = co_await _api->assignVendorToRequest(id, vendorId, body);
                maintenanceStepPassed(a, QStringLiteral("Failed to assign vendor"));
                ++stepsDone;
                if (!self)
                    co_return false;
            }
            if (maintenanceIsSet(changes, "vendor_assignment_status") || maintenanceIsSet(changes, "vendor_final_amount") ||
                maintenanceIsSet(changes, "vendor_quote_amount") || maintenanceIsSet(changes, "vendor_rating")) {
                QJsonObject body;
                const QJsonValue status = changes.value("vendor_assignment_status");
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
                for (const auto& [from, to] : pairs)
                    if (maintenanceIsSet(changes, from))
                        body.insert(QString::fromLatin1(to), changes.value(from));
                const Envelope a = co_await _api->updateVendorAssignment(id, vendorId, body);
                maintenanceStepPassed(a, QStringLiteral("Failed to update vendor assignment"));
                ++stepsDone;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        showLater(failure, QStringLiteral("An error occurred while updating maintenance request."));
        // Earlier steps stay applied on the back end: show what it now holds.
        if (stepsDone > 0)
            co_await refreshAfter(After::ListThenDetails, id);
        co_return false;
    }
    co_await SuccessUtils::showSuccess(QStringLiteral("Maintenance request updated successfully"));
    if (!self)
        co_return false;
    co_await refreshAfter(After::ListThenDetails, id);
    co_return true;
}

QCoro::Task<bool> MaintenanceController::addMaintenanceDocuments(QString id, QList<MaintenancePickedFile> files,
                                                                 QString description, QString visibility)
{
    if (files.isEmpty()) {
        showMessageLater(QStringLiteral("Please select at least one attachment."),
                         QStringLiteral("An unexpected error occurred."));
        co_return false;
    }
    QPointer<MaintenanceController> self(this);
    MaintenanceBusy busy(this, false);
    int posted = 0;
    std::exception_ptr failure;
    std::optional<QString> refusal;
    bool refused = false;
    try {
        QStringList visibilities;
        for (qsizetype i = 0; i < files.size(); ++i)
            visibilities.append(visibility);
        const QList<QJsonObject> payloads = co_await uploadMaintenanceAttachments(files, visibilities);
        if (!self)
            co_return false;
        for (QJsonObject payload : payloads) {
            payload.insert(QStringLiteral("visibility"), visibility);
            if (!description.isEmpty())
                payload.insert(QStringLiteral("description"), description);
            const Envelope a = co_await _api->addMaintenanceDocument(id, payload);
            if (!self)
                co_return false;
            if (a.success != true) {
                refused = true;
                refusal = a.message;
                break;
            }
            ++posted;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || refused) {
        if (refused)
            showMessageLater(refusal, QStringLiteral("Failed to add maintenance document."));
        else
            showLater(failure, QStringLiteral("An error occurred while adding maintenance documents."));
        if (posted > 0)
            co_await fetchMaintenanceDetails(id);
        co_return false;
    }
    co_await SuccessUtils::showSuccess(QStringLiteral("Documents added successfully."));
    if (!self)
        co_return false;
    co_await fetchMaintenanceDetails(id);
    co_return true;
}

QCoro::Task<bool> MaintenanceController::rateVendorAssignment(qint64 vendorId, qint64 requestId, double rating)
{
    QPointer<MaintenanceController> self(this);
    std::exception_ptr failure;
    std::optional<Envelope> answer;
    try {
        answer = co_await _api->rateVendorAssignment(vendorId, requestId, rating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        showLater(failure, QStringLiteral("An error occurred while rating the vendor job."));
        co_return false;
    }
    if (answer->success != true) {
        showMessageLater(answer->message, QStringLiteral("Failed to rate vendor job"));
        co_return false;
    }
    co_await SuccessUtils::showSuccess(QStringLiteral("Job rated successfully"));
    if (!self)
        co_return false;
    co_await fetchMaintenanceDetails(QString::number(requestId));
    if (!self)
        co_return false;
    co_await fetchVendorDetails(QString::number(vendorId));
    if (!self)
        co_return false;
    co_await fetchVendorJobs(QString::number(vendorId));
    co_return true;
}

// ---- pick-lists ----

QCoro::Task<void> MaintenanceController::fetchVendorsForDropdown(bool forceFetch, std::optional<QString> search)
{
    co_await runVendorPick(forceFetch, search);
}

QCoro::Task<void> MaintenanceController::fetchPropertiesForDropdown(bool forceFetch, std::optional<QString> search)
{
    co_await runPropertyPick(forceFetch, search);
}

QCoro::Task<void> MaintenanceController::runVendorPick(bool forceFetch, std::optional<QString> search)
{
    if (_vendorPick.running) {
        if (search != _vendorPick.runningSearch)
            _vendorPick.pending = search;
        co_return;
    }
    if (!forceFetch && !_vendorsForDropdown.isEmpty())
        co_return;
    QPointer<MaintenanceController> self(this);
    std::optional<QString> text = search;
    for (;;) {
        const LatestRequest::Ticket ticket = _vendorPick.latest.begin();
        _vendorPick.running = true;
        _vendorPick.runningSearch = text;
        Q_EMIT pickListsChanged();
        std::exception_ptr failure;
        try {
            const QList<QJsonObject> rows = co_await LookupsApiService::registered().vendors(text);
            if (!self || !ticket.isCurrent())
                co_return;
            _vendorsForDropdown.clear();
            for (const QJsonObject& row : rows)
                _vendorsForDropdown.append(MaintenanceVendor::fromJson(row));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !ticket.isCurrent())
            co_return;
        _vendorPick.running = false;
        Q_EMIT pickListsChanged();
        if (failure)
            showLater(failure, QStringLiteral("An error occurred while fetching maintenance vendors."));
        if (!_vendorPick.pending)
            co_return;
        text = *_vendorPick.pending;
        _vendorPick.pending.reset();
    }
}

QCoro::Task<void> MaintenanceController::runPropertyPick(bool forceFetch, std::optional<QString> search)
{
    if (_propertyPick.running) {
        if (search != _propertyPick.runningSearch)
            _propertyPick.pending = search;
        co_return;
    }
    if (!forceFetch && !_propertiesForDropdown.isEmpty())
        co_return;
    QPointer<MaintenanceController> self(this);
    std::optional<QString> text = search;
    for (;;) {
        const LatestRequest::Ticket ticket = _propertyPick.latest.begin();
        _propertyPick.running = true;
        _propertyPick.runningSearch = text;
        Q_EMIT pickListsChanged();
        std::exception_ptr failure;
        try {
            QList<QJsonObject> rows = co_await LookupsApiService::registered().properties(text, QStringLiteral("active"));
            if (!self || !ticket.isCurrent())
                co_return;
            _propertiesForDropdown = std::move(rows);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !ticket.isCurrent())
            co_return;
        _propertyPick.running = false;
        Q_EMIT pickListsChanged();
        if (failure)
            showLater(failure, QStringLiteral("An error occurred while fetching properties."));
        if (!_propertyPick.pending)
            co_return;
        text = *_propertyPick.pending;
        _propertyPick.pending.reset();
    }
}

QCoro::Task<void> MaintenanceController::fetchUnitsForPropertyDropdown(QString propertyId)
{
    const LatestRequest::Ticket ticket = _unitsLatest.begin();
    _unitsPropertyId = propertyId;
    _unitsForDropdown.clear();
    _isLoadingUnits = !propertyId.isEmpty();
    Q_EMIT pickListsChanged();
    if (propertyId.isEmpty())
        co_return;
    QPointer<MaintenanceController> self(this);
    std::exception_ptr failure;
    try {
        QList<QJsonObject> rows = co_await LookupsApiService::registered().propertyUnits(propertyId);
        if (!self || !ticket.isCurrent())
            co_return;
        _unitsForDropdown = std::move(rows);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.isCurrent())
        co_return;
    _isLoadingUnits = false;
    Q_EMIT pickListsChanged();
    if (failure)
        showLater(failure, QStringLiteral("An error occurred while fetching units."));
}

// ---- vendor side ----

QCoro::Task<void> MaintenanceController::fetchVendors(VendorFetchOptions options)
{
    if (isLoadingVendors() && !options.forceFetch)
        co_return;
    if (options.resetToDefault) {
        _vendorsCurrentPage = 1;
        _vendorsLimit = 5;
        _vendorsSearchQuery.clear();
    } else if (options.search) {
        _vendorsSearchQuery = *options.search;
    }
    VendorAsk ask;
    ask.page = options.page;
    ask.limit = options.limit;
    ask.append = options.append;
    const LatestRequest::Ticket ticket = _vendorsLatest.begin();
    co_await loadVendors(ticket, ask);
}

QCoro::Task<void> MaintenanceController::queueVendors(VendorAsk ask)
{
    _vendorAsk = ask;
    LatestRequest::Load load = [this](LatestRequest::Ticket ticket) { return loadVendors(ticket, _vendorAsk); };
    co_await _vendorsLatest.run(load);
}

QCoro::Task<void> MaintenanceController::loadVendors(LatestRequest::Ticket ticket, VendorAsk ask)
{
    QPointer<MaintenanceController> self(this);
    const int page = ask.page.value_or(_vendorsCurrentPage);
    const int limit = ask.limit.value_or(_vendorsLimit);
    MaintenanceBusy busy(this, true);
    MaintenanceVendorQuery query;
    query.page = page;
    query.limit = limit;
    if (!_vendorsSearchQuery.isEmpty())
        query.search = _vendorsSearchQuery;
    query.status = _vendorsStatus;
    query.trade = _vendorsTrade;
    query.emergency = _vendorsEmergency;
    query.minRating = _vendorsMinRating;
    std::exception_ptr failure;
    try {
        const MaintenanceVendorPage answer = co_await _api->getMaintenanceVendorsPaginated(query);
        if (!self || !ticket.isCurrent())
            co_return;
        const QJsonObject& p = answer.pagination;
        const qint64 gotPage = vendorPageCount(p, "page").value_or(page);
        const qint64 pages = vendorPageCount(p, "totalPages").value_or(1);
        const qint64 total = vendorPageCount(p, "total").value_or(answer.vendors.size());
        const qint64 size = vendorPageCount(p, "limit").value_or(limit);
        _vendorsCurrentPage = static_cast<int>(gotPage);
        _vendorsTotalPages = static_cast<int>(pages);
        _vendorsTotal = static_cast<int>(total);
        _vendorsLimit = static_cast<int>(size);
        if (ask.append && gotPage > 1) {
            QSet<qint64> known;
            bool knownWithoutId = false;
            for (const MaintenanceVendor& v : _vendors) {
                if (v.id)
                    known.insert(*v.id);
                else
                    knownWithoutId = true;
            }
            for (const MaintenanceVendor& v : answer.vendors) {
                if (v.id ? known.contains(*v.id) : knownWithoutId)
                    continue;
                if (v.id)
                    known.insert(*v.id);
                else
                    knownWithoutId = true;
                _vendors.append(v);
            }
        } else {
            _vendors = answer.vendors;
        }
        Q_EMIT vendorsChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && ticket.isCurrent())
        showLater(failure, QStringLiteral("An error occurred while fetching maintenance vendors."));
}

QCoro::Task<void> MaintenanceController::fetchVendorDetails(QString vendorId)
{
    QPointer<MaintenanceController> self(this);
    const LatestRequest::Ticket ticket = _vendorDetailsLatest.begin();
    _selectedVendor.reset();
    _isLoadingVendorDetails = true;
    Q_EMIT selectedVendorChanged();
    std::exception_ptr failure;
    try {
        MaintenanceVendor vendor = co_await _api->getMaintenanceVendor(vendorId);
        if (!self || !ticket.isCurrent())
            co_return;
        _selectedVendor = std::move(vendor);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.isCurrent())
        co_return;
    _isLoadingVendorDetails = false;
    Q_EMIT selectedVendorChanged();
    if (failure)
        showLater(failure, QStringLiteral("An error occurred while fetching vendor details."));
}

QCoro::Task<void> MaintenanceController::fetchVendorJobs(QString vendorId)
{
    QPointer<MaintenanceController> self(this);
    const LatestRequest::Ticket ticket = _vendorJobsLatest.begin();
    if (vendorId != _vendorJobsId) {
        _vendorJobsId = vendorId;
        _vendorJobs.clear();
    }
    _isLoadingVendorJobs = true;
    Q_EMIT vendorJobsChanged();
    std::exception_ptr failure;
    try {
        QList<MaintenanceListItem> jobs;
        MaintenanceRequestQuery query;
        query.limit = 100;
        query.vendorId = vendorId;
        for (int page = 1;; ++page) {
            query.page = page;
            const MaintenanceListResponse answer = co_await _api->getMaintenanceRequests(query);
            if (!self || !ticket.isCurrent())
                co_return;
            if (answer.data && answer.data->data)
                jobs.append(*answer.data->data);
            qint64 pages = 1;
            if (answer.data && answer.data->pagination)
                pages = answer.data->pagination->totalPages.value_or(1);
            const bool gotRows = answer.data && answer.data->data && !answer.data->data->isEmpty();
            if (page >= pages || !gotRows || page >= 1000)
                break;
        }
        _vendorJobs = std::move(jobs);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.isCurrent())
        co_return;
    _isLoadingVendorJobs = false;
    Q_EMIT vendorJobsChanged();
    if (failure)
        showLater(failure, QStringLiteral("An error occurred while fetching vendor jobs."));
}

QCoro::Task<bool> MaintenanceController::saveVendor(QCoro::Task<Envelope> call, QString successText, QString failureText,
                                                    QString errorText, std::optional<int> reloadPage)
{
    // A save counts unless the back end says success is false; the pages show the message themselves.
    QPointer<MaintenanceController> self(this);
    auto busy = std::make_unique<MaintenanceBusy>(this, true);
    std::exception_ptr failure;
    std::optional<Envelope> answer;
    try {
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        showLater(failure, errorText);
        co_return false;
    }
    if (answer->success == false) {
        showMessageLater(answer->message, failureText);
        co_return false;
    }
    _lastVendorMessage = answer->message.value_or(successText);
    busy.reset();
    VendorFetchOptions options;
    options.forceFetch = true;
    options.page = reloadPage.value_or(_vendorsCurrentPage);
    co_await fetchVendors(options);
    co_return true;
}

QCoro::Task<bool> MaintenanceController::updateVendor(qint64 vendorId, QJsonObject body)
{
    QCoro::Task<Envelope> call = _api->updateMaintenanceVendor(vendorId, body);
    const std::optional<int> samePage;
    co_return co_await saveVendor(std::move(call), QStringLiteral("Vendor updated successfully"),
                                  QStringLiteral("Failed to update vendor"),
                                  QStringLiteral("An error occurred while updating vendor."), samePage);
}

QCoro::Task<bool> MaintenanceController::createVendor(QJsonObject body)
{
    QCoro::Task<Envelope> call = _api->createMaintenanceVendor(body);
    const std::optional<int> firstPage = 1;
    co_return co_await saveVendor(std::move(call), QStringLiteral("Vendor created successfully"),
                                  QStringLiteral("Failed to create vendor"),
                                  QStringLiteral("An error occurred while creating vendor."), firstPage);
}

void MaintenanceController::startVendorsFirstPage()
{
    VendorAsk ask;
    ask.page = 1;
    fireAndForget(queueVendors(ask), kMaintenanceTag);
}

void MaintenanceController::vendorsChangeStatus(std::optional<QString> status)
{
    _vendorsStatus = std::move(status);
    Q_EMIT vendorsChanged();
    startVendorsFirstPage();
}

void MaintenanceController::vendorsChangeTrade(std::optional<QString> trade)
{
    _vendorsTrade = std::move(trade);
    Q_EMIT vendorsChanged();
    startVendorsFirstPage();
}

void MaintenanceController::vendorsChangeEmergency(std::optional<bool> emergency)
{
    _vendorsEmergency = emergency;
    Q_EMIT vendorsChanged();
    startVendorsFirstPage();
}

void MaintenanceController::vendorsChangeMinRating(std::optional<double> minRating)
{
    _vendorsMinRating = minRating;
    Q_EMIT vendorsChanged();
    startVendorsFirstPage();
}

void MaintenanceController::vendorsClearFilters()
{
    _vendorsStatus.reset();
    _vendorsTrade.reset();
    _vendorsEmergency.reset();
    _vendorsMinRating.reset();
    Q_EMIT vendorsChanged();
    startVendorsFirstPage();
}

void MaintenanceController::vendorsSearch(QString text)
{
    _vendorsSearchQuery = std::move(text);
    Q_EMIT vendorsChanged();
    startVendorsFirstPage();
}

void MaintenanceController::vendorsChangePageSize(int size)
{
    _vendorsLimit = size;
    Q_EMIT vendorsChanged();
    VendorAsk ask;
    ask.page = 1;
    ask.limit = size;
    fireAndForget(queueVendors(ask), kMaintenanceTag);
}

QCoro::Task<void> MaintenanceController::vendorsGoToPage(int page)
{
    if (page < 1 || page > _vendorsTotalPages)
        co_return;
    VendorAsk ask;
    ask.page = page;
    co_await queueVendors(ask);
}

QCoro::Task<void> MaintenanceController::vendorsLoadNextPage()
{
    if (isLoadingVendors() || _vendorsCurrentPage >= _vendorsTotalPages)
        co_return;
    VendorFetchOptions options;
    options.page = _vendorsCurrentPage + 1;
    options.append = true;
    co_await fetchVendors(options);
}

QCoro::Task<void> MaintenanceController::refreshVendors()
{
    _vendorsLimit = 5;
    _vendorsStatus.reset();
    _vendorsTrade.reset();
    _vendorsEmergency.reset();
    _vendorsMinRating.reset();
    Q_EMIT vendorsChanged();
    VendorFetchOptions options;
    options.resetToDefault = true;
    options.forceFetch = true;
    co_await fetchVendors(options);
}

QCoro::Task<bool> MaintenanceController::vendorChange(QCoro::Task<Envelope> call, QString successText,
                                                      QString failureText, QString errorText)
{
    auto task = std::make_shared<QCoro::Task<Envelope>>(std::move(call));
    auto message = std::make_shared<std::optional<QString>>();
    ChangeOperation op(this, kMaintenanceTag);
    op.guard = ChangeGuard::key(&_runningVendorChanges, QStringLiteral("vendor-%1").arg(++_changeCount),
                                [this] { setVendorBusy(0); });
    op.request = [task, message]() -> QCoro::Task<ChangeReply> {
        const Envelope answer = co_await std::move(*task);
        *message = answer.message;
        co_return ChangeReply::of(answer);
    };
    op.failureFallback = errorText;
    op.refusedText = failureText;
    op.successText = successText;
    op.then([this, message, successText] { _lastVendorMessage = ChangeOperation::messageOr(*message, successText); })
        .thenSuccess()
        .thenAwait([this] {
            VendorFetchOptions options;
            options.forceFetch = true;
            options.page = _vendorsCurrentPage;
            return fetchVendors(options);
        });
    co_return co_await op.run();
}

QCoro::Task<bool> MaintenanceController::suspendVendor(qint64 vendorId)
{
    QCoro::Task<Envelope> call = _api->suspendMaintenanceVendor(vendorId);
    co_return co_await vendorChange(std::move(call), QStringLiteral("Vendor suspended successfully"),
                                    QStringLiteral("Failed to suspend vendor"),
                                    QStringLiteral("An error occurred while suspending vendor."));
}

QCoro::Task<bool> MaintenanceController::reinstateVendor(qint64 vendorId)
{
    QCoro::Task<Envelope> call = _api->reinstateMaintenanceVendor(vendorId);
    co_return co_await vendorChange(std::move(call),
                                    QStringLiteral("Vendor reinstated successfully"),
                                    QStringLiteral("Failed to reinstate vendor"),
                                    QStringLiteral("An error occurred while reinstating vendor."));
}

QCoro::Task<bool> MaintenanceController::archiveVendor(qint64 vendorId)
{
    QCoro::Task<Envelope> call = _api->archiveMaintenanceVendor(vendorId);
    co_return co_await vendorChange(std::move(call), QStringLiteral("Vendor archived successfully"),
                                    QStringLiteral("Failed to archive vendor"),
                                    QStringLiteral("An error occurred while archiving vendor."));
}

void MaintenanceController::clear()
{
    _listLatest.invalidate();
    _detailsLatest.invalidate();
    _vendorsLatest.invalidate();
    _vendorDetailsLatest.invalidate();
    _vendorJobsLatest.invalidate();
    _unitsLatest.invalidate();
    _vendorPick.latest.invalidate();
    _propertyPick.latest.invalidate();
    for (PickLoad* pick : {&_vendorPick, &_propertyPick}) {
        pick->running = false;
        pick->runningSearch.reset();
        pick->pending.reset();
    }
    _maintenanceRequests.clear();
    _filteredRequests.clear();
    _isSearching = false;
    _searchQuery.clear();
    _currentPage = 1;
    _totalPages = 1;
    _total = 0;
    _limit = 5;
    _selectedStatus.reset();
    _selectedPriority.reset();
    _selectedPropertyId.reset();
    _selectedMaintenance.reset();
    _isLoadingDetails = false;
    _vendors.clear();
    _vendorsCurrentPage = 1;
    _vendorsTotalPages = 1;
    _vendorsTotal = 0;
    _vendorsLimit = 5;
    _vendorsSearchQuery.clear();
    _lastVendorMessage.reset();
    _selectedVendor.reset();
    _isLoadingVendorDetails = false;
    _vendorJobs.clear();
    _vendorJobsId.clear();
    _isLoadingVendorJobs = false;
    _vendorsStatus.reset();
    _vendorsTrade.reset();
    _vendorsEmergency.reset();
    _vendorsMinRating.reset();
    _vendorsForDropdown.clear();
    _propertiesForDropdown.clear();
    _unitsForDropdown.clear();
    _unitsPropertyId.clear();
    _isLoadingUnits = false;
    Q_EMIT requestsChanged();
    Q_EMIT selectedMaintenanceChanged();
    Q_EMIT vendorsChanged();
    Q_EMIT selectedVendorChanged();
    Q_EMIT vendorJobsChanged();
    Q_EMIT pickListsChanged();
}
