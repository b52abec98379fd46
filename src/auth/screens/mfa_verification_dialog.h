#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AuthController;
class BusyButton;
class CodeDigitsField;
class QLabel;
class QPushButton;

// The e-mailed six-digit code step of the sign-in. A view of AuthController:
// the code, the busy flags and the resend countdown all live there. The sixth
// digit submits by itself; the dialog closes when the controller leaves the
// code step (verified, or cancelled here).
class MfaVerificationDialog : public QWidget {
    Q_OBJECT
public:
    explicit MfaVerificationDialog(AuthController* auth, bool fullPage = false, QWidget* parent = nullptr);

    // Opens the dialog as a modal layer of the window of `context` that a
    // press beside it does not close; completes when it has closed.
    static QCoro::Task<void> open(AuthController* auth, QWidget* context);

    CodeDigitsField* codeField() const { return _code; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void close();

    QPointer<AuthController> _auth;
    CodeDigitsField* _code = nullptr;
    QLabel* _text = nullptr;
    BusyButton* _verify = nullptr;
    BusyButton* _resend = nullptr;
    QLabel* _countdown = nullptr;
};
