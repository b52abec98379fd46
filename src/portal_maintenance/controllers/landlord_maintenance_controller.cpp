/*
 * Runs the landlord's list of maintenance requests, the one request shown in full, and the
 * landlord's changes to requests. The paged list owns the search, the filters and the page
 * position; the list methods here hand over to it, and it calls the fetch lambda for rows and
 * totals. A details load is described as a set of steps that fill _selected, while _details holds
 * the route id that the load belongs to. Create, update and delete each describe a ChangeOperation
 * that sends the call and then refreshes the list, so changed rows come from the server and are
 * not patched here.
 */
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"

#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/list_paging.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "maintenance/controllers/maintenance_list_texts.h"

#include <QPointer>
#include <cmath>

namespace {

const QString kLandlordMaintenanceTag = QStringLiteral("landlord-maintenance");

// The server's figures as the landlord's list reads them: its page size only
// when it is one the pager offers, the page count from the total when it sent
// none (never below 1), the page asked for when it names none.
PageTotals landlordTotals(const std::optional<envelope::Pagination>& p, int page, int limit)
{
    // With a total of 12 and no page count, a server limit of 10 gives 2 pages. A server limit of
    // 7 is not offered, so a requested 5 stays in force, t.limit stays unset and the result is 3
    // pages.
    PageTotals t;
    int effective = limit;
    if (p && p->limit && LandlordMaintenanceController::pageSizes().contains(int(*p->limit))) {
        effective = int(*p->limit);
        t.limit = effective;
    }
    // A missing or uncountable total becomes 0, which by itself gives 0 pages; the last step on
    // the page count raises that to 1.
    const int total = p && p->total ? PageTotals::count(p->total).value_or(0) : 0;
    t.total = total;
    int pages = 1;
    if (p && p->totalPages)
        pages = PageTotals::count(p->totalPages).value_or(0);
    else if (effective >= 1)
        pages = int(std::ceil(double(total) / effective));
    // Covers both ways to reach 0: an empty list, and a sent page count that could not be counted.
    // A page count the server did send wins over one worked out from the total.
    t.totalPages = pages > 0 ? pages : 1;
    // Only an absent page number falls back to the page asked for. One that was sent goes through
    // PageTotals::count, and an empty result from it is kept.
    t.page = p && p->page ? PageTotals::count(p->page) : std::optional<int>(page);
    return t;
}

LandlordMaintenanceList* makeLandlordList(LandlordApiService* api, QObject* owner)
{
    // The query, page and limit are parameters by value, so they live in the coroutine's frame and
    // can still be read after the wait, when the totals are worked out. Only the service pointer
    // is captured, not the controller.
    LandlordMaintenanceList::Fetch fetch = [api](LandlordMaintenanceQuery q, int page,
                                                 int limit) -> QCoro::Task<FetchedPage<MaintenanceListItem>> {
        const std::optional<QString> search = textOrNone(q.search);
        const MaintenanceListResponse answer =
            co_await api->getMaintenanceRequests(page, limit, q.status, q.priority, q.propertyId, search);
        // A refusal leaves as an exception, with the server's message or an empty text, so no page
        // is built from it. The data is read only below this check.
        if (!answer.succeeded())
            throw ListRefused(answer.message.value_or(QString()));
        FetchedPage<MaintenanceListItem> out;
        out.rows = answer.rows();
        out.totals = landlordTotals(answer.data->pagination, page, limit);
        co_return out;
    };
    LandlordMaintenanceList::Options o;
    o.tag = kLandlordMaintenanceTag;
    o.pageSize = LandlordMaintenanceController::defaultPageSize;
    o.texts = MaintenanceListTexts::loads(QStringLiteral("Landlord maintenance list failed: "));
    // A refresh keeps the search and the filters and starts over at five.
    o.refreshStartsOver = [](const LandlordMaintenanceQuery& q) { return q; };
    auto* list = new LandlordMaintenanceList(o, fetch, owner);
    // These are the same sizes landlordTotals tests against, so a server limit that it passes on
    // is one the list was told to accept.
    list->acceptPageSizes(LandlordMaintenanceController::pageSizes());
    return list;
}

} // namespace

// The members are set up in the order the header declares them, and the list is built from _api,
// so _api must stay declared before _list. The service belongs to the registry; only a plain
// pointer to it is kept.
LandlordMaintenanceController::LandlordMaintenanceController()
    : _api(&Registry::instance().find<LandlordApiService>()), _list(makeLandlordList(_api, this)),
      _details(new DetailState(QString(), DetailState::integerIds(), this))
{
    // isLoadingDetails reads its value from _details but names selectedMaintenanceChanged as its
    // notify signal, so bindings would miss the start and end of a load without this link.
    connect(_details, &DetailState::changed, this, &LandlordMaintenanceController::selectedMaintenanceChanged);
}

LandlordMaintenanceController::~LandlordMaintenanceController() = default;

void LandlordMaintenanceController::onInit() { fireAndForget(fetchMaintenance(), kLandlordMaintenanceTag); }

const QList<LandlordMaintenanceController::Option>& LandlordMaintenanceController::statusOptions()
{
    // The value is the text used as the filter, the label is what a person reads. "archived" is
    // offered here but not in the tenant's options.
    static const QList<Option> options{{"pending", "Pending"},
                                       {"in_progress", "In Progress"},
                                       {"completed", "Completed"},
                                       {"cancelled", "Cancelled"},
                                       {"archived", "Archived"}};
    return options;
}

const QList<LandlordMaintenanceController::Option>& LandlordMaintenanceController::priorityOptions()
{
    static const QList<Option> options{{"low", "Low"}, {"medium", "Medium"}, {"high", "High"}, {"urgent", "Urgent"}};
    return options;
}

const QList<int>& LandlordMaintenanceController::pageSizes()
{
    // defaultPageSize has to be one of these. The list is read when the server's limit is judged
    // as well as when the paged list is built, so a size added here counts in both places.
    static const QList<int> sizes{5, 10, 20, 50};
    return sizes;
}

bool LandlordMaintenanceController::isLoading() const { return _list->state()->isBusy(); }

int LandlordMaintenanceController::pageSize() const { return _list->state()->pageSize(); }

bool LandlordMaintenanceController::hasFiltersApplied() const
{
    // A filter counts as set as soon as its optional holds a value, even an empty string; clearing
    // one means passing none. Only the search is trimmed, so a search of two spaces does not
    // count.
    const LandlordMaintenanceQuery& q = _list->query();
    return q.status || q.priority || q.propertyId || !q.search.trimmed().isEmpty();
}

QCoro::Task<void> LandlordMaintenanceController::fetchMaintenance(Fetch fetch)
{
    // The order of the checks decides what a call means: the busy test first, then a new page
    // size, then appending, and last a plain page.
    if (isLoading() && !fetch.forceFetch)
        co_return;
    // A different page size takes over the whole call: page, append and resetPagination are not
    // looked at, and nothing is awaited before returning.
    if (fetch.pageLimit && *fetch.pageLimit != pageSize()) {
        _list->changePageSize(*fetch.pageLimit);
        co_return;
    }
    // loadMore takes no page number, so fetch.page only tells a further page from the first one.
    // This test comes before the reset, so append with page 3 adds rows even when resetPagination
    // is true.
    if (fetch.append && fetch.page > 1) {
        co_await _list->loadMore();
        co_return;
    }
    // resetPagination is true by default, so a Fetch with only page set to 3 still shows page 1;
    // the caller has to switch the reset off to reach page 3.
    co_await _list->showPage(fetch.resetPagination ? 1 : fetch.page);
}

QCoro::Task<void> LandlordMaintenanceController::searchMaintenance(QString text) { return _list->search(std::move(text)); }

QCoro::Task<void> LandlordMaintenanceController::clearSearch() { return _list->clearSearch(); }

QCoro::Task<void> LandlordMaintenanceController::applyFilters(std::optional<QString> status, std::optional<QString> priority)
{
    // Starting from a copy of the query in force keeps the search and the property filter. Status
    // and priority are both replaced, so passing none for one of them removes it.
    LandlordMaintenanceQuery q = _list->query();
    q.status = std::move(status);
    q.priority = std::move(priority);
    return _list->applyFilters(q);
}

QCoro::Task<void> LandlordMaintenanceController::clearFilters() { return _list->clearQuery(); }

void LandlordMaintenanceController::goToPage(int page) { _list->goToPageUnlessBusy(page); }

void LandlordMaintenanceController::loadNextPage(bool append) { _list->nextPageUnlessBusy(append); }

void LandlordMaintenanceController::loadPreviousPage() { _list->previousPageUnlessBusy(); }

void LandlordMaintenanceController::changePageSize(int size)
{
    // Choosing the size already in use returns here, so it causes no reload and leaves the current
    // page alone.
    if (isLoading() || size == pageSize())
        return;
    _list->changePageSize(size);
}

QCoro::Task<void> LandlordMaintenanceController::refreshMaintenance() { return _list->refresh(); }

std::optional<Maintenance> LandlordMaintenanceController::selectedMaintenanceFor(const QString& id) const
{
    // Both the record's number and the route id of the details load must match. A record without
    // an id never matches, because an empty optional differs from every number, and an id that is
    // not an integer gives none at once.
    const auto number = ApiPath::strictInteger(id);
    if (!number || !_selected || _selected->id != *number || _details->routeId() != id)
        return std::nullopt;
    return _selected;
}

namespace {
DetailAnswer<Maintenance> landlordDetailAnswer(const MaintenanceResponse& answer)
{
    // The page load and the edit load both judge an answer here, so they agree on what a refusal
    // is: success that is not true, or no data. The fixed text steps in only when there is no
    // message at all; an empty one is passed on.
    if (answer.success != true || !answer.data)
        return DetailAnswer<Maintenance>::refused(answer.message.value_or(QStringLiteral("Failed to fetch maintenance request details")));
    return DetailAnswer<Maintenance>::of(*answer.data);
}
} // namespace

QCoro::Task<void> LandlordMaintenanceController::fetchMaintenanceDetails(QString id)
{
    DetailLoadSteps<Maintenance> steps;
    LandlordApiService* api = _api;
    // Captures the service and the id but not the controller, so the request itself touches no
    // member.
    steps.request = [api, id]() -> QCoro::Task<DetailAnswer<Maintenance>> {
        const MaintenanceResponse answer = co_await api->getMaintenanceById(id);
        co_return landlordDetailAnswer(answer);
    };
    const std::optional<qint64> wanted = ApiPath::strictInteger(id);
    // Names the record by the route's own text when the numbers agree: for route "42", record 42
    // gives "42" and record 43 gives an empty string. An id that is not an integer matches no
    // record.
    steps.idOf = [id, wanted](const Maintenance& m) { return wanted && m.id == *wanted ? id : QString(); };
    steps.dropShown = [this] {
        _selected.reset();
        Q_EMIT selectedMaintenanceChanged();
    };
    // An empty result is ignored here and leaves _selected as it was; removing the shown request
    // is the job of dropShown.
    steps.take = [this](const std::optional<Maintenance>& m) {
        if (!m)
            return;
        _selected = m;
        Q_EMIT selectedMaintenanceChanged();
    };
    // An aborted request is not an error to the user and stays silent. The dialog is started
    // without waiting, so the load does not stay open for as long as the dialog does.
    steps.failed = [](std::exception_ptr failure) {
        if (!isRequestAborted(failure))
            fireAndForget(ErrorUtils::showError(failure, QStringLiteral("An error occurred while fetching maintenance request details.")),
                          kLandlordMaintenanceTag);
    };
    steps.refused = [](const QString& text) {
        fireAndForget(DialogBridge::showErrorDialog(text, QStringLiteral("Error")), kLandlordMaintenanceTag);
    };
    co_await loadDetail<Maintenance>(this, _details, id, std::move(steps));
}

QCoro::Task<std::optional<Maintenance>> LandlordMaintenanceController::loadRequestForEdit(QString id)
{
    // An id that is not an integer ends here with none, without a request and without a dialog.
    if (!ApiPath::isIntegerId(id))
        co_return std::nullopt;
    // The controller may be destroyed while the reply or a dialog is awaited. After the first wait
    // only locals are used, and self is tested before a record is handed out.
    QPointer<LandlordMaintenanceController> self(this);
    std::exception_ptr failure;
    DetailAnswer<Maintenance> answer;
    try {
        const MaintenanceResponse reply = co_await _api->getMaintenanceById(id);
        answer = landlordDetailAnswer(reply);
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is stored and its
        // dialog awaited after the block.
        failure = std::current_exception();
    }
    if (failure) {
        if (!isRequestAborted(failure))
            co_await ErrorUtils::showError(failure, QStringLiteral("An error occurred while fetching maintenance request details."));
        co_return std::nullopt;
    }
    if (!answer.record) {
        co_await DialogBridge::showErrorDialog(answer.refusal, QStringLiteral("Error"));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    co_return answer.record;
}

QCoro::Task<bool> LandlordMaintenanceController::createMaintenanceRequest(QJsonObject body)
{
    // op is a local that run() works on, so run() is awaited here and not returned as a task; op
    // then lives in this frame until the work is done. The lambdas copy the service pointer and
    // the body for the same reason.
    ChangeOperation op(this, kLandlordMaintenanceTag);
    LandlordApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, body] { return api->createMaintenanceRequest(body); });
    op.failureFallback = QStringLiteral("An error occurred while creating maintenance request.");
    op.refusedText = QStringLiteral("Failed to create maintenance request");
    op.successText = QStringLiteral("Maintenance request created successfully");
    op.reportWhenOwnerGone = true;
    op.thenSuccess().thenAwait([this] { return refreshMaintenance(); });
    co_return co_await op.run();
}

QCoro::Task<bool> LandlordMaintenanceController::updateMaintenanceRequest(QString id, QJsonObject body)
{
    ChangeOperation op(this, kLandlordMaintenanceTag);
    LandlordApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, id, body] { return api->updateMaintenanceRequest(id, body); });
    op.failureFallback = QStringLiteral("An error occurred while updating maintenance request.");
    op.refusedText = QStringLiteral("Failed to update maintenance request");
    op.successText = QStringLiteral("Maintenance request updated successfully");
    op.reportWhenOwnerGone = true;
    // The steps follow in this order: the list is refreshed first, then the request page, if it
    // shows this id. The id is copied into the lambda because the step runs long after it was set
    // up.
    op.thenSuccess()
        .thenAwait([this] { return refreshMaintenance(); })
        .thenAwait([this, id] { return reloadShownRequest(id); });
    co_return co_await op.run();
}

QCoro::Task<void> LandlordMaintenanceController::reloadShownRequest(QString id)
{
    // The request page of this id follows the change; a row's edit leaves another page's request alone.
    if (_details->routeId() == id)
        co_await fetchMaintenanceDetails(id);
}

bool LandlordMaintenanceController::mayDelete(const std::optional<QString>& requestedBy, const std::optional<QString>& status,
                                              bool agencyTookItUp)
{
    // A missing status becomes an empty string and does not block the delete, while a missing
    // requestedBy does. Case is ignored in both: "Landlord" with "Pending" may be deleted,
    // "Landlord" with "Completed" may not.
    const QString state = status.value_or(QString()).toLower();
    return requestedBy && requestedBy->compare(QLatin1String("landlord"), Qt::CaseInsensitive) == 0 && !agencyTookItUp &&
           state != QLatin1String("in_progress") && state != QLatin1String("completed");
}

bool LandlordMaintenanceController::mayDelete(const Maintenance& request)
{
    // Either an assigned vendor or an approval is enough to count as taken up by the agency.
    return mayDelete(request.requestedBy, request.status, request.assignedVendorId.has_value() || request.approvedBy.has_value());
}

QCoro::Task<void> LandlordMaintenanceController::deleteMaintenanceRequest(QString id)
{
    if (!ApiPath::isIntegerId(id))
        co_return;
    ChangeOperation op(this, kLandlordMaintenanceTag);
    // The guard keeps the id in _deleting, the set isDeleting() reads, and the callback tells
    // views to read it again.
    op.guard = ChangeGuard::key(&_deleting, id, [this] { Q_EMIT deletingChanged(); });
    LandlordApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, id] { return api->deleteMaintenanceRequest(id); });
    op.failureFallback = QStringLiteral("An error occurred while deleting maintenance request.");
    op.refusedText = QStringLiteral("Failed to delete maintenance request");
    op.successText = QStringLiteral("Maintenance request deleted successfully");
    op.reportWhenOwnerGone = true;
    op.thenSuccess().thenAwait([this] { return refreshMaintenance(); });
    co_await op.run();
}

QCoro::Task<QList<QJsonObject>> LandlordMaintenanceController::uploadMaintenanceAttachments(QList<MaintenancePickedFile> files,
                                                                                           QStringList visibilities,
                                                                                           QJsonValue propertyId, QJsonValue unitId)
{
    LandlordApiService* api = _api;
    // The uploader is shared with the tenant's side; only these two calls, for the upload address
    // and for the confirmation, tie it to the landlord's service. They are locals of this frame,
    // so the upload is awaited here.
    MaintenanceUploadUrlFn uploadUrl = [api](QString name, QString type, qint64 size, QJsonValue property, QJsonValue unit,
                                             QString visibility) {
        return api->generateMaintenanceUploadUrl(name, type, size, property, unit, visibility);
    };
    MaintenanceConfirmFn confirm = [api](QJsonObject map) { return api->confirmMaintenanceUpload(map); };
    co_return co_await MaintenanceAttachmentUploader::uploadFiles(files, visibilities, propertyId, unitId, uploadUrl, confirm);
}

void LandlordMaintenanceController::navigateToMaintenanceDetails(const QString& id)
{
    if (auto* router = RouterDelegate::root())
        router->toNamed(Routes::landlordMaintenanceDetailPath(id));
}

void LandlordMaintenanceController::clear()
{
    // The signal comes last, once _selected is empty, because clearing _details may already have
    // announced a change while the old request was still held. _deleting is left alone, since its
    // ids belong to deletes still running.
    _list->reset();
    _details->clear();
    _selected.reset();
    Q_EMIT selectedMaintenanceChanged();
}
