/*
 * Asks for a confirmation and runs the action while the dialog stays open. Pressing confirm starts
 * a separate coroutine, which puts the action's answer into shared state and then finishes the
 * modal host. That ends the wait in ask(), which returns the shared answer and ignores the host's
 * result code. Closing the dialog in another way ends the same wait with no answer stored.
 */
#include "ui/dialogs/busy_confirm_dialog.h"

#include "foundation/async.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace BusyConfirm {

// Closing the dialog does not cancel an action under way: it runs on, and the caller gets none.
QCoro::Task<std::optional<bool>> ask(QWidget* context, Options options, std::function<QCoro::Task<bool>()> action)
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(options.objectName);
    content->setMinimumWidth(340);
    content->setMaximumWidth(440);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(12);
    auto* title = PlainLabel::make(options.title, 18, 700, theme.textPrimary, QStringLiteral("confirmTitle"));
    col->addWidget(title);
    auto* message = PlainLabel::make(options.message, 14, 400, theme.textPrimary, QStringLiteral("confirmMessage"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    col->addWidget(message);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(options.cancelText);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    cancel->setFlat(true);
    buttons->addWidget(cancel);
    auto* confirm = new BusyButton(options.confirmText);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setSpinner(20, Qt::white, 2);
    UiKit::styleFilledButton(confirm, options.confirmColour.isValid() ? options.confirmColour : theme.primary);
    buttons->addWidget(confirm);
    col->addLayout(buttons);
    UiKit::dialogSurface(content, options.objectName, options.title);

    // Shared, because the action's coroutine can outlive this one and still writes to both values.
    auto answer = std::make_shared<std::optional<bool>>();
    // Busy while its own action runs, or while the caller's flag holds.
    auto running = std::make_shared<bool>(false);
    const std::function<bool()> busy = options.busy;
    // Joins both sources, so a change of the caller's flag does not clear the ring while the
    // action here runs.
    const std::function<void()> follow = [confirm, running, busy] { confirm->setBusy(*running || (busy && busy())); };
    if (busy) {
        follow();
        if (options.watchBusy)
            options.watchBusy(confirm, follow);
    }
    QPointer<QWidget> guard(content);
    QObject::connect(cancel, &QPushButton::clicked, content, [guard] {
        if (ModalHost* host = guard ? ModalHost::hostOf(guard) : nullptr)
            host->finish(ModalHost::Rejected);
    });
    QObject::connect(confirm, &QPushButton::clicked, content, [guard, confirm, answer, running, action] {
        // One answer per dialog: a click is ignored while either source is busy and after the
        // action has answered.
        if (confirm->isBusy() || answer->has_value() || *running)
            return;
        *running = true;
        confirm->setBusy(true);
        // All it needs comes in as parameters, which are copied into the coroutine's frame;
        // captures would die with the temporary lambda.
        fireAndForget([](QPointer<QWidget> guard, BusyButton* confirm, std::shared_ptr<std::optional<bool>> answer,
                         std::shared_ptr<bool> running, std::function<QCoro::Task<bool>()> action) -> QCoro::Task<void> {
            const bool done = co_await action();
            *answer = done;
            *running = false;
            if (!guard)
                co_return;
            // The button is a child of the content, so the guard checked above covers it too.
            confirm->setBusy(false);
            if (ModalHost* host = ModalHost::hostOf(guard))
                host->finish(ModalHost::Accepted);
        }(guard, confirm, answer, running, action), "BusyConfirm");
    });
    ModalHost::Options o;
    o.barrierDismissible = true;
    co_await DialogUtils::showDialog(content, o, context);
    co_return *answer;
}

} // namespace BusyConfirm
