#pragma once

#include "foundation/formatting/contact_rules.h"
#include "foundation/forms/form_schema.h"
#include "staff/models/staff.h"

#include <QJsonArray>
#include <QMap>
#include <QString>
#include <optional>

// The pure rules of the staff forms: the checks of each form, the request
// bodies, the edit form's initial role and the unsaved-changes tests.
namespace StaffForm {

// The add dialog, the add page and the edit dialog (which shares the dialog's
// checks for the fields both have).
enum class Shell { Dialog, Page, Edit };

// What the agent typed, as typed, and the two choices.
struct Values {
    QString firstName, middleName, lastName, email, phone, identificationNumber, jobTitle, department, password,
        confirmPassword;
    std::optional<QString> status = QStringLiteral("active");
    std::optional<qint64> roleId;
};

// Letters of any script, spaces, hyphens and apostrophes.
bool isValidName(const QString& trimmed);

// The fields of each shell in body order, with their checks; the edit shell
// takes the record for its "is_active". The forms, their checks, bodies and
// unsaved-changes tests all come from it. The role choices are the
// controller's (filled in by the form).
FormSchema::Schema schema(Shell shell, const StaffFormSource& record = {});
FormSchema::Values toValues(const Values& values);
Values fromValues(const FormSchema::Values& values);
// The edit form's baseline: the record's texts as stored, its status in lower case.
FormSchema::Values baselineOf(const StaffFormSource& record);

// Field key -> the first failing message; empty when every check passes. Keys:
// first_name, middle_name, last_name, email, phone, identification_number,
// job_title, department, initial_password, confirm_password, role_id.
QMap<QString, QString> check(const Values& values, Shell shell);

// The eleven create keys in order. The password goes exactly as typed.
FormBody::Body createBody(const Values& values, Shell shell);

// The form's values for a record: texts as stored (absent ""), the status in
// lower case, the initial role.
Values valuesOf(const StaffFormSource& record, const QJsonArray& roles);
// The role ids first, else the one role whose name equals the record's roles
// text exactly (roles loaded), else none.
std::optional<qint64> initialRole(const StaffFormSource& record, const QJsonArray& roles);

// The update keys in order. "role_id" only when a role is chosen (or was
// found); a status left as the record's that is none of the four goes back
// with the record's own "is_active", which is left out when unknown.
FormBody::Body updateBody(const Values& values, const StaffFormSource& record);

// The add forms: something typed (not blank), a status other than "active",
// or a role.
bool hasUnsavedChanges(const Values& values);
// The edit form: a trimmed text that differs from the stored one, another
// status, or another role than the initial one (worked out again).
bool hasUnsavedChanges(const Values& values, const StaffFormSource& record, const QJsonArray& roles);

inline const QString kDiscardMessage = QStringLiteral("All entered information will be lost. Are you sure you want to cancel?");
inline const QString kPhoneMessage =
    QStringLiteral("Please enter a valid Kenyan phone number (e.g., 07XXXXXXXX or 254XXXXXXXXX)");

} // namespace StaffForm
