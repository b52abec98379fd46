#pragma once

#include <QString>

class QAbstractButton;
class QKeyEvent;
class QWidget;
#include <functional>
#include <qcoro/qcorotask.h>

// How a form's submission ended, shared by FormDialog and FormPage.
namespace FormSubmission {

// Answers false when it failed and has reported the failure itself (a
// controller that shows its own error dialog); raises for other failures.
using Run = std::function<QCoro::Task<bool>()>;

struct Outcome {
    bool ok = false;
    // The failure's text to show; empty when there is nothing to show (the
    // submission reported it itself, or the session ended).
    QString message{};
};

QCoro::Task<Outcome> run(Run submission, QString fallbackMessage);

// Enter in an editable one-line field (a line edit or spin box) of `form`
// while `submit` can be pressed: the form's submission, as the button's press.
bool entersSubmission(const QWidget* form, const QKeyEvent* event, const QAbstractButton* submit);

} // namespace FormSubmission
