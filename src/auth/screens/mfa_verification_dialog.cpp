/*
 * Builds the code-entry step of a sign-in as a widget over AuthController and keeps the two in
 * step through signals. Typed text goes to the controller through setMfaCode(); its changes come
 * back to the code field, the message or refresh(), which sets the buttons and the countdown from
 * the controller's state alone. open() chooses between a page, a full-window layer and a card,
 * shows the widget and waits for it to close. The widget ends its own layer when mfaRequired turns
 * false or the controller is destroyed.
 */
#include "auth/screens/mfa_verification_dialog.h"

#include "auth/controllers/auth_controller.h"
#include "auth/screens/sign_in_controls.h"
#include "auth/screens/sign_in_style.h"
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"

#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Material;

namespace {
const QString kTag = QStringLiteral("MfaVerificationDialog");

QString bodyText(const QString& email)
{
    return trKey(QStringLiteral("we_have_sent_a_6_digit_verification_code_to")) + QLatin1Char('\n') + email
           + QLatin1Char('\n') + trKey(QStringLiteral("mfa_code_expires_in_two_minutes"));
}
}

// fullPage chooses the frame only; the content column is the same. auth is used at once to fill
// the texts, so it must not be null, which open() checks first. parent is also what the card is
// measured against, so it should be the window that will hold the dialog.
MfaVerificationDialog::MfaVerificationDialog(AuthController* auth, bool fullPage, QWidget* parent)
    : QWidget(parent), _auth(auth)
{
    setObjectName(QStringLiteral("MfaVerificationDialog"));
    setAccessibleName(trKey(QStringLiteral("verification_required")));
    setAttribute(Qt::WA_TranslucentBackground);
    const AppTheme theme = ThemeController::current();
    const bool dark = theme.dark;
    const bool mobile = fullPage;
    const QColor primary = theme.primary;

    // The content column, the same in both frames.
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(mobile ? 20 : 40, mobile ? 20 : 40, mobile ? 20 : 40, mobile ? 20 : 40);
    column->setSpacing(0);

    auto* badge = new IconBadge(QStringLiteral("shield-check"), 80, 40, content);
    badge->setGradient(withOpacity(primary, 0.7), primary, white, withOpacity(primary, 0.35));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(25 - 12);

    auto* title = new PlainLabel(trKey(QStringLiteral("verification_required")), content);
    title->setObjectName(QStringLiteral("mfaTitle"));
    title->styled(mobile ? 18 : 24, 700, theme.textPrimary);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(12);

    auto* text = new PlainLabel(bodyText(auth->mfaEmail()), content);
    text->setObjectName(QStringLiteral("mfaText"));
    text->styled(14, 400, dark ? grey400 : grey600);
    // styled() is called through the PlainLabel pointer; the member keeps the label as a QLabel,
    // which is enough for the later setText().
    _text = text;
    _text->setAlignment(Qt::AlignCenter);
    _text->setWordWrap(true);
    column->addWidget(_text);
    column->addSpacing(35);

    _code = new CodeDigitsField(content);
    _code->setObjectName(QStringLiteral("mfaCodeField"));
    _code->setAccessibleName(trKey(QStringLiteral("verification_code")));
    _code->setColors(primary, dark ? withOpacity(white, 0.05) : grey50, dark ? withOpacity(white, 0.12) : grey200,
                     primary, dark ? grey600 : grey400);
    // Filled in before the connections below exist, so a code the controller already holds is
    // neither sent back to it nor taken for typing.
    _code->setText(auth->mfaCode());
    setFocusProxy(_code); // the layer focuses its content: the code field takes it
    column->addWidget(_code);
    column->addSpacing(35);

    _verify = SignInControls::primaryButton(QStringLiteral("verifyCodeButton"), trKey(QStringLiteral("verify_code")), 55,
                                            12, content);
    _verify->setSpinner(24, white);
    // Enter in the code field verifies.
    _verify->setDefault(true);
    column->addWidget(_verify);
    column->addSpacing(20);

    // Either the resend button or the seconds left before it returns.
    auto* resendArea = new QStackedWidget(content);
    resendArea->setObjectName(QStringLiteral("resendArea"));
    _resend = new BusyButton(trKey(QStringLiteral("resend_code")), resendArea);
    _resend->setObjectName(QStringLiteral("resendCodeButton"));
    _resend->setCursor(Qt::PointingHandCursor);
    _resend->setFlat(true);
    _resend->setFont(AppFonts::font(14, 700));
    _resend->setSpinner(16, primary, 2);
    // name() drops the alpha channel, so the half-transparent disabled colour goes through css()
    // instead.
    _resend->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 8px; }"
                                          " QPushButton:disabled { color: %2; }")
                               .arg(primary.name(), SignInStyle::css(withOpacity(primary, 0.5))));
    auto* countdown = new PlainLabel(QString(), resendArea);
    countdown->setObjectName(QStringLiteral("resendCountdown"));
    countdown->styled(14, 400, grey500);
    _countdown = countdown;
    _countdown->setAlignment(Qt::AlignCenter);
    // The button has to stay a direct child of the stack: refresh() finds the stack through its
    // parentWidget().
    resendArea->addWidget(_resend);
    resendArea->addWidget(_countdown);
    // A fixed height keeps the column still when the button and the countdown trade places.
    resendArea->setFixedHeight(40);
    column->addWidget(resendArea);
    column->addSpacing(10);

    auto* cancel = SignInControls::greyTextButton(QStringLiteral("mfaCancelButton"), trKey(QStringLiteral("cancel")), content);
    column->addWidget(cancel, 0, Qt::AlignHCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (mobile) {
        // A full page: an app bar without a back arrow over a scrolling body.
        setAttribute(Qt::WA_TranslucentBackground, false);
        // Takes the place of the translucent background set at the top. Auto-fill paints the
        // palette's Window colour, so the flag and the palette go together.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, theme.pageBackground);
        setPalette(pal);
        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("mfaAppBar"));
        bar->setAutoFillBackground(true);
        QPalette barPal = bar->palette();
        barPal.setColor(QPalette::Window, theme.appBarBackground);
        bar->setPalette(barPal);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(16, 14, 16, 14);
        auto* barTitle = new PlainLabel(trKey(QStringLiteral("verification_required")), bar);
        barTitle->styled(16, 700, theme.appBarForeground);
        barLayout->addWidget(barTitle);
        outer->addWidget(bar);
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The body grows to the viewport, which lets the content sit in the middle of a tall
        // window; when the window is too short, it scrolls.
        scroll->setWidgetResizable(true);
        auto* body = new QWidget();
        auto* bodyLayout = new QHBoxLayout(body);
        bodyLayout->setContentsMargins(16, 16, 16, 16);
        content->setMaximumWidth(450);
        bodyLayout->addWidget(content, 0, Qt::AlignHCenter | Qt::AlignVCenter);
        scroll->setWidget(body);
        outer->addWidget(scroll, 1);
    } else {
        auto* card = new Card(this);
        card->setObjectName(QStringLiteral("mfaCard"));
        card->setFill(dark ? SignInStyle::darkSurface : white);
        card->setRadius(24);
        card->setShadow(withOpacity(black, 0.12), QPointF(0, 10), 30);
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        // Same call and same 450 as in open(), which uses it to set fillWindow; if the two differ,
        // the card's frame no longer matches its layer.
        const AdaptiveFormDialogLayout frame = DialogUtils::adaptiveFormLayout(parent, 450);
        if (frame.isFullScreen) {
            card->setRadius(0);
            content->setMaximumWidth(450);
            cardLayout->addWidget(content, 0, Qt::AlignCenter);
            outer->addWidget(card, 1);
        } else {
            cardLayout->addWidget(content);
            // A wide window gets the full 450; a narrower one gets the width computed for it, cut
            // to whole pixels.
            card->setFixedWidth(Responsive::isWide(parent) ? 450
                                                                                                     : int(frame.width));
            outer->addWidget(card);
        }
    }

    AuthController* a = auth;
    // textChanged also fires for changes made by code, so the clear() before a resend empties the
    // controller's copy too.
    connect(_code, &QLineEdit::textChanged, this, [a](const QString& text) { a->setMfaCode(text); });
    // Only the user's own sixth digit submits: a code set from elsewhere
    // (the controller, a test) is not a request to verify.
    connect(_code, &QLineEdit::textEdited, this, [a](const QString& text) {
        a->setMfaCode(text); // textEdited may come before textChanged
        // Five digits are only stored; the sixth starts one verification unless one is running.
        // Deleting a digit and typing it again counts as a new sixth digit and submits again.
        if (text.size() == CodeDigitsField::digits && !a->isVerifyingMfa())
            fireAndForget(a->verifyMfa(), kTag);
    });
    // Text that came from this field and is reported back is equal and left alone; setText() would
    // move the cursor to the end and drop the undo history.
    connect(a, &AuthController::mfaCodeChanged, _code, [this](const QString& code) {
        if (_code->text() != code)
            _code->setText(code);
    });
    // No text is passed, because textChanged has already brought the controller's code up to date.
    connect(_verify, &QPushButton::clicked, this, [a] { fireAndForget(a->verifyMfa(), kTag); });
    connect(_resend, &QPushButton::clicked, this, [this, a] {
        // Cleared before the request starts, so digits of the earlier code are not left for the
        // new one.
        _code->clear();
        fireAndForget(a->resendMfa(), kTag);
    });
    // Cancel does not close the layer itself; that waits for mfaRequiredChanged(false), the same
    // way out as after a successful code.
    connect(cancel, &QPushButton::clicked, this, [a] { a->cancelMfa(); });
    connect(a, &AuthController::mfaRequiredChanged, this, [this](bool required) {
        if (!required)
            close();
    });
    connect(a, &AuthController::mfaEmailChanged, this, [this](const QString& email) { _text->setText(bodyText(email)); });
    connect(a, &AuthController::isVerifyingMfaChanged, this, &MfaVerificationDialog::refresh);
    connect(a, &AuthController::isResendingMfaChanged, this, &MfaVerificationDialog::refresh);
    connect(a, &AuthController::canResendMfaChanged, this, &MfaVerificationDialog::refresh);
    connect(a, &AuthController::resendCountdownChanged, this, &MfaVerificationDialog::refresh);
    connect(a, &QObject::destroyed, this, &MfaVerificationDialog::close);
    // The signals report changes only, so the first state has to be read by hand.
    refresh();
}

// Reads the whole state again on each signal, so the order in which the controller's flags change
// does not matter.
void MfaVerificationDialog::refresh()
{
    if (!_auth)
        return;
    const bool verifying = _auth->isVerifyingMfa();
    const bool resending = _auth->isResendingMfa();
    // Read-only rather than disabled: the digits stay readable but cannot change under a running
    // check.
    _code->setReadOnly(verifying);
    _verify->setBusy(verifying);
    // Verifying and resending exclude each other: either one disables both buttons, while only the
    // button whose work is running shows as busy.
    _verify->setEnabled(!verifying && !resending);
    _resend->setBusy(resending);
    _resend->setEnabled(!verifying && !resending);
    auto* area = qobject_cast<QStackedWidget*>(_resend->parentWidget());
    if (_auth->canResendMfa()) {
        area->setCurrentWidget(_resend);
    } else {
        // With 45 seconds left this shows the translated text followed by "45s".
        _countdown->setText(trKey(QStringLiteral("resend_code_in")) + QLatin1Char(' ')
                            + QString::number(_auth->resendCountdown()) + QLatin1Char('s'));
        area->setCurrentWidget(_countdown);
    }
}

// Hides QWidget::close(), so calls and connections in this class end the modal layer instead. The
// result is Accepted even after a cancel; whoever needs the outcome has to ask the controller.
void MfaVerificationDialog::close() { SignInControls::closeLayer(this, ModalHost::Accepted); }

void MfaVerificationDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _code->setFocus(Qt::PopupFocusReason);
}

QCoro::Task<void> MfaVerificationDialog::open(AuthController* auth, QWidget* context)
{
    // Completes at once, showing nothing, when no code is being asked for.
    if (!auth || !auth->mfaRequired())
        co_return;
    QWidget* window = context ? context->window() : DialogUtils::rootWindow();
    const bool page = Responsive::isMobile(window);
    ModalHost::Options options;
    options.barrierDismissible = false; // no way out but Cancel while the code step is open
    // A page fills the window in any case; the card does so only when the adaptive layout asks for
    // full screen.
    options.fillWindow = page || DialogUtils::adaptiveFormLayout(window, 450).isFullScreen;
    // The page covers the window by itself, so there is nothing beside it to dim.
    if (page)
        options.barrierColor = Qt::transparent;
    co_await SignInControls::showModal(new MfaVerificationDialog(auth, page, window), options, window);
}
