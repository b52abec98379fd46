#pragma once

#include "ui/forms/form_page.h"

#include <qcoro/qcorotask.h>

class StaffController;
class StaffFormFields;

// The add-staff page ("/agent/staff/create"): the page's own checks and body;
// it leaves for "/agent/staff" after a create or a cancel. While the staff
// list loads the form gives way to a spinner and keeps what was typed.
class AddStaffScreen : public FormPage {
    Q_OBJECT
public:
    explicit AddStaffScreen(QWidget* parent = nullptr);

    StaffFormFields* form() const { return _form; }
    QCoro::Task<void> _handleSubmit() { return submitNow(); }
    QCoro::Task<void> _handleCancel();
    bool _hasUnsavedChanges() const { return hasChanges(); }

private:
    StaffController* _c;
    StaffFormFields* _form;
};
