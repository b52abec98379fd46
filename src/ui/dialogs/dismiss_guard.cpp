/*
 * Routes Escape and presses outside a dialog's content into one close request. An event filter on
 * the modal host catches both; the request is then dropped, handed to a substitute action, closed
 * at once, or put to the user as a discard question. That answer arrives in a coroutine that may
 * outlive the guard, so it holds QPointers.
 */
#include "ui/dialogs/dismiss_guard.h"

#include "foundation/async.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"

#include <QKeyEvent>
#include <QMouseEvent>

DismissGuard* DismissGuard::install(QWidget* content, Checks checks)
{
    ModalHost* host = ModalHost::hostOf(content);
    if (!host)
        return nullptr;
    // The host becomes the QObject parent, so the guard is deleted with it.
    return new DismissGuard(host, content, std::move(checks));
}

DismissGuard::DismissGuard(QWidget* host, QWidget* content, Checks checks)
    : QObject(host), _host(host), _content(content), _checks(std::move(checks))
{
    host->installEventFilter(this);
}

bool DismissGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != _host || !_content)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!_content->geometry().contains(mouse->position().toPoint()) && _checks.outsideCloses)
            request();
        // Consumed even when outside presses don't close, so the host never handles a press
        // itself.
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        request();
        return true;
    }
    return false;
}

namespace {
QCoro::Task<void> confirmThenClose(QPointer<DismissGuard> guard, QPointer<QWidget> content, QString message,
                                   bool* asking)
{
    const bool discard = co_await DialogUtils::confirmDiscardChanges(content, message);
    if (!guard)
        co_return;
    *asking = false;
    if (discard && content)
        if (ModalHost* host = ModalHost::hostOf(content))
            host->finish(ModalHost::Dismissed);
}
} // namespace

void DismissGuard::request()
{
    // A second Escape while the question is open must not stack another one.
    if (_asking || !_content || (_checks.busy && _checks.busy()))
        return;
    if (_checks.instead) {
        _checks.instead();
        return;
    }
    ModalHost* host = ModalHost::hostOf(_content);
    if (!host)
        return;
    // Without a hasChanges check the content counts as unchanged and closes unasked.
    if (!_checks.hasChanges || !_checks.hasChanges()) {
        host->finish(ModalHost::Dismissed);
        return;
    }
    _asking = true;
    // `_asking` is only touched after the guard was checked alive.
    fireAndForget(confirmThenClose(QPointer<DismissGuard>(this), _content, _checks.discardMessage, &_asking),
                  QStringLiteral("DismissGuard"));
}
