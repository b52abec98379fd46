/*
 * Watches the access token's remaining life and decides between a silent refresh, a warning and a
 * sign-out. onInit() starts a timer whose ticks run _checkTokenExpiry(); that choice rests on
 * _lastActivity, which _recordActivity() moves forward. _isWarningShown and _isRefreshing hold
 * further checks back while a warning, a sign-out or a refresh is under way, so the paths that set
 * them also have to clear them. The coroutines keep a QPointer to the manager and test it after
 * waiting, since it may be destroyed in between.
 */
#include "auth/services/session_manager.h"

#include "auth/controllers/auth_controller.h"
#include "auth/services/auth_storage_service.h"
#include "auth/services/jwt_utils.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/config/dev_config.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/first_frame.h"
#include "foundation/log.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/router/router_delegate.h"

#include <qcoro/qcorotimer.h>

using namespace std::chrono;

// The AuthController is looked up here, so it has to be registered before this object is built.
// The pointer is not owned.
SessionManager::SessionManager(QObject* parent)
    : QObject(parent), _authController(&Registry::instance().find<AuthController>())
{
}

SessionManager::~SessionManager()
{
    // Repeats the removal in onClose() for a manager destroyed without that call.
    AppLifecycle::instance().removeObserver(this);
}

void SessionManager::onInit()
{
    AppLifecycle::instance().addObserver(this);
    // Goes first because the stored time is read during this very call, before _recordActivity()
    // below can replace it in the store. The first expiry check also runs before any activity is
    // recorded.
    fireAndForget(_loadLastActivity(), QStringLiteral("SessionManager"));
    _startExpiryCheck();
    _recordActivity();
    _trackNavigationChanges();
}

void SessionManager::onClose()
{
    AppLifecycle::instance().removeObserver(this);
    if (_expiryTimer)
        _expiryTimer->stop();
    QObject::disconnect(_routeConnection);
}

void SessionManager::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed)
        _recordActivity();
}

QCoro::Task<void> SessionManager::_loadLastActivity()
{
    QPointer<SessionManager> self(this);
    // C++ forbids co_await inside a catch block, so the exception is carried out of it and dealt
    // with after the wait below. The other coroutines here use the same shape.
    std::exception_ptr failure;
    std::optional<QDateTime> stored;
    try {
        stored = co_await AuthStorageService().getLastActivity();
    } catch (...) {
        failure = std::current_exception();
    }
    // Applied after the start-up's own activity record: the time stored by an
    // earlier run wins in memory, while the store already holds the start time.
    co_await QCoro::sleepFor(milliseconds(1));
    if (!self)
        co_return;
    _storedActivityRead = true;
    if (failure) {
        logLine(QStringLiteral("❌ [SESSION] Error loading last activity: ") + describeFailure(failure));
    } else if (stored) {
        _lastActivity = stored;
        logLine(QStringLiteral("📅 [SESSION] Loaded last activity from storage: ") + stored->toString(Qt::ISODate));
    }
}

void SessionManager::_startExpiryCheck()
{
    if (_expiryTimer)
        _expiryTimer->stop();
    else
        _expiryTimer = new QTimer(this);
    // Drops the connection of an earlier start; with two of them each tick would run the check
    // twice.
    _expiryTimer->disconnect();
    connect(_expiryTimer, &QTimer::timeout, this, &SessionManager::_checkTokenExpiry);
    _expiryTimer->start(DevConfig::sessionCheckFrequency());
    // Checks at once, so a token that has already run out does not wait for the first tick.
    _checkTokenExpiry();
}

void SessionManager::_checkTokenExpiry()
{
    if (!_authController->isLoggedIn())
        return;
    const auto token = _authController->getAccessToken();
    // Either flag means an earlier decision is still being carried out; deciding again could open
    // a second warning or start a second refresh.
    if (!token || token->isEmpty() || _isWarningShown || _isRefreshing)
        return;
    // No value means the expiry is past or unreadable, and both end the session. With a threshold
    // of 5 minutes, for example, 10 minutes left does nothing, while 3 minutes left refreshes for
    // an active user and warns an idle one.
    const auto left = JwtUtils::getTimeUntilExpiry(*token);
    if (!left) {
        _handleTokenExpired();
        return;
    }
    if (*left > milliseconds(0) && *left <= DevConfig::sessionWarningThreshold()) {
        if (_wasUserActiveWithin(DevConfig::sessionActivityCheckWindow()))
            fireAndForget(_autoRefreshToken(), QStringLiteral("SessionManager"));
        else
            _showExpiryWarning(*left);
    } else if (*left == milliseconds(0)) {
        // Zero means the check fell on the exact millisecond of expiry, which getTimeUntilExpiry()
        // does not report as past.
        _handleTokenExpired();
    }
}

bool SessionManager::_wasUserActiveWithin(milliseconds window)
{
    if (!_lastActivity)
        return false;
    // The edge of the window still counts as active: with a window of 300 s, 300000 ms is inside
    // and 300001 ms is not. A last activity ahead of the clock gives a negative number and counts
    // as active too.
    const qint64 elapsed = _lastActivity->msecsTo(QDateTime::currentDateTime());
    const bool active = elapsed <= window.count();
    logLine(QStringLiteral("%1 [SESSION] User was active %2s ago (%3 %4s window)")
                .arg(active ? QStringLiteral("✅") : QStringLiteral("⏸️"))
                .arg(elapsed / 1000)
                .arg(active ? QStringLiteral("within") : QStringLiteral("outside"))
                .arg(window.count() / 1000));
    return active;
}

QCoro::Task<void> SessionManager::_autoRefreshToken()
{
    if (_isRefreshing)
        co_return;
    QPointer<SessionManager> self(this);
    // Set before the first wait, so a timer tick during the refresh finds it and leaves.
    _isRefreshing = true;
    logLine(QStringLiteral("🔄 [SESSION] Auto-refreshing token due to user activity"));
    std::exception_ptr failure;
    try {
        co_await _authController->refreshToken();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure is only logged. Once the flag is cleared below, a later check tries again or, when
    // the token has run out, signs the user out.
    if (failure) {
        logLine(QStringLiteral("❌ [SESSION] Error auto-refreshing token: ") + describeFailure(failure));
    } else {
        _recordActivity();
        logLine(QStringLiteral("✅ [SESSION] Token auto-refreshed successfully"));
    }
    _isRefreshing = false;
}

void SessionManager::_showExpiryWarning(milliseconds left)
{
    if (_isWarningShown)
        return;
    auto* bridge = UiBridge::current();
    // The warning cannot show over another dialog: try again at the next check
    // instead of pausing the checks until some activity happens.
    if (!bridge || bridge->isDialogOpen())
        return;
    _isWarningShown = true;
    fireAndForget(_runWarning(left), QStringLiteral("SessionManager"));
}

QCoro::Task<void> SessionManager::_runWarning(milliseconds left)
{
    QPointer<SessionManager> self(this);
    // Tells this warning from a later one. It opens as number 1, say; activity closes it and
    // raises the counter to 2, so this coroutine wakes up, sees the mismatch and leaves the flags
    // alone, as they may belong to the next warning by then.
    const int generation = ++_warningGeneration;
    // Shared by both actions and this coroutine, so it stays valid for whichever of them lasts
    // longest.
    auto acted = std::make_shared<bool>(false);
    _warningOpen = true;
    auto logoutAction = [self, acted] {
        *acted = true;
        if (!self)
            return;
        self->_warningOpen = false;
        self->_isWarningShown = false;
        fireAndForget(self->_handleLogout(), QStringLiteral("SessionManager"));
    };
    auto stayAction = [self, acted] {
        *acted = true;
        if (!self)
            return;
        self->_warningOpen = false;
        // Still set until the refresh below has finished, so that no check in
        // the 100 ms before it starts puts up a second warning.
        QTimer::singleShot(100, self.data(), [self] {
            if (self)
                fireAndForget(self->_refreshToken(), QStringLiteral("SessionManager"));
        });
    };
    // Without a bridge the code runs on as if the dialog had been closed without a choice, and the
    // flag is released for the next check.
    if (auto* bridge = UiBridge::current())
        co_await bridge->showSessionExpiryDialog(left, logoutAction, stayAction);
    if (!self || generation != _warningGeneration)
        co_return;
    _warningOpen = false;
    // Closed without an action (activity closed it, or it could not show):
    // the next check decides again.
    if (!*acted)
        _isWarningShown = false;
}

QCoro::Task<void> SessionManager::_refreshToken()
{
    // Another refresh is already running and will do the work; releasing the warning flag is all
    // that is left to do.
    if (_isRefreshing) {
        _isWarningShown = false;
        co_return;
    }
    QPointer<SessionManager> self(this);
    _isRefreshing = true;
    DialogBridge::loadingDialog(QStringLiteral("Refreshing session..."));
    std::exception_ptr failure;
    try {
        co_await _authController->refreshToken();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    DialogBridge::hideLoadingDialog();
    if (!failure) {
        // _warningOpen is already false after the user chose to stay, so this call closes no
        // dialog and leaves _isWarningShown set until the end of the method.
        _recordActivity();
        co_await DialogBridge::showSuccessDialog(QStringLiteral("Your session has been extended successfully."),
                                                 QStringLiteral("Session Refreshed"));
    } else {
        // Not awaited, unlike the success dialog, so the flags below are cleared without waiting
        // for the user. Signing out is left to the dialog's callback.
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Failed to refresh your session. Please log in again."),
                                                    QStringLiteral("Refresh Failed"),
                                                    [self] {
                                                        if (self)
                                                            fireAndForget(self->_handleLogout(),
                                                                          QStringLiteral("SessionManager"));
                                                    }),
                      QStringLiteral("SessionManager"));
    }
    if (!self)
        co_return;
    _isRefreshing = false;
    _isWarningShown = false;
}

void SessionManager::_handleTokenExpired()
{
    if (_isWarningShown)
        return;
    // No warning is on screen here; the flag keeps the next ticks from starting a second sign-out
    // until _handleLogout() clears it.
    _isWarningShown = true;
    fireAndForget(_handleLogout(), QStringLiteral("SessionManager"));
}

// Serves an expired token, the warning's logout choice and the dialog after a failed refresh. If
// logout() throws, the root router is sent to "/" instead, which needs no manager and so comes
// before the test of self. The notice is set only when the controller really reports the user as
// signed out.
QCoro::Task<void> SessionManager::_handleLogout()
{
    QPointer<SessionManager> self(this);
    std::exception_ptr failure;
    try {
        co_await _authController->logout();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logLine(QStringLiteral("❌ [SESSION] Error during logout: ") + describeFailure(failure));
        if (auto* router = RouterDelegate::root())
            router->offAllNamed(QStringLiteral("/"));
    }
    if (!self)
        co_return;
    // The login page says why the user is there.
    if (_authController && !_authController->isLoggedIn())
        _authController->setSignOutNotice(SessionManager::kSessionEndedNotice);
    _isWarningShown = false;
}

void SessionManager::_recordActivity()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Memory is updated at once, so the checks see the activity even if the write below comes
    // later or fails. The write stores this same moment, not the time at which it runs.
    _lastActivity = now;
    // The settings write is no part of the first frame; at start it follows it.
    FirstFrame::afterPainted(this, [now] {
        // The time is passed as a parameter and not captured: a parameter is copied into the
        // coroutine's frame, while captures would be gone with the temporary lambda after the
        // first suspension.
        fireAndForget(
            [](QDateTime t) -> QCoro::Task<void> {
                std::exception_ptr failure;
                try {
                    co_await AuthStorageService().saveLastActivity(t);
                } catch (...) {
                    failure = std::current_exception();
                }
                if (failure)
                    logLine(QStringLiteral("❌ [SESSION] Error saving last activity: ") + describeFailure(failure));
            }(now),
            QStringLiteral("SessionManager"));
    });
    // Activity closes our own warning (never another dialog); the next check
    // finds the user active and refreshes silently.
    if (_isWarningShown && _warningOpen) {
        // Both flags are needed in the test, because _isWarningShown alone is also set during a
        // sign-out or a pending refresh. The counter goes up before the dialog is closed, so that
        // _runWarning() finds it changed when it resumes.
        _isWarningShown = false;
        _warningOpen = false;
        ++_warningGeneration;
        if (auto* bridge = UiBridge::current())
            bridge->closeSessionExpiryDialog();
    }
}

void SessionManager::_trackNavigationChanges()
{
    auto* nav = Registry::instance().tryFind<NavigationController>();
    // Without the controller just the route changes are lost as a sign of activity; the expiry
    // checks go on.
    if (!nav) {
        logLine(QStringLiteral("⚠️ [SESSION] NavigationController not found, activity tracking limited"));
        return;
    }
    _routeConnection = connect(nav, &NavigationController::activeRouteChanged, this, [this](const QString& route) {
        // A repeat of the current route is not activity: "/a", "/a", "/b" records two. The first
        // route reported counts, as _lastRoute starts empty.
        if (_lastRoute && *_lastRoute == route)
            return;
        _lastRoute = route;
        _recordActivity();
    });
}
