#pragma once

#include <QDialog>

class PasswordChangeController;

// The password change: a summary card that opens a form, with the code step
// when the back end asks for one.
class PasswordSecurityDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordSecurityDialog(QWidget* parent = nullptr);
    PasswordChangeController* controller() const { return _controller; }

private:
    PasswordChangeController* _controller;
};

class PasswordChangeMfaState;

// The six-digit code dialog with its two-minute countdown.
class PasswordChangeMfaDialog : public QDialog {
    Q_OBJECT
public:
    PasswordChangeMfaDialog(PasswordChangeMfaState* state, QWidget* parent = nullptr);
};
