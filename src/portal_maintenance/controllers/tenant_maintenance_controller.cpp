/*
 * Runs the tenant's list of maintenance requests, the loading of one request, the creation of new
 * ones and the lookup of the tenant's properties and units. The paged list holds the search,
 * filters and page; choices are first stored in its query and then loaded by applyFilters(). The
 * state of a details load is passed in by the caller, while the record itself and a count of
 * running loads are kept here. Errors raised here go to the user through two small helpers that do
 * not wait for the dialog.
 */
#include "portal_maintenance/controllers/tenant_maintenance_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/list_paging.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "maintenance/controllers/maintenance_list_texts.h"
#include "tenant_portal/api/tenant_api_service.h"

#include <QJsonArray>
#include <QPointer>
#include <memory>

namespace {

const QString kTenantMaintenanceTag = QStringLiteral("TenantMaintenanceController");

TenantMaintenanceList* makeTenantRequestList(TenantApiService* api, QObject* owner)
{
    // The service always asks for five rows: the list's size is never sent.
    TenantMaintenanceList::Fetch fetch = [api](TenantMaintenanceQuery q, int page,
                                               int) -> QCoro::Task<FetchedPage<MaintenanceListItem>> {
        // Only a truly empty search is left out of the request; nothing is trimmed, so a search of
        // blanks is sent as typed.
        std::optional<QString> search;
        if (!q.search.isEmpty())
            search = q.search;
        const MaintenanceListResponse answer = co_await api->getMaintenanceRequests(page, q.status, q.priority, search);
        // No pagination: the page asked for, one page, no rows counted.
        co_return fetchedPageOf(answer);
    };
    TenantMaintenanceList::Options o;
    o.pageSize = TenantMaintenanceController::pageSize;
    o.tag = kTenantMaintenanceTag;
    o.texts = MaintenanceListTexts::loads(QStringLiteral("Tenant maintenance list failed: "));
    o.searchTexts = MaintenanceListTexts::searches(QStringLiteral("Tenant maintenance list failed: "));
    auto* list = new TenantMaintenanceList(o, fetch, owner);
    // With a single accepted size the list stays in step with the service's fixed page of five, so
    // page numbers keep meaning the same rows.
    list->acceptPageSizes({TenantMaintenanceController::pageSize});
    return list;
}

void tenantMaintenanceShow(std::exception_ptr error, QString fallback)
{
    // Starting the dialog without awaiting it lets this be called from plain lambdas and from a
    // catch block, where co_await is not allowed.
    fireAndForget(ErrorUtils::showError(std::move(error), std::move(fallback)), kTenantMaintenanceTag);
}

void tenantMaintenanceShowText(const std::optional<QString>& message, QString fallback)
{
    // A refusal is only a text, so it is wrapped in an exception to take the same path as a real
    // failure. A missing message becomes an empty one, and the fallback goes along with it.
    tenantMaintenanceShow(std::make_exception_ptr(AppException(message.value_or(QString()))), std::move(fallback));
}

} // namespace

TenantMaintenanceController::TenantMaintenanceController()
    : _api(&Registry::instance().find<TenantApiService>()), _requests(makeTenantRequestList(_api, this))
{
    // Passes on the list's own signal, so a change of search or filters made through the list
    // reaches the views bound to this controller.
    connect(_requests, &PagedListBase::queryChanged, this, &TenantMaintenanceController::queryChanged);
}

TenantMaintenanceController::~TenantMaintenanceController() = default;

void TenantMaintenanceController::onInit() { fireAndForget(fetchMaintenance(), kTenantMaintenanceTag); }

const QList<TenantMaintenanceController::Option>& TenantMaintenanceController::statusOptions()
{
    // The four states a tenant can filter by; "archived" is found only among the landlord's
    // options.
    static const QList<Option> options{
        {"pending", "Pending"}, {"in_progress", "In Progress"}, {"completed", "Completed"}, {"cancelled", "Cancelled"}};
    return options;
}

const QList<TenantMaintenanceController::Option>& TenantMaintenanceController::priorityOptions()
{
    static const QList<Option> options{{"low", "Low"}, {"medium", "Medium"}, {"high", "High"}, {"urgent", "Urgent"}};
    return options;
}

void TenantMaintenanceController::setSelectedStatus(std::optional<QString> status)
{
    // The whole query is copied and one field replaced, so the priority and the search survive.
    // The result is kept in the list, where applyFilters() picks it up.
    TenantMaintenanceQuery q = _requests->query();
    q.status = std::move(status);
    _requests->storeFilters(q);
}

void TenantMaintenanceController::setSelectedPriority(std::optional<QString> priority)
{
    TenantMaintenanceQuery q = _requests->query();
    q.priority = std::move(priority);
    _requests->storeFilters(q);
}

// ---- the list ----

QCoro::Task<void> TenantMaintenanceController::fetchMaintenance(int page, bool resetPagination, bool forceFetch, bool append)
{
    // Without forceFetch a call during a load is dropped, not queued.
    if (isBusy() && !forceFetch)
        co_return;
    // The reset wins over the page number, and numbers below 1 are raised: page 3 with a reset
    // gives 1, and page 0 without one gives 1 too.
    const int wanted = resetPagination ? 1 : std::max(1, page);
    // Since the reset was applied first, append together with a reset shows page 1 afresh and adds
    // nothing below. loadMore picks the page itself; wanted only decides whether to append.
    if (append && wanted > 1) {
        co_await _requests->loadMore();
        co_return;
    }
    co_await _requests->showPage(wanted);
}

QCoro::Task<void> TenantMaintenanceController::refreshMaintenance(bool forceFetch)
{
    co_await fetchMaintenance(1, true, forceFetch);
}

QCoro::Task<void> TenantMaintenanceController::searchMaintenance(QString text)
{
    // Set before the first wait, so views can already tell a search from a plain load while the
    // rows are on their way.
    _isSearching = !text.isEmpty();
    if (text.isEmpty()) {
        // The empty search has to be stored before the refresh, or the reload would still carry
        // the old text.
        _requests->storeSearch(QString());
        co_await refreshMaintenance();
        co_return;
    }
    // Typed during a load: it runs once after it, with the newest text.
    co_await _requests->search(text);
}

QCoro::Task<void> TenantMaintenanceController::applyFilters()
{
    // The query goes back to the list unchanged, because setSelectedStatus and setSelectedPriority
    // have already put the new choices into it.
    co_await _requests->applyFilters(_requests->query());
}

QCoro::Task<void> TenantMaintenanceController::clearFilters() { co_await _requests->clearFilters(); }

QCoro::Task<void> TenantMaintenanceController::clearSearchAndFilters()
{
    // This flag is the controller's own and the list knows nothing of it, so it is lowered here.
    // clearFilters() leaves it alone, as the search stays.
    _isSearching = false;
    co_await _requests->clearQuery();
}

QCoro::Task<void> TenantMaintenanceController::goToPage(int page)
{
    // With 4 pages, 0 and 5 both do nothing; a number out of range is not moved to the nearest
    // page.
    if (isBusy() || page < 1 || page > _requests->state()->totalPages())
        co_return;
    co_await _requests->showPage(page);
}

QCoro::Task<void> TenantMaintenanceController::loadNextPage(bool append)
{
    const PagedListState* s = _requests->state();
    if (isBusy() || s->page() >= s->totalPages())
        co_return;
    // The second argument must be false: with a reset the new number would be thrown away and page
    // 1 shown again. From page 2 this asks for 3, either in place of the rows or below them.
    co_await fetchMaintenance(s->page() + 1, false, false, append);
}

QCoro::Task<void> TenantMaintenanceController::loadPreviousPage()
{
    const int page = _requests->state()->page();
    if (isBusy() || page <= 1)
        co_return;
    co_await _requests->showPage(page - 1);
}

void TenantMaintenanceController::navigateToMaintenanceDetails(const QString& id)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(Routes::tenantMaintenanceDetailPath(id));
}

// ---- one request ----

std::optional<Maintenance> TenantMaintenanceController::selectedMaintenanceFor(const QString& id) const
{
    // Only the number is compared, with no route id, since the controller does not hold the
    // details state. An id that is not an integer, or a record without an id, gives none.
    const auto wanted = ApiPath::strictInteger(id);
    if (!wanted || !_selectedMaintenance || _selectedMaintenance->id != *wanted)
        return std::nullopt;
    return _selectedMaintenance;
}

QCoro::Task<void> TenantMaintenanceController::fetchMaintenanceDetails(QString id, DetailState* state)
{
    // Needed for the lines after the load, which change members: the controller may be gone by
    // then.
    QPointer<TenantMaintenanceController> self(this);
    TenantApiService* api = _api;
    DetailLoadSteps<Maintenance> steps;
    steps.request = [api, id]() -> QCoro::Task<DetailAnswer<Maintenance>> {
        const MaintenanceResponse answer = co_await api->getMaintenanceById(id);
        if (answer.success != true || !answer.data)
            co_return DetailAnswer<Maintenance>::refused(answer.message.value_or(QString()));
        co_return DetailAnswer<Maintenance>::of(*answer.data);
    };
    // Names the record by its own id in decimal, or by an empty string when it has none, in the
    // same form that the check against the held request uses further down.
    steps.idOf = [](const Maintenance& m) { return m.id ? QString::number(*m.id) : QString(); };
    // A request shown earlier never shows while another loads.
    steps.dropShown = [this] {
        _selectedMaintenance.reset();
        Q_EMIT selectedMaintenanceChanged();
    };
    // Whatever arrives is stored, so an empty result also clears the request held so far.
    steps.take = [this](const std::optional<Maintenance>& m) {
        _selectedMaintenance = m;
        Q_EMIT selectedMaintenanceChanged();
    };
    steps.failed = [](std::exception_ptr failure) {
        if (!isRequestAborted(failure))
            tenantMaintenanceShow(failure, QStringLiteral("An error occurred while fetching maintenance request details."));
    };
    steps.refused = [](const QString& text) {
        tenantMaintenanceShowText(text, QStringLiteral("Failed to fetch maintenance request details"));
    };
    // Another request than the one held never shows while this one loads.
    if (_selectedMaintenance && (!_selectedMaintenance->id || QString::number(*_selectedMaintenance->id) != id))
        _selectedMaintenance.reset();
    // A count and not a flag, because loads can overlap: with two running it is 2, and when the
    // first ends it is 1, so the second still shows as loading. The signal follows both the drop
    // and the count, so views see them together.
    ++_detailsRunning;
    Q_EMIT selectedMaintenanceChanged();
    co_await loadDetail<Maintenance>(QPointer<QObject>(this), state, id, std::move(steps));
    if (!self)
        co_return;
    // Matches the increment before the load. It runs only while the controller still exists, as
    // the check above returns otherwise.
    --_detailsRunning;
    Q_EMIT selectedMaintenanceChanged();
}

QCoro::Task<bool> TenantMaintenanceController::createMaintenanceRequest(QJsonObject body)
{
    TenantApiService* api = _api;
    ChangeOperation op(this, kTenantMaintenanceTag);
    op.request = ChangeOperation::envelope<QJsonObject>([api, body] { return api->createMaintenanceRequest(body); });
    op.successText = QStringLiteral("Maintenance request created successfully");
    op.refusedText = QStringLiteral("Failed to create maintenance request");
    op.failureFallback = QStringLiteral("An error occurred while creating maintenance request.");
    // A form closed meanwhile still hears of the outcome.
    op.reportWhenOwnerGone = true;
    // The refresh is forced, since an unforced one would be dropped if a page happened to be
    // loading, and the new request might then not appear.
    op.thenSuccess().thenAwait([this] { return refreshMaintenance(true); });
    // op is a local, so it is awaited here to keep it alive until run() has finished.
    co_return co_await op.run();
}

QCoro::Task<QList<QJsonObject>> TenantMaintenanceController::uploadMaintenanceAttachments(QList<MaintenancePickedFile> files,
                                                                                         QStringList visibilities,
                                                                                         QJsonValue propertyId,
                                                                                         QJsonValue unitId)
{
    TenantApiService* api = _api;
    // The lambdas bind the shared uploader to the tenant's service and copy only its pointer, so
    // they do not depend on the controller while files are being sent.
    MaintenanceUploadUrlFn uploadUrl = [api](QString name, QString type, qint64 size, QJsonValue property, QJsonValue unit,
                                             QString visibility) {
        return api->generateMaintenanceUploadUrl(name, type, size, property, unit, visibility);
    };
    MaintenanceConfirmFn confirm = [api](QJsonObject map) { return api->confirmMaintenanceUpload(map); };
    co_return co_await MaintenanceAttachmentUploader::uploadFiles(files, visibilities, propertyId, unitId, uploadUrl, confirm);
}

QCoro::Task<QList<QJsonObject>> TenantMaintenanceController::getMyTenantPropertiesAndUnits()
{
    // Declared outside the try block so that each way out returns a list. It is empty when "data"
    // is not an array, which raises no message, and entries that are not objects are skipped.
    QList<QJsonObject> out;
    try {
        const QJsonObject answer = co_await _api->getMyTenantPropertiesAndUnits();
        const QJsonValue data = answer.value(QStringLiteral("data"));
        if (!data.isArray())
            co_return out;
        for (const QJsonValue& entry : data.toArray())
            if (entry.isObject())
                out.append(entry.toObject());
    } catch (...) {
        // The caller gets an empty list after a failure as well; only the dialog tells it apart
        // from having no properties.
        tenantMaintenanceShow(std::current_exception(), QStringLiteral("Failed to load your allocated properties and units."));
    }
    co_return out;
}

void TenantMaintenanceController::clear()
{
    // All state is emptied before either signal goes out, so a view that reads back sees nothing
    // old. _detailsRunning is not reset: a load still under way lowers it itself, and from 0 it
    // would end at -1.
    _requests->reset();
    _isSearching = false;
    _selectedMaintenance.reset();
    Q_EMIT selectedMaintenanceChanged();
    Q_EMIT queryChanged();
}
