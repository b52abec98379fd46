#pragma once

#include "ui/forms/form_dialog.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class PasswordChangeController;
class PasswordChangeMfaState;

// The password change: a summary that opens a form, with the code step
// when the back end asks for one. Shown as a layer of the window; a change
// that went through takes it back to its summary, open.
class PasswordSecurityDialog : public FormDialog {
    Q_OBJECT
public:
    explicit PasswordSecurityDialog(const QWidget* context);
    PasswordChangeController* controller() const { return _controller; }
    // Some password was typed into the open form.
    bool hasTypedInput() const;

    // Opens the dialog over the window of `context`; completes when it closed.
    // An outside click or Esc closes it, asking first when a password was typed.
    static QCoro::Task<int> open(QWidget* context);

private:
    PasswordChangeController* _controller;
};

// The six-digit code dialog with its two-minute countdown; only Cancel or a
// verified code closes it.
class PasswordChangeMfaDialog : public QWidget {
    Q_OBJECT
public:
    PasswordChangeMfaDialog(PasswordChangeMfaState* state, const QWidget* context = nullptr);
};
