/*
 * Drives signing in, the e-mailed code step, password reset, token refresh and sign-out, and holds
 * the user and access token in memory. Results funnel through _setSession, which decides whether a
 * session has begun or ended and starts a new ticket when it has; a refresh compares its ticket
 * before acting on an answer. The coroutines share a pattern: raise a busy flag, catch a failure
 * into an exception_ptr, check that the controller still exists, then report and lower the flag.
 * Storage writes, the real-time channel and push registration follow a change of session, and
 * trouble with the last two is only logged.
 */
#include "auth/controllers/auth_controller.h"
#include "foundation/signal_wait.h"

#include "auth/api/auth_api_service.h"
#include "auth/auth_timings.h"
#include "auth/services/jwt_utils.h"
#include "auth/services/realtime_ports.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/http_helper.h"
#include "foundation/i18n/translations.h"
#include "foundation/log.h"
#include "foundation/outside/google_sign_in.h"
#include "foundation/router/router_delegate.h"
#include "foundation/session_clearers.h"

#include <QList>
#include <QPair>
#include <functional>

namespace {


// Serves both as the exception text and as the log text when a refresh is dropped because its
// session is over.
const QString kRefreshOutlivedSession = QStringLiteral("The session ended before its token refresh answered.");

// Starts the dialog without waiting for it, so a caller goes on to lower its busy flag while the
// message may still be open.
void showAuthError(const QString& message, const QString& title)
{
    fireAndForget(DialogBridge::showErrorDialog(message, title), QStringLiteral("AuthController"));
}

void showAuthSuccess(const QString& message, const QString& title)
{
    fireAndForget(DialogBridge::showSuccessDialog(message, title), QStringLiteral("AuthController"));
}

// Null when no channel is registered, so callers test the pointer and skip the real-time step. It
// is looked up at each use and not kept.
RealtimeChannel* sessionRealtime()
{
    return Registry::instance().tryFind<RealtimeChannel>();
}

// The expiry of a new token: its own "exp", else now + expiresIn.
std::optional<QDateTime> signInExpiryOf(const QString& token, std::optional<qint64> expiresIn)
{
    // The token's own claim wins; expiresIn counts only when the token has none. With expiresIn
    // 3600 and no claim, a sign-in at 12:00 expires at 13:00.
    if (auto exp = JwtUtils::getTokenExpiry(token))
        return exp;
    if (expiresIn)
        return QDateTime::currentDateTime().addSecs(*expiresIn);
    // Neither source gave a time. login() then falls back to one day, while verifyMfa() hands the
    // empty value on to storage.
    return std::nullopt;
}

} // namespace

AuthController::AuthController(QObject* parent) : QObject(parent), _baseUrl(HttpHelper::defaultBaseUrl()) {}

// The timer is a child of this object, so QObject deletes it; stopping it here only makes sure it
// does not tick during teardown.
AuthController::~AuthController()
{
    if (_resendTimer)
        _resendTimer->stop();
}

// Returns without waiting for the restore to finish; isRestoringChanged tells listeners when it
// begins and ends.
void AuthController::onInit() { fireAndForget(loadSavedAuthData(), QStringLiteral("AuthController")); }

void AuthController::onClose()
{
    if (_resendTimer) {
        _resendTimer->stop();
        _resendTimer->deleteLater();
    }
}

QString AuthController::_apiBaseUrl() const { return _baseUrl; }

// Needs both a user and a non-empty token. _setSession compares this value before and after a
// change to tell a session's start or end from a mere update.
bool AuthController::isLoggedIn() const { return _currentUser.has_value() && _accessToken && !_accessToken->isEmpty(); }

std::optional<qint64> AuthController::getCurrentUserId() const
{
    // Empty in two cases: nobody is signed in, or the user record carries no id.
    return _currentUser ? _currentUser->id : std::nullopt;
}

std::optional<QString> AuthController::currentUserType() const
{
    // An empty type counts as no type, so a caller has one case to handle and not two.
    if (!_currentUser || !_currentUser->userType || _currentUser->userType->isEmpty())
        return std::nullopt;
    return _currentUser->userType;
}

QString AuthController::homeRoute() const
{
    if (!isLoggedIn())
        return QStringLiteral("/");
    // A user without a type becomes an empty string here, matches none of the names below and ends
    // at the agent dashboard, as does a type that is not listed.
    const QString type = _currentUser->userType.value_or(QString());
    if (type == QLatin1String("landlord"))
        return QStringLiteral("/landlord/dashboard");
    if (type == QLatin1String("tenant"))
        return QStringLiteral("/tenant/dashboard");
    if (type == QLatin1String("guest"))
        return QStringLiteral("/guest/listings");
    return QStringLiteral("/agent/dashboard");
}

// The signal is passed as a member pointer so that one helper serves all the flags. An unchanged
// value emits nothing, which lets callers set a flag again without waking listeners.
void AuthController::_setBool(bool& field, bool value, void (AuthController::*signal)(bool))
{
    if (field == value)
        return;
    // Stored before the signal goes out, so a slot that reads the property back already sees the
    // new value.
    field = value;
    Q_EMIT(this->*signal)(value);
}

void AuthController::_setText(QString& field, const QString& value, void (AuthController::*signal)(const QString&))
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)(value);
}

void AuthController::setEmail(const QString& v) { _setText(_email, v, &AuthController::emailChanged); }
void AuthController::setPassword(const QString& v) { _setText(_password, v, &AuthController::passwordChanged); }
void AuthController::setMfaRequired(bool v)
{
    _setBool(_mfaRequired, v, &AuthController::mfaRequiredChanged);
    // The sign-in stays busy while its code step is open: the dialog closes on this.
    if (!v)
        _setBool(_isLoading, false, &AuthController::isLoadingChanged);
}
void AuthController::setMfaCode(const QString& v) { _setText(_mfaCode, v, &AuthController::mfaCodeChanged); }
void AuthController::setForgotEmail(const QString& v) { _setText(_forgotEmail, v, &AuthController::forgotEmailChanged); }
void AuthController::setResetCode(const QString& v) { _setText(_resetCode, v, &AuthController::resetCodeChanged); }
void AuthController::setNewPassword(const QString& v) { _setText(_newPassword, v, &AuthController::newPasswordChanged); }
void AuthController::setConfirmPassword(const QString& v)
{
    _setText(_confirmPassword, v, &AuthController::confirmPasswordChanged);
}

// The one place where the user and token change. Each part signals only if it differs, and the
// ticket moves only when isLoggedIn() flips. Replacing token A with token B therefore keeps the
// session: both before and after are true, and a refresh does not make its own ticket stale.
void AuthController::_setSession(std::optional<User> user, std::optional<QString> token)
{
    // Must be read before the fields are assigned, or the comparison below would see the same
    // state twice.
    const bool wasLoggedIn = isLoggedIn();
    if (_currentUser != user) {
        _currentUser = std::move(user);
        Q_EMIT currentUserChanged();
    }
    if (_accessToken != token) {
        _accessToken = std::move(token);
        Q_EMIT accessTokenChanged();
    }
    if (wasLoggedIn != isLoggedIn()) {
        // A session began or ended: answers started for the last one are stale.
        _sessionTicket = _sessions.begin();
        // A new session: why the last one ended is old news.
        if (isLoggedIn())
            setSignOutNotice(QString());
        // Emitted last, so listeners find the new user, token and ticket in place and, on a
        // sign-in, the old notice already gone.
        Q_EMIT loggedInChanged(isLoggedIn());
    }
}

void AuthController::setCurrentUser(const User& user)
{
    // Memory changes at once with the present token kept; the save runs in the background and a
    // failure there does not reach the caller.
    _setSession(user, _accessToken);
    // The user is a parameter and not a capture: a coroutine's frame keeps its parameters, whereas
    // the lambda object is gone at the end of this statement, while the save may still be
    // suspended.
    fireAndForget([](User u) -> QCoro::Task<void> { co_await AuthStorageService().saveUser(u); }(user),
                  QStringLiteral("AuthController"));
}

void AuthController::setSignOutNotice(const QString& notice)
{
    if (_signOutNotice == notice)
        return;
    _signOutNotice = notice;
    Q_EMIT signOutNoticeChanged(notice);
}

// Clears only the sign-in form. The verification code and the reset fields have their own points
// of clearing.
void AuthController::resetValues()
{
    setEmail(QString());
    setPassword(QString());
}

// ---- restore ---------------------------------------------------------------

QCoro::Task<void> AuthController::loadSavedAuthData()
{
    // Set at the very end of a restore, failed or not, so later calls do nothing.
    if (_savedAuthLoaded)
        co_return;
    // Turns null if the controller is destroyed while a co_await is suspended; the checks on it
    // below stop the coroutine before it touches members that no longer exist.
    QPointer<AuthController> self(this);
    _setBool(_isRestoring, true, &AuthController::isRestoringChanged);
    std::exception_ptr failure;
    try {
        if (co_await _storage.isLoggedIn()) {
            const auto token = co_await _storage.getAccessToken();
            const auto user = co_await _storage.getUser();
            if (!self)
                co_return;
            // A session is restored whole or not at all. If the token, the user or the user's id
            // is missing, what remains in storage is cleared too.
            if (!token || token->isEmpty() || !user || !user->id) {
                co_await _storage.clearAuthData();
            } else if (JwtUtils::isTokenExpired(*token)) {
                logLine(QStringLiteral("Saved session token is expired. Clearing auth data."));
                co_await _storage.clearAuthData();
            } else {
                // The session is set before the channel connects, so a failed connection is logged
                // and leaves the user signed in.
                _setSession(user, token);
                if (auto* socket = sessionRealtime()) {
                    std::exception_ptr socketFailure;
                    try {
                        co_await socket->connect(*token);
                    } catch (...) {
                        socketFailure = std::current_exception();
                    }
                    if (socketFailure)
                        logLine(QStringLiteral("Failed to connect Socket.IO on app startup: ") + describeFailure(socketFailure));
                }
            }
        }
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept and the
        // clearing, which must be awaited, happens after the block.
        failure = std::current_exception();
    }
    if (failure) {
        logLine(QStringLiteral("Error loading saved auth data: ") + describeFailure(failure));
        // A second failure, in the clearing itself, is swallowed: the restore must still reach the
        // end and lower its flag, or listeners would see it as running for good.
        try {
            co_await _storage.clearAuthData();
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    _setBool(_isRestoring, false, &AuthController::isRestoringChanged);
    _savedAuthLoaded = true;
}

// ---- password sign-in --------------------------------------------------------

QString AuthController::loginFailureMessage(std::exception_ptr failure)
{
    // Only an AppException carries text worth examining; for any other type the generic
    // credentials message is returned straight away.
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        text = e.printed();
    } catch (...) {
        return trKey(QStringLiteral("invalid_credentials"));
    }
    QString detail;
    // Takes the part after the first "Exception: " (11 characters) up to the next one, if there is
    // one. "Exception: Account locked" gives start 11 and the detail "Account locked"; "Exception:
    // A Exception: B" gives "A".
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    if (text.contains(QLatin1String("Exception:")) && at >= 0) {
        const qsizetype start = at + 11;
        const qsizetype next = text.indexOf(QLatin1String("Exception: "), start);
        detail = (next < 0 ? text.mid(start) : text.mid(start, next - start)).trimmed();
    } else if (text.contains(QLatin1String("Exception"))) {
        // Reached when the word is there but not followed by a colon and a space. Only its first
        // occurrence, 9 characters long, is cut out.
        detail = QString(text).remove(text.indexOf(QLatin1String("Exception")), 9).trimmed();
    } else {
        detail = text;
    }
    const QString lower = detail.toLower();
    // Compares with the lower-cased detail, so the words passed in must be lower case themselves
    // or they can never match.
    auto any = [&lower](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (lower.contains(QLatin1String(w)))
                return true;
        return false;
    };
    // Case-sensitive despite being a substring search: it looks for technical marks such as
    // "statusCode" or a status number anywhere in the detail, which should not be shown to a user.
    auto anyExact = [&detail](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (detail.contains(QLatin1String(w)))
                return true;
        return false;
    };
    const QString invalid = trKey(QStringLiteral("invalid_credentials"));
    // The first match wins, so order matters. "Too many invalid credentials, try again in 5
    // minutes" meets "too many" before "invalid credentials" and keeps its advice to wait. The
    // timeout and socket class names are sought in the full text because the cutting above removes
    // them: "TimeoutException: x" leaves only "x" as the detail. A detail that is empty or
    // contains "(" is replaced by the generic message.
    QString message;
    if (any({"no internet connection"}))
        message = QStringLiteral("No internet connection. Please check your network and try again.");
    else if (text.contains(QLatin1String("TimeoutException")) || any({"timed out"}))
        message = QStringLiteral("The request timed out while waiting for the server. Please try again.");
    else if (text.contains(QLatin1String("SocketException")) || text.contains(QLatin1String("Failed host lookup"))
             || any({"failed host lookup"}))
        message = QStringLiteral("The server address could not be reached. Please confirm the server is available and try again.");
    else if (any({"connection refused"}))
        message = QStringLiteral("The server refused the connection. It may be down or not accepting requests right now.");
    else if (any({"unable to reach the server"}))
        message = detail;
    else if (any({"unable to connect"}))
        message = QStringLiteral("Unable to connect to the server. Please try again shortly.");
    else if (any({"too many", "rate limit", "try again in", "locked"}))
        message = detail;
    else if (any({"invalid credentials", "invalid email", "invalid password", "authentication failed", "unauthorized"}))
        message = invalid;
    else if (anyExact({"statusCode", "401", "403", "500", "Login request failed", "request failed"}))
        message = invalid;
    else if (detail.isEmpty() || detail.contains(QLatin1Char('(')))
        message = invalid;
    else
        message = detail;
    // A 401 without a server text words itself as a session-end text, which the
    // error dialog keeps silent; the user would get no feedback at all.
    if (isSessionEndText(message))
        message = invalid;
    return message;
}

// Runs once a session is already in place, from both login() and verifyMfa(). Failures here are
// caught so that a missing channel or push service cannot undo a successful sign-in. The arguments
// are taken by value because they must outlive the suspensions.
QCoro::Task<void> AuthController::_afterSignIn(QString token, QString context)
{
    QPointer<AuthController> self(this);
    if (auto* socket = sessionRealtime()) {
        std::exception_ptr socketFailure;
        try {
            co_await socket->connect(token);
        } catch (...) {
            socketFailure = std::current_exception();
        }
        if (socketFailure && context == QLatin1String("login"))
            logLine(QStringLiteral("Failed to connect Socket.IO after login: ") + describeFailure(socketFailure));
    }
    // The connection may have taken long enough for the controller to go away, in which case push
    // registration is skipped.
    if (!self)
        co_return;
    // Push registration is optional: without a registrar the step is passed over.
    if (Registry::instance().isRegistered<PushTokenRegistrar>()) {
        std::exception_ptr pushFailure;
        try {
            co_await Registry::instance().find<PushTokenRegistrar>().registerToken();
        } catch (...) {
            pushFailure = std::current_exception();
        }
        if (pushFailure)
            logLine((context == QLatin1String("login") ? QStringLiteral("Failed to register FCM token after login: ")
                                                        : QStringLiteral("Failed to register FCM token after MFA login: "))
                    + describeFailure(pushFailure));
    }
}

// The try block only records which of the outcomes occurred: a code step, a token, an unusable
// answer or an exception. The dialogs and follow-up work come after it, where awaiting is allowed
// and a failure cannot be mistaken for one of the request.
QCoro::Task<void> AuthController::login()
{
    // Also holds while the code step is open, since the flag stays up until that step ends. A
    // second password request cannot start beside it.
    if (_isLoading)
        co_return;
    QPointer<AuthController> self(this);
    _setBool(_isLoading, true, &AuthController::isLoadingChanged);
    std::exception_ptr failure;
    bool invalidAnswer = false;
    std::optional<QString> signedInToken;
    bool codeStep = false;
    try {
        AuthApiService api{HttpHelper(_apiBaseUrl())};
        const AuthResponse answer = co_await api.login(_email, _password);
        if (!self)
            co_return;
        // A missing flag counts as false, so an answer that does not mention a code is treated as
        // a plain sign-in.
        if (answer.mfaRequired.value_or(false)) {
            // verifyMfa() and resendMfa() send these two values back to the server and refuse to
            // run without them.
            _mfaUserId = answer.userId;
            _mfaUserType = answer.userType;
            Q_EMIT mfaUserChanged();
            _setText(_mfaEmail, answer.email.value_or(QString()), &AuthController::mfaEmailChanged);
            setMfaRequired(true);
            codeStep = true;
            // Emitted after the user, e-mail and flag are set, so whoever opens the code dialog on
            // this signal can read them all.
            Q_EMIT mfaVerificationRequested();
            startResendTimer();
        } else if (answer.user && answer.accessToken && !answer.accessToken->isEmpty()) {
            const QString token = *answer.accessToken;
            // The user goes in first beside the old token, then the token follows. When there was
            // no token before, the first call leaves isLoggedIn() false and the second one flips
            // it, so loggedInChanged fires once, with the user already known.
            _setSession(answer.user, _accessToken);
            _setSession(answer.user, token);
            std::optional<QDateTime> expiry = signInExpiryOf(token, answer.expiresIn);
            // Neither the token nor the answer told its expiry, so 86400 seconds, one day, is
            // assumed.
            if (!expiry)
                expiry = QDateTime::currentDateTime().addSecs(86400);
            co_await _storage.saveLoginData(token, answer.refreshToken, expiry, *answer.user);
            signedInToken = token;
        } else {
            invalidAnswer = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (invalidAnswer) {
        _setBool(_isLoading, false, &AuthController::isLoadingChanged);
        showAuthError(QStringLiteral("Invalid response data received"), trKey(QStringLiteral("login_failed")));
    } else if (failure) {
        // Lowered before the dialog is started, so the form is usable again while the message is
        // shown.
        _setBool(_isLoading, false, &AuthController::isLoadingChanged);
        const QString message = loginFailureMessage(failure);
        logLine(QStringLiteral("Login error (technical): ") + describeFailure(failure));
        showAuthError(message, trKey(QStringLiteral("login_failed")));
    } else if (signedInToken) {
        // The busy flag stays up through the channel and push steps and is lowered only after
        // them.
        co_await _afterSignIn(*signedInToken, QStringLiteral("login"));
        if (!self)
            co_return;
    }
    // With the code step open, its end clears the flag (setMfaRequired).
    if (!codeStep || !_mfaRequired)
        _setBool(_isLoading, false, &AuthController::isLoadingChanged);
}

// ---- verification code ----------------------------------------------------------

QCoro::Task<void> AuthController::verifyMfa()
{
    if (_isVerifyingMfa)
        co_return;
    // A short code is turned down without a request. Only the lower bound is checked here; 6
    // characters or more are left to the server to judge.
    if (_mfaCode.size() < 6) {
        showAuthError(QStringLiteral("Please enter the 6-digit code sent to your email"),
                  trKey(QStringLiteral("verification_failed")));
        co_return;
    }
    QPointer<AuthController> self(this);
    _setBool(_isVerifyingMfa, true, &AuthController::isVerifyingMfaChanged);
    std::exception_ptr failure;
    std::optional<QString> signedInToken;
    try {
        // Thrown inside the try so that it takes the same path as a server failure: one dialog,
        // and the busy flag lowered at the end.
        if (!_mfaUserId || !_mfaUserType)
            throw AppException(QStringLiteral("The verification step has expired. Please sign in again."));
        AuthApiService api{HttpHelper(_apiBaseUrl())};
        const AuthResponse answer = co_await api.verifyMfa(*_mfaUserId, *_mfaUserType, _mfaCode);
        if (!self)
            co_return;
        if (answer.user && answer.accessToken && !answer.accessToken->isEmpty()) {
            const QString token = *answer.accessToken;
            _setSession(answer.user, _accessToken);
            _setSession(answer.user, token);
            // No one-day fallback here, unlike login(): storage receives an empty expiry when
            // neither source has one.
            const auto expiry = signInExpiryOf(token, answer.expiresIn);
            co_await _storage.saveLoginData(token, answer.refreshToken, expiry, *answer.user);
            if (!self)
                co_return;
            // Comes after the save, so a failed save leaves the step open with its code. It also
            // ends the busy state that login() left up.
            setMfaRequired(false); // the verification dialog closes on this
            setMfaCode(QString());
            signedInToken = token;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showAuthError(ErrorUtils::getErrorMessage(failure), trKey(QStringLiteral("verification_failed")));
    } else if (signedInToken) {
        co_await _afterSignIn(*signedInToken, QStringLiteral("mfa"));
        if (!self)
            co_return;
    }
    _setBool(_isVerifyingMfa, false, &AuthController::isVerifyingMfaChanged);
}

// Starts or restarts the wait before another code may be requested. With the default tick of 1000
// ms, 120 ticks bring the count from 120 to 0 and the next one, the 121st, allows the request and
// stops the timer.
void AuthController::startResendTimer()
{
    _setBool(_canResendMfa, false, &AuthController::canResendMfaChanged);
    // Guarded so that a restart at the full count does not emit a change that did not happen.
    if (_resendCountdown != 120) {
        _resendCountdown = 120;
        Q_EMIT resendCountdownChanged(_resendCountdown);
    }
    if (_resendTimer)
        _resendTimer->stop();
    else
        _resendTimer = new QTimer(this);
    // The timer object is reused, so the old connection has to go first. Otherwise a second start
    // would leave two handlers and the count would drop by 2 on each tick.
    _resendTimer->disconnect();
    connect(_resendTimer, &QTimer::timeout, this, [this] {
        if (_resendCountdown < 1) {
            _setBool(_canResendMfa, true, &AuthController::canResendMfaChanged);
            _resendTimer->stop();
        } else {
            --_resendCountdown;
            Q_EMIT resendCountdownChanged(_resendCountdown);
        }
    });
    // The tick length is read at each start, so a changed setting takes effect from the next
    // countdown.
    _resendTimer->start(AuthTimings::current().signInResendTick);
}

QCoro::Task<void> AuthController::resendMfa()
{
    // True only once a countdown has run out. It stays true after a failed request, so the user
    // can try again at once; a successful one lowers it through startResendTimer().
    if (!_canResendMfa)
        co_return;
    QPointer<AuthController> self(this);
    _setBool(_isResendingMfa, true, &AuthController::isResendingMfaChanged);
    std::exception_ptr failure;
    try {
        if (!_mfaUserId || !_mfaUserType)
            throw AppException(QStringLiteral("The verification step has expired. Please sign in again."));
        AuthApiService api{HttpHelper(_apiBaseUrl())};
        co_await api.resendMfa(*_mfaUserId, *_mfaUserType);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showAuthError(ErrorUtils::getErrorMessage(failure), trKey(QStringLiteral("resend_failed")));
    } else {
        startResendTimer();
        showAuthSuccess(QStringLiteral("A new verification code has been sent to your email. It expires in 2 minutes."),
                    trKey(QStringLiteral("code_resent")));
    }
    _setBool(_isResendingMfa, false, &AuthController::isResendingMfaChanged);
}

// Leaves the countdown and the remembered user as they are; the next login() that needs a code
// overwrites both.
void AuthController::cancelMfa()
{
    setMfaRequired(false);
    setMfaCode(QString());
    _setBool(_isLoading, false, &AuthController::isLoadingChanged);
}

// ---- forgotten and reset password ---------------------------------------------------

QCoro::Task<void> AuthController::submitForgotPassword()
{
    if (_forgotEmail.isEmpty()) {
        showAuthError(QStringLiteral("Please fill in your email address"), trKey(QStringLiteral("error")));
        co_return;
    }
    QPointer<AuthController> self(this);
    _setBool(_isSubmittingForgotPassword, true, &AuthController::isSubmittingForgotPasswordChanged);
    // Dropped before the request, so that if it fails submitResetPassword() cannot go on with the
    // account of an earlier request.
    _resetUserId.reset();
    _resetUserType.reset();
    Q_EMIT resetUserChanged();
    std::exception_ptr failure;
    QString message;
    try {
        AuthApiService api{HttpHelper(_apiBaseUrl())};
        const QJsonObject answer = co_await api.forgotPassword(_forgotEmail.trimmed());
        if (!self)
            co_return;
        // All three values are read before any is stored. If one of the reads throws, the reset
        // user stays empty and is not left half filled.
        const auto userId = strictjson::integer(answer, QStringLiteral("userId"));
        const auto userType = strictjson::text(answer, QStringLiteral("userType"));
        const auto text = strictjson::text(answer, QStringLiteral("message"));
        _resetUserId = userId;
        _resetUserType = userType;
        Q_EMIT resetUserChanged();
        message = text.value_or(QStringLiteral("Reset code sent to your email"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The text is matched exactly, since it alone tells a guest account, which gets its own
        // dialog title, from other failures.
        const QString text = ErrorUtils::getErrorMessage(failure);
        showAuthError(text, text == QLatin1String("Guest accounts are managed via Google") ? QStringLiteral("Guest Account")
                                                                                        : trKey(QStringLiteral("failed")));
    } else {
        showAuthSuccess(message, trKey(QStringLiteral("code_sent")));
        Q_EMIT forgotPasswordSucceeded();
    }
    _setBool(_isSubmittingForgotPassword, false, &AuthController::isSubmittingForgotPasswordChanged);
}

QCoro::Task<void> AuthController::submitResetPassword()
{
    const QString title = trKey(QStringLiteral("error"));
    // The checks run from cheapest to most specific and each returns before the busy flag is
    // raised, so a rejected form sends nothing and has no flag to lower.
    if (_resetCode.isEmpty() || _newPassword.isEmpty() || _confirmPassword.isEmpty()) {
        showAuthError(QStringLiteral("Please fill in all fields"), title);
        co_return;
    }
    if (_newPassword != _confirmPassword) {
        showAuthError(QStringLiteral("Passwords do not match"), title);
        co_return;
    }
    // "abcde" is refused and "abcdef" passes. Only the new password needs testing, as the two are
    // known to be equal by now.
    if (_newPassword.size() < 6) {
        showAuthError(QStringLiteral("Password must be at least 6 characters"), title);
        co_return;
    }
    QPointer<AuthController> self(this);
    _setBool(_isSubmittingResetPassword, true, &AuthController::isSubmittingResetPasswordChanged);
    std::exception_ptr failure;
    try {
        // Both come from the answer to submitForgotPassword(), so that step must have succeeded in
        // this controller first.
        if (!_resetUserId || !_resetUserType)
            throw AppException(QStringLiteral("Please request a new reset code first."));
        AuthApiService api{HttpHelper(_apiBaseUrl())};
        co_await api.resetPassword(_resetCode.trimmed(), _newPassword, *_resetUserId, *_resetUserType);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showAuthError(ErrorUtils::getErrorMessage(failure), trKey(QStringLiteral("failed")));
    } else {
        showAuthSuccess(QStringLiteral("Password reset successful. You can now login."), trKey(QStringLiteral("success")));
        // The fields are emptied only on success; after a failure they stay, so a mistyped code
        // can be corrected without entering the password again.
        setResetCode(QString());
        setNewPassword(QString());
        setConfirmPassword(QString());
        setForgotEmail(QString());
        Q_EMIT resetPasswordSucceeded();
    }
    _setBool(_isSubmittingResetPassword, false, &AuthController::isSubmittingResetPasswordChanged);
}

// ---- Google ----------------------------------------------------------------------

QCoro::Task<void> AuthController::_handleGoogleSignInSuccess(QString account)
{
    // Exchanging a Google account for a session is not offered by this client.
    throw UnsupportedError(QStringLiteral("Google sign-in is not available on this desktop build."));
    // Never reached, but its presence makes the function a coroutine. The exception is therefore
    // stored in the task and raised where the caller awaits it, not at the call itself.
    co_return;
}

QCoro::Task<void> AuthController::signInWithGoogle()
{
    QPointer<AuthController> self(this);
    _setBool(_isLoading, true, &AuthController::isLoadingChanged);
    std::exception_ptr failure;
    try {
        // Whether this throws or yields an account, the run ends in the failure branch below,
        // because the next step throws for any account.
        const QString account = co_await GoogleSignIn::instance().authenticate();
        co_await _handleGoogleSignInSuccess(account);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _setBool(_isLoading, false, &AuthController::isLoadingChanged);
    if (failure)
        showAuthError(ErrorUtils::getErrorMessage(failure), trKey(QStringLiteral("login_failed")));
}

// ---- refresh -------------------------------------------------------------------

struct AuthController::RefreshFlight {
    // Shared by the call that does the work and those that wait for it. It lives in a shared_ptr
    // because the member pointing to it is reset before the waiters read the result.
    bool done = false;
    // Empty on success. The same exception is rethrown to the first caller and to each waiter.
    std::exception_ptr error;
};

// Lets one refresh run at a time. The first caller does the work; callers arriving meanwhile wait
// for refreshFinished and share its outcome, so three overlapping calls send one request and all
// succeed or fail alike.
QCoro::Task<void> AuthController::refreshToken()
{
    if (_isRefreshing && _refreshFlight) {
        // A copy of its own keeps the result alive after the first caller has reset the member.
        auto flight = _refreshFlight;
        if (!flight->done) {
            auto wait = nextSignal(this, &AuthController::refreshFinished);
            co_await wait;
        }
        if (flight->error)
            std::rethrow_exception(flight->error);
        co_return;
    }
    QPointer<AuthController> self(this);
    _isRefreshing = true;
    auto flight = std::make_shared<RefreshFlight>();
    _refreshFlight = flight;
    try {
        co_await _refreshTokenInternal();
    } catch (...) {
        flight->error = std::current_exception();
    }
    // The order counts: the result is marked done and the member released before the signal, so a
    // resumed waiter finds the outcome ready and a call made from a slot starts a fresh refresh.
    flight->done = true;
    if (self) {
        _isRefreshing = false;
        _refreshFlight.reset();
        Q_EMIT refreshFinished();
    }
    if (flight->error)
        std::rethrow_exception(flight->error);
}

QCoro::Task<void> AuthController::_refreshTokenInternal()
{
    QPointer<AuthController> self(this);
    // The answer belongs to the session it was asked for: after a sign-out (or
    // once one has begun) it must not sign the user back in, store tokens or
    // reopen the socket.
    const LatestRequest::Ticket session = _sessionTicket;
    // A std::function, not a lambda, since it is passed into a co_await expression.
    const std::function<bool()> sessionStillCurrent = [self, session] {
        // Three conditions: the controller exists, no session has begun or ended since the
        // request, and no sign-out is under way. The capture is the QPointer and not the bare
        // pointer, so asking stays valid after destruction.
        return self && session.isCurrent() && !self->_isLoggingOut;
    };
    std::exception_ptr failure;
    QString token;
    try {
        AuthApiService api{HttpHelper(_apiBaseUrl())};
        const AuthResponse answer = co_await api.refreshToken(sessionStillCurrent);
        if (!self)
            co_return;
        // Asked again here because the session can end after the API asked and before this point;
        // the new token must not reach _setSession then.
        if (!sessionStillCurrent())
            throw AppException(kRefreshOutlivedSession);
        if (!answer.accessToken || answer.accessToken->isEmpty())
            throw AppException(QStringLiteral("Invalid token in refresh response"));
        token = *answer.accessToken;
        // Only the token's own claim is consulted; expiresIn plays no part in a refresh.
        const auto expiry = JwtUtils::getTokenExpiry(token);
        // The server may leave the user out, in which case the present one is kept. A signed-in
        // user stays signed in across the swap, so the ticket remains current for the check after
        // the save.
        _setSession(answer.user ? answer.user : _currentUser, token);
        if (_currentUser)
            co_await _storage.saveLoginData(token, answer.refreshToken, expiry, *_currentUser);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logLine(QStringLiteral("Error refreshing token: ") + describeFailure(failure));
        // Passed on to refreshToken(), which records it for the waiters as well as for its own
        // caller.
        std::rethrow_exception(failure);
    }
    if (!self)
        co_return;
    if (!sessionStillCurrent()) {
        // Signed out while the new tokens were being stored: the sign-out clears them.
        logLine(QStringLiteral("Error refreshing token: ") + kRefreshOutlivedSession);
        throw AppException(kRefreshOutlivedSession);
    }
    if (auto* socket = sessionRealtime()) {
        std::exception_ptr socketFailure;
        try {
            // The tokens are already in use and stored, so a failed reconnection is logged and the
            // refresh still counts as successful.
            co_await socket->reconnectWithNewToken(token);
        } catch (...) {
            socketFailure = std::current_exception();
        }
        if (socketFailure)
            logLine(QStringLiteral("Failed to reconnect Socket.IO with new token: ") + describeFailure(socketFailure));
    }
    logLine(QStringLiteral("Token refreshed successfully"));
}

// ---- sign-out ------------------------------------------------------------------------

QCoro::Task<void> AuthController::_localSignOut()
{
    QPointer<AuthController> self(this);
    // A store that cannot be written still lets the session end in memory;
    // the failure is raised after.
    std::exception_ptr storeFailure;
    // Storage is cleared before memory, but its failure is held back until the end so that memory
    // is cleared either way.
    try {
        co_await _storage.clearAuthData();
    } catch (...) {
        storeFailure = std::current_exception();
    }
    if (!self)
        co_return;
    // Emptied first: the gate makes the login page anew as soon as the session goes,
    // and it must not find the last user's e-mail and password.
    resetValues();
    // Removing both parts flips isLoggedIn(), so this starts a new ticket and emits
    // loggedInChanged(false). The clearers run after it, when there is no longer a user to load
    // data for.
    _setSession(std::nullopt, std::nullopt);
    // Every controller that holds the user's data forgets it.
    SessionClearers::runAll();
    // Raised only now, so logout() learns of it and tries the storage again although the session
    // in memory is gone.
    if (storeFailure)
        std::rethrow_exception(storeFailure);
}

// Tells the server, then closes the channel and the push registration, and last removes the local
// session. Trouble in the earlier steps is logged and does not stop the later ones; a failure of
// the local step is retried once and then raised.
QCoro::Task<void> AuthController::logout()
{
    if (_isLoggingOut)
        co_return;
    QPointer<AuthController> self(this);
    // Raised before the first await. From here sessionStillCurrent answers false, even for a
    // refresh that starts during the sign-out.
    _setBool(_isLoggingOut, true, &AuthController::isLoggingOutChanged);
    _sessionTicket = _sessions.begin(); // a refresh in flight is now stale

    AuthApiService api{HttpHelper(_apiBaseUrl())};
    // The result only chooses the log text; the local sign-out goes ahead whichever it is.
    const bool backendOk = co_await api.logout();
    logLine(backendOk ? QStringLiteral("Backend logout successful")
                      : QStringLiteral("Backend logout had issues, but continuing with local logout"));
    if (!self)
        co_return;

    if (auto* socket = sessionRealtime()) {
        std::exception_ptr socketFailure;
        try {
            co_await socket->disconnect();
        } catch (...) {
            socketFailure = std::current_exception();
        }
        if (socketFailure)
            logLine(QStringLiteral("Failed to disconnect Socket.IO on logout: ") + describeFailure(socketFailure));
    }
    if (Registry::instance().isRegistered<PushTokenRegistrar>()) {
        std::exception_ptr pushFailure;
        try {
            co_await Registry::instance().find<PushTokenRegistrar>().deactivateToken();
        } catch (...) {
            pushFailure = std::current_exception();
        }
        if (pushFailure)
            logLine(QStringLiteral("Failed to deactivate FCM token on logout: ") + describeFailure(pushFailure));
    }
    if (!self)
        co_return;

    std::exception_ptr failure;
    try {
        co_await _localSignOut();
        // The whole history goes: Back after the next sign-in must not reach this user's pages.
        if (auto* router = RouterDelegate::root())
            router->offAllNamed(QStringLiteral("/"));
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled outside the catch because the second attempt has to be awaited.
    if (failure) {
        logLine(QStringLiteral("❌ Logout error: ") + describeFailure(failure));
        try {
            // Tries the storage a second time. If that fails as well, the form and session in
            // memory are emptied directly, so the user is signed out in this process in any case.
            co_await _localSignOut();
        } catch (...) {
            if (self) {
                resetValues();
                _setSession(std::nullopt, std::nullopt);
            }
        }
        if (self)
            _setBool(_isLoggingOut, false, &AuthController::isLoggingOutChanged);
        // The first failure is the one reported. The flag is lowered before this, since otherwise
        // each later logout() would return at its opening check.
        std::rethrow_exception(failure);
    }
    if (self)
        _setBool(_isLoggingOut, false, &AuthController::isLoggingOutChanged);
}
