#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// How widget-free code (controllers, services) reaches the shared dialogs.
// The UI installs the real one once the window exists; until then (and in
// controller tests, unless a test installs a recorder) nothing is shown and
// every call completes at once, as when the dialog facility cannot show.
class UiBridge {
public:
    using Callback = std::function<void()>;
    virtual ~UiBridge() = default;

    static UiBridge* current();
    // Installs a bridge (not owned); nullptr removes it.
    static void install(UiBridge* bridge);

    virtual QCoro::Task<void> showErrorDialog(QString message, QString title, Callback onPressed) = 0;
    virtual QCoro::Task<void> showSuccessDialog(QString message, QString title, bool autoClose, Callback onPressed,
                                                std::optional<QString> warningMessage) = 0;
    virtual void loadingDialog(QString text) = 0;
    // A loading overlay whose text follows later setLoadingText calls.
    virtual void showObservableLoadingDialog(QString text) = 0;
    virtual void setLoadingText(QString text) = 0;
    virtual void hideLoadingDialog() = 0;
    virtual QCoro::Task<std::optional<bool>> showConfirmDialog(QString confirmText, QString message, QString title,
                                                               QString cancelText) = 0;
    virtual QCoro::Task<void> showSessionExpiryDialog(std::chrono::milliseconds remaining, Callback logout,
                                                      Callback stay) = 0;
    // Closes the session-expiry warning when it is showing, and nothing else;
    // its countdown stops without calling either action.
    virtual void closeSessionExpiryDialog() {}
    // A dialog is open now.
    virtual bool isDialogOpen() const = 0;
    // Closes the topmost open dialog.
    virtual void closeTopDialog() = 0;
    // A pop-up notice at the window's edge (title, body, optional click
    // action), with its card's gradient as colour names ("#00897b", first to
    // last) and an icon of the icon set; empty ones take the notice's own.
    virtual void showCustomNotification(QString title, QString message, Callback onTap,
                                        QStringList gradientColors = {}, QString icon = {})
    {
    }
    // A short notice at the window's foot that goes by itself (none: the
    // kit's snack-bar time); `leadingDot` puts a small white dot before the text.
    enum class SnackKind { Info, Success, Warning, Error };
    virtual void showSnackBar(QString text, SnackKind kind, std::optional<std::chrono::milliseconds> duration,
                              bool leadingDot)
    {
    }
    // Navigation requests from controllers go through the root router; this
    // is only for moving the keyboard focus or raising the window.
    virtual void raiseWindow() {}
    // The save-file dialog: the chosen path, or none when the user cancelled
    // (also the answer when no window can show it).
    virtual QCoro::Task<std::optional<QString>> getSaveFileName(QString title, QString suggestedName, QString filter)
    {
        co_return std::nullopt;
    }
    // A file was saved at `path`: the success message, with a way to open
    // the file or its folder where the window can offer one.
    virtual QCoro::Task<void> showSavedFile(QString message, QString path)
    {
        Q_UNUSED(path);
        co_await showSuccessDialog(std::move(message), QStringLiteral("Success"), false, {}, std::nullopt);
    }
};

// Words shown when a failure text says the session is gone: never shown,
// the sign-out has already taken the user to the login page.
bool isSessionEndText(const QString& text);

// Shows failures and successes through the installed bridge.
namespace ErrorUtils {
QCoro::Task<void> showError(std::exception_ptr error,
                            QString fallbackMessage = QStringLiteral("An unexpected error occurred."),
                            QString title = QStringLiteral("Error"));
QString getErrorMessage(std::exception_ptr error,
                        const QString& fallbackMessage = QStringLiteral("An unexpected error occurred."));
}

namespace SuccessUtils {
QCoro::Task<void> showSuccess(QString message, QString title = QStringLiteral("Success"));
}

namespace DialogBridge {
// Convenience wrappers that do nothing when no bridge is installed.
QCoro::Task<void> showErrorDialog(QString message, QString title = QStringLiteral("Error"),
                                  UiBridge::Callback onPressed = {});
QCoro::Task<void> showSuccessDialog(QString message, QString title = QStringLiteral("Success"), bool autoClose = false,
                                    UiBridge::Callback onPressed = {}, std::optional<QString> warningMessage = {});
void loadingDialog(QString text);
void showObservableLoadingDialog(QString text);
void setLoadingText(QString text);
void hideLoadingDialog();
QCoro::Task<void> showSessionExpiryDialog(std::chrono::milliseconds remaining, UiBridge::Callback logout,
                                          UiBridge::Callback stay);
bool isDialogOpen();
QCoro::Task<void> showSavedFile(QString message, QString path);
QCoro::Task<std::optional<bool>> showConfirmDialog(QString confirmText, QString message, QString title,
                                                   QString cancelText = QStringLiteral("Cancel"));
}
