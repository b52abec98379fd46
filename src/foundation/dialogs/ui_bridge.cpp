/*
 * Passes dialog requests on to one process-wide UiBridge pointer, read afresh at each call. A
 * failure travels from ErrorUtils through DialogBridge to the bridge, and is dropped on the way
 * when it is an aborted request or its text tells of an ended session. Successes and loading texts
 * are forwarded unfiltered.
 */
#include "foundation/dialogs/ui_bridge.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_response_handler.h"

namespace {
// Returns a reference so that install() can assign through the same function that current() reads
// from.
UiBridge*& slot()
{
    static UiBridge* bridge = nullptr;
    return bridge;
}
}

UiBridge* UiBridge::current() { return slot(); }
void UiBridge::install(UiBridge* bridge) { slot() = bridge; }

bool isSessionEndText(const QString& text)
{
    // The phrases may stand anywhere and in any letter case: "Error: Session Expired, log in"
    // matches.
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("session expired")) || lower.contains(QLatin1String("unauthorized"))
        || lower.contains(QLatin1String("authentication required"));
}

namespace ErrorUtils {
QString getErrorMessage(std::exception_ptr error, const QString& fallbackMessage)
{
    return ApiResponseHandler::extractErrorMessage(error, fallbackMessage);
}

QCoro::Task<void> showError(std::exception_ptr error, QString fallbackMessage, QString title)
{
    // A request stopped with its owner failed nobody.
    if (isRequestAborted(error))
        co_return;
    const QString text = getErrorMessage(error, fallbackMessage);
    // Tests the extracted text, not the exception's type, so a session end is recognised whatever
    // exception carried it.
    if (isSessionEndText(text))
        co_return;
    co_await DialogBridge::showErrorDialog(text, title);
}
}

namespace SuccessUtils {
QCoro::Task<void> showSuccess(QString message, QString title)
{
    co_await DialogBridge::showSuccessDialog(message, title);
}
}

namespace DialogBridge {
QCoro::Task<void> showErrorDialog(QString message, QString title, UiBridge::Callback onPressed)
{
    // Repeats the filter for callers that bring a bare text and no exception; an aborted request
    // can then be told only by its exact wording. onPressed is not called for a dropped message.
    if (isSessionEndText(message) || message == RequestAborted::abortedText())
        co_return;
    if (auto* b = UiBridge::current())
        co_await b->showErrorDialog(std::move(message), std::move(title), std::move(onPressed));
}

QCoro::Task<void> showSuccessDialog(QString message, QString title, bool autoClose, UiBridge::Callback onPressed,
                                    std::optional<QString> warningMessage)
{
    if (auto* b = UiBridge::current())
        co_await b->showSuccessDialog(std::move(message), std::move(title), autoClose, std::move(onPressed),
                                      std::move(warningMessage));
}

QCoro::Task<void> showSavedFile(QString message, QString path)
{
    if (auto* b = UiBridge::current())
        co_await b->showSavedFile(std::move(message), std::move(path));
}

void loadingDialog(QString text)
{
    if (auto* b = UiBridge::current())
        b->loadingDialog(std::move(text));
}

void showObservableLoadingDialog(QString text)
{
    if (auto* b = UiBridge::current())
        b->showObservableLoadingDialog(std::move(text));
}

void setLoadingText(QString text)
{
    if (auto* b = UiBridge::current())
        b->setLoadingText(std::move(text));
}

// Without a bridge neither callback runs, so completion alone does not mean that the user chose to
// stay or to log out.
QCoro::Task<void> showSessionExpiryDialog(std::chrono::milliseconds remaining, UiBridge::Callback logout,
                                          UiBridge::Callback stay)
{
    if (auto* b = UiBridge::current())
        co_await b->showSessionExpiryDialog(remaining, std::move(logout), std::move(stay));
}

bool isDialogOpen()
{
    auto* b = UiBridge::current();
    return b && b->isDialogOpen();
}

void hideLoadingDialog()
{
    if (auto* b = UiBridge::current())
        b->hideLoadingDialog();
}

QCoro::Task<std::optional<bool>> showConfirmDialog(QString confirmText, QString message, QString title,
                                                   QString cancelText)
{
    if (auto* b = UiBridge::current())
        co_return co_await b->showConfirmDialog(std::move(confirmText), std::move(message), std::move(title),
                                                std::move(cancelText));
    // No bridge gives no answer, which differs from an answer of false: callers must check that a
    // value is there before reading it.
    co_return std::nullopt;
}
}
