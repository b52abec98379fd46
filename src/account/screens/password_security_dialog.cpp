/*
 * Runs a password change in two layers: a form dialog that switches between a summary and three
 * password fields, and a second dialog that asks for an emailed code. Typed text flows into the
 * controller's fields, and the controller's signals drive the view back: which mode shows, which
 * passwords are readable, and when the form is emptied. On submit the controller does the saving
 * and can call the prompt it was given, which leads to askForCode. There a state object holds
 * code, countdown and busy flags, and its dialog only mirrors them until it finishes as accepted
 * or rejected.
 */
#include "account/screens/password_security_dialog.h"

#include "account/controllers/password_change_controller.h"
#include "ui/dialogs/dismiss_guard.h"
#include "auth/api/auth_api_service.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These two stand in for the controller's tasks when the controller is gone, so the callbacks
// below can return a task of the right type in either case: a code counts as refused, and a resend
// does nothing.
QCoro::Task<bool> refused() { co_return false; }
QCoro::Task<void> nothing() { co_return; }

// The code step: a layer that neither an outside click nor Esc closes.
QCoro::Task<bool> askForCode(QPointer<PasswordSecurityDialog> owner, QPointer<PasswordChangeController> c, QString email)
{
    // Without a window to stand on or a controller to ask, the step counts as not verified.
    if (!owner || !c)
        co_return false;
    // The state is created first because the dialog's constructor reads it. Its callbacks hold a
    // QPointer, since the code step may outlast the controller.
    auto* state = new PasswordChangeMfaState(
        email, [c](QString code) { return c ? c->verifyCode(code) : refused(); },
        [c]() { return c ? c->resendCode() : nothing(); });
    auto* dialog = new PasswordChangeMfaDialog(state, owner);
    // From here the dialog owns the state and deletes it with itself, which is why the timer start
    // below goes through a QPointer.
    state->setParent(dialog);
    QPointer<PasswordChangeMfaState> alive(state);
    ModalHost::Options options;
    options.barrierDismissible = false;
    // A QCoro task starts running when it is called, so the dialog is being shown before anything
    // is awaited. The timer has to start between this call and the co_await, which resumes only
    // when the dialog has closed.
    QCoro::Task<int> shown = DialogUtils::showDialog(dialog, options, owner);
    if (alive)
        alive->startTimer();
    // Only Accepted counts as verified; any other way of closing gives false.
    const int result = co_await std::move(shown);
    co_return result == ModalHost::Accepted;
}

FormDialog::Options passwordDialogOptions()
{
    FormDialog::Options o;
    o.objectName = QStringLiteral("PasswordSecurityDialog");
    o.title = QStringLiteral("Change Password");
    o.minWidth = 320;
    o.maxWidth = 640;
    o.boxRadius = 8;
    o.maxHeight = 720;
    o.submitLabel = QStringLiteral("Update Password");
    // Goes with the change check set in the constructor, which reports whether there is typed text
    // to lose.
    o.discardMessage = QStringLiteral("The passwords you typed will be lost.");
    o.closeWhenSubmitted = false;
    return o;
}

} // namespace

QCoro::Task<int> PasswordSecurityDialog::open(QWidget* context)
{
    return FormDialog::open(new PasswordSecurityDialog(context), context);
}

// The summary counts as having no input, whatever the fields hold. Blanks do count, since the text
// is not trimmed.
bool PasswordSecurityDialog::hasTypedInput() const
{
    return _controller->isEditing()
        && !(_controller->currentPassword.isEmpty() && _controller->newPassword.isEmpty()
             && _controller->confirmPassword.isEmpty());
}

// Builds the widgets first and then wires them to the controller, which is a child of this dialog
// and dies with it. The buttons ask the controller for a change and the view follows its signals,
// so a mode switch that the controller makes itself looks the same as one from a click.
PasswordSecurityDialog::PasswordSecurityDialog(const QWidget* context)
    : FormDialog(passwordDialogOptions(), context),
      _controller(new PasswordChangeController(&Registry::instance().find<AuthApiService>(), this))
{
    const AppTheme theme = ThemeController::current();
    auto* edit = new QPushButton(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("editPasswordButton"));
    edit->setIcon(UiKit::icon(QStringLiteral("edit"), QStringLiteral("settings"), theme.primary, 18));
    edit->setFlat(true);
    edit->setCursor(Qt::PointingHandCursor);
    edit->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 10px; font-weight: 600; }")
                            .arg(UiKit::css(theme.primary)));
    auto* cancel = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Cancel"), Material::grey600, 20);
    cancel->setObjectName(QStringLiteral("cancelPasswordButton"));
    addHeaderWidget(edit);
    addHeaderWidget(cancel);
    auto* summary = new PlainLabel(QStringLiteral("Update your account password to stay secure."));
    summary->setObjectName(QStringLiteral("passwordSummary"));
    summary->styled(13, 400, Material::grey600);
    summary->setWordWrap(true);
    body()->addWidget(summary);

    auto* formBox = new QWidget();
    formBox->setObjectName(QStringLiteral("passwordForm"));
    auto* form = new QVBoxLayout(formBox);
    form->setContentsMargins(0, 4, 0, 0);
    form->setSpacing(6);
    // The schema creates the fields, and the keys below must be among its names, because each
    // field found is used at once.
    FieldSet* set = setSchema(PasswordChangeController::schema());
    QList<TextField*> fields;
    // This order fixes the indexes used below: 0 is the current password, 1 the new one and 2 the
    // confirmation.
    for (const char* key : {"oldPassword", "newPassword", "confirmPassword"}) {
        TextField* f = set->field(QLatin1String(key));
        f->lineEdit()->setStyleSheet(UiKit::fieldStyle(12, QStringLiteral("12px 10px")));
        f->lineEdit()->addAction(UiKit::icon(QStringLiteral("lock"), QStringLiteral("settings"), Material::grey600, 20),
                                 QLineEdit::LeadingPosition);
        form->addWidget(f);
        form->addSpacing(6);
        fields << f;
    }
    body()->addWidget(formBox);
    submitButton()->setObjectName(QStringLiteral("updatePasswordButton"));
    submitButton()->setMinimumWidth(170);

    QLineEdit* current = fields[0]->lineEdit();
    QLineEdit* next = fields[1]->lineEdit();
    QLineEdit* confirm = fields[2]->lineEdit();
    auto* c = _controller;
    using Field = PasswordChangeController::Field;
    // Ties a field to its eye action and to the controller's flag for it, so one loop can refresh
    // all three.
    struct Eye {
        QLineEdit* field;
        QAction* action;
        Field which;
    };
    QList<Eye> eyes;
    for (auto [f, which] : {std::pair{current, Field::Current}, std::pair{next, Field::New}, std::pair{confirm, Field::Confirm}}) {
        // The action starts without an icon; showVisibility supplies it. A click only flips the
        // controller's flag, and the field follows through visibilityChanged.
        auto* eye = f->addAction(QIcon(), QLineEdit::TrailingPosition);
        eye->setObjectName(f->objectName() + QStringLiteral("Eye"));
        eyes << Eye{f, eye, which};
        connect(eye, &QAction::triggered, f, [c, which] { c->toggleShown(which); });
    }
    // Echo mode, eye icon and tooltip always tell the same state.
    auto showVisibility = [c, eyes] {
        for (const Eye& e : eyes) {
            const bool shown = c->isShown(e.which);
            e.field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
            e.action->setToolTip(shown ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
            e.action->setIcon(UiKit::icon(shown ? QStringLiteral("eye-off") : QStringLiteral("eye"), QStringLiteral("photo"),
                                          Material::grey600, 20));
        }
    };
    // The signal comes only with a change, and a new QLineEdit shows its text in the clear, so the
    // first state has to be applied by hand.
    showVisibility();
    connect(c, &PasswordChangeController::visibilityChanged, this, showVisibility);

    // Brings the whole view in line with isEditing: the form, Cancel and the dialog's buttons
    // belong to editing, the summary and Edit to the resting state.
    auto showMode = [=, this] {
        const bool editing = c->isEditing();
        if (editing)
            UiKit::crossFade(summary, formBox);
        else
            UiKit::crossFade(formBox, summary);
        edit->setVisible(!editing);
        cancel->setVisible(editing);
        setButtonsShown(editing);
    };
    connect(edit, &QPushButton::clicked, this, [c] { c->setEditing(true); });
    connect(cancel, &QToolButton::clicked, this, [c] { c->cancelEditing(); });
    connect(c, &PasswordChangeController::isEditingChanged, this, showMode);
    // The order matters. Clearing the new password while a confirmation is still in its field runs
    // the validation below, which can put messages on the fields, so the messages are wiped only
    // after all three fields are empty.
    connect(c, &PasswordChangeController::formCleared, this, [=] {
        for (QLineEdit* f : {current, next, confirm})
            f->clear();
        for (TextField* f : fields)
            f->setMessage(QString());
    });
    // textChanged also reports changes made by code, so clearing a field empties the controller's
    // copy as well; textEdited would leave the old password there.
    connect(current, &QLineEdit::textChanged, this, [c](const QString& t) { c->currentPassword = t; });
    connect(next, &QLineEdit::textChanged, this, [=](const QString& t) {
        c->newPassword = t;
        // With a confirmation typed, a mismatch shows or goes at once.
        if (!confirm->text().isEmpty())
            set->validate();
    });
    connect(confirm, &QLineEdit::textChanged, this, [c](const QString& t) { c->confirmPassword = t; });
    setChangeCheck([this] { return hasTypedInput(); });
    // The prompt may run when the dialog is already gone, and askForCode then sees a null owner
    // and answers false. The lambda is no coroutine itself: askForCode copies its arguments into
    // its own frame, so nothing depends on the captures while the code dialog is open.
    QPointer<PasswordSecurityDialog> self(this);
    c->setVerificationPrompt([self, c](QString email) { return askForCode(self, c, email); });
    // The controller shows its own success and failure dialogs; a change leaves the dialog on its summary.
    setReportedSubmit([c]() { return c->savePassword(); });
    // Applies the starting mode, as isEditingChanged has not fired yet.
    showMode();
}

// Builds a view over the given state, which must not be null and must live as long as the dialog.
// Typing, Verify and Resend go to the state; its signals come back to refresh the buttons or to
// close the layer.
PasswordChangeMfaDialog::PasswordChangeMfaDialog(PasswordChangeMfaState* state, const QWidget* context)
{
    setObjectName(QStringLiteral("PasswordChangeMfaDialog"));
    setAccessibleName(QStringLiteral("Verification Required"));
    const AppTheme theme = ThemeController::current();
    // Narrow windows get the screen width less 32, at most 450: a width of 360 gives 328, and 600
    // gives 450.
    const bool wide = Responsive::isWide(context);
    if (wide)
        setFixedWidth(450);
    else
        setFixedWidth(int(std::min(450.0, Responsive::screenWidth(context) - 32)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 24);
    col->setSpacing(12);
    outer->addWidget(card);

    auto* badge = UiKit::iconLabel(QStringLiteral("shield-lock"), QStringLiteral("lifebuoy"), theme.primary, 32);
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    badge->setAttribute(Qt::WA_StyledBackground);
    // A radius of 32 is half of the fixed 64, which makes the badge a circle.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 32px;")
                             .arg(UiKit::css(Material::withOpacity(theme.primary, 0.12))));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title = new PlainLabel(QStringLiteral("Verification Required"));
    title->styled(20, 700, theme.textPrimary);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* text = new PlainLabel(QStringLiteral("We have sent a 6-digit verification code to your email:\n") + state->email()
                                + QStringLiteral("\nThis code expires in 2 minutes."));
    text->setObjectName(QStringLiteral("verificationText"));
    text->styled(13, 400, Material::grey600);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    auto* code = new QLineEdit();
    code->setObjectName(QStringLiteral("codeField"));
    code->setAccessibleName(QStringLiteral("Verification code"));
    code->setPlaceholderText(QStringLiteral("000000"));
    code->setAlignment(Qt::AlignCenter);
    // This only suggests a digit keyboard and does not keep other characters out; what stays in
    // the field is decided by setCode below.
    code->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont codeFont = AppFonts::font(26, 700);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    code->setFont(codeFont);
    // A font size in the style sheet would win over setFont, so the shared style's rule is cut out
    // to keep the 26 set above. The text must match exactly, or replace changes nothing.
    code->setStyleSheet(UiKit::fieldStyle(12, QStringLiteral("12px 10px")).replace(QStringLiteral("font-size: 14px;"), QString()));
    col->addWidget(code);
    auto* verify = new BusyButton(QStringLiteral("Verify Code"));
    verify->setObjectName(QStringLiteral("verifyCodeButton"));
    UiKit::styleFilledButton(verify, theme.primary, 10, 15);
    verify->setSpinner(18, Qt::white);
    // Enter in the code field verifies.
    verify->setDefault(true);
    col->addWidget(verify);
    auto* resend = new BusyButton(QStringLiteral("Resend Code"));
    resend->setObjectName(QStringLiteral("resendCodeButton"));
    resend->setFlat(true);
    resend->setCursor(Qt::PointingHandCursor);
    resend->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 700; padding: 6px; }")
                              .arg(UiKit::css(theme.primary)));
    resend->setSpinner(16, theme.primary, 2);
    auto* countdown = new PlainLabel();
    countdown->setObjectName(QStringLiteral("countdownText"));
    countdown->styled(13, 400, Material::grey600);
    countdown->setAlignment(Qt::AlignCenter);
    col->addWidget(resend, 0, Qt::AlignHCenter);
    col->addWidget(countdown);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelVerificationButton"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    // The host takes the dialog down and passes Rejected on, which askForCode turns into false.
    // Without a host there is no layer to finish.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(ModalHost::Rejected);
    });
    col->addWidget(cancel, 0, Qt::AlignHCenter);

    // Reads everything from the state anew, so it can serve each signal below. Either running
    // request disables both buttons, and canResend decides which of the resend button and the
    // countdown is visible, never both.
    auto refresh = [=] {
        const bool busy = state->isVerifying() || state->isResending();
        verify->setBusy(state->isVerifying());
        verify->setEnabled(!busy);
        resend->setBusy(state->isResending());
        resend->setEnabled(!busy);
        resend->setVisible(state->canResend());
        countdown->setVisible(!state->canResend());
        countdown->setText(QStringLiteral("Resend code in %1s").arg(state->countdown()));
    };
    // textEdited reports typing only, so writing the state's version back does not call this
    // again. If setCode keeps something other than what was typed, the field takes over the kept
    // text.
    connect(code, &QLineEdit::textEdited, state, [=](const QString& t) {
        state->setCode(t);
        if (code->text() != state->code())
            code->setText(state->code());
    });
    // Covers code changes that start in the state. The comparison avoids a needless setText, which
    // would move the cursor to the end.
    connect(state, &PasswordChangeMfaState::codeChanged, code, [code](const QString& t) {
        if (code->text() != t)
            code->setText(t);
    });
    // The click does not wait for the request; its progress shows through busyChanged, and success
    // arrives as verified.
    connect(verify, &QPushButton::clicked, state, [state] { fireAndForget(state->handleVerify(), QStringLiteral("PasswordChangeMfa")); });
    connect(resend, &QPushButton::clicked, state, [state] { fireAndForget(state->handleResend(), QStringLiteral("PasswordChangeMfa")); });
    connect(state, &PasswordChangeMfaState::countdownChanged, this, refresh);
    connect(state, &PasswordChangeMfaState::canResendChanged, this, refresh);
    connect(state, &PasswordChangeMfaState::busyChanged, this, refresh);
    // Accepted is the result that makes askForCode answer true.
    connect(state, &PasswordChangeMfaState::verified, this, [this] {
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(ModalHost::Accepted);
    });
    // No signal has fired yet and the timer starts only after construction, so the first button
    // state is set here.
    refresh();
    // The layer focuses the dialog when it opens; the code field takes it.
    setFocusProxy(code);
}
