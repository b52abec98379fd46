#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AuthController;
class BusyButton;
class QLineEdit;

// Takes the e-mailed reset code and the new password twice. A view of
// AuthController (which checks the fields and reports in the shared dialogs);
// closes when the reset succeeds or on Cancel, stays open with the input when
// the request fails.
class ResetPasswordDialog : public QWidget {
    Q_OBJECT
public:
    explicit ResetPasswordDialog(AuthController* auth, QWidget* parent = nullptr);

    static QCoro::Task<void> open(AuthController* auth, QWidget* context);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void close(int result);

    QPointer<AuthController> _auth;
    QLineEdit* _code = nullptr;
    QLineEdit* _newPassword = nullptr;
    QLineEdit* _confirm = nullptr;
    BusyButton* _reset = nullptr;
};
