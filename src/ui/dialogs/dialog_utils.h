#pragma once

#include "foundation/dialogs/ui_bridge.h"
#include "ui/dialogs/modal_host.h"

#include <QMargins>
#include <QPointer>
#include <QColor>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// How a create or edit dialog frames itself: the whole window below the
// desktop width class, a centred box otherwise.
struct AdaptiveFormDialogLayout {
    bool isFullScreen = false;
    qreal width = 0;
    std::optional<qreal> height{};
    QMargins insetPadding{};
    // Set only when full screen: square corners, no border.
    std::optional<qreal> shapeCornerRadius{};
    std::optional<QMargins> titlePadding{};
};

// The shared dialogs, shown as modal layers inside the application window.
// Before a root window is set nothing is shown and every call completes at once.
class DialogUtils {
public:
    using Callback = std::function<void()>;

    static void setRootWindow(QWidget* window);
    static QWidget* rootWindow();
    static bool canShowDialog();
    // The bridge widget-free code reaches these dialogs through (installed by
    // installBridge, which also sets the root window).
    static UiBridge* bridge();
    static void installBridge(QWidget* window);
    // Shows a pop-up notice. The shell sets it at start-up; without one the
    // bridge's notices show nothing.
    // The gradient comes as colour names and the icon as a name of the icon
    // set; empty ones take the notice's own.
    using NoticePresenter = std::function<void(QString title, QString message, Callback onTap,
                                               QList<QColor> gradientColors, QString icon)>;
    static void setNoticePresenter(NoticePresenter presenter);

    static QCoro::Task<void> showErrorDialog(QString message, QString title = QStringLiteral("Error"),
                                             Callback onPressed = {});
    static QCoro::Task<void> showSuccessDialog(QString message, QString title = QStringLiteral("Success"),
                                               bool autoClose = false, Callback onPressed = {},
                                               std::optional<QString> warningMessage = std::nullopt);
    // The success of a saved file: "Open File" and "Show in Folder" under the
    // message (through the desktop's own handlers), OK closes.
    static QCoro::Task<void> showSavedFileDialog(QString message, QString path);

    static void loadingDialog(QString text);
    // A loading overlay whose text later setLoadingText calls change.
    static void showObservableLoadingDialog(QString text);
    static void setLoadingText(QString text);
    static void hideLoadingDialog();
    static bool isLoadingShowing();
    static QString loadingText();

    // True for confirm, false for cancel, none for a dismissal outside. The
    // confirm button is red unless another colour is given.
    static QCoro::Task<std::optional<bool>> showConfirmDialog(QString confirmText, QString message, QString title,
                                                              QString cancelText = QStringLiteral("Cancel"),
                                                              QColor confirmColour = QColor());
    // True only when "Discard" was pressed.
    static QCoro::Task<bool> confirmDiscardChanges(QWidget* context, QString message);
    static QCoro::Task<void> showLogoutConfirmationDialog(QWidget* context);
    // Closes the session warning when it shows; its countdown stops without acting.
    static void closeSessionExpiryDialog();
    static QCoro::Task<void> showSessionExpiryDialog(std::chrono::milliseconds remaining, Callback logout,
                                                     Callback stay);

    static AdaptiveFormDialogLayout adaptiveFormLayout(const QWidget* context, qreal maxWidth = 560,
                                                       qreal minWidth = 280);

    // Any dialog (not the loading overlay) is open.
    static bool isDialogOpen();
    static void closeTopDialog();

    // Shows any content as a modal layer of the window of `context` (or the
    // root window) and completes with the result it closed with (a
    // ModalHost::Result or the content's own code). Content closes itself
    // with ModalHost::hostOf(content)->finish(code).
    static QCoro::Task<int> showDialog(QWidget* content, ModalHost::Options options = {},
                                       QWidget* context = nullptr);

private:
    static QWidget* windowFor(QWidget* context);
    static void showLoadingOverlay(QString text, bool observable, std::chrono::milliseconds autoHide);
};
