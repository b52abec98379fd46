/*
 * Runs one controller change from busy mark to result dialog. run() works on a copy that lives in
 * the coroutine frame: it takes the guard, awaits the request, then either shows the failure or
 * walks the added steps in order. The owner is watched through a QPointer and checked again after
 * waits, because the guard and the steps reach into its memory.
 */
#include "foundation/controller/change_operation.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"

ChangeGuard ChangeGuard::flag(bool* flag, std::function<void()> changed)
{
    ChangeGuard g;
    g._isHeld = [flag] { return *flag; };
    g._set = [flag, changed = std::move(changed)](bool value) {
        // An unchanged value returns early, so `changed` reports real transitions only.
        if (*flag == value)
            return;
        *flag = value;
        if (changed)
            changed();
    };
    return g;
}

ChangeGuard ChangeGuard::key(QSet<QString>* running, QString key, std::function<void()> changed)
{
    ChangeGuard g;
    // Both functions stay empty, so isHeld() is false and hold() and release() do nothing.
    if (key.isEmpty())
        return g;
    g._isHeld = [running, key] { return running->contains(key); };
    g._set = [running, key, changed = std::move(changed)](bool value) {
        if (value)
            running->insert(key);
        else
            running->remove(key);
        if (changed)
            changed();
    };
    return g;
}

bool ChangeGuard::isHeld() const { return _isHeld && _isHeld(); }

void ChangeGuard::hold()
{
    if (!_set || _holding)
        return;
    _holding = true;
    _set(true);
}

void ChangeGuard::release()
{
    // Only the guard that took the mark gives it back. After an early release, a second press may
    // hold the same flag, and further releases here leave that one alone.
    if (!_set || !_holding)
        return;
    _holding = false;
    _set(false);
}

ChangeOperation::ChangeOperation(QObject* owner, QString tag) : _owner(owner), _tag(std::move(tag)) {}

ChangeOperation& ChangeOperation::then(Call call)
{
    _after.append({After::Kind::Call, std::move(call), {}, false});
    return *this;
}

ChangeOperation& ChangeOperation::thenAwait(Step step)
{
    _after.append({After::Kind::Await, {}, std::move(step), true});
    return *this;
}

ChangeOperation& ChangeOperation::thenSuccess(bool awaited)
{
    _after.append({After::Kind::Success, {}, {}, awaited});
    return *this;
}

QString ChangeOperation::messageOr(const std::optional<QString>& message, const QString& fallback)
{
    return message && !message->isEmpty() ? *message : fallback;
}

// The copy lets the caller's operation go out of scope while the request is still running.
QCoro::Task<bool> ChangeOperation::run() const { return runCopy(*this); }

QCoro::Task<void> ChangeOperation::showFailure(std::exception_ptr failure, const ChangeReply& reply) const
{
    // No exception means the server refused, so its own message and title come first. This is not
    // a coroutine: it picks a dialog and returns its task, leaving the caller to await or detach
    // it.
    if (!failure)
        return DialogBridge::showErrorDialog(messageOr(reply.message, refusedText), reply.title.value_or(errorTitle));
    if (isRequestAborted(failure))
        return finishedTask();
    // Tested before the prefix, so raw text wins and failureFallback plays no part.
    if (rawFailureText)
        return DialogBridge::showErrorDialog(failurePrefix + describeFailure(failure), errorTitle);
    if (failurePrefix.isEmpty())
        return ErrorUtils::showError(failure, failureFallback, errorTitle);
    return DialogBridge::showErrorDialog(failurePrefix + ErrorUtils::getErrorMessage(failure, failureFallback),
                                         errorTitle);
}

QCoro::Task<bool> ChangeOperation::runCopy(ChangeOperation op)
{
    if (op.guard.isHeld())
        co_return false;
    const QPointer<QObject> self = op._owner;
    if (!self)
        co_return false;
    op.guard.hold();
    const bool overlay = !op.loadingText.isEmpty();
    if (overlay)
        DialogBridge::loadingDialog(op.loadingText);
    std::exception_ptr failure;
    ChangeReply reply;
    try {
        // Without a request the default reply counts as accepted, and the success steps run
        // straight away.
        if (op.request)
            reply = co_await op.request();
    } catch (...) {
        // Kept for later because C++ allows no co_await inside a handler, and the overlay has to
        // be hidden on both outcomes.
        failure = std::current_exception();
    }
    if (overlay)
        DialogBridge::hideLoadingDialog();
    // The answer is false even if the server accepted the change, as the outcome can no longer be
    // shown.
    if (!self && !op.reportWhenOwnerGone)
        co_return false;
    // From here a new press may start while this operation's dialogs and steps go on.
    if (self && op.releaseAfterRequest)
        op.guard.release();

    if (failure || !reply.accepted) {
        if (op.awaitFailureDialog) {
            co_await op.showFailure(failure, reply);
        } else {
            // The mark goes back before the dialog opens, so the user can retry while it is still
            // showing.
            if (self)
                op.guard.release();
            fireAndForget(op.showFailure(failure, reply), op._tag);
        }
        // The owner may have gone while the dialog was awaited, hence the new check; after an
        // earlier release this does nothing.
        if (self)
            op.guard.release();
        if (failure && op.raiseAfterFailure)
            std::rethrow_exception(failure);
        co_return false;
    }

    // A reply with an empty message and the successText "Saved" gives "Saved"; with
    // successFromServer false, the server's text is ignored.
    const QString successText = op.successFromServer ? messageOr(reply.message, op.successText) : op.successText;
    const bool autoClose = op.successClosesItself;
    std::exception_ptr stepFailure;
    try {
        for (const After& after : op._after) {
            // An awaited step can outlast the owner. The change itself went through, so the answer
            // is true although the remaining steps are dropped.
            if (!self && !op.reportWhenOwnerGone)
                co_return true;
            switch (after.kind) {
            case After::Kind::Call:
                // With reportWhenOwnerGone the loop goes on without the owner, and calls and
                // awaited steps are skipped one by one while the success dialog still appears.
                if (self && after.call)
                    after.call();
                break;
            case After::Kind::Await:
                if (self && after.step)
                    co_await after.step();
                break;
            case After::Kind::Success:
                if (after.awaited)
                    co_await DialogBridge::showSuccessDialog(successText, op.successTitle, autoClose, {}, reply.warning);
                else
                    fireAndForget(DialogBridge::showSuccessDialog(successText, op.successTitle, autoClose, {},
                                                                  reply.warning),
                                  op._tag);
                break;
            }
        }
    } catch (...) {
        // Held back so that the mark is released before the raise reaches the caller; the steps
        // after the failing one do not run.
        stepFailure = std::current_exception();
    }
    if (self)
        op.guard.release();
    if (stepFailure)
        std::rethrow_exception(stepFailure);
    co_return true;
}
