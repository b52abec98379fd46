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

void NotificationListModel::append(const QList<AppNotification>& rows)
{
    if (rows.isEmpty())
        return;
    beginInsertRows({}, static_cast<int>(_rows.size()), static_cast<int>(_rows.size() + rows.size() - 1));
    _rows.append(rows);
    endInsertRows();
}

void NotificationListModel::insertFront(const AppNotification& row)
{
    beginInsertRows({}, 0, 0);
    _rows.prepend(row);
    endInsertRows();
}

void NotificationListModel::replace(qsizetype index, const AppNotification& row)
{
    if (index < 0 || index >= _rows.size())
        return;
    _rows[index] = row;
    Q_EMIT dataChanged(this->index(static_cast<int>(index)), this->index(static_cast<int>(index)));
}

// ---- controller ----

namespace {
// The inbox opens, and a refresh returns, at five rows a page.
constexpr int kInboxPageSize = 5;

int intOf(const QJsonValue& v, const char* what)
{
    if (!v.isDouble())
        throw AppException(QStringLiteral("%1 is not a number").arg(QLatin1String(what)));
    return static_cast<int>(v.toDouble());
}

bool present(const QJsonObject& o, const QString& key)
{
    return o.contains(key) && !o.value(key).isNull();
}
}

const NotificationController::Timings& NotificationController::timings() { return NotificationTimings::current(); }

NotificationController::NotificationController(QObject* parent)
    : QObject(parent)
    , _random(QRandomGenerator::securelySeeded())
    , _model(new NotificationListModel(this))
    , _state(new PagedListState(kInboxPageSize, this))
{
    connect(_state, &PagedListState::pageChanged, this, [this] { Q_EMIT currentPageChanged(_state->page()); });
    connect(_state, &PagedListState::totalPagesChanged, this, [this] { Q_EMIT totalPagesChanged(_state->totalPages()); });
    connect(_state, &PagedListState::totalChanged, this, [this] { Q_EMIT totalItemsChanged(_state->total()); });
    connect(_state, &PagedListState::pageSizeChanged, this, [this] { Q_EMIT itemsPerPageChanged(_state->pageSize()); });
    connect(_state, &PagedListState::loadingChanged, this, &NotificationController::syncLoading);
    connect(_state, &PagedListState::loadingMoreChanged, this, &NotificationController::syncLoading);
    _api = Registry::instance().tryFind<NotificationApiService>();
    if (!_api) {
        _ownApi = std::make_unique<NotificationApiService>(HttpHelper(HttpHelper::defaultBaseUrl()));
        _api = _ownApi.get();
    }
}

NotificationController::~NotificationController()
{
    AppLifecycle::instance().removeObserver(this);
}

void NotificationController::setInt(int& field, int value, void (NotificationController::*signal)(int))
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)(value);
}

void NotificationController::syncLoading()
{
    const bool loading = _state->isLoading() || _state->isLoadingMore();
    if (_isLoading == loading)
        return;
    _isLoading = loading;
    Q_EMIT isLoadingChanged(loading);
}

bool NotificationController::isGuest() const
{
    auto* users = Registry::instance().tryFind<UserTypeProvider>();
    return users && users->currentUserType() == QLatin1String("guest");
}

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
    _riseTimer->start(timings().riseReset);
}

QCoro::Task<void> NotificationController::fetchNotifications(FetchOptions options)
{
    QPointer<NotificationController> self(this);
    bool guest = false;
    try {
        guest = isGuest();
    } catch (...) {
    }
    if (guest)
        co_return;
    if (options.limit)
        _state->setPageSize(*options.limit);
    const int page = options.page.value_or(_state->page());
    const int limit = _state->pageSize();
    const bool append = options.append && !options.refresh;
    auto load = _state->begin(page, limit, append ? PagedListState::Mode::Append : PagedListState::Mode::Replace);
    const auto result = co_await _api->tryGetNotifications(limit, page, _unreadOnly);
    // A failed request is not an empty inbox: keep what is shown. A newer
    // load (or a sign-out) owns the list.
    if (!self || !result || !load.isCurrent())
        co_return;
    std::exception_ptr failure;
    try {
        QList<AppNotification> rows;
        for (const auto& item : result->value(QStringLiteral("items")).toArray())
            rows.append(AppNotification::fromJson(item));
        const QJsonObject pagination = result->value(QStringLiteral("pagination")).toObject();
        const QJsonObject metadata = result->value(QStringLiteral("metadata")).toObject();
        PageTotals totals;
        totals.total = present(pagination, QStringLiteral("total"))
            ? intOf(pagination.value(QStringLiteral("total")), "total") : static_cast<int>(rows.size());
        totals.totalPages = present(pagination, QStringLiteral("totalPages"))
            ? intOf(pagination.value(QStringLiteral("totalPages")), "totalPages") : 1;
        if (present(pagination, QStringLiteral("page")))
            totals.page = intOf(pagination.value(QStringLiteral("page")), "page");
        const std::optional<int> unread = present(metadata, QStringLiteral("unreadCount"))
            ? std::optional<int>(intOf(metadata.value(QStringLiteral("unreadCount")), "unreadCount")) : std::nullopt;

        if (append)
            _model->append(rows);
        else
            _model->setRows(rows);
        Q_EMIT notificationsChanged();
        _state->succeedWithTotals(load, totals);
        int count = 0;
        if (unread)
            count = *unread;
        else
            for (const auto& n : _model->rows())
                count += n.isRead ? 0 : 1;
        setUnreadCount(count, false);
    } catch (...) {
        failure = std::current_exception();
    }
    load.finish();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> NotificationController::refreshNotifications()
{
    QPointer<NotificationController> self(this);
    co_await fetchNotifications({.page = 1, .limit = kInboxPageSize, .append = false, .refresh = true});
    if (self)
        setInt(_newSinceOpen, 0, &NotificationController::newSinceOpenChanged);
}

QCoro::Task<void> NotificationController::loadNextPage()
{
    if (!_state->canLoadMore())
        co_return;
    co_await fetchNotifications({.page = _state->page() + 1, .append = true});
}

QCoro::Task<void> NotificationController::loadPreviousPage()
{
    if (_isLoading || _state->page() <= 1)
        co_return;
    co_await fetchNotifications({.page = _state->page() - 1});
}

QCoro::Task<void> NotificationController::goToPage(int page)
{
    if (_isLoading || !_state->canGoTo(page))
        co_return;
    co_await fetchNotifications({.page = page});
}

QCoro::Task<void> NotificationController::setItemsPerPage(int size)
{
    if (_isLoading)
        co_return;
    co_await fetchNotifications({.page = 1, .limit = size});
}

QCoro::Task<void> NotificationController::markAsRead(qint64 dispatchDetailId)
{
    QPointer<NotificationController> self(this);
    const auto& rows = _model->rows();
    qsizetype index = -1;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].dispatchDetailId == dispatchDetailId) {
            index = i;
            break;
        }
    if (index < 0 || rows[index].isRead)
        co_return;
    const AppNotification before = rows[index];
    const AppNotification read = before.markedRead();
    const int countBefore = _unreadCount;
    _model->replace(index, read);
    Q_EMIT notificationsChanged();
    if (_unreadCount > 0)
        setUnreadCount(_unreadCount - 1, false);
    const bool ok = co_await _api->markNotificationAsRead(dispatchDetailId);
    if (!self || ok)
        co_return;
    const auto& now = _model->rows();
    for (qsizetype i = 0; i < now.size(); ++i)
        if (now[i] == read) {
            _model->replace(i, before);
            Q_EMIT notificationsChanged();
            break;
        }
    setUnreadCount(countBefore, false);
}

QCoro::Task<void> NotificationController::markAllAsRead()
{
    QPointer<NotificationController> self(this);
    const bool ok = co_await _api->markAllNotificationsAsRead();
    if (!self || !ok)
        co_return;
    QList<AppNotification> rows;
    for (const auto& n : _model->rows())
        rows.append(n.markedRead());
    _model->setRows(rows);
    Q_EMIT notificationsChanged();
    setUnreadCount(0, false);
}

QCoro::Task<void> NotificationController::syncUnreadCount()
{
    if (!pollingAllowed())
        co_return;
    QPointer<NotificationController> self(this);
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
        setUnreadCount(count, true);
    } catch (...) {
    }
}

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
    _state->addToTotal(1);
    setInt(_newSinceOpen, _newSinceOpen + 1, &NotificationController::newSinceOpenChanged);
    const QString route = currentRouteName();
    if (_pageActive || route == QLatin1String("/notifications") || route.endsWith(QLatin1String("/notifications"))
        || _state->page() != 1 || _unreadOnly)
        return;
    for (const auto& n : _model->rows())
        if (row.dispatchDetailId != 0 && n.dispatchDetailId == row.dispatchDetailId && n.eventType == row.eventType
            && n.createdAt == row.createdAt)
            return;
    _model->insertFront(row);
    Q_EMIT notificationsChanged();
}

void NotificationController::clear()
{
    _model->setRows({});
    Q_EMIT notificationsChanged();
    if (_riseTimer)
        _riseTimer->stop();
    setInt(_unreadCount, 0, &NotificationController::unreadCountChanged);
    setInt(_recentIncrease, 0, &NotificationController::recentIncreaseChanged);
    // Loads still in flight for the user who left are dropped.
    _state->reset();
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
        fireAndForget(fetchNotifications({.refresh = true}), QStringLiteral("NotificationController"));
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
        _pollingEnabled = true;
        schedulePoll();
        break;
    case AppLifecycleState::detached:
        _pollingEnabled = false;
        if (_pollTimer)
            _pollTimer->stop();
        break;
    }
}
