/*
 * Builds the card that asks for a reset address and runs it as an awaited modal. The typed address
 * and the busy state stay in the AuthController; the widgets here are bound to its setters and
 * change signals. Cancel, a successful request and the loss of the controller each end in close()
 * with their own result code. Of these, Accepted alone lets open() go on to the reset dialog,
 * provided the controller then holds a reset user id.
 */
#include "auth/screens/forgot_password_dialog.h"

#include "auth/controllers/auth_controller.h"
#include "auth/screens/reset_password_dialog.h"
#include "auth/screens/sign_in_controls.h"
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
const QString kTag = QStringLiteral("ForgotPasswordDialog");
}

ForgotPasswordDialog::ForgotPasswordDialog(AuthController* auth, QWidget* parent) : QWidget(parent), _auth(auth)
{
    setObjectName(QStringLiteral("ForgotPasswordDialog"));
    const QColor primary = ThemeController::current().primary;
    QVBoxLayout* column = SignInControls::passwordCardFrame(this, parent, QStringLiteral("key"), primary,
                                                            trKey(QStringLiteral("forgot_password")),
                                                            trKey(QStringLiteral("enter_your_details_to_reset_password")));
    column->addSpacing(30);
    const auto email = SignInControls::dialogField(QStringLiteral("forgotEmailField"), trKey(QStringLiteral("email")),
                                                   QStringLiteral("mail"), this);
    _email = email.field;
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    SignInControls::bindText(_email, auth, auth->forgotEmail(), &AuthController::setForgotEmail,
                             &AuthController::forgotEmailChanged);
    column->addWidget(email.box);
    column->addSpacing(30);

    _send = SignInControls::primaryButton(QStringLiteral("sendResetCodeButton"), trKey(QStringLiteral("send_reset_code")),
                                          50, 12, this);
    _send->setSpinner(20, Qt::white);
    column->addWidget(_send);
    column->addSpacing(15);
    auto* cancel = SignInControls::greyTextButton(QStringLiteral("forgotCancelButton"), trKey(QStringLiteral("cancel")), this);
    column->addWidget(cancel, 0, Qt::AlignHCenter);

    AuthController* a = auth;
    SignInControls::followBusy(_send, a, a->isSubmittingForgotPassword(), &AuthController::isSubmittingForgotPasswordChanged);
    connect(_send, &QPushButton::clicked, this, [a] { fireAndForget(a->submitForgotPassword(), kTag); });
    // Cancel empties the address held by the controller before it closes, so the next dialog
    // starts blank.
    connect(cancel, &QPushButton::clicked, this, [this, a] {
        a->setForgotEmail(QString());
        close(ModalHost::Rejected);
    });
    connect(a, &AuthController::forgotPasswordSucceeded, this, [this] { close(ModalHost::Accepted); });
    // The handlers above hold a bare pointer to the controller, so the dialog must not outlive it
    // in use: it closes as soon as the controller is destroyed.
    connect(a, &QObject::destroyed, this, [this] { close(ModalHost::Dismissed); });
    setFocusProxy(_email);
}

void ForgotPasswordDialog::keyPressEvent(QKeyEvent* event)
{
    // The helper is told whether a request is running. A key it does not take goes on to the base
    // class.
    if (!SignInControls::closeOnEscape(this, event, _auth && _auth->isSubmittingForgotPassword()))
        QWidget::keyPressEvent(event);
}

void ForgotPasswordDialog::close(int result) { SignInControls::closeLayer(this, result); }

QCoro::Task<void> ForgotPasswordDialog::open(AuthController* auth, QWidget* context)
{
    if (!auth)
        co_return;
    // The controller and the window can both be destroyed while this coroutine is suspended, so
    // they are held weakly and tested again after each wait.
    QPointer<AuthController> a(auth);
    QPointer<QWidget> window(context ? context->window() : DialogUtils::rootWindow());
    ModalHost::Options options;
    options.barrierDismissible = false;
    const int result = co_await SignInControls::showModal(new ForgotPasswordDialog(auth, window), options, window);
    if (result != ModalHost::Accepted || !a || !a->resetUserId() || !window)
        co_return;
    // The "code sent" message is on screen now: the reset dialog follows once
    // it has been read and closed, so the two never cover each other.
    if (ModalHost* message = ModalHost::topDialog(window))
        co_await ModalHost::closed(message);
    // Reading the message takes as long as the user likes; the controller, the window or the id
    // may be gone by then.
    if (!a || !window || !a->resetUserId())
        co_return;
    co_await ResetPasswordDialog::open(a, window);
}
