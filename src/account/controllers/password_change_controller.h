#pragma once

#include "foundation/forms/form_schema.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AuthApiService;
class QTimer;

// The password change of the signed-in user. Passwords are checked and sent
// exactly as typed: a blank inside or around a password is part of it.
class PasswordChangeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isEditing READ isEditing WRITE setEditing NOTIFY isEditingChanged)
public:
    struct Errors {
        QString current, newPassword, confirm;
        bool any() const { return !current.isEmpty() || !newPassword.isEmpty() || !confirm.isEmpty(); }
    };
    enum class Field { Current, New, Confirm };
    // Shows the code dialog for this address; true when the code was accepted.
    using VerificationPrompt = std::function<QCoro::Task<bool>(QString email)>;

    explicit PasswordChangeController(AuthApiService* api, QObject* parent = nullptr);

    QString currentPassword, newPassword, confirmPassword;

    // The three fields and their checks; validate() is derived from it.
    static const FormSchema::Schema& schema();
    static Errors validate(const QString& current, const QString& newPassword, const QString& confirm);
    Errors validate() const { return validate(currentPassword, newPassword, confirmPassword); }

    bool isLoading() const { return _isLoading; }
    bool isEditing() const { return _isEditing; }
    void setEditing(bool on);
    // Leaves the form and empties it; each field keeps whether it shows its text.
    void cancelEditing();

    // Whether a field shows its text in clear (all hidden at first and after a change).
    bool isShown(Field field) const { return _shown[int(field)]; }
    void toggleShown(Field field);

    void setVerificationPrompt(VerificationPrompt prompt) { _prompt = std::move(prompt); }

    // Validates, sends, asks for the code when the back end wants one.
    // True when the password was changed.
    QCoro::Task<bool> savePassword();
    // The code dialog's actions.
    QCoro::Task<bool> verifyCode(QString code);
    QCoro::Task<void> resendCode();

Q_SIGNALS:
    void isLoadingChanged(bool);
    void isEditingChanged(bool);
    // The form was emptied (left, or after a success).
    void formCleared();
    void visibilityChanged();

private:
    void setLoading(bool v);
    QCoro::Task<void> onSuccess();
    void clearForm();

    AuthApiService* _api;
    VerificationPrompt _prompt;
    bool _isLoading = false;
    bool _isEditing = false;
    bool _shown[3] = {false, false, false};
};

// The state of the verification-code dialog: the code, its busy flags and the
// countdown before a new code may be asked for.
class PasswordChangeMfaState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(bool canResend READ canResend NOTIFY canResendChanged)
    Q_PROPERTY(bool isVerifying READ isVerifying NOTIFY busyChanged)
    Q_PROPERTY(bool isResending READ isResending NOTIFY busyChanged)
public:
    using Verify = std::function<QCoro::Task<bool>(QString code)>;
    using Resend = std::function<QCoro::Task<void>()>;

    PasswordChangeMfaState(QString email, Verify onVerify, Resend onResend, QObject* parent = nullptr);

    static constexpr int countdownStart = 120;

    QString email() const { return _email; }
    QString code() const { return _code; }
    int countdown() const { return _countdown; }
    bool canResend() const { return _canResend; }
    bool isVerifying() const { return _isVerifying; }
    bool isResending() const { return _isResending; }

    // Keeps the digits, at most six; six digits start the verification.
    void setCode(const QString& text);
    void startTimer();
    QCoro::Task<void> handleVerify();
    QCoro::Task<void> handleResend();

Q_SIGNALS:
    void codeChanged(const QString&);
    void countdownChanged(int);
    void canResendChanged(bool);
    void busyChanged();
    // The code was accepted: the dialog closes with true.
    void verified();

private:
    void tick();
    void setCanResend(bool v);

    QString _email;
    Verify _onVerify;
    Resend _onResend;
    QString _code;
    int _countdown = countdownStart;
    bool _canResend = false;
    bool _isVerifying = false;
    bool _isResending = false;
    QTimer* _timer;
};
