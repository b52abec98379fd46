#pragma once

#include "staff/screens/staff_form_dialog.h"

// Edits one member, opened with either record; the record stays its
// reference for the unsaved-changes test.
class UpdateStaffDialog : public StaffFormDialog {
    Q_OBJECT
public:
    UpdateStaffDialog(StaffFormSource record, QWidget* context);
    // Accepted (1) after a save, otherwise Rejected or Dismissed.
    static QCoro::Task<int> open(StaffFormSource record, QWidget* context);
    const StaffFormSource& record() const { return _record; }

private:
    StaffFormSource _record;
};
