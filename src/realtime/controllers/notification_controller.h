#pragma once

#include "foundation/app_lifecycle.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "foundation/unread_badge.h"
#include "realtime/models/app_notification.h"
#include "realtime/realtime_timings.h"

#include <QAbstractListModel>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class NotificationApiService;

// The inbox rows as a list model (display role: title; the record under
// NotificationRole).
class NotificationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { NotificationRole = Qt::UserRole + 1, IsReadRole, DispatchDetailIdRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<AppNotification>& rows() const { return _rows; }
    // Shows `rows` with the least change: appended or inserted in front when
    // they extend the rows shown, a changed row alone, else all of them anew.
    void follow(const QList<AppNotification>& rows);

private:
    void setRows(QList<AppNotification> rows);
    QList<AppNotification> _rows;
};

// The inbox is paged and neither searched nor filtered by the user; the
// unread-only flag goes with every list fetch.
struct NotificationQuery {
    QString search{};
    bool unreadOnly = false;
    bool operator==(const NotificationQuery&) const = default;
};
using NotificationList = PagedList<AppNotification, NotificationQuery>;

// The signed-in user's notification inbox and the bell's figures: the inbox
// (a PagedList: its rows, pages and loads), the unread count (polled every 30
// to 45 seconds, raised by real-time rows) and the size of its last rise. A
// failed list request keeps what is shown; a row or figure of the wrong type
// fails the load towards its caller.
class NotificationController : public UnreadBadge, public Lifecycle, public AppLifecycleObserver {
    Q_OBJECT
    Q_PROPERTY(int newSinceOpen READ newSinceOpen NOTIFY newSinceOpenChanged)
public:
    // Tests shorten them through Durations::overrideForTesting.
    using Timings = NotificationTimings;
    static const Timings& timings();

    // Finds the registered NotificationApiService (makes its own when none is).
    explicit NotificationController(QObject* parent = nullptr);
    ~NotificationController() override;

    // Observable state
    NotificationList* inbox() const { return _inbox; }
    const QList<AppNotification>& notifications() const { return _inbox->rows(); }
    NotificationListModel* notificationsModel() const { return _model; }
    int unreadCount() const override { return _unreadCount; }
    int recentIncrease() const override { return _recentIncrease; }
    bool unreadOnly() const { return _inbox->query().unreadOnly; }
    int newSinceOpen() const { return _newSinceOpen; }
    bool isPageActive() const { return _pageActive; }
    bool isPollScheduled() const { return _pollTimer && _pollTimer->isActive(); }

    // The inbox's own rules over its list: a refresh returns to page 1 at five
    // a page (and empties newSinceOpen); a new size loads page 1 at it. Every
    // move but the refresh does nothing while a load of the inbox runs.
    QCoro::Task<void> refreshNotifications();
    QCoro::Task<void> loadNextPage() { return _inbox->loadMore(); }
    QCoro::Task<void> loadNextPageForMobile() { return loadNextPage(); }
    QCoro::Task<void> loadPreviousPage() { return goToPage(_inbox->state()->page() - 1); }
    QCoro::Task<void> goToPage(int page)
    {
        return _inbox->state()->isBusy() ? finishedTask() : _inbox->openPage(page);
    }
    QCoro::Task<void> setItemsPerPage(int size);
    QCoro::Task<void> markAsRead(qint64 dispatchDetailId);
    QCoro::Task<void> markAllAsRead();
    QCoro::Task<void> syncUnreadCount();
    void setNotificationsPageActive(bool active);
    void ensureUnreadPolling();

    // A "notification:new" payload from the real-time channel; a payload of
    // the wrong shape raises and changes nothing.
    void onSocketNotification(const QJsonValue& payload);

    // Sign-out: drops the rows and figures of the user who left.
    void clear();

    // Lifecycle
    void onInit() override;
    void onClose() override;
    void didChangeAppLifecycleState(AppLifecycleState state) override;

Q_SIGNALS:
    void notificationsChanged();
    void newSinceOpenChanged(int count);

private:
    void setUnreadCount(int value, bool riseNotice);
    void setInt(int& field, int value, void (NotificationController::*signal)(int));
    // After a page arrived: the server's unread count, else the unread rows held.
    void recount(std::optional<int> unread);
    bool isGuest() const;
    bool pollingAllowed() const;
    void schedulePoll();
    static QString currentRouteName();

    NotificationApiService* _api = nullptr;
    std::unique_ptr<NotificationApiService> _ownApi;
    QRandomGenerator _random;
    NotificationListModel* _model;
    NotificationList* _inbox;
    int _unreadCount = 0;
    int _recentIncrease = 0;
    int _newSinceOpen = 0;
    bool _pageActive = false;
    bool _pollingEnabled = true;
    bool _countSeen = false;
    QPointer<QTimer> _pollTimer;
    QPointer<QTimer> _riseTimer;
};
