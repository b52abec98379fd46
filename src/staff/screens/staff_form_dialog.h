#pragma once

#include "staff/models/staff_form.h"
#include "ui/forms/form_dialog.h"

#include <qcoro/qcorotask.h>

class StaffController;
class StaffFormFields;

// The frame both staff dialogs share: by the window's width a layer with a
// coloured title bar and the button under the form (mobile), the whole window
// (tablet) or a centred box 280 to 800 wide (desktop), following the window
// across the breakpoints while open. Every way out (close, Cancel, Esc,
// Alt+Left) asks the discard question when the form holds changes, and none
// works while the request runs; a barrier click never closes it.
class StaffFormDialog : public FormDialog {
    Q_OBJECT
public:
    struct Texts {
        QString objectName, title, mobileTitle, submit;
    };
    StaffFormDialog(StaffForm::Shell shell, const Texts& texts, QWidget* context, const StaffFormSource& record = {});

    StaffFormFields* form() const { return _form; }
    bool isMobileLayout() const;

    // Close, Cancel and the back request.
    QCoro::Task<void> _handleCancel() { return cancelAsked(); }
    bool _hasUnsavedChanges() const { return hasChanges(); }

protected:
    StaffController* _c;

private:
    StaffFormFields* _form;
};

class AddStaffDialog : public StaffFormDialog {
    Q_OBJECT
public:
    explicit AddStaffDialog(QWidget* context);
    // Opens it over a black barrier at 70 %; Accepted after a create.
    static QCoro::Task<int> open(QWidget* context);
};
