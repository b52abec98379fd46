#include "staff/controllers/staff_controller.h"

#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/list/detail_load.h"
#include "foundation/log.h"
#include "staff/api/agent_staff_api_service.h"

#include <QPointer>
#include <algorithm>

namespace {

const QString kStaffTag = QStringLiteral("StaffController");

QString staffMessageOr(const std::optional<QString>& message, const QString& fallback)
{
    return message && !message->isEmpty() ? *message : fallback;
}

// Error dialogs are shown without waiting for them.
void staffShowError(const QString& text)
{
    fireAndForget(DialogBridge::showErrorDialog(text, QStringLiteral("Error")), kStaffTag);
}

void staffShowFailure(std::exception_ptr failure, const QString& prefix)
{
    staffShowError(prefix + ErrorUtils::getErrorMessage(failure));
}

std::optional<int> staffNarrow(const std::optional<qint64>& v)
{
    return v ? std::optional<int>(int(std::clamp<qint64>(*v, 0, 1 << 30))) : std::nullopt;
}

} // namespace

StaffController::StaffController()
    : _api(&Registry::instance().find<AgentStaffApiService>()), _list(new PagedListState(5, this)),
      _details(new DetailState(QString(), DetailState::integerIds(), this))
{
    connect(_list, &PagedListState::loadingChanged, this, &StaffController::isLoadingChanged);
    connect(_list, &PagedListState::loadingMoreChanged, this, &StaffController::isLoadingChanged);
    connect(_list, &PagedListState::changed, this, &StaffController::pagingChanged);
    connect(_details, &DetailState::changed, this, &StaffController::detailsChanged);
}

StaffController::~StaffController() = default;

StaffController& StaffController::registered()
{
    Registry& r = Registry::instance();
    if (!r.isRegistered<AgentStaffApiService>())
        r.put(new AgentStaffApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    if (!r.isRegistered<StaffController>())
        r.lazyPut<StaffController>();
    return r.find<StaffController>();
}

void StaffController::onInit()
{
    fireAndForget(fetchStaff(), kStaffTag);
    fireAndForget(fetchRoles(), kStaffTag);
}

const QList<StaffOption>& StaffController::statusOptions()
{
    static const QList<StaffOption> options{{QStringLiteral("invited"), QStringLiteral("Invited")},
                                            {QStringLiteral("active"), QStringLiteral("Active")},
                                            {QStringLiteral("inactive"), QStringLiteral("Inactive")},
                                            {QStringLiteral("suspended"), QStringLiteral("Suspended")}};
    return options;
}

void StaffController::setSelectedStatus(std::optional<QString> status)
{
    if (status && status->isEmpty())
        status.reset();
    if (_selectedStatus == status)
        return;
    _selectedStatus = std::move(status);
    Q_EMIT filtersChanged();
}

void StaffController::setSelectedRole(std::optional<QString> roleId)
{
    if (roleId && roleId->isEmpty())
        roleId.reset();
    if (_selectedRole == roleId)
        return;
    _selectedRole = std::move(roleId);
    Q_EMIT filtersChanged();
}

void StaffController::setFlag(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    Q_EMIT busyChanged();
}

// ---------------------------------------------------------------- list

QCoro::Task<void> StaffController::fetchStaff(int page, bool resetPagination, bool forceFetch, bool appendData)
{
    Q_UNUSED(resetPagination); // the shown page moves only when an answer names it
    if (isLoading() && !forceFetch)
        co_return;
    co_await runList(page, appendData ? ListMode::Append : ListMode::Replace);
}

QCoro::Task<void> StaffController::runList(int page, ListMode mode)
{
    _nextPage = page;
    _nextMode = mode;
    LatestRequest::Load load = [this](LatestRequest::Ticket ticket) { return loadListOnce(std::move(ticket)); };
    co_await _list->latest().run(load);
}

QCoro::Task<void> StaffController::loadListOnce(LatestRequest::Ticket ticket)
{
    QPointer<StaffController> self(this);
    const ListMode mode = _nextMode;
    const int page = _nextPage;
    auto load = _list->begin(page, _list->pageSize(),
                             mode == ListMode::Append ? PagedListState::Mode::Append : PagedListState::Mode::Replace,
                             std::move(ticket));
    const std::optional<QString> search = _searchQuery.isEmpty() ? std::nullopt : std::optional<QString>(_searchQuery);
    std::exception_ptr failure;
    StaffListResponse answer;
    try {
        answer = co_await _api->getStaff(page, load.limit(), _selectedStatus, _selectedRole, search);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !load.isCurrent())
        co_return; // a newer load owns the list
    const bool searching = mode == ListMode::Search;
    if (failure) {
        _list->fail(load, ErrorUtils::getErrorMessage(failure));
        staffShowFailure(failure, searching ? QStringLiteral("An error occurred while searching staff: ")
                                            : QStringLiteral("An error occurred while fetching staff: "));
        co_return;
    }
    if (answer.success != true || !answer.data) {
        const QString text =
            staffMessageOr(answer.message, searching ? QStringLiteral("Search failed") : QStringLiteral("Failed to fetch staff"));
        _list->fail(load, text);
        staffShowError(text);
        co_return;
    }
    const QList<StaffListItem> rows = answer.data->data.value_or(QList<StaffListItem>());
    if (mode == ListMode::Append)
        _staffList.append(rows);
    else
        _staffList = rows;
    PageTotals totals;
    if (const auto& p = answer.data->pagination)
        totals = {staffNarrow(p->page), staffNarrow(p->total), staffNarrow(p->totalPages)};
    _list->succeedWithTotals(load, totals);
    Q_EMIT listChanged();
}

QCoro::Task<void> StaffController::searchStaff(QString query)
{
    if (_searchQuery != query) {
        _searchQuery = query;
        Q_EMIT searchQueryChanged();
    }
    if (query.isEmpty()) {
        co_await refreshStaff();
        co_return;
    }
    co_await runList(1, ListMode::Search);
}

QCoro::Task<void> StaffController::clearSearch()
{
    if (!_searchQuery.isEmpty()) {
        _searchQuery.clear();
        Q_EMIT searchQueryChanged();
    }
    co_await refreshStaff();
}

QCoro::Task<void> StaffController::refreshStaff() { co_await runList(currentPage(), ListMode::Replace); }

QCoro::Task<void> StaffController::applyFilters() { co_await runList(1, ListMode::Replace); }

QCoro::Task<void> StaffController::clearFilters()
{
    setSelectedStatus(std::nullopt);
    setSelectedRole(std::nullopt);
    co_await applyFilters();
}

QCoro::Task<void> StaffController::resetAll()
{
    if (!_searchQuery.isEmpty()) {
        _searchQuery.clear();
        Q_EMIT searchQueryChanged();
    }
    co_await clearFilters();
}

QCoro::Task<void> StaffController::changePageSize(int size)
{
    if (size < 1)
        co_return;
    _list->setPageSize(size);
    co_await runList(1, ListMode::Replace);
}

QCoro::Task<void> StaffController::goToPage(int page)
{
    if (page < 1 || page > totalPages())
        co_return;
    // A page chosen while a load runs is loaded after it.
    co_await runList(page, ListMode::Replace);
}

void StaffController::loadNextPage(bool appendData)
{
    if (currentPage() + 1 > totalPages() || isLoading())
        return;
    fireAndForget(fetchStaff(currentPage() + 1, false, false, appendData), kStaffTag);
}

void StaffController::loadPreviousPage()
{
    if (currentPage() - 1 < 1 || isLoading())
        return;
    fireAndForget(fetchStaff(currentPage() - 1, false), kStaffTag);
}

// ---------------------------------------------------------------- roles

QString StaffController::roleName(const QJsonObject& role)
{
    for (const char* key : {"name", "role_name"}) {
        const QJsonValue v = role.value(QLatin1String(key));
        if (v.isString())
            return v.toString();
    }
    return {};
}

std::optional<QString> StaffController::roleNameOf(const QString& roleId) const
{
    for (const QJsonValue& v : _roles) {
        const QJsonObject role = v.toObject();
        const QJsonValue id = role.value(QStringLiteral("id"));
        const QString idText = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
        if (!idText.isEmpty() && idText == roleId)
            return roleName(role);
    }
    return std::nullopt;
}

QCoro::Task<void> StaffController::fetchRoles()
{
    if (_isLoadingRoles)
        co_return;
    QPointer<StaffController> self(this);
    _isLoadingRoles = true;
    Q_EMIT rolesChanged();
    std::exception_ptr failure;
    ApiResponse<QJsonArray> answer;
    try {
        answer = co_await _api->getRoles();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        logLine(QStringLiteral("Error fetching roles: ") + ErrorUtils::getErrorMessage(failure));
    else if (answer.success == true && answer.data)
        _roles = *answer.data;
    _isLoadingRoles = false;
    Q_EMIT rolesChanged();
}

// ---------------------------------------------------------------- details

std::optional<Staff> StaffController::selectedStaff() const
{
    if (!_selected || !_details->isShowing() || !_selected->id
        || QString::number(*_selected->id) != _details->routeId())
        return std::nullopt;
    return _selected;
}

QCoro::Task<void> StaffController::fetchStaffDetails(QString id)
{
    DetailLoadSteps<Staff> steps;
    AgentStaffApiService* api = _api;
    steps.request = [api, id]() -> QCoro::Task<DetailAnswer<Staff>> {
        const StaffResponse answer = co_await api->getStaffById(id);
        if (answer.success != true || !answer.data)
            co_return DetailAnswer<Staff>::refused(staffMessageOr(answer.message, QStringLiteral("Failed to fetch staff details")));
        co_return DetailAnswer<Staff>::of(*answer.data);
    };
    steps.idOf = [](const Staff& staff) { return staff.id ? QString::number(*staff.id) : QString(); };
    // Another member must never show under this id.
    steps.dropShown = [this] {
        _selected.reset();
        Q_EMIT detailsChanged();
    };
    steps.take = [this](const std::optional<Staff>& staff) {
        _selected = staff;
        Q_EMIT detailsChanged();
    };
    steps.failed = [](std::exception_ptr failure) {
        staffShowFailure(failure, QStringLiteral("An error occurred while fetching staff details: "));
    };
    steps.refused = [](const QString& text) { staffShowError(text); };
    co_await loadDetail<Staff>(this, _details, id, std::move(steps));
}

// ---------------------------------------------------------------- changes

QCoro::Task<bool> StaffController::createStaff(QJsonObject data)
{
    ChangeOperation op(this, kStaffTag);
    op.guard = ChangeGuard::flag(&_isCreating, [this] { Q_EMIT busyChanged(); });
    AgentStaffApiService* api = _api;
    op.request = [api, data]() -> QCoro::Task<ChangeReply> {
        const auto answer = co_await api->createStaff(data);
        co_return ChangeReply::of(answer);
    };
    op.failurePrefix = QStringLiteral("An error occurred while creating staff member: ");
    op.refusedText = QStringLiteral("Failed to create staff member");
    op.successText = QStringLiteral("Staff member created successfully");
    op.then([this] { fireAndForget(runList(1, ListMode::Replace), kStaffTag); }).thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> StaffController::updateStaff(QString id, QJsonObject data)
{
    ChangeOperation op(this, kStaffTag);
    op.guard = ChangeGuard::flag(&_isUpdating, [this] { Q_EMIT busyChanged(); });
    AgentStaffApiService* api = _api;
    op.request = [api, id, data]() -> QCoro::Task<ChangeReply> {
        const auto answer = co_await api->updateStaff(id, data);
        co_return ChangeReply::of(answer);
    };
    op.failurePrefix = QStringLiteral("An error occurred while updating staff member: ");
    op.refusedText = QStringLiteral("Failed to update staff member");
    op.successText = QStringLiteral("Staff member updated successfully");
    op.then([this] { fireAndForget(runList(currentPage(), ListMode::Replace), kStaffTag); })
        .then([this, id] { fireAndForget(fetchStaffDetails(id), kStaffTag); })
        .thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> StaffController::archiveStaff(QString id, QString name)
{
    if (isArchiving())
        co_return false;
    QPointer<StaffController> self(this);
    // One confirmation at a time: a second press while it is open does nothing.
    setFlag(_isConfirmingArchive, true);
    const std::optional<bool> confirmed = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Archive"),
        QStringLiteral("Are you sure you want to archive ") + name
            + QStringLiteral("? They will no longer have access to the platform."),
        QStringLiteral("Archive Staff"), QStringLiteral("Cancel"));
    if (!self)
        co_return false;
    setFlag(_isConfirmingArchive, false);
    if (confirmed != true)
        co_return false;
    ChangeOperation op(this, kStaffTag);
    op.guard = ChangeGuard::flag(&_isArchiving, [this] { Q_EMIT busyChanged(); });
    AgentStaffApiService* api = _api;
    op.request = [api, id]() -> QCoro::Task<ChangeReply> {
        const auto answer = co_await api->archiveStaff(id);
        co_return ChangeReply::of(answer);
    };
    op.failurePrefix = QStringLiteral("An error occurred: ");
    op.refusedText = QStringLiteral("Failed to archive staff member");
    op.successText = QStringLiteral("Staff member archived successfully");
    op.thenSuccess(false).thenAwait([this] { return refreshStaff(); });
    co_return co_await op.run();
}

QCoro::Task<bool> StaffController::sendInvite(QString id)
{
    ChangeOperation op(this, kStaffTag);
    op.guard = ChangeGuard::flag(&_isSendingInvite, [this] { Q_EMIT busyChanged(); });
    AgentStaffApiService* api = _api;
    op.request = [api, id]() -> QCoro::Task<ChangeReply> {
        const auto answer = co_await api->sendInvite(id);
        co_return ChangeReply::of(answer);
    };
    op.failurePrefix = QStringLiteral("An error occurred: ");
    op.refusedText = QStringLiteral("Failed to send credentials");
    op.successText = QStringLiteral("Credentials sent successfully");
    op.thenSuccess(false).thenAwait([this] { return refreshStaff(); });
    co_return co_await op.run();
}

void StaffController::clear()
{
    _list->reset();
    _details->setRouteId(QString());
    _details->clear();
    _staffList.clear();
    _roles = QJsonArray();
    _selected.reset();
    _searchQuery.clear();
    _selectedStatus.reset();
    _selectedRole.reset();
    Q_EMIT listChanged();
    Q_EMIT searchQueryChanged();
    Q_EMIT filtersChanged();
    Q_EMIT rolesChanged();
    Q_EMIT detailsChanged();
}
