#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class BusyButton;
class QStackedWidget;
class StaffController;
class StaffFormFields;

// The add-staff page ("/agent/staff/create"): the page's own checks and body;
// it leaves for "/agent/staff" after a create or a cancel. While the staff
// list loads the form gives way to a spinner and keeps what was typed.
class AddStaffScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddStaffScreen(QWidget* parent = nullptr);

    StaffFormFields* form() const { return _form; }
    BusyButton* submitButton() const { return _submit; }
    QStackedWidget* body() const { return _body; }
    QCoro::Task<void> _handleSubmit();
    QCoro::Task<void> _handleCancel();
    bool _hasUnsavedChanges() const;

private:
    void sync();

    StaffController* _c;
    StaffFormFields* _form;
    BusyButton* _submit;
    QStackedWidget* _body;
    bool _asking = false;
};
