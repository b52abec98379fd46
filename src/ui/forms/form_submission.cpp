#include "ui/forms/form_submission.h"

#include "foundation/dialogs/ui_bridge.h"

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
        if (!isSessionEndText(text))
            out.message = text;
    }
    co_return out;
}

} // namespace FormSubmission
