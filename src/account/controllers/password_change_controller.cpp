/*
 * Carries out a password change and keeps the state of the dialog that asks for a verification
 * code. savePassword validates and sends the form; if the answer demands a code, the prompt set
 * from outside decides the outcome, and a success empties the form. The dialog state reaches the
 * service only through its verify and resend callbacks. Six digits start a verification, while a
 * countdown holds back the next resend.
 */
#include "account/controllers/password_change_controller.h"

#include "account/account_timings.h"
#include "auth/api/auth_api_service.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_response_handler.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "foundation/config/durations.h"

PasswordChangeController::PasswordChangeController(AuthApiService* api, QObject* parent) : QObject(parent), _api(api) {}

const FormSchema::Schema& PasswordChangeController::schema()
{
    using FormSchema::Field;
    using FormSchema::Kind;
    // A password of blanks only counts as not entered; otherwise the text is
    // measured and compared exactly as typed. The eye buttons are the form's own.
    static const FormSchema::Schema fields{
        Field{.key = "oldPassword", .label = "Current Password", .kind = Kind::Password,
              .required = "Please enter your current password", .into = FormSchema::Into::AsTyped,
              .tracked = false, .placeholder = "Current Password", .objectName = "currentPasswordField",
              .revealButton = false},
        Field{.key = "newPassword", .label = "New Password", .kind = Kind::Password,
              .required = "Please enter a new password",
              .rules = {FormSchema::minLength(8, QStringLiteral("Password must be at least 8 characters"))},
              .into = FormSchema::Into::AsTyped, .tracked = false, .placeholder = "New Password",
              .objectName = "newPasswordField", .revealButton = false},
        Field{.key = "confirmPassword", .label = "Confirm New Password", .kind = Kind::Password,
              .required = "Please confirm your new password",
              .rules = {FormSchema::sameAs(QStringLiteral("newPassword"), QStringLiteral("Passwords do not match"))},
              .into = FormSchema::Into::NotSent, .tracked = false, .placeholder = "Confirm New Password",
              .objectName = "confirmPasswordField", .revealButton = false},
    };
    return fields;
}

PasswordChangeController::Errors PasswordChangeController::validate(const QString& current, const QString& newPassword,
                                                                    const QString& confirm)
{
    // The messages come back under the field keys, and a key without a message reads as an empty
    // string, which Errors::any() takes as passed. The keys here must match those in schema().
    const QMap<QString, QString> m = FormSchema::check(schema(), {{QStringLiteral("oldPassword"), current},
                                                              {QStringLiteral("newPassword"), newPassword},
                                                              {QStringLiteral("confirmPassword"), confirm}});
    Errors e;
    e.current = m.value(QStringLiteral("oldPassword"));
    e.newPassword = m.value(QStringLiteral("newPassword"));
    e.confirm = m.value(QStringLiteral("confirmPassword"));
    return e;
}

void PasswordChangeController::setLoading(bool v)
{
    if (_isLoading != v) {
        _isLoading = v;
        Q_EMIT isLoadingChanged(v);
    }
}

void PasswordChangeController::setEditing(bool on)
{
    if (_isEditing != on) {
        _isEditing = on;
        Q_EMIT isEditingChanged(on);
    }
}

void PasswordChangeController::clearForm()
{
    currentPassword.clear();
    newPassword.clear();
    confirmPassword.clear();
    Q_EMIT formCleared();
}

void PasswordChangeController::cancelEditing()
{
    clearForm();
    setEditing(false);
}

void PasswordChangeController::toggleShown(Field field)
{
    // The enum values index the array, so Field must keep three entries counted from 0.
    _shown[int(field)] = !_shown[int(field)];
    Q_EMIT visibilityChanged();
}

QCoro::Task<bool> PasswordChangeController::savePassword()
{
    // A second call during a request and an invalid form both return false without a dialog;
    // showing the field errors is left to the caller.
    if (_isLoading || validate().any())
        co_return false;
    QPointer<PasswordChangeController> self(this);
    setLoading(true);
    QJsonObject answer;
    // The failure is carried out of the catch block because the error dialog has to be awaited,
    // which a handler does not allow.
    std::exception_ptr failure;
    try {
        answer = co_await _api->changePassword(currentPassword, newPassword);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        // Loading stays set while this dialog is open, so another save is refused until it closes.
        co_await DialogBridge::showErrorDialog(
            ApiResponseHandler::extractErrorMessage(failure, QStringLiteral("Failed to update password")),
            QStringLiteral("Error"));
        if (self)
            setLoading(false);
        co_return false;
    }
    // Only a JSON boolean true asks for a code; a missing value or the string "true" goes straight
    // to the success path.
    if (answer.value(QStringLiteral("mfaRequired")) == QJsonValue(true)) {
        setLoading(false);
        const QJsonValue email = answer.value(QStringLiteral("email"));
        const QString address = email.isString() ? email.toString() : QStringLiteral("your email");
        // Without a prompt the code cannot be entered, so the change counts as not completed. A
        // refusal leaves the form filled and in its editing state.
        const bool ok = _prompt ? co_await _prompt(address) : false;
        if (!self || !ok)
            co_return false;
        co_await onSuccess();
        co_return true;
    }
    co_await onSuccess();
    if (self)
        setLoading(false);
    co_return true;
}

QCoro::Task<void> PasswordChangeController::onSuccess()
{
    QPointer<PasswordChangeController> self(this);
    co_await DialogBridge::showSuccessDialog(QStringLiteral("Password updated successfully"), QStringLiteral("Success"));
    if (!self)
        co_return;
    // The passwords are kept until this point because resendCode has to send them again while the
    // code dialog is open.
    clearForm();
    // A changed password is not left readable on screen.
    if (_shown[0] || _shown[1] || _shown[2]) {
        _shown[0] = _shown[1] = _shown[2] = false;
        Q_EMIT visibilityChanged();
    }
    setEditing(false);
}

QCoro::Task<bool> PasswordChangeController::verifyCode(QString code)
{
    std::exception_ptr failure;
    try {
        co_await _api->verifyMfaChangePassword(code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    // The error is shown here and the result is false, so the dialog state does not emit verified
    // and another code can be tried.
    co_await DialogBridge::showErrorDialog(
        ApiResponseHandler::extractErrorMessage(failure, QStringLiteral("Invalid verification code")),
        QStringLiteral("Verification Failed"));
    co_return false;
}

QCoro::Task<void> PasswordChangeController::resendCode()
{
    std::exception_ptr failure;
    try {
        // A new code is requested by repeating the change request itself, so both passwords must
        // still be in the form.
        co_await _api->changePassword(currentPassword, newPassword);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_await DialogBridge::showSuccessDialog(QStringLiteral("A new code has been sent to your email"),
                                                 QStringLiteral("Success"), true);
        co_return;
    }
    co_await DialogBridge::showErrorDialog(
        ApiResponseHandler::extractErrorMessage(failure, QStringLiteral("Failed to resend code")), QStringLiteral("Error"));
}

// ---- verification dialog state ----------------------------------------------

PasswordChangeMfaState::PasswordChangeMfaState(QString email, Verify onVerify, Resend onResend, QObject* parent)
    : QObject(parent), _email(std::move(email)), _onVerify(std::move(onVerify)), _onResend(std::move(onResend)),
      _timer(new QTimer(this))
{
    connect(_timer, &QTimer::timeout, this, &PasswordChangeMfaState::tick);
}


void PasswordChangeMfaState::setCanResend(bool v)
{
    if (_canResend != v) {
        _canResend = v;
        Q_EMIT canResendChanged(v);
    }
}

void PasswordChangeMfaState::startTimer()
{
    _timer->stop();
    // On the first start the countdown already holds its start value, so no change is signalled.
    if (_countdown != countdownStart) {
        _countdown = countdownStart;
        Q_EMIT countdownChanged(_countdown);
    }
    // Resending is locked before the timer runs, also when a restart follows a countdown that had
    // ended.
    setCanResend(false);
    _timer->start(AccountTimings::current().passwordChangeResendTick);
}

void PasswordChangeMfaState::tick()
{
    // The test comes before the decrement: from 120, the first 120 ticks lead to 0 and the 121st
    // allows resending and stops the timer.
    if (_countdown < 1) {
        setCanResend(true);
        _timer->stop();
        return;
    }
    --_countdown;
    Q_EMIT countdownChanged(_countdown);
}

void PasswordChangeMfaState::setCode(const QString& text)
{
    QString digits;
    // Only ASCII digits count and those after the sixth are ignored, so "12a 3456 78" becomes
    // "123456".
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < 6)
            digits.append(c);
    // Text that yields the same digits ends here, so setting an unchanged six-digit code again
    // starts no second verification.
    if (digits == _code)
        return;
    _code = digits;
    Q_EMIT codeChanged(_code);
    if (_code.size() == 6)
        fireAndForget(handleVerify(), QStringLiteral("PasswordChangeMfa"));
}

QCoro::Task<void> PasswordChangeMfaState::handleVerify()
{
    // Verification and resending exclude each other. The length is checked here too because this
    // method can be called without going through setCode.
    if (_code.size() != 6 || _isVerifying || _isResending)
        co_return;
    QPointer<PasswordChangeMfaState> self(this);
    _isVerifying = true;
    Q_EMIT busyChanged();
    bool ok = false;
    try {
        ok = co_await _onVerify(_code);
    } catch (...) {
        // A callback that throws counts as a rejected code, so the busy flag is still cleared
        // below.
        ok = false;
    }
    if (!self)
        co_return;
    // Cleared before verified is emitted, so listeners of that signal no longer see the dialog as
    // busy.
    _isVerifying = false;
    Q_EMIT busyChanged();
    if (ok)
        Q_EMIT verified();
}

QCoro::Task<void> PasswordChangeMfaState::handleResend()
{
    if (!_canResend || _isResending || _isVerifying)
        co_return;
    QPointer<PasswordChangeMfaState> self(this);
    _isResending = true;
    Q_EMIT busyChanged();
    try {
        co_await _onResend();
    } catch (...) {
    }
    if (!self)
        co_return;
    // startTimer withdraws the permission to resend before the busy flag falls, leaving no moment
    // in which both checks would let another resend through. The empty code cannot start a
    // verification.
    startTimer();
    setCode(QString());
    _isResending = false;
    Q_EMIT busyChanged();
}
