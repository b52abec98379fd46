/*
 * Builds the form for a reset code and a new password as a modal layer and ties it to an
 * AuthController. The constructor sets up the shared card frame, fills its column with three bound
 * fields and two buttons, then connects the ways out. What is typed goes straight into the
 * controller, so submitting passes no arguments and a later dialog can be filled from the same
 * values. The ways out set up here go through close() or closeOnEscape(), which end the modal
 * layer that open() waits on.
 */
#include "auth/screens/reset_password_dialog.h"

#include "auth/controllers/auth_controller.h"
#include "auth/screens/sign_in_controls.h"
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/theme/material_colors.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
const QString kTag = QStringLiteral("ResetPasswordDialog");
}

ResetPasswordDialog::ResetPasswordDialog(AuthController* auth, QWidget* parent) : QWidget(parent), _auth(auth)
{
    // Set before the frame is built, since passwordCardFrame derives the names of the card and the
    // title from it, such as ResetPasswordDialogCard.
    setObjectName(QStringLiteral("ResetPasswordDialog"));
    QVBoxLayout* column = SignInControls::passwordCardFrame(this, parent, QStringLiteral("lock-check"), Material::green,
                                                            trKey(QStringLiteral("reset_password")),
                                                            trKey(QStringLiteral("enter_the_code_and_new_password")));
    AuthController* a = auth;
    column->addSpacing(30);
    const auto code = SignInControls::dialogField(QStringLiteral("resetCodeField"),
                                                  trKey(QStringLiteral("verification_code")), QStringLiteral("key"), this);
    _code = code.field;
    _code->setPlaceholderText(QStringLiteral("000000"));
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    // bindText fills the field before it connects the signals, so showing the stored code does not
    // write it back to the controller.
    SignInControls::bindText(_code, a, a->resetCode(), &AuthController::setResetCode, &AuthController::resetCodeChanged);
    column->addWidget(code.box);
    column->addSpacing(15);
    const auto next = SignInControls::dialogField(QStringLiteral("newPasswordField"), trKey(QStringLiteral("new_password")),
                                                  QStringLiteral("lock"), this);
    _newPassword = next.field;
    _newPassword->setEchoMode(QLineEdit::Password);
    SignInControls::bindText(_newPassword, a, a->newPassword(), &AuthController::setNewPassword,
                             &AuthController::newPasswordChanged);
    column->addWidget(next.box);
    column->addSpacing(15);
    const auto confirm = SignInControls::dialogField(QStringLiteral("confirmPasswordField"),
                                                     trKey(QStringLiteral("confirm_password")), QStringLiteral("lock"), this);
    _confirm = confirm.field;
    _confirm->setEchoMode(QLineEdit::Password);
    SignInControls::bindText(_confirm, a, a->confirmPassword(), &AuthController::setConfirmPassword,
                             &AuthController::confirmPasswordChanged);
    column->addWidget(confirm.box);
    column->addSpacing(30);

    _reset = SignInControls::primaryButton(QStringLiteral("resetPasswordButton"),
                                           trKey(QStringLiteral("reset_password_button")), 50, 12, this);
    _reset->setSpinner(20, Qt::white);
    column->addWidget(_reset);
    column->addSpacing(15);
    auto* cancel = SignInControls::greyTextButton(QStringLiteral("resetCancelButton"), trKey(QStringLiteral("cancel")), this);
    column->addWidget(cancel, 0, Qt::AlignHCenter);

    SignInControls::followBusy(_reset, a, a->isSubmittingResetPassword(), &AuthController::isSubmittingResetPasswordChanged);
    connect(_reset, &QPushButton::clicked, this, [a] { fireAndForget(a->submitResetPassword(), kTag); });
    // Cancel wipes the three values held by the controller before closing. Esc skips this step, so
    // they are still there for the next dialog.
    connect(cancel, &QPushButton::clicked, this, [this, a] {
        a->setResetCode(QString());
        a->setNewPassword(QString());
        a->setConfirmPassword(QString());
        close(ModalHost::Rejected);
    });
    connect(a, &AuthController::resetPasswordSucceeded, this, [this] { close(ModalHost::Accepted); });
    // The form has nothing left to work on once its controller is gone, so it closes then as
    // dismissed.
    connect(a, &QObject::destroyed, this, [this] { close(ModalHost::Dismissed); });
    setFocusProxy(_code);
}

void ResetPasswordDialog::keyPressEvent(QKeyEvent* event)
{
    // _auth is a QPointer and turns null with the controller, which counts as not busy here, so
    // Esc still closes.
    if (!SignInControls::closeOnEscape(this, event, _auth && _auth->isSubmittingResetPassword()))
        QWidget::keyPressEvent(event);
}

void ResetPasswordDialog::close(int result) { SignInControls::closeLayer(this, result); }

QCoro::Task<void> ResetPasswordDialog::open(AuthController* auth, QWidget* context)
{
    // Without a controller nothing is shown and the task completes at once.
    if (!auth)
        co_return;
    QWidget* window = context ? context->window() : DialogUtils::rootWindow();
    ModalHost::Options options;
    options.barrierDismissible = false;
    // The result is dropped: a caller learns that the dialog has closed, not how.
    co_await SignInControls::showModal(new ResetPasswordDialog(auth, window), options, window);
}
