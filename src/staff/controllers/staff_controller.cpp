/*
 * Loads the staff register, the roles and one member's details through the staff service, and runs
 * the create, update, archive and invite requests with their dialogs. The constructor wires the
 * paged list to the service, onInit starts the list and role loads, and pages call the coroutines
 * after that. Each change is described as a ChangeOperation with a busy flag, a request, texts and
 * follow-up steps, and those steps reuse the same list and detail loads that pages call. The role
 * load and the archive question check that the controller still exists after their wait before
 * they touch its fields.
 */
#include "staff/controllers/staff_controller.h"

#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/detail_state.h"
#include "foundation/log.h"
#include "staff/api/agent_staff_api_service.h"

#include <QPointer>
#include <algorithm>

namespace {

const QString kStaffTag = QStringLiteral("StaffController");

// An empty message counts as missing, so the user sees the fallback and not a blank dialog.
QString staffMessageOr(const std::optional<QString>& message, const QString& fallback)
{
    return message && !message->isEmpty() ? *message : fallback;
}

// Error dialogs are shown without waiting for them.
void staffShowError(const QString& text)
{
    fireAndForget(DialogBridge::showErrorDialog(text, QStringLiteral("Error")), kStaffTag);
}

// The prefix brings its own colon and space, since the two texts are joined as they are.
void staffShowFailure(std::exception_ptr failure, const QString& prefix)
{
    staffShowError(prefix + ErrorUtils::getErrorMessage(failure));
}

// An archive or an invite: a change whose message shows, then the register loads again.
QCoro::Task<bool> staffMemberChange(StaffController* c, bool* busy, std::function<QCoro::Task<ChangeReply>()> request,
                               QString refusedText, QString successText)
{
    ChangeOperation op(c, kStaffTag);
    // The flag is a field of the controller and is changed through this pointer, so it must belong
    // to the same controller that emits busyChanged.
    op.guard = ChangeGuard::flag(busy, [c] { Q_EMIT c->busyChanged(); });
    op.request = std::move(request);
    op.failurePrefix = QStringLiteral("An error occurred: ");
    op.refusedText = std::move(refusedText);
    op.successText = std::move(successText);
    // Here the success message is chained before the reload, while createStaff and updateStaff
    // start their loads first and chain the message last.
    op.thenSuccess(false).thenAwait([c] { return c->refreshStaff(); });
    co_return co_await op.run();
}

} // namespace

StaffController::StaffController() : _api(&Registry::instance().find<AgentStaffApiService>())
{
    AgentStaffApiService* api = _api;
    // The query is taken by value because a coroutine keeps its own copies of parameters, while a
    // reference could dangle after a suspension. Captures stay in the lambda object and not in the
    // coroutine frame, so code added after the co_await should not rely on them.
    StaffList::Fetch fetch = [api](StaffQuery q, int page, int limit) -> QCoro::Task<FetchedPage<StaffListItem>> {
        const std::optional<QString> search = textOrNone(q.search);
        const std::optional<QString> status = q.status, role = q.role;
        // Status and role have the same type, so swapping them would compile and filter by the
        // wrong field.
        const StaffListResponse answer = co_await api->getStaff(page, limit, status, role, search);
        co_return fetchedPageOf(answer);
    };
    _list = new StaffList(StaffList::Options::reportingRegister(kStaffTag, QStringLiteral("staff")), fetch, this);
    follow(_list);
}

StaffController::~StaffController() = default;

StaffController& StaffController::registered()
{
    Registry& r = Registry::instance();
    // The service has to be registered before the controller is built, because the controller's
    // constructor looks it up. The two are checked separately, so a service that is already
    // registered is kept.
    if (!r.isRegistered<AgentStaffApiService>())
        r.put(new AgentStaffApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    if (!r.isRegistered<StaffController>())
        r.lazyPut<StaffController>();
    return r.find<StaffController>();
}

void StaffController::onInit()
{
    // Neither load waits for the other, so rows can arrive before the roles do and roleNameOf may
    // find nothing at first.
    fireAndForget(_list->refresh(), kStaffTag);
    fireAndForget(fetchRoles(), kStaffTag);
}

const QList<StaffOption>& StaffController::statusOptions()
{
    // Built on first use and kept for the rest of the run, so callers may hold the returned
    // reference.
    static const QList<StaffOption> options{{QStringLiteral("invited"), QStringLiteral("Invited")},
                                            {QStringLiteral("active"), QStringLiteral("Active")},
                                            {QStringLiteral("inactive"), QStringLiteral("Inactive")},
                                            {QStringLiteral("suspended"), QStringLiteral("Suspended")}};
    return options;
}

// Emits only on a real change, and only after the new value is stored, so a slot that reads the
// flag sees the current state.
void StaffController::setFlag(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    Q_EMIT busyChanged();
}

// ---------------------------------------------------------------- list

QCoro::Task<void> StaffController::refreshStaff() { return _list->reload(); }

// ---------------------------------------------------------------- roles

QString StaffController::roleName(const QJsonObject& role)
{
    // The first key holding a string wins, even an empty one: {"name": null, "role_name": "Admin"}
    // gives "Admin", but {"name": "", "role_name": "Admin"} gives "".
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
        // Ids may come as numbers or as text, so both are compared as text: 7 and "7" each match
        // the role id "7". An entry without an id gives empty text and is skipped, so an empty
        // roleId matches nothing.
        const QString idText = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
        if (!idText.isEmpty() && idText == roleId)
            return roleName(role);
    }
    return std::nullopt;
}

QCoro::Task<void> StaffController::fetchRoles()
{
    // A second call returns at once; it does not wait for the load already running.
    if (_isLoadingRoles)
        co_return;
    // Turns null if the controller is destroyed during the request; it is tested below before any
    // field is used.
    QPointer<StaffController> self(this);
    _isLoadingRoles = true;
    Q_EMIT rolesChanged();
    std::exception_ptr failure;
    ApiResponse<QJsonArray> answer;
    try {
        answer = co_await _api->getRoles();
    } catch (...) {
        // Kept and handled after the wait, so that failure and success both pass the existence
        // check and the code that clears the loading flag.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed load, a refusal or an answer without data leaves the earlier roles in place.
    if (failure)
        logLine(QStringLiteral("Error fetching roles: ") + ErrorUtils::getErrorMessage(failure));
    else if (answer.success == true && answer.data)
        _roles = *answer.data;
    // Cleared on every outcome the controller survives; left set, it would make the check at the
    // top turn away all later loads.
    _isLoadingRoles = false;
    Q_EMIT rolesChanged();
}

// ---------------------------------------------------------------- details

std::optional<Staff> StaffController::selectedStaff() const
{
    // The ids are compared as text, so member 12 shows for the route id "12" but not for "012".
    if (!_selected || !detailState()->isShowing() || !_selected->id
        || QString::number(*_selected->id) != detailState()->routeId())
        return std::nullopt;
    return _selected;
}

QCoro::Task<void> StaffController::fetchStaffDetails(QString id)
{
    DetailLoadSteps<Staff> steps;
    AgentStaffApiService* api = _api;
    steps.request = [api, id]() -> QCoro::Task<DetailAnswer<Staff>> {
        const StaffResponse answer = co_await api->getStaffById(id);
        // A missing success flag counts as a refusal too, because an empty optional is not equal
        // to true.
        if (answer.success != true || !answer.data)
            co_return DetailAnswer<Staff>::refused(staffMessageOr(answer.message, QStringLiteral("Failed to fetch staff details")));
        co_return DetailAnswer<Staff>::of(*answer.data);
    };
    // A member without an id gives empty text and not "0", so it cannot pass for a member numbered
    // 0.
    steps.idOf = [](const Staff& staff) { return staff.id ? QString::number(*staff.id) : QString(); };
    // Another member must never show under this id.
    steps.dropShown = [this] {
        _selected.reset();
        Q_EMIT detailsChanged();
    };
    // May be handed none, which leaves no member selected.
    steps.take = [this](const std::optional<Staff>& staff) {
        _selected = staff;
        Q_EMIT detailsChanged();
    };
    steps.failed = [](std::exception_ptr failure) {
        staffShowFailure(failure, QStringLiteral("An error occurred while fetching staff details: "));
    };
    steps.refused = [](const QString& text) { staffShowError(text); };
    co_await loadDetail<Staff>(this, detailState(), id, std::move(steps));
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
    // The list load is started and not awaited, and the success step follows it in the chain.
    op.then([this] { fireAndForget(_list->refresh(), kStaffTag); }).thenSuccess();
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
    // An update can alter both the row and the open details, so both are loaded again. The id is
    // captured by value because this step runs after the request has finished.
    op.then([this] { fireAndForget(refreshStaff(), kStaffTag); })
        .then([this, id] { fireAndForget(fetchStaffDetails(id), kStaffTag); })
        .thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> StaffController::archiveStaff(QString id, QString name)
{
    // Covers the open question as well as the running request, so a second press is turned away in
    // either phase.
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
    // The question can stay open for long, and the controller may be gone by the time it is
    // answered.
    if (!self)
        co_return false;
    // Cleared whether or not the user agreed; otherwise isArchiving() would stay true and block
    // every later archive.
    setFlag(_isConfirmingArchive, false);
    // A dialog that returns no answer counts as a no.
    if (confirmed != true)
        co_return false;
    AgentStaffApiService* api = _api;
    std::function<QCoro::Task<ChangeReply>()> request = [api, id]() -> QCoro::Task<ChangeReply> {
        const auto answer = co_await api->archiveStaff(id);
        co_return ChangeReply::of(answer);
    };
    co_return co_await staffMemberChange(this, &_isArchiving, std::move(request), QStringLiteral("Failed to archive staff member"), QStringLiteral("Staff member archived successfully"));
}

QCoro::Task<bool> StaffController::sendInvite(QString id)
{
    AgentStaffApiService* api = _api;
    std::function<QCoro::Task<ChangeReply>()> request = [api, id]() -> QCoro::Task<ChangeReply> {
        const auto answer = co_await api->sendInvite(id);
        co_return ChangeReply::of(answer);
    };
    // Sends without asking first. Its flag is separate from the archive flag, so neither change
    // blocks the other.
    co_return co_await staffMemberChange(this, &_isSendingInvite, std::move(request), QStringLiteral("Failed to send credentials"), QStringLiteral("Credentials sent successfully"));
}

void StaffController::clear()
{
    // Both signals go out after everything is emptied, so a slot that reads roles and member
    // together never sees one of them left over. The list object and the service stay, so the
    // controller can load again afterwards.
    clearRegister();
    _roles = QJsonArray();
    _selected.reset();
    Q_EMIT rolesChanged();
    Q_EMIT detailsChanged();
}
