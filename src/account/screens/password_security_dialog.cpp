#include "account/screens/password_security_dialog.h"

#include "account/controllers/password_change_controller.h"
#include "auth/api/auth_api_service.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "ui/widgets/plain_label.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {
QLineEdit* passwordField(const QString& name, const QString& label)
{
    auto* f = new QLineEdit();
    f->setObjectName(name);
    f->setAccessibleName(label);
    f->setEchoMode(QLineEdit::Password);
    return f;
}
} // namespace

PasswordSecurityDialog::PasswordSecurityDialog(QWidget* parent)
    : QDialog(parent), _controller(new PasswordChangeController(&Registry::instance().find<AuthApiService>(), this))
{
    setObjectName(QStringLiteral("PasswordSecurityDialog"));
    setWindowTitle(QStringLiteral("Change Password"));
    setMinimumWidth(320);
    setMaximumWidth(640);
    auto* col = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    header->addWidget(new PlainLabel(QStringLiteral("Change Password")), 1);
    auto* edit = new QPushButton(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("editPasswordButton"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelPasswordButton"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    header->addWidget(edit);
    header->addWidget(cancel);
    header->addWidget(close);
    col->addLayout(header);
    auto* summary = new PlainLabel(QStringLiteral("Update your account password to stay secure."));
    col->addWidget(summary);

    auto* formBox = new QWidget();
    auto* form = new QFormLayout(formBox);
    auto* current = passwordField(QStringLiteral("currentPasswordField"), QStringLiteral("Current Password"));
    auto* next = passwordField(QStringLiteral("newPasswordField"), QStringLiteral("New Password"));
    auto* confirm = passwordField(QStringLiteral("confirmPasswordField"), QStringLiteral("Confirm New Password"));
    auto* currentError = new PlainLabel();
    auto* newError = new PlainLabel();
    auto* confirmError = new PlainLabel();
    currentError->setObjectName(QStringLiteral("currentPasswordError"));
    newError->setObjectName(QStringLiteral("newPasswordError"));
    confirmError->setObjectName(QStringLiteral("confirmPasswordError"));
    form->addRow(QStringLiteral("Current Password"), current);
    form->addRow(currentError);
    form->addRow(QStringLiteral("New Password"), next);
    form->addRow(newError);
    form->addRow(QStringLiteral("Confirm New Password"), confirm);
    form->addRow(confirmError);
    for (QLineEdit* f : {current, next, confirm}) {
        auto* eye = f->addAction(QIcon(), QLineEdit::TrailingPosition);
        eye->setToolTip(QStringLiteral("Show password"));
        connect(eye, &QAction::triggered, f, [f] {
            f->setEchoMode(f->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
        });
    }
    auto* update = new QPushButton(QStringLiteral("Update Password"));
    update->setObjectName(QStringLiteral("updatePasswordButton"));
    form->addRow(update);
    col->addWidget(formBox);

    auto* c = _controller;
    auto showErrors = [=] {
        const auto e = c->validate();
        currentError->setText(e.current);
        newError->setText(e.newPassword);
        confirmError->setText(e.confirm);
    };
    auto showMode = [=] {
        const bool editing = c->isEditing();
        formBox->setVisible(editing);
        summary->setVisible(!editing);
        edit->setVisible(!editing);
        cancel->setVisible(editing);
    };
    connect(edit, &QPushButton::clicked, this, [c] { c->setEditing(true); });
    connect(cancel, &QPushButton::clicked, this, [c] { c->cancelEditing(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(c, &PasswordChangeController::isEditingChanged, this, showMode);
    connect(c, &PasswordChangeController::formCleared, this, [=] {
        for (QLineEdit* f : {current, next, confirm}) {
            f->clear();
            f->setEchoMode(QLineEdit::Password);
        }
        for (PlainLabel* l : {currentError, newError, confirmError})
            l->clear();
    });
    connect(current, &QLineEdit::textChanged, this, [c](const QString& t) { c->currentPassword = t; });
    connect(next, &QLineEdit::textChanged, this, [=](const QString& t) {
        c->newPassword = t;
        if (!confirm->text().isEmpty())
            showErrors();
    });
    connect(confirm, &QLineEdit::textChanged, this, [c](const QString& t) { c->confirmPassword = t; });
    connect(c, &PasswordChangeController::isLoadingChanged, this, [update](bool busy) {
        update->setEnabled(!busy);
        update->setText(busy ? QStringLiteral("Updating...") : QStringLiteral("Update Password"));
    });
    QPointer<PasswordSecurityDialog> self(this);
    c->setVerificationPrompt([self, c](QString email) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto* state = new PasswordChangeMfaState(
            email, [c](QString code) { return c->verifyCode(code); }, [c]() { return c->resendCode(); });
        QPointer<PasswordChangeMfaDialog> dialog = new PasswordChangeMfaDialog(state, self);
        state->setParent(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        state->startTimer();
        const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
        co_return result == QDialog::Accepted;
    });
    connect(update, &QPushButton::clicked, this, [=] {
        showErrors();
        fireAndForget([](PasswordChangeController* c) -> QCoro::Task<void> { co_await c->savePassword(); }(c),
                      QStringLiteral("PasswordSecurityDialog"));
    });
    showMode();
}

PasswordChangeMfaDialog::PasswordChangeMfaDialog(PasswordChangeMfaState* state, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordChangeMfaDialog"));
    setWindowTitle(QStringLiteral("Verification Required"));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    col->addWidget(new PlainLabel(QStringLiteral("Verification Required")));
    auto* text = new PlainLabel(QStringLiteral("We have sent a 6-digit verification code to your email:\n") + state->email()
                                + QStringLiteral("\nThis code expires in 2 minutes."));
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    auto* code = new QLineEdit();
    code->setObjectName(QStringLiteral("codeField"));
    code->setAccessibleName(QStringLiteral("Verification code"));
    code->setPlaceholderText(QStringLiteral("000000"));
    code->setAlignment(Qt::AlignCenter);
    col->addWidget(code);
    auto* verify = new QPushButton(QStringLiteral("Verify Code"));
    verify->setObjectName(QStringLiteral("verifyCodeButton"));
    col->addWidget(verify);
    auto* resend = new QPushButton(QStringLiteral("Resend Code"));
    resend->setObjectName(QStringLiteral("resendCodeButton"));
    auto* countdown = new PlainLabel();
    countdown->setObjectName(QStringLiteral("countdownText"));
    col->addWidget(resend);
    col->addWidget(countdown);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    col->addWidget(cancel);

    auto refresh = [=] {
        verify->setEnabled(!state->isVerifying() && !state->isResending());
        resend->setEnabled(!state->isVerifying() && !state->isResending());
        resend->setVisible(state->canResend());
        countdown->setVisible(!state->canResend());
        countdown->setText(QStringLiteral("Resend code in %1s").arg(state->countdown()));
    };
    connect(code, &QLineEdit::textEdited, state, [=](const QString& t) {
        state->setCode(t);
        if (code->text() != state->code())
            code->setText(state->code());
    });
    connect(state, &PasswordChangeMfaState::codeChanged, code, [code](const QString& t) {
        if (code->text() != t)
            code->setText(t);
    });
    connect(verify, &QPushButton::clicked, state, [state] { fireAndForget(state->handleVerify(), QStringLiteral("PasswordChangeMfa")); });
    connect(resend, &QPushButton::clicked, state, [state] { fireAndForget(state->handleResend(), QStringLiteral("PasswordChangeMfa")); });
    connect(state, &PasswordChangeMfaState::countdownChanged, this, refresh);
    connect(state, &PasswordChangeMfaState::canResendChanged, this, refresh);
    connect(state, &PasswordChangeMfaState::busyChanged, this, refresh);
    connect(state, &PasswordChangeMfaState::verified, this, &QDialog::accept);
    refresh();
    code->setFocus();
}
