#pragma once

#include "staff/models/staff_form.h"

#include <QObject>
#include <QString>

class FieldSet;
class PlainLabel;
class QComboBox;
class DotSpinner;
class StaffController;
class TextField;

// The staff forms' fields, made from the staff schema by the form frame: the
// role choice follows the controller's roles (a bar while they load, the
// chosen role's description in the add dialog).
class StaffFormFields : public QObject {
    Q_OBJECT
public:
    // The schema of a shell with the status choices and the roles of now.
    static FormSchema::Schema schemaFor(StaffForm::Shell shell, const StaffFormSource& record = {});
    StaffFormFields(FieldSet* fields, StaffForm::Shell shell);

    FieldSet* fieldSet() const { return _fields; }
    StaffForm::Values values() const;
    // Fills the fields once (the edit dialog); a status outside the four shows
    // no choice and goes back unchanged.
    void setValues(const StaffForm::Values& values);
    TextField* field(const QString& key) const;
    QComboBox* statusBox() const;
    QComboBox* roleBox() const;
    DotSpinner* rolesLoading() const { return _rolesLoading; }
    PlainLabel* roleDescription() const { return _description; }

private:
    void syncRoles();

    FieldSet* _fields;
    StaffController* _c;
    DotSpinner* _rolesLoading = nullptr;
    PlainLabel* _description = nullptr;
};
