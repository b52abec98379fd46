#pragma once

#include "foundation/app_lifecycle.h"
#include "foundation/config/durations.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"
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
    void setRows(QList<AppNotification> rows);
    void append(const QList<AppNotification>& rows);
    void insertFront(const AppNotification& row);
    void replace(qsizetype index, const AppNotification& row);

private:
    QList<AppNotification> _rows;
};

struct NotificationFetchOptions {
    std::optional<int> page{};
    std::optional<int> limit{};
    bool append = false;
    bool refresh = false;
};

// The signed-in user's notification inbox and the bell's figures: the current
// page of rows, the unread count (polled every 30 to 45 seconds, raised by
// real-time rows) and the size of its last rise.
class NotificationController : public QObject, public Lifecycle, public AppLifecycleObserver {
    Q_OBJECT
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(int recentIncrease READ recentIncrease NOTIFY recentIncreaseChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY totalPagesChanged)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY totalItemsChanged)
    Q_PROPERTY(int itemsPerPage READ itemsPerPage NOTIFY itemsPerPageChanged)
    Q_PROPERTY(bool unreadOnly READ unreadOnly NOTIFY unreadOnlyChanged)
    Q_PROPERTY(int newSinceOpen READ newSinceOpen NOTIFY newSinceOpenChanged)
public:
    // Tests shorten them through Durations::overrideForTesting.
    using Timings = NotificationTimings;
    static const Timings& timings();

    // Finds the registered NotificationApiService (makes its own when none is).
    explicit NotificationController(QObject* parent = nullptr);
    ~NotificationController() override;

    // Observable state
    const QList<AppNotification>& notifications() const { return _model->rows(); }
    NotificationListModel* notificationsModel() const { return _model; }
    int unreadCount() const { return _unreadCount; }
    int recentIncrease() const { return _recentIncrease; }
    // A replacing or an appending load runs.
    bool isLoading() const { return _isLoading; }
    int currentPage() const { return _state->page(); }
    int totalPages() const { return _state->totalPages(); }
    int totalItems() const { return _state->total(); }
    int itemsPerPage() const { return _state->pageSize(); }
    // The inbox's paging, as every paged list keeps it.
    PagedListState* pageState() const { return _state; }
    bool unreadOnly() const { return _unreadOnly; }
    int newSinceOpen() const { return _newSinceOpen; }
    bool isPageActive() const { return _pageActive; }
    bool isPollScheduled() const { return _pollTimer && _pollTimer->isActive(); }

    using FetchOptions = NotificationFetchOptions;
    // Loads one page; a malformed row or figure raises.
    QCoro::Task<void> fetchNotifications(FetchOptions options = {});
    QCoro::Task<void> refreshNotifications();
    QCoro::Task<void> loadNextPage();
    QCoro::Task<void> loadNextPageForMobile() { return loadNextPage(); }
    QCoro::Task<void> loadPreviousPage();
    QCoro::Task<void> goToPage(int page);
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
    void unreadCountChanged(int count);
    void recentIncreaseChanged(int increase);
    void isLoadingChanged(bool loading);
    void currentPageChanged(int page);
    void totalPagesChanged(int pages);
    void totalItemsChanged(int items);
    void itemsPerPageChanged(int size);
    void unreadOnlyChanged(bool unreadOnly);
    void newSinceOpenChanged(int count);

private:
    void setUnreadCount(int value, bool riseNotice);
    void setInt(int& field, int value, void (NotificationController::*signal)(int));
    void syncLoading();
    bool isGuest() const;
    bool pollingAllowed() const;
    void schedulePoll();
    static QString currentRouteName();

    NotificationApiService* _api = nullptr;
    std::unique_ptr<NotificationApiService> _ownApi;
    QRandomGenerator _random;
    NotificationListModel* _model;
    PagedListState* _state;
    int _unreadCount = 0;
    int _recentIncrease = 0;
    bool _isLoading = false;
    bool _unreadOnly = false;
    int _newSinceOpen = 0;
    bool _pageActive = false;
    bool _pollingEnabled = true;
    bool _countSeen = false;
    QPointer<QTimer> _pollTimer;
    QPointer<QTimer> _riseTimer;
};
