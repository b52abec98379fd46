#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AuthController;
class BusyButton;
class QLineEdit;

// Asks for the address a reset code goes to. A view of AuthController: the
// address and the busy flag live there, so a reopened dialog shows what was
// typed. Closes when the request succeeds (then the reset dialog follows when
// the back end named the account), on Cancel, or on Esc (keeping the address);
// a failure keeps it open.
class ForgotPasswordDialog : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordDialog(AuthController* auth, QWidget* parent = nullptr);

    // Opens the dialog as a modal layer that a press beside it does not close;
    // completes when it has closed and so has the reset dialog it led to.
    static QCoro::Task<void> open(AuthController* auth, QWidget* context);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void close(int result);

    QPointer<AuthController> _auth;
    QLineEdit* _email = nullptr;
    BusyButton* _send = nullptr;
};
