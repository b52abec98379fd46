#pragma once

#include "staff/models/staff_form.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class BusyButton;
class StaffController;
class StaffFormFields;
class QVBoxLayout;

// The frame both staff dialogs share: by the window's width a page-like
// layer with a coloured title bar (mobile), the whole window (tablet) or a
// centred box 280 to 800 wide (desktop); the form scrolls between the title
// row and the buttons. Every way out (close, Cancel, Esc, Alt+Left) asks the
// discard question when the form holds changes, and none works while the
// request runs; a barrier click never closes it.
class StaffFormDialog : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString objectName, title, mobileTitle, submit;
    };
    StaffFormDialog(StaffForm::Shell shell, const Texts& texts, QWidget* context, QWidget* parent = nullptr);

    StaffFormFields* form() const { return _form; }
    BusyButton* submitButton() const { return _submit; }
    bool isFullScreen() const { return _fullScreen; }
    bool isMobileLayout() const { return _mobile; }

    // Close, Cancel and the back request.
    QCoro::Task<void> _handleCancel();
    QCoro::Task<void> _handleSubmit();
    virtual bool _hasUnsavedChanges() const = 0;

protected:
    // True once the controller's success dialog has been closed.
    virtual QCoro::Task<bool> send() = 0;
    virtual bool isBusy() const = 0;
    // The title row's leading piece (the edit dialog's avatar); none by default.
    virtual QWidget* titleBadge() { return nullptr; }
    // Builds the frame; the subclass calls it once its own state is set.
    void build(const Texts& texts);
    void keyPressEvent(QKeyEvent* event) override;
    static QCoro::Task<int> show(StaffFormDialog* dialog, QWidget* context);

    StaffController* _c;

private:
    void syncBusy();

    StaffForm::Shell _shell;
    bool _fullScreen;
    bool _mobile;
    bool _asking = false;
    StaffFormFields* _form = nullptr;
    BusyButton* _submit = nullptr;
};

class AddStaffDialog : public StaffFormDialog {
    Q_OBJECT
public:
    explicit AddStaffDialog(QWidget* context, QWidget* parent = nullptr);
    // Opens it over a black barrier at 70 %; Accepted after a create.
    static QCoro::Task<int> open(QWidget* context);
    bool _hasUnsavedChanges() const override;

protected:
    QCoro::Task<bool> send() override;
    bool isBusy() const override;
};
