/*
 * Keeps the notification inbox, its unread count and the item model shown to views in step. Rows
 * live in a paged list that loads through a fetch callback; each change of them passes to the
 * model, which repeats it as the smallest matching model signal. The unread count is fed by list
 * loads, a repeating poll, socket messages and the user's own read actions, and all but sign-out
 * pass through one setter that decides whether a rise is announced. Work that resumes after a
 * request first checks that the controller still exists.
 */
#include "realtime/controllers/notification_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/auth_gateway.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/router/router_delegate.h"
#include "foundation/session_ports.h"
#include "realtime/api/notification_api_service.h"
#include "realtime/services/notification_sound_service.h"

#include <QJsonArray>
#include <QJsonObject>

// ---- list model ----

int NotificationListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const AppNotification& row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.title;
    case Qt::ToolTipRole: return row.body;
    case NotificationRole: return QVariant::fromValue(row.toJson());
    case IsReadRole: return row.isRead;
    case DispatchDetailIdRole: return row.dispatchDetailId;
    default: return {};
    }
}

QHash<int, QByteArray> NotificationListModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(NotificationRole, "notification");
    names.insert(IsReadRole, "isRead");
    names.insert(DispatchDetailIdRole, "dispatchDetailId");
    return names;
}

void NotificationListModel::setRows(QList<AppNotification> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

// Turns a new list into the narrowest model change, so views can keep scroll position and
// selection. Five held rows followed by ten that start with the same five insert rows 5 to 9; six
// whose last five are the held ones insert row 0; five against five signal only the rows that
// differ. Anything else, such as a shorter list, resets the model.
void NotificationListModel::follow(const QList<AppNotification>& rows)
{
    const qsizetype held = _rows.size();
    // The held rows must be an unchanged prefix. An empty model is excluded here, so its first
    // single row falls to the next branch and several rows to the reset.
    if (held > 0 && rows.size() > held && rows.mid(0, held) == _rows) {
        beginInsertRows({}, int(held), int(rows.size() - 1));
        _rows = rows;
        endInsertRows();
    } else if (rows.size() == held + 1 && rows.mid(1) == _rows) {
        beginInsertRows({}, 0, 0);
        _rows = rows;
        endInsertRows();
    } else if (rows.size() == held && held > 0) {
        for (qsizetype i = 0; i < held; ++i)
            if (!(rows.at(i) == _rows.at(i))) {
                _rows[i] = rows.at(i);
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
    } else {
        setRows(rows);
    }
}

// ---- controller ----

namespace {
// The inbox opens, and a refresh returns, at five rows a page.
constexpr int kInboxPageSize = 5;

// Throws for a missing value, null or text, with `what` naming the field in the message. A
// fraction is cut towards zero, so 4.9 gives 4.
int intOf(const QJsonValue& v, const char* what)
{
    if (!v.isDouble())
        throw AppException(QStringLiteral("%1 is not a number").arg(QLatin1String(what)));
    return static_cast<int>(v.toDouble());
}

// An explicit null counts as absent, so callers use their fallback instead of having intOf()
// throw.
bool present(const QJsonObject& o, const QString& key)
{
    return o.contains(key) && !o.value(key).isNull();
}
}

const NotificationController::Timings& NotificationController::timings() { return NotificationTimings::current(); }

NotificationController::NotificationController(QObject* parent)
    : UnreadBadge(parent)
    , _random(QRandomGenerator::securelySeeded())
    , _model(new NotificationListModel(this))
{
    // A registered service is shared and not owned; otherwise _ownApi holds a private one and _api
    // points into it.
    _api = Registry::instance().tryFind<NotificationApiService>();
    if (!_api) {
        _ownApi = std::make_unique<NotificationApiService>(HttpHelper(HttpHelper::defaultBaseUrl()));
        _api = _ownApi.get();
    }
    NotificationApiService* api = _api;
    const QPointer<NotificationController> self(this);
    NotificationList::Fetch fetch = [api, self](NotificationQuery q, int page,
                                                int limit) -> QCoro::Task<FetchedPage<AppNotification>> {
        FetchedPage<AppNotification> out;
        // Starts as "unchanged" so that the early returns for a guest and for a failed request
        // leave the shown rows alone. It is cleared only after the whole answer has been read, so
        // a throw from intOf() never yields a half-filled page.
        out.unchanged = true;
        bool guest = false;
        // If the user type can't be read, the user is treated as no guest and the request goes
        // out.
        try {
            guest = self && self->isGuest();
        } catch (...) {
        }
        if (guest)
            co_return out;
        const auto result = co_await api->tryGetNotifications(limit, page, q.unreadOnly);
        // A failed request is not an empty inbox: what is shown stays.
        if (!result)
            co_return out;
        for (const auto& item : result->value(QStringLiteral("items")).toArray())
            out.rows.append(AppNotification::fromJson(item));
        const QJsonObject pagination = result->value(QStringLiteral("pagination")).toObject();
        const QJsonObject metadata = result->value(QStringLiteral("metadata")).toObject();
        PageTotals totals;
        // Without a total the rows of this page stand in for it: three items and no "total" give
        // 3, on one page.
        totals.total = present(pagination, QStringLiteral("total"))
            ? intOf(pagination.value(QStringLiteral("total")), "total") : static_cast<int>(out.rows.size());
        totals.totalPages = present(pagination, QStringLiteral("totalPages"))
            ? intOf(pagination.value(QStringLiteral("totalPages")), "totalPages") : 1;
        if (present(pagination, QStringLiteral("page")))
            totals.page = intOf(pagination.value(QStringLiteral("page")), "page");
        const std::optional<int> unread = present(metadata, QStringLiteral("unreadCount"))
            ? std::optional<int>(intOf(metadata.value(QStringLiteral("unreadCount")), "unreadCount")) : std::nullopt;
        out.totals = totals;
        out.unchanged = false;
        // The count is set through a callback because recount() without a server count reads the
        // inbox's rows, and this page is not among them yet.
        out.applied = [self, unread] {
            if (self)
                self->recount(unread);
        };
        co_return out;
    };
    NotificationList::Options o;
    o.pageSize = kInboxPageSize;
    o.tag = QStringLiteral("NotificationController");
    o.texts.showError = false;
    o.texts.keepRows = true;
    o.texts.raise = true;
    _inbox = new NotificationList(o, fetch, this);
    // The model is updated before the signal, so a listener to notificationsChanged finds the
    // model already matching the rows.
    connect(_inbox, &PagedListBase::rowsChanged, this, [this] {
        _model->follow(_inbox->rows());
        Q_EMIT notificationsChanged();
    });
}

NotificationController::~NotificationController()
{
    AppLifecycle::instance().removeObserver(this);
}

// Emits only on a real change, and after the field is written, so a slot that reads the property
// gets the new value.
void NotificationController::setInt(int& field, int value, void (NotificationController::*signal)(int))
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)(value);
}

bool NotificationController::isGuest() const
{
    auto* users = Registry::instance().tryFind<UserTypeProvider>();
    return users && users->currentUserType() == QLatin1String("guest");
}

// Needs an enabled poll, a signed-in user and no guest. A missing gateway or an exception during
// the check counts as not allowed.
bool NotificationController::pollingAllowed() const
{
    if (!_pollingEnabled)
        return false;
    try {
        auto* auth = Registry::instance().tryFind<AuthGateway>();
        return auth && auth->isLoggedIn() && !isGuest();
    } catch (...) {
        return false;
    }
}

QString NotificationController::currentRouteName()
{
    if (auto* router = RouterDelegate::root())
        return router->currentLocation();
    if (auto* nav = Registry::instance().tryFind<NavigationController>())
        return nav->activeRoute();
    return {};
}

// The first count after start or clear() is only a baseline and announces no rise. Later, with
// riseNotice, going from 3 to 5 sets the recent increase to 2; a further step to 6 sets it to 1,
// the latest step and not the sum. Falls and equal values leave it alone.
void NotificationController::setUnreadCount(int value, bool riseNotice)
{
    const int old = _unreadCount;
    setInt(_unreadCount, value, &NotificationController::unreadCountChanged);
    if (!_countSeen) {
        _countSeen = true;
        return;
    }
    if (!riseNotice || value <= old)
        return;
    setInt(_recentIncrease, value - old, &NotificationController::recentIncreaseChanged);
    if (!_riseTimer) {
        _riseTimer = new QTimer(this);
        _riseTimer->setSingleShot(true);
        QObject::connect(_riseTimer, &QTimer::timeout, this,
                         [this] { setInt(_recentIncrease, 0, &NotificationController::recentIncreaseChanged); });
    }
    // Starting a running timer restarts it, so the increase returns to 0 a full interval after the
    // latest rise.
    _riseTimer->start(timings().riseReset);
}

// Without a server count only the loaded rows are counted: five rows with two unread give 2. A
// list load never announces a rise.
void NotificationController::recount(std::optional<int> unread)
{
    int count = 0;
    if (unread)
        count = *unread;
    else
        for (const auto& n : _inbox->rows())
            count += n.isRead ? 0 : 1;
    setUnreadCount(count, false);
}

QCoro::Task<void> NotificationController::refreshNotifications()
{
    QPointer<NotificationController> self(this);
    // Set before the refresh so the request already asks for the small page, whatever size was
    // chosen earlier.
    _inbox->state()->setPageSize(kInboxPageSize);
    co_await _inbox->refresh();
    if (self)
        setInt(_newSinceOpen, 0, &NotificationController::newSinceOpenChanged);
}

QCoro::Task<void> NotificationController::setItemsPerPage(int size)
{
    // While a load runs the new size is dropped, not queued; the caller gets a finished task.
    if (_inbox->state()->isBusy())
        return finishedTask();
    _inbox->state()->setPageSize(size);
    return _inbox->refresh();
}

// Marks the row at once and asks the server afterwards, undoing both row and count if it refuses.
// An unknown id or a row already read sends no request.
QCoro::Task<void> NotificationController::markAsRead(qint64 dispatchDetailId)
{
    QPointer<NotificationController> self(this);
    const auto& rows = _inbox->rows();
    qsizetype index = -1;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].dispatchDetailId == dispatchDetailId) {
            index = i;
            break;
        }
    if (index < 0 || rows[index].isRead)
        co_return;
    // Copies, not references: the list may be edited or reloaded while the request runs, and the
    // undo needs both versions.
    const AppNotification before = rows[index];
    const AppNotification read = before.markedRead();
    const int countBefore = _unreadCount;
    _inbox->editRows([index, &read](QList<AppNotification>& held) { held[index] = read; });
    if (_unreadCount > 0)
        setUnreadCount(_unreadCount - 1, false);
    const bool ok = co_await _api->markNotificationAsRead(dispatchDetailId);
    if (!self || ok)
        co_return;
    // Put back where the read copy still stands.
    const qsizetype at = _inbox->rows().indexOf(read);
    // The row is searched again by value because its index may have moved: a message prepended
    // meanwhile shifts index 2 to 3. If a reload replaced the read copy, no row is touched.
    if (at >= 0)
        _inbox->editRows([at, &before](QList<AppNotification>& held) { held[at] = before; });
    setUnreadCount(countBefore, false);
}

// Unlike markAsRead(), this waits for the server before changing anything, so a failure needs no
// undo.
QCoro::Task<void> NotificationController::markAllAsRead()
{
    QPointer<NotificationController> self(this);
    const bool ok = co_await _api->markAllNotificationsAsRead();
    if (!self || !ok)
        co_return;
    _inbox->editRows([](QList<AppNotification>& held) {
        for (AppNotification& n : held)
            n = n.markedRead();
    });
    setUnreadCount(0, false);
}

QCoro::Task<void> NotificationController::syncUnreadCount()
{
    if (!pollingAllowed())
        co_return;
    QPointer<NotificationController> self(this);
    // Asks for a single unread row, since only the counts matter. With the unread filter on, the
    // pagination total can stand in for a missing "unreadCount".
    const auto result = co_await _api->tryGetNotifications(1, 1, true);
    if (!self || !result)
        co_return; // a failed poll keeps the last count
    try {
        const QJsonObject metadata = result->value(QStringLiteral("metadata")).toObject();
        const QJsonObject pagination = result->value(QStringLiteral("pagination")).toObject();
        int count = 0;
        if (present(metadata, QStringLiteral("unreadCount")))
            count = intOf(metadata.value(QStringLiteral("unreadCount")), "unreadCount");
        else if (present(pagination, QStringLiteral("total")))
            count = intOf(pagination.value(QStringLiteral("total")), "total");
        // Passes true so that a rise found by polling is announced. A count that is not a number
        // throws before this line, and the last count stays.
        setUnreadCount(count, true);
    } catch (...) {
    }
}

// Arms one single-shot wait, replacing any pending one. The next wait begins only after the poll
// has finished, so a slow answer doesn't let timer polls pile up.
void NotificationController::schedulePoll()
{
    if (_pollTimer)
        _pollTimer->stop();
    if (!_pollingEnabled)
        return;
    if (!_pollTimer) {
        _pollTimer = new QTimer(this);
        _pollTimer->setSingleShot(true);
        QObject::connect(_pollTimer, &QTimer::timeout, this, [this] {
            QPointer<NotificationController> self(this);
            // The pointer is a parameter, not a capture: parameters are copied into the
            // coroutine's frame, while this temporary closure is gone once the statement ends.
            fireAndForget([](QPointer<NotificationController> c) -> QCoro::Task<void> {
                if (c)
                    co_await c->syncUnreadCount();
                if (c)
                    c->schedulePoll();
            }(self),
                          QStringLiteral("NotificationController"));
        });
    }
    const Timings t = timings();
    // Adds 0 to 15 spread units to the base wait, drawn anew each time, so clients don't poll in
    // step.
    _pollTimer->start(t.pollBase + t.pollSpreadUnit * static_cast<int>(_random.bounded(16)));
}

void NotificationController::setNotificationsPageActive(bool active)
{
    _pageActive = active;
    if (active) {
        setInt(_newSinceOpen, 0, &NotificationController::newSinceOpenChanged);
        ensureUnreadPolling();
    } else {
        schedulePoll();
    }
}

// Also turns polling back on after a detach. The timer runs even for guests or signed-out users,
// because syncUnreadCount() checks the session at each poll.
void NotificationController::ensureUnreadPolling()
{
    _pollingEnabled = true;
    fireAndForget(syncUnreadCount(), QStringLiteral("NotificationController"));
    schedulePoll();
}

void NotificationController::onSocketNotification(const QJsonValue& payload)
{
    const AppNotification row = AppNotification::fromJson(payload);
    setUnreadCount(_unreadCount + 1, true);
    _inbox->state()->addToTotal(1);
    setInt(_newSinceOpen, _newSinceOpen + 1, &NotificationController::newSinceOpenChanged);
    const QString route = currentRouteName();
    // The counters above change in any case; the row is added only away from the notifications
    // page, on page 1 and without the unread filter, where the top of the list is the right place
    // for it.
    if (_pageActive || route == QLatin1String("/notifications") || route.endsWith(QLatin1String("/notifications"))
        || _inbox->state()->page() != 1 || unreadOnly())
        return;
    // A repeat must match in id, event type and creation time. Rows with id 0 can't be told apart
    // this way and are always added.
    for (const auto& n : _inbox->rows())
        if (row.dispatchDetailId != 0 && n.dispatchDetailId == row.dispatchDetailId && n.eventType == row.eventType
            && n.createdAt == row.createdAt)
            return;
    _inbox->editRows([&row](QList<AppNotification>& held) { held.prepend(row); });
}

void NotificationController::clear()
{
    // Loads still in flight for the user who left are dropped.
    _inbox->reset();
    if (_riseTimer)
        _riseTimer->stop();
    // Uses setInt() directly, as setUnreadCount() would take this 0 for the first count seen.
    setInt(_unreadCount, 0, &NotificationController::unreadCountChanged);
    setInt(_recentIncrease, 0, &NotificationController::recentIncreaseChanged);
    setInt(_newSinceOpen, 0, &NotificationController::newSinceOpenChanged);
    // The next user's first count is a start, not a rise.
    _countSeen = false;
}

void NotificationController::onInit()
{
    AppLifecycle::instance().addObserver(this);
    fireAndForget(NotificationSoundService::instance().initialize(), QStringLiteral("NotificationController"));
    auto* auth = Registry::instance().tryFind<AuthGateway>();
    if (auth && auth->isLoggedIn())
        fireAndForget(_inbox->refresh(), QStringLiteral("NotificationController"));
    // Called whether or not someone is signed in, so polling picks up a later sign-in by itself.
    schedulePoll();
}

void NotificationController::onClose()
{
    AppLifecycle::instance().removeObserver(this);
    if (_pollTimer)
        _pollTimer->stop();
    if (_riseTimer)
        _riseTimer->stop();
}

void NotificationController::didChangeAppLifecycleState(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed:
        _pollingEnabled = true;
        fireAndForget(syncUnreadCount(), QStringLiteral("NotificationController"));
        schedulePoll();
        break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
        // In the background the timer goes on, but without the immediate poll that a resume makes.
        _pollingEnabled = true;
        schedulePoll();
        break;
    case AppLifecycleState::detached:
        // Clearing the flag matters as well as stopping the timer: a poll still in flight calls
        // schedulePoll() when it ends, which then arms nothing.
        _pollingEnabled = false;
        if (_pollTimer)
            _pollTimer->stop();
        break;
    }
}
