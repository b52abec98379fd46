/*
 * Raises dialogs over a window and turns their outcome into coroutine results. A call builds a
 * card and hands it to a ModalHost through showDialog(); the card's buttons finish that host,
 * which resumes the waiting caller with a result code. One static State holds the root window, the
 * current loading overlay and the notice presenter, so the root window has to be set before calls
 * that rely on it. The bridge class forwards interface calls to the same static functions, and the
 * text cards share helpers that keep long messages scrolling above whole buttons.
 */
#include "ui/dialogs/dialog_utils.h"
#include "foundation/signal_wait.h"

#include "foundation/app_exception.h"
#include "foundation/auth_gateway.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "ui/dialogs/animated_dialogs.h"
#include "ui/dialogs/dialog_timings.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/message_fit.h"
#include "ui/dialogs/session_expiry_dialog.h"
#include "ui/icons/icons.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/snack_bar.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The guarded pointers turn null when the window or overlay is deleted elsewhere. loadingShowing
// does not: it stays set until hideLoadingDialog() clears it.
struct State {
    QPointer<QWidget> root;
    QPointer<ModalHost> loadingHost;
    QPointer<LoadingCard> loadingCard;
    QPointer<QTimer> loadingTimer;
    bool loadingShowing = false;
    DialogUtils::NoticePresenter notices;
};

State& state()
{
    static State s;
    return s;
}

// Red unless a colour is given, as the confirm question does.
QString redButtonStyle(int radius, const QColor& colour = Material::red)
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                          " padding: 8px 16px; }")
        .arg(colour.name())
        .arg(radius);
}

// A message card's text part: a scrolling column the card's fit sizes, so
// the buttons below it stay whole however long the text.
QVBoxLayout* messageColumn(Card* card, QVBoxLayout* outer, const QMargins& margins, int spacing)
{
    auto* inner = new QWidget();
    inner->setObjectName(QStringLiteral("dialogText"));
    inner->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    // The column stays reachable from outside: its parentWidget() is the inner widget, which
    // callers use as the parent of their labels.
    outer->addWidget(MessageFit::textArea(card, inner));
    return column;
}

MessageFit::Limits limits(int minWidth, int maxWidth)
{
    MessageFit::Limits l;
    l.minWidth = minWidth;
    l.maxWidth = maxWidth;
    return l;
}

// The alert card of the confirm and discard questions. Enter presses the
// confirm button only when `confirmIsDefault`; a destructive answer is never
// the default, so Enter then keeps what is.
Card* alertCard(const QString& title, const QString& message, const QString& cancelText, const QString& confirmText,
                QPushButton** cancelOut, QPushButton** confirmOut, const QColor& confirmColour = Material::red,
                bool confirmIsDefault = false)
{
    // Neither button is connected here. The caller receives both through the out pointers and
    // decides what they finish the dialog with.
    const AppTheme theme = ThemeController::current();
    auto* card = new Card();
    card->setObjectName(QStringLiteral("ConfirmDialog"));
    card->setFill(theme.dialogBackground);
    card->setRadius(12);
    card->setShadow(Material::withOpacity(Material::black, 0.2), QPointF(0, 4), 12);
    auto* outer = new QVBoxLayout(card);
    // The side margins belong to the text column and the button row, so the scroll area itself
    // spans the card's whole width.
    outer->setContentsMargins(0, 0, 0, 16);
    outer->setSpacing(16);
    QVBoxLayout* column = messageColumn(card, outer, QMargins(24, 24, 24, 0), 16);
    QWidget* text = column->parentWidget();
    auto* titleLabel = new PlainLabel(title, text);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->styled(20, 700, theme.textPrimary);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto* messageLabel = new PlainLabel(message, text);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    messageLabel->styled(15, 400, theme.textPrimary);
    messageLabel->setWordWrap(true);
    column->addWidget(messageLabel);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(24, 0, 24, 0);
    row->addStretch(1);
    auto* cancel = new QPushButton(cancelText, card);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 8px 16px; color: %1; }")
                              .arg(theme.primary.name()));
    auto* confirm = new QPushButton(confirmText, card);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setStyleSheet(redButtonStyle(6, confirmColour));
    (confirmIsDefault ? confirm : cancel)->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(confirm);
    outer->addLayout(row);
    // The text widget's parent is the scroll area's viewport, and the viewport's parent is the
    // scroll area.
    MessageFit::install(card, qobject_cast<QScrollArea*>(text->parentWidget()->parentWidget()), limits(320, 560));
    *cancelOut = cancel;
    *confirmOut = confirm;
    return card;
}

// Closes a message box once the dialog or page it was raised over goes.
// The tie is made a turn later: a box raised just before its dialog closes
// tells what became of that dialog, and stays.
class OwnerWatch : public QObject {
public:
    // A child of the card, so the watch ends with the box it closes.
    OwnerWatch(QWidget* card, ModalHost* dialog, QWidget* page) : QObject(card), _card(card), _dialog(dialog), _page(page)
    {
        // With this object as context, the call is dropped if the card is deleted before the next
        // turn.
        QTimer::singleShot(0, this, [this] { tie(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Hiding the page is taken as leaving it. The event is only observed: returning false
        // below lets the page handle it as usual.
        if (watched == _page && event->type() == QEvent::Hide)
            close();
        return false;
    }

private:
    void tie()
    {
        // A dialog takes precedence over a page. One that is already closing by now gets no tie,
        // which is how a message about its outcome outlives it.
        if (_dialog) {
            if (_dialog->isClosing())
                return;
            connect(_dialog.data(), &ModalHost::finished, this, [this] { close(); });
        } else if (_page && _page->isVisible()) {
            // A page that is hidden by this turn gets no tie, since its hide event has already
            // passed.
            _page->installEventFilter(this);
            connect(_page.data(), &QObject::destroyed, this, [this] { close(); });
        }
    }
    void close()
    {
        // Finishing as Dismissed leaves the error box's pressed flag unset, so its callback does
        // not run when the owner goes.
        if (ModalHost* h = _card ? ModalHost::hostOf(_card) : nullptr)
            h->finish(ModalHost::Dismissed);
    }

    QPointer<QWidget> _card;
    QPointer<ModalHost> _dialog;
    QPointer<QWidget> _page;
};

// The card owns the watcher, so nothing has to keep the pointer. The page in view is looked up
// only when there is no dialog to follow.
void closeWithOwner(QWidget* card, ModalHost* dialog)
{
    new OwnerWatch(card, dialog, dialog ? nullptr : PageFocus::shownPage());
}

// Does nothing when the card sits in no host.
void acceptCard(QWidget* card)
{
    if (ModalHost* h = ModalHost::hostOf(card))
        h->finish(ModalHost::Accepted);
}

// `button` opens `path` (a file or a folder) with the desktop's own handler and closes the card.
void offerToOpen(QWidget* card, QPushButton* button, const QString& path)
{
    // The path is copied into the handler. The card as context cuts the connection when it goes.
    QObject::connect(button, &QPushButton::clicked, card, [card, path] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        acceptCard(card);
    });
}

// Lets code that knows only the UiBridge interface reach the dialogs. It keeps no data of its own,
// so a single static instance can serve all callers.
class DialogBridgeImpl : public UiBridge {
public:
    QCoro::Task<void> showErrorDialog(QString message, QString title, Callback onPressed) override
    {
        co_await DialogUtils::showErrorDialog(std::move(message), std::move(title), std::move(onPressed));
    }
    QCoro::Task<void> showSuccessDialog(QString message, QString title, bool autoClose, Callback onPressed,
                                        std::optional<QString> warningMessage) override
    {
        co_await DialogUtils::showSuccessDialog(std::move(message), std::move(title), autoClose, std::move(onPressed),
                                                std::move(warningMessage));
    }
    QCoro::Task<void> showSavedFile(QString message, QString path) override
    {
        co_await DialogUtils::showSavedFileDialog(std::move(message), std::move(path));
    }
    void loadingDialog(QString text) override { DialogUtils::loadingDialog(std::move(text)); }
    void showObservableLoadingDialog(QString text) override { DialogUtils::showObservableLoadingDialog(std::move(text)); }
    void setLoadingText(QString text) override { DialogUtils::setLoadingText(std::move(text)); }
    void hideLoadingDialog() override { DialogUtils::hideLoadingDialog(); }
    QCoro::Task<std::optional<bool>> showConfirmDialog(QString confirmText, QString message, QString title,
                                                       QString cancelText) override
    {
        co_return co_await DialogUtils::showConfirmDialog(std::move(confirmText), std::move(message), std::move(title),
                                                          std::move(cancelText));
    }
    QCoro::Task<void> showSessionExpiryDialog(std::chrono::milliseconds remaining, Callback logout,
                                              Callback stay) override
    {
        co_await DialogUtils::showSessionExpiryDialog(remaining, std::move(logout), std::move(stay));
    }
    void closeSessionExpiryDialog() override { DialogUtils::closeSessionExpiryDialog(); }
    bool isDialogOpen() const override { return DialogUtils::isDialogOpen(); }
    void closeTopDialog() override { DialogUtils::closeTopDialog(); }
    void showCustomNotification(QString title, QString message, Callback onTap, QStringList gradientColors,
                                QString icon) override
    {
        // Without a presenter the notification is dropped, and onTap is never called.
        if (!state().notices)
            return;
        // Names that do not parse as a colour are left out, so the gradient can be shorter than
        // the list, or empty.
        QList<QColor> gradient;
        for (const QString& name : gradientColors)
            if (const QColor colour = QColor::fromString(name); colour.isValid())
                gradient.append(colour);
        state().notices(std::move(title), std::move(message), std::move(onTap), std::move(gradient), std::move(icon));
    }
    void showSnackBar(QString text, SnackKind kind, std::optional<std::chrono::milliseconds> duration,
                      bool leadingDot) override
    {
        // Starting at Info also covers a value that the switch does not name.
        SnackBar::Kind shown = SnackBar::Kind::Info;
        switch (kind) {
        case SnackKind::Success: shown = SnackBar::Kind::Success; break;
        case SnackKind::Warning: shown = SnackBar::Kind::Warning; break;
        case SnackKind::Error: shown = SnackBar::Kind::Error; break;
        case SnackKind::Info: break;
        }
        if (QWidget* window = DialogUtils::rootWindow())
            SnackBar::show(window, text, shown, duration, leadingDot);
    }
    void raiseWindow() override
    {
        // raise() lifts the window above its siblings; activateWindow() asks the desktop for the
        // keyboard focus as well.
        if (QWidget* w = DialogUtils::rootWindow()) {
            w->raise();
            w->activateWindow();
        }
    }
    QCoro::Task<std::optional<QString>> getSaveFileName(QString title, QString suggestedName, QString filter) override
    {
        QWidget* parent = DialogUtils::rootWindow();
        if (!parent)
            co_return std::nullopt;
        // It opens in the user's downloads folder (the home folder where there is none).
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // writableLocation() may name a folder that does not exist, so the disk is checked too.
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QDir::homePath();
        // The parent window owns the dialog and can be deleted during the wait; the guarded
        // pointer then turns null.
        QPointer<QFileDialog> dialog = new QFileDialog(parent, title, folder, filter);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Wide enough for "Look in" to show the folder's whole path, within the window.
        dialog->resize(qMax(dialog->sizeHint().width(), qMin(820, parent->width() - 40)),
                       qMax(dialog->sizeHint().height(), qMin(520, parent->height() - 40)));
        // Preselects the suggested name inside the chosen folder; the user can still change both.
        dialog->selectFile(QDir(folder).filePath(suggestedName));
        // open() returns at once, unlike exec(), so the wait below runs in the ordinary event loop
        // and not in a nested one.
        dialog->open();
        // Not WA_DeleteOnClose: with it the awaited finished signal never resumes us.
        auto wait = nextSignal(dialog.data(), &QDialog::finished);
        // A wait that ends without a value counts as a cancel.
        const int result = (co_await wait).value_or(QDialog::Rejected);
        if (!dialog)
            co_return std::nullopt;
        const QStringList files = dialog->selectedFiles();
        // The dialog does not delete itself on closing, so it is released here, on the accepted
        // and the cancelled path alike.
        dialog->deleteLater();
        if (result != QDialog::Accepted || files.isEmpty())
            co_return std::nullopt;
        co_return files.constFirst();
    }
};
}

void DialogUtils::setRootWindow(QWidget* window) { state().root = window; }

void DialogUtils::setNoticePresenter(NoticePresenter presenter) { state().notices = std::move(presenter); }
QWidget* DialogUtils::rootWindow() { return state().root; }
bool DialogUtils::canShowDialog() { return !state().root.isNull(); }

// Created on first use and kept until the program ends; the caller must not delete it.
UiBridge* DialogUtils::bridge()
{
    static DialogBridgeImpl impl;
    return &impl;
}

// The bridge's calls look up the root window, so it is set before the bridge is made available.
void DialogUtils::installBridge(QWidget* window)
{
    setRootWindow(window);
    UiBridge::install(bridge());
}

// Prefers the window the context lives in and falls back to the root window. The answer is null
// when there is neither, which callers have to check.
QWidget* DialogUtils::windowFor(QWidget* context)
{
    if (context && context->window())
        return context->window();
    return state().root;
}

// Takes over the content in either case. With a window it goes to a new host, and the call waits
// for that host to close; without one it is deleted here and the answer is Dismissed. Callers
// should therefore not use the card after the wait.
QCoro::Task<int> DialogUtils::showDialog(QWidget* content, ModalHost::Options options, QWidget* context)
{
    QWidget* window = windowFor(context);
    if (!window) {
        delete content;
        co_return ModalHost::Dismissed;
    }
    co_return co_await ModalHost::closed(new ModalHost(window, content, options));
}

QCoro::Task<void> DialogUtils::showErrorDialog(QString message, QString title, Callback onPressed)
{
    // Session-end messages and the text of an aborted request raise no box; the callback is not
    // run for them either.
    if (!canShowDialog() || isSessionEndText(message) || message == RequestAborted::abortedText())
        co_return;
    // The outcome is known now, so the overlay that covered the wait comes down before the box
    // goes up.
    hideLoadingDialog();
    // An older error box closed below ends without a press, so its own callback stays uncalled.
    QWidget* window = state().root;
    // One error box per window: a newer one replaces the older.
    for (ModalHost* h : ModalHost::openHosts(window))
        if (qobject_cast<AnimatedErrorDialog*>(h->content()))
            h->finish(ModalHost::Dismissed);
    auto* card = new AnimatedErrorDialog(title, message);
    // A window 1000 pixels high allows the text 700 before it scrolls.
    card->setMaxColumnHeight(int(window->height() * 0.7));
    // Asked before the card has a host of its own; afterwards the top dialog could be this very
    // box.
    closeWithOwner(card, ModalHost::topDialog(window));
    // Shared between the button's handler and this coroutine, because the card may be gone by the
    // time the wait ends.
    auto pressed = std::make_shared<bool>(false);
    QObject::connect(card, &AnimatedResultDialog::buttonPressed, card, [card, pressed] {
        *pressed = true;
        if (ModalHost* h = ModalHost::hostOf(card))
            h->finish(ModalHost::Accepted);
    });
    // The callback runs only after the box has closed, so it can raise a dialog of its own without
    // this one in the way.
    co_await showDialog(card);
    if (*pressed && onPressed)
        onPressed();
}

QCoro::Task<void> DialogUtils::showSuccessDialog(QString message, QString title, bool autoClose, Callback onPressed,
                                                 std::optional<QString> warningMessage)
{
    if (!canShowDialog())
        co_return;
    hideLoadingDialog();
    // The warning is passed on as it is; the card shows a box for it only when it is not blank.
    auto* card = new AnimatedSuccessDialog(title, message, warningMessage);
    auto pressed = std::make_shared<bool>(false);
    QObject::connect(card, &AnimatedResultDialog::buttonPressed, card, [card, pressed] {
        *pressed = true;
        if (ModalHost* h = ModalHost::hostOf(card))
            h->finish(ModalHost::Accepted);
    });
    if (autoClose) {
        // Closes this dialog (not whatever happens to be on top) unless it is gone already.
        QTimer::singleShot(DialogTimings::get().successAutoClose, card, [card, pressed] {
            // An automatic close counts as a press, so onPressed runs as if the button had been
            // used. A host that is already closing keeps the result it was given. The timer has
            // the card as its context and lapses when the card is deleted first.
            ModalHost* h = ModalHost::hostOf(card);
            if (h && !h->isClosing() && DialogUtils::isDialogOpen()) {
                *pressed = true;
                h->finish(ModalHost::Accepted);
            }
        });
    }
    co_await showDialog(card);
    // Stays false when the box was dismissed in some other way, and the callback is then skipped.
    if (*pressed && onPressed)
        onPressed();
}

QCoro::Task<void> DialogUtils::showSavedFileDialog(QString message, QString path)
{
    if (!canShowDialog())
        co_return;
    hideLoadingDialog();
    auto* card = new AnimatedSuccessDialog(QStringLiteral("Success"), message);
    // The folder part of the path: "/data/out/report.pdf" gives "/data/out".
    const QString folder = QFileInfo(path).absolutePath();
    auto* open = new QPushButton(QStringLiteral("Open File"));
    open->setObjectName(QStringLiteral("openFileButton"));
    auto* show = new QPushButton(QStringLiteral("Show in Folder"));
    show->setObjectName(QStringLiteral("showFolderButton"));
    const QColor green = Material::green;
    for (QPushButton* b : {open, show}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; background: transparent;"
                                        " color: %1; padding: 8px 12px; }")
                             .arg(green.name()));
    }
    // The card's layout takes ownership of both buttons, which have no parent until here.
    card->addActions({open, show});
    offerToOpen(card, open, path);
    offerToOpen(card, show, folder);
    // No pressed flag is needed here, since this dialog has no callback to run.
    QObject::connect(card, &AnimatedResultDialog::buttonPressed, card, [card] { acceptCard(card); });
    co_await showDialog(card);
}

void DialogUtils::showLoadingOverlay(QString text, bool observable, std::chrono::milliseconds autoHide)
{
    if (!canShowDialog())
        return;
    // Keeps to one overlay at a time. This has to come before the state below is filled, because
    // it clears the flag and pointers of the previous overlay.
    hideLoadingDialog();
    State& s = state();
    s.loadingShowing = true;
    auto* card = new LoadingCard(text, observable);
    ModalHost::Options options;
    // A click beside the card must not end the overlay; it stays until it is hidden by a call or
    // by the timer.
    options.barrierDismissible = false;
    options.isOverlay = true;
    s.loadingCard = card;
    s.loadingHost = new ModalHost(s.root, card, options);
    // A child of the host, so it goes with its overlay and cannot fire after that.
    auto* timer = new QTimer(s.loadingHost);
    timer->setSingleShot(true);
    // The handler hides whatever overlay is current. That is this timer's own, because replacing
    // an overlay stops the older timer first.
    QObject::connect(timer, &QTimer::timeout, [] {
        if (state().loadingShowing)
            hideLoadingDialog();
    });
    timer->start(autoHide);
    s.loadingTimer = timer;
}

// Differs from the observable form in the flag given to the card and in the time until it hides by
// itself.
void DialogUtils::loadingDialog(QString text)
{
    showLoadingOverlay(std::move(text), false, DialogTimings::get().loadingAutoHide);
}

void DialogUtils::showObservableLoadingDialog(QString text)
{
    showLoadingOverlay(std::move(text), true, DialogTimings::get().observableLoadingAutoHide);
}

void DialogUtils::setLoadingText(QString text)
{
    // Without an overlay the text is dropped and not kept for the next one.
    if (state().loadingCard)
        state().loadingCard->setText(text);
}

// Can be called with nothing showing, which is why the other dialogs call it without asking first.
void DialogUtils::hideLoadingDialog()
{
    State& s = state();
    // Stopped before the host is finished, so a timer of an overlay on its way out cannot hide a
    // newer one.
    if (s.loadingTimer)
        s.loadingTimer->stop();
    s.loadingTimer = nullptr;
    if (s.loadingHost)
        s.loadingHost->finish(ModalHost::Dismissed);
    // Forgotten at once, even if the host still takes time to go, so later text changes no longer
    // reach the old card.
    s.loadingHost = nullptr;
    s.loadingCard = nullptr;
    s.loadingShowing = false;
}

bool DialogUtils::isLoadingShowing() { return state().loadingShowing; }
QString DialogUtils::loadingText() { return state().loadingCard ? state().loadingCard->text() : QString(); }

QCoro::Task<std::optional<bool>> DialogUtils::showConfirmDialog(QString confirmText, QString message, QString title,
                                                                QString cancelText, QColor confirmColour)
{
    if (!canShowDialog())
        co_return std::nullopt;
    QPushButton *cancel = nullptr, *confirm = nullptr;
    // Red marks a destructive answer: Enter then cancels.
    const QColor colour = confirmColour.isValid() ? confirmColour : QColor(Material::red);
    // A caller that passes exactly this red gets the same default button as one that passes no
    // colour: Enter cancels. With another valid colour Enter confirms.
    Card* card = alertCard(title, message, cancelText, confirmText, &cancel, &confirm, colour,
                           colour != QColor(Material::red));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { ModalHost::hostOf(card)->finish(ModalHost::Rejected); });
    QObject::connect(confirm, &QPushButton::clicked, card, [card] { ModalHost::hostOf(card)->finish(ModalHost::Accepted); });
    const int result = co_await showDialog(card);
    // Three outcomes: true for confirm, false for cancel, and none when the question was closed
    // unanswered.
    if (result == ModalHost::Dismissed)
        co_return std::nullopt;
    co_return result == ModalHost::Accepted;
}

QCoro::Task<bool> DialogUtils::confirmDiscardChanges(QWidget* context, QString message)
{
    // With no window to ask in, the answer is false and the edits are kept.
    if (!windowFor(context))
        co_return false;
    QPushButton *keep = nullptr, *discard = nullptr;
    Card* card = alertCard(QStringLiteral("Discard Changes?"), message, QStringLiteral("Keep Editing"),
                           QStringLiteral("Discard"), &keep, &discard);
    // Replaces the name alertCard() gave, so this question can be told apart from an ordinary
    // confirmation.
    card->setObjectName(QStringLiteral("DiscardChangesDialog"));
    QObject::connect(keep, &QPushButton::clicked, card, [card] { ModalHost::hostOf(card)->finish(ModalHost::Rejected); });
    QObject::connect(discard, &QPushButton::clicked, card, [card] { ModalHost::hostOf(card)->finish(ModalHost::Accepted); });
    const int result = co_await showDialog(card, {}, context);
    // Only the discard button gives true. Keeping, dismissing and losing the window all read as
    // "keep editing".
    co_return result == ModalHost::Accepted;
}

QCoro::Task<void> DialogUtils::showLogoutConfirmationDialog(QWidget* context)
{
    if (!windowFor(context))
        co_return;
    const AppTheme theme = ThemeController::current();
    const bool dark = theme.dark;
    auto* card = new Card();
    card->setObjectName(QStringLiteral("LogoutConfirmationDialog"));
    card->setRadius(24);
    card->setFill(theme.pageBackground);
    card->setBorder(dark ? Material::grey800 : Material::grey200);
    card->setShadow(Material::withOpacity(Material::black, 0.15), QPointF(0, 15), 30);
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 32);
    outer->setSpacing(24);
    QVBoxLayout* column = messageColumn(card, outer, QMargins(32, 32, 32, 0), 16);
    QWidget* textPart = column->parentWidget();

    auto* badge = new QLabel(textPart);
    badge->setTextFormat(Qt::PlainText);
    // The radius of 40 in the style below turns this square of 80 into a circle.
    badge->setFixedSize(80, 80);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(Icons::pixmap(QStringLiteral("logout"), Material::red, 40, card->devicePixelRatioF()));
    // HexArgb carries the 10 % opacity into the style sheet; the plain name() would drop it and
    // give a solid red.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 40px;")
                             .arg(Material::withOpacity(Material::red, 0.1).name(QColor::HexArgb)));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title = new PlainLabel(QStringLiteral("Log Out"), textPart);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->styled(24, 700, theme.textPrimary);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* text = new PlainLabel(QStringLiteral("Are you sure you want to log out of your account?"), textPart);
    text->setObjectName(QStringLiteral("dialogMessage"));
    text->styled(16, 400, Material::grey600);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(32, 0, 32, 0);
    row->setSpacing(16);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), card);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFixedHeight(54);
    cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                         " border-radius: 14px; }")
                              .arg((dark ? Material::white : Material::black).name(),
                                   (dark ? Material::grey700 : Material::grey300).name()));
    auto* confirm = new QPushButton(QStringLiteral("Log Out"), card);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setFixedHeight(54);
    confirm->setStyleSheet(redButtonStyle(14));
    // The user asked to sign out: Enter does it (nothing is lost by it).
    confirm->setDefault(true);
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    outer->addLayout(row);
    for (QPushButton* b : {cancel, confirm})
        b->setFont(AppFonts::font(15, 600));
    // Equal limits fix the card at a width of 450.
    MessageFit::install(card, qobject_cast<QScrollArea*>(textPart->parentWidget()->parentWidget()), limits(450, 450));

    QObject::connect(cancel, &QPushButton::clicked, card, [card] { ModalHost::hostOf(card)->finish(ModalHost::Rejected); });
    QObject::connect(confirm, &QPushButton::clicked, card, [card] { ModalHost::hostOf(card)->finish(ModalHost::Accepted); });
    const int result = co_await showDialog(card, {}, context);
    if (result != ModalHost::Accepted)
        co_return;

    // Raised after the question has closed, and covers the wait for the sign-out.
    loadingDialog(QStringLiteral("Signing out..."));
    // The exception is stored, not dealt with in the catch block, so the overlay comes down on
    // both paths before anything is logged.
    std::exception_ptr failure;
    try {
        // A missing gateway takes the same way out as a failed sign-out.
        AuthGateway* auth = Registry::instance().tryFind<AuthGateway>();
        if (!auth)
            throw std::runtime_error("no signed-in session is registered");
        co_await auth->logout();
    } catch (...) {
        failure = std::current_exception();
    }
    hideLoadingDialog();
    // A failure ends in the log and raises no dialog here. URLs are stripped from the text before
    // it is written.
    if (failure)
        logLine(QStringLiteral("Error during logout: ")
                + stripUrls(ApiResponseHandler::extractErrorMessage(failure, QStringLiteral("unknown error"))));
}

namespace {
// The warning on screen, so activity closes that one and no other dialog.
QPointer<QWidget>& sessionExpiryCard()
{
    // Turns null when the card is deleted, so a warning that is gone reads as no warning.
    static QPointer<QWidget> card;
    return card;
}
}

void DialogUtils::closeSessionExpiryDialog()
{
    // Does nothing when no warning is up or its card sits in no host. The dialog ends as
    // Dismissed; whether a callback runs is up to the card.
    if (QWidget* card = sessionExpiryCard())
        if (ModalHost* h = ModalHost::hostOf(card))
            h->finish(ModalHost::Dismissed);
}

QCoro::Task<void> DialogUtils::showSessionExpiryDialog(std::chrono::milliseconds remaining, Callback logout,
                                                       Callback stay)
{
    // The warning is not stacked on another dialog: with one open, the call returns without
    // creating the card.
    if (!canShowDialog() || isDialogOpen())
        co_return;
    auto* card = new SessionExpiryDialog(remaining, std::move(logout), std::move(stay));
    // Recorded before the wait, so closeSessionExpiryDialog() can find the card while this
    // coroutine is suspended.
    sessionExpiryCard() = card;
    QObject::connect(card, &SessionExpiryDialog::closeRequested, card, [card] {
        if (ModalHost* h = ModalHost::hostOf(card))
            h->finish(ModalHost::Accepted);
    });
    ModalHost::Options options;
    // A click beside the card does not close it, so the warning is not lost to a stray tap.
    options.barrierDismissible = false;
    co_await showDialog(card, options);
}

AdaptiveFormDialogLayout DialogUtils::adaptiveFormLayout(const QWidget* context, qreal maxWidth, qreal minWidth)
{
    const double width = Responsive::screenWidth(context);
    const double height = Responsive::screenHeight(context);
    AdaptiveFormDialogLayout layout;
    // Mobile and tablet forms fill the screen, and both width limits are ignored.
    if (Responsive::isMobile(context) || Responsive::isTablet(context)) {
        layout.isFullScreen = true;
        layout.width = width;
        layout.height = height;
        layout.insetPadding = QMargins(0, 0, 0, 0);
        layout.shapeCornerRadius = 0;
        layout.titlePadding = QMargins(20, 20, 20, 8);
    } else {
        layout.isFullScreen = false;
        // The 32 are the two side insets of 16. With limits of 400 and 600, a screen of 1000 gives
        // 600 and one of 420 gives 400, as 388 is below the minimum. The inner max keeps the upper
        // bound from falling below the lower one, which std::clamp requires. The height is left at
        // the layout's own default.
        layout.width = std::clamp(width - 32, minWidth, std::max(minWidth, maxWidth));
        layout.insetPadding = QMargins(16, 24, 16, 24);
    }
    return layout;
}

bool DialogUtils::isDialogOpen() { return ModalHost::topDialog(state().root) != nullptr; }

// Ends the top dialog as Dismissed, which a waiting confirm question reports as no answer.
void DialogUtils::closeTopDialog()
{
    if (ModalHost* h = ModalHost::topDialog(state().root))
        h->finish(ModalHost::Dismissed);
}
