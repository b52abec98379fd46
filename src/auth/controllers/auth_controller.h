#pragma once

#include "auth/models/auth_response.h"
#include "auth/models/user.h"
#include "auth/services/auth_storage_service.h"
#include "foundation/auth_gateway.h"
#include "foundation/list/latest_request.h"
#include "foundation/registry.h"
#include "foundation/session_ports.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The single holder of the session: the signed-in user, the access token and
// the state of the sign-in screens. Signing in never navigates: the main
// layout watches `loggedInChanged` and swaps the login page for the shell.
// Text fields of the sign-in dialogs are plain string properties here; the
// dialogs bind their line edits to them both ways.
class AuthController : public QObject,
                       public Lifecycle,
                       public AuthGateway,
                       public TokenRefresher,
                       public UserTypeProvider {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoggingOut READ isLoggingOut NOTIFY isLoggingOutChanged)
    Q_PROPERTY(bool isRestoring READ isRestoring NOTIFY isRestoringChanged)
    Q_PROPERTY(bool mfaRequired READ mfaRequired WRITE setMfaRequired NOTIFY mfaRequiredChanged)
    Q_PROPERTY(bool isVerifyingMfa READ isVerifyingMfa NOTIFY isVerifyingMfaChanged)
    Q_PROPERTY(bool isResendingMfa READ isResendingMfa NOTIFY isResendingMfaChanged)
    Q_PROPERTY(QString mfaEmail READ mfaEmail NOTIFY mfaEmailChanged)
    Q_PROPERTY(bool canResendMfa READ canResendMfa NOTIFY canResendMfaChanged)
    Q_PROPERTY(int resendCountdown READ resendCountdown NOTIFY resendCountdownChanged)
    Q_PROPERTY(QString mfaCode READ mfaCode WRITE setMfaCode NOTIFY mfaCodeChanged)
    Q_PROPERTY(QString forgotEmail READ forgotEmail WRITE setForgotEmail NOTIFY forgotEmailChanged)
    Q_PROPERTY(QString resetCode READ resetCode WRITE setResetCode NOTIFY resetCodeChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY confirmPasswordChanged)
    Q_PROPERTY(bool isSubmittingForgotPassword READ isSubmittingForgotPassword NOTIFY isSubmittingForgotPasswordChanged)
    Q_PROPERTY(bool isSubmittingResetPassword READ isSubmittingResetPassword NOTIFY isSubmittingResetPasswordChanged)
    Q_PROPERTY(bool loggedIn READ isLoggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(QString homeRoute READ homeRoute NOTIFY loggedInChanged)

public:
    explicit AuthController(QObject* parent = nullptr);
    ~AuthController() override;

    // Lifecycle: start-up restores a stored session (not awaited); clean-up
    // stops the resend countdown.
    void onInit() override;
    void onClose() override;

    // AuthGateway
    std::optional<QString> getAccessToken() const override { return _accessToken; }
    bool isLoggedIn() const override;
    // Ends the session; a second call while one runs returns at once.
    QCoro::Task<void> logout() override;

    // Queries
    const std::optional<User>& currentUser() const { return _currentUser; }
    const std::optional<QString>& accessToken() const { return _accessToken; }
    std::optional<qint64> getCurrentUserId() const;
    // "/" when nobody is signed in, else the landing route of the user type.
    QString homeRoute() const;
    // TokenRefresher: a refresh is in flight (the real-time channel reads it).
    bool isRefreshing() const override { return _isRefreshing; }
    // UserTypeProvider
    std::optional<QString> currentUserType() const override;
    std::optional<qint64> currentUserId() const override { return getCurrentUserId(); }

    // Swaps the signed-in user (profile-picture changes) and stores it.
    void setCurrentUser(const User& user);

    // Operations (none raises except refreshToken and, rarely, logout).
    QCoro::Task<void> loadSavedAuthData();
    QCoro::Task<void> login();
    QCoro::Task<void> verifyMfa();
    QCoro::Task<void> resendMfa();
    void startResendTimer();
    QCoro::Task<void> submitForgotPassword();
    QCoro::Task<void> submitResetPassword();
    QCoro::Task<void> signInWithGoogle();
    // One refresh at a time: concurrent callers share it and see its outcome.
    QCoro::Task<void> refreshToken() override;
    void resetValues();
    // The verification dialog's Cancel: leaves the code step, empties the code.
    void cancelMfa();

    // Observable fields
    QString email() const { return _email; }
    void setEmail(const QString& v);
    QString password() const { return _password; }
    void setPassword(const QString& v);
    bool isLoading() const { return _isLoading; }
    bool isLoggingOut() const { return _isLoggingOut; }
    bool isRestoring() const { return _isRestoring; }
    bool mfaRequired() const { return _mfaRequired; }
    void setMfaRequired(bool v);
    bool isVerifyingMfa() const { return _isVerifyingMfa; }
    bool isResendingMfa() const { return _isResendingMfa; }
    QString mfaEmail() const { return _mfaEmail; }
    std::optional<qint64> mfaUserId() const { return _mfaUserId; }
    std::optional<QString> mfaUserType() const { return _mfaUserType; }
    bool canResendMfa() const { return _canResendMfa; }
    int resendCountdown() const { return _resendCountdown; }
    QString mfaCode() const { return _mfaCode; }
    void setMfaCode(const QString& v);
    QString forgotEmail() const { return _forgotEmail; }
    void setForgotEmail(const QString& v);
    QString resetCode() const { return _resetCode; }
    void setResetCode(const QString& v);
    QString newPassword() const { return _newPassword; }
    void setNewPassword(const QString& v);
    QString confirmPassword() const { return _confirmPassword; }
    void setConfirmPassword(const QString& v);
    bool isSubmittingForgotPassword() const { return _isSubmittingForgotPassword; }
    bool isSubmittingResetPassword() const { return _isSubmittingResetPassword; }
    std::optional<qint64> resetUserId() const { return _resetUserId; }
    std::optional<QString> resetUserType() const { return _resetUserType; }

    // The message a failed password sign-in shows (the wording table).
    static QString loginFailureMessage(std::exception_ptr failure);
    // Why the last session ended when the user did not end it (the session
    // manager's sign-out); the login page shows it until the next sign-in.
    const QString& signOutNotice() const { return _signOutNotice; }
    void setSignOutNotice(const QString& notice);

    // Tests: the base URL of the API services this controller makes per operation.
    void setBaseUrlForTesting(QString baseUrl) { _baseUrl = std::move(baseUrl); }

Q_SIGNALS:
    void emailChanged(const QString&);
    void passwordChanged(const QString&);
    void isLoadingChanged(bool);
    void isLoggingOutChanged(bool);
    void isRestoringChanged(bool);
    void mfaRequiredChanged(bool);
    void isVerifyingMfaChanged(bool);
    void isResendingMfaChanged(bool);
    void mfaEmailChanged(const QString&);
    void mfaUserChanged();
    void canResendMfaChanged(bool);
    void resendCountdownChanged(int);
    void mfaCodeChanged(const QString&);
    void forgotEmailChanged(const QString&);
    void resetCodeChanged(const QString&);
    void newPasswordChanged(const QString&);
    void confirmPasswordChanged(const QString&);
    void isSubmittingForgotPasswordChanged(bool);
    void isSubmittingResetPasswordChanged(bool);
    void resetUserChanged();
    void currentUserChanged();
    void accessTokenChanged();
    // isLoggedIn (and so homeRoute) changed.
    void loggedInChanged(bool loggedIn);
    // The back end asked for the e-mailed code: the login page opens the
    // verification dialog (it closes itself when mfaRequired turns false).
    void mfaVerificationRequested();
    // The forgot-password request succeeded: its dialog closes (and opens the
    // reset dialog when resetUserId is set).
    void forgotPasswordSucceeded();
    // The reset succeeded: its dialog closes.
    void resetPasswordSucceeded();
    // A refresh ended (joined callers wake on it).
    void refreshFinished();
    void signOutNoticeChanged(const QString& notice);

private:
    QCoro::Task<void> _refreshTokenInternal();
    QCoro::Task<void> _localSignOut();
    QCoro::Task<void> _afterSignIn(QString token, QString failurePrefix);
    QCoro::Task<void> _handleGoogleSignInSuccess(QString account);
    void _setSession(std::optional<User> user, std::optional<QString> token);
    void _setBool(bool& field, bool value, void (AuthController::*signal)(bool));
    void _setText(QString& field, const QString& value, void (AuthController::*signal)(const QString&));
    QString _apiBaseUrl() const;

    QString _email, _password;
    bool _isLoading = false, _isLoggingOut = false, _isRestoring = false;
    QString _signOutNotice;
    bool _mfaRequired = false, _isVerifyingMfa = false, _isResendingMfa = false;
    QString _mfaEmail;
    std::optional<qint64> _mfaUserId;
    std::optional<QString> _mfaUserType;
    bool _canResendMfa = true;
    int _resendCountdown = 120;
    QPointer<QTimer> _resendTimer;
    QString _mfaCode, _forgotEmail, _resetCode, _newPassword, _confirmPassword;
    bool _isSubmittingForgotPassword = false, _isSubmittingResetPassword = false;
    std::optional<qint64> _resetUserId;
    std::optional<QString> _resetUserType;
    std::optional<User> _currentUser;
    std::optional<QString> _accessToken;
    bool _isRefreshing = false;
    // Renewed whenever a session begins or ends (and when sign-out starts).
    LatestRequest _sessions;
    LatestRequest::Ticket _sessionTicket = _sessions.begin();
    struct RefreshFlight;
    std::shared_ptr<RefreshFlight> _refreshFlight;
    bool _savedAuthLoaded = false;
    AuthStorageService _storage;
    QString _baseUrl;
};
