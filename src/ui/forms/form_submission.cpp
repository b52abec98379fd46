/*
 * Runs a form's submission coroutine, turning its result or exception into an Outcome, and decides
 * whether an Enter key press counts as pressing the submit button.
 */
#include "ui/forms/form_submission.h"

#include "foundation/dialogs/ui_bridge.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace FormSubmission {

QCoro::Task<Outcome> run(Run submission, QString fallbackMessage)
{
    std::exception_ptr failure;
    bool ok = false;
    try {
        ok = co_await submission();
    } catch (...) {
        failure = std::current_exception();
    }
    Outcome out;
    out.ok = ok && !failure;
    if (failure) {
        const QString text = ErrorUtils::getErrorMessage(failure, fallbackMessage);
        // ok is already false, so the caller still sees a failure, just one without text.
        if (!isSessionEndText(text))
            out.message = text;
    }
    co_return out;
}

bool entersSubmission(const QWidget* form, const QKeyEvent* event, const QAbstractButton* submit)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // Can be null when nothing has the focus; both casts then give null and singleLine is false.
    const QWidget* from = form->focusWidget();
    const auto* line = qobject_cast<const QLineEdit*>(from);
    const bool singleLine = (line && !line->isReadOnly()) || qobject_cast<const QAbstractSpinBox*>(from);
    return singleLine && form->isAncestorOf(from) && submit && submit->isVisible() && submit->isEnabled();
}

} // namespace FormSubmission
