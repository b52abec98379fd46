#pragma once

#include "foundation/app_lifecycle.h"
#include "foundation/registry.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class AuthController;

// Keeps a working user signed in and ends the session of one who walked away:
// a periodic look at the access token's time left, a silent refresh for an
// active user, a warning with a countdown for an idle one, sign-out on expiry.
class SessionManager : public QObject, public Lifecycle, public AppLifecycleObserver {
    Q_OBJECT
public:
    // What the login page says after this manager ended a session.
    static inline const QString kSessionEndedNotice = QStringLiteral("Session expired. Please login again.");

    explicit SessionManager(QObject* parent = nullptr);
    ~SessionManager() override;

    void onInit() override;
    void onClose() override;
    void didChangeAppLifecycleState(AppLifecycleState state) override;

    // Pointer movement, taps, route changes and resuming count as activity.
    void _recordActivity();

    // Internals, public for tests.
    void _checkTokenExpiry();
    bool _wasUserActiveWithin(std::chrono::milliseconds window);
    std::optional<QDateTime> lastActivity() const { return _lastActivity; }
    // Whether the activity stored by an earlier run has been read (or failed to be).
    bool storedActivityRead() const { return _storedActivityRead; }
    bool isWarningShown() const { return _isWarningShown; }
    bool isRefreshingSession() const { return _isRefreshing; }
    void setLastActivityForTesting(QDateTime time) { _lastActivity = time; }

private:
    QCoro::Task<void> _loadLastActivity();
    void _startExpiryCheck();
    QCoro::Task<void> _autoRefreshToken();
    void _showExpiryWarning(std::chrono::milliseconds left);
    QCoro::Task<void> _runWarning(std::chrono::milliseconds left);
    QCoro::Task<void> _refreshToken();
    void _handleTokenExpired();
    QCoro::Task<void> _handleLogout();
    void _trackNavigationChanges();

    AuthController* _authController;
    QPointer<QTimer> _expiryTimer;
    bool _isWarningShown = false;
    bool _isRefreshing = false;
    // The warning dialog is on screen (the one this manager opened).
    bool _warningOpen = false;
    int _warningGeneration = 0;
    std::optional<QDateTime> _lastActivity;
    bool _storedActivityRead = false;
    std::optional<QString> _lastRoute;
    QMetaObject::Connection _routeConnection;
};
