/*
 * Builds one field list per form shell and takes the checks, the request bodies and the
 * unsaved-changes tests from it, so a field is described in one place. What was typed travels as a
 * Values struct, which toValues turns into a map keyed by field name for the FormSchema functions.
 * For an edit, valuesOf fills the form from the record and baselineOf gives the stored state to
 * compare with. The role is compared on its own, because finding it can depend on the loaded role
 * list.
 */
#include "staff/models/staff_form.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace StaffForm {

namespace {

// A dialog name: 2 to 120 letters; optional names say "if provided".
QList<FormSchema::Rule> sfDialogName(bool required)
{
    // The flag changes only the wording of the length message. Whether a name must be present is
    // set by the field's own required text in schema().
    return {FormSchema::minLength(2, required ? QStringLiteral("Must be at least 2 characters")
                                            : QStringLiteral("Must be at least 2 characters if provided")),
            FormSchema::maxLength(120), FormSchema::check([](const QString& t) {
                // A check answers with an empty text to pass and with the message to fail.
                return isValidName(t) ? QString() : QStringLiteral("Must contain only letters and spaces");
            })};
}

// Sends the number as kenyanPhone returns it rather than as typed, and an explicit null when there
// is none. It never returns nullopt, the answer that leaves a key out.
std::optional<QJsonValue> sfPhone(const FormSchema::Values& v)
{
    const auto phone = ContactRules::kenyanPhone(v.value(QStringLiteral("phone")).toString());
    return phone ? QJsonValue(*phone) : QJsonValue(QJsonValue::Null);
}

QString sfText(const FormSchema::Values& v, const char* key) { return v.value(QLatin1String(key)).toString(); }

// The match is exact and case-sensitive: "active" is known, "Active" is not. Record statuses
// therefore go through sfLower before they reach the form.
bool sfKnownStatus(const std::optional<QString>& status)
{
    if (!status)
        return false;
    for (const char* s : {"invited", "active", "inactive", "suspended"})
        if (*status == QLatin1String(s))
            return true;
    return false;
}

std::optional<QString> sfLower(const std::optional<QString>& status)
{
    return status ? std::optional<QString>(status->toLower()) : std::nullopt;
}

} // namespace

bool isValidName(const QString& trimmed)
{
    // Compiled once, on the first call. \p{M} admits combining marks, so a letter typed as base
    // plus accent passes, and \x{2019} is the curly apostrophe. The + makes an empty text fail; a
    // digit or a full stop fails too.
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}\\p{M}\\s'\\x{2019}-]+$"));
    return pattern.match(trimmed).hasMatch();
}

// The page has its own rules: last name and identification number are required there, while the
// length caps, the letters-only check and the phone check belong to the two dialogs. A rule
// changed for one shell must be looked at for the others.
FormSchema::Schema schema(Shell shell, const StaffFormSource& record)
{
    using FormSchema::Field;
    using FormSchema::Into;
    using FormSchema::Kind;
    const bool page = shell == Shell::Page;
    const bool edit = shell == Shell::Edit;
    const bool dialog = shell == Shell::Dialog;
    // On the page a cap becomes an empty rule list, so a department of 121 characters passes there
    // and fails in both dialogs.
    auto capped = [page](int max) { return page ? QList<FormSchema::Rule>{} : QList<FormSchema::Rule>{FormSchema::maxLength(max)}; };
    const auto email = FormSchema::check([](const QString& t) {
        return ContactRules::isValidEmail(t) ? QString() : QStringLiteral("Please enter a valid email address");
    });
    const FormSchema::Rule two = FormSchema::minLength(2, QStringLiteral("Must be at least 2 characters"));

    FormSchema::Schema s;
    // Every label stands inside the empty field too.
    auto text = [](const char* key, const char* label) { return Field{.key = key, .label = label, .placeholder = label}; };

    Field first = text("first_name", "First Name *");
    first.required = QStringLiteral("First name is required");
    first.rules = page ? QList<FormSchema::Rule>{two} : sfDialogName(true);
    s << first;
    Field middle = text("middle_name", "Middle Name");
    middle.rules = page ? QList<FormSchema::Rule>{} : sfDialogName(false);
    middle.into = page ? Into::TrimmedOrNull : Into::Trimmed;
    s << middle;
    Field last = text("last_name", page ? "Last Name *" : "Last Name");
    if (page) {
        last.required = QStringLiteral("Last name is required");
        last.rules = {two};
    } else {
        last.rules = sfDialogName(false);
    }
    s << last;
    Field mail = text("email", "Email *");
    mail.required = QStringLiteral("Email is required");
    // Order matters, since the first failing message is the one reported: an address that is both
    // too long and malformed reports its length.
    mail.rules = page ? QList<FormSchema::Rule>{email} : QList<FormSchema::Rule>{FormSchema::maxLength(190), email};
    mail.inputHints = Qt::ImhEmailCharactersOnly;
    s << mail;
    Field phone = text("phone", "Phone");
    if (page) {
        phone.into = Into::TrimmedOrNull;
    } else {
        // This check and sfPhone both ask kenyanPhone, so a number that passes here is also one
        // that can be converted for the body.
        phone.rules = {FormSchema::check([](const QString& t) { return ContactRules::kenyanPhone(t) ? QString() : kPhoneMessage; }),
                       FormSchema::maxLength(64)};
        phone.into = Into::Custom;
        phone.value = sfPhone;
    }
    phone.inputHints = Qt::ImhDialableCharactersOnly;
    s << phone;
    Field id = text("identification_number", page ? "Identification Number *" : "Identification Number");
    if (page) {
        id.required = QStringLiteral("Identification number is required");
        id.rules = {two};
    } else {
        id.rules = {FormSchema::minLength(2, QStringLiteral("Must be at least 2 characters if provided")), FormSchema::maxLength(50)};
    }
    id.into = edit ? Into::TrimmedOrNull : Into::Trimmed;
    s << id;
    for (const char* key : {"job_title", "department"}) {
        // The keys are plain C strings, so qstrcmp compares their characters; == would compare
        // addresses.
        Field f = text(key, qstrcmp(key, "job_title") == 0 ? "Job Title" : "Department");
        f.rules = capped(120);
        f.into = Into::TrimmedOrNull;
        s << f;
    }
    if (!edit) {
        Field password = text("initial_password", "Initial Password *");
        password.kind = Kind::Password;
        // The password goes exactly as typed.
        password.into = Into::AsTyped;
        if (page) {
            password.required = QStringLiteral("Password is required");
            password.rules = {FormSchema::minLength(6, QStringLiteral("Password must be at least 6 characters"))};
        } else {
            password.required = QStringLiteral("Initial password is required");
            // Spaces count as input here, in keeping with a password that is sent untrimmed.
            password.requiredTrims = false;
            password.rules = {FormSchema::minLength(6, QStringLiteral("Password must be at least 6 characters")),
                              FormSchema::maxLength(255)};
        }
        s << password;
    }
    if (dialog) {
        Field confirm = text("confirm_password", "Confirm Password *");
        confirm.kind = Kind::Password;
        confirm.required = QStringLiteral("Please confirm the password");
        confirm.requiredTrims = false;
        confirm.rules = {FormSchema::sameAs(QStringLiteral("initial_password"), QStringLiteral("Passwords do not match"))};
        // The confirmation serves the checks only. Keeping it out of the body leaves the dialog
        // with the same eleven create keys as the page.
        confirm.into = Into::NotSent;
        s << confirm;
    }
    // The initial value has to match the default of Values::status; if they differed, an untouched
    // add form would count as changed.
    s << Field{.key = "status", .label = "Status *", .kind = Kind::Choice, .into = Into::Value,
               .initial = QStringLiteral("active"), .objectName = "statusField"};
    // Null is also what toValues gives for no role, so an untouched role equals its initial value.
    // With no role chosen the create shells still send the key, while the edit shell leaves it
    // out.
    Field role{.key = "role_id", .label = page ? "Role *" : "Role", .kind = Kind::Choice,
               .into = edit ? Into::OmittedIfEmpty : Into::Value, .initial = QJsonValue(QJsonValue::Null),
               .objectName = "roleField"};
    if (page)
        role.required = QStringLiteral("Please select a role");
    // The edit form's role is compared with the initial role worked out again (roles load later).
    role.tracked = !edit;
    s << role;
    if (edit) {
        // A status left as the record's that is none of the four goes back with the record's own flag.
        const std::optional<bool> recordActive = record.isActive;
        // The flag is captured by value because the schema is returned and can outlive the record,
        // which by default is a temporary argument.
        s << Field{.key = "is_active", .label = QString(), .kind = Kind::Derived, .into = Into::Custom,
                   .value = [recordActive](const FormSchema::Values& v) -> std::optional<QJsonValue> {
                       const QJsonValue status = v.value(QStringLiteral("status"));
                       const std::optional<QString> known = status.isString() ? std::optional<QString>(status.toString())
                                                                              : std::nullopt;
                       // A known status decides alone: "active" gives 1 and "suspended" gives 0,
                       // whatever the record's flag says. For a status such as "archived", a
                       // record flag of true gives 1, and a record without a flag gives nullopt.
                       if (sfKnownStatus(known))
                           return QJsonValue(*known == QLatin1String("active") ? 1 : 0);
                       if (recordActive)
                           return QJsonValue(*recordActive ? 1 : 0);
                       return std::nullopt;
                   }};
    }
    return s;
}

// Supplies all twelve keys whatever the shell; the schema passed beside the map decides which of
// them matter. An absent status or role becomes JSON null, not a missing key.
FormSchema::Values toValues(const Values& v)
{
    return {{QStringLiteral("first_name"), v.firstName},
            {QStringLiteral("middle_name"), v.middleName},
            {QStringLiteral("last_name"), v.lastName},
            {QStringLiteral("email"), v.email},
            {QStringLiteral("phone"), v.phone},
            {QStringLiteral("identification_number"), v.identificationNumber},
            {QStringLiteral("job_title"), v.jobTitle},
            {QStringLiteral("department"), v.department},
            {QStringLiteral("initial_password"), v.password},
            {QStringLiteral("confirm_password"), v.confirmPassword},
            {QStringLiteral("status"), v.status ? QJsonValue(*v.status) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("role_id"), v.roleId ? QJsonValue(*v.roleId) : QJsonValue(QJsonValue::Null)}};
}

// Reverses toValues. A text that is missing or of another kind reads as "", and a status that is
// not a string becomes none, replacing the "active" that a new Values starts with.
Values fromValues(const FormSchema::Values& f)
{
    Values v;
    v.firstName = sfText(f, "first_name");
    v.middleName = sfText(f, "middle_name");
    v.lastName = sfText(f, "last_name");
    v.email = sfText(f, "email");
    v.phone = sfText(f, "phone");
    v.identificationNumber = sfText(f, "identification_number");
    v.jobTitle = sfText(f, "job_title");
    v.department = sfText(f, "department");
    v.password = sfText(f, "initial_password");
    v.confirmPassword = sfText(f, "confirm_password");
    const QJsonValue status = f.value(QStringLiteral("status"));
    v.status = status.isString() ? std::optional<QString>(status.toString()) : std::nullopt;
    const QJsonValue role = f.value(QStringLiteral("role_id"));
    // QJsonValue reports every number as a double; toInteger then reads the id as a 64-bit
    // integer.
    v.roleId = role.isDouble() ? std::optional<qint64>(role.toInteger()) : std::nullopt;
    return v;
}

// No record is passed, even for the edit shell: the one field that uses it, is_active, is derived
// and has no checks.
QMap<QString, QString> check(const Values& v, Shell shell) { return FormSchema::check(schema(shell), toValues(v)); }

FormBody::Body createBody(const Values& v, Shell shell) { return FormSchema::body(schema(shell), toValues(v)); }

std::optional<qint64> initialRole(const StaffFormSource& record, const QJsonArray& roles)
{
    // The form holds a single role, so only the first id of a record with several is used.
    if (!record.roleIdsList.isEmpty())
        return record.roleIdsList.first();
    // Before the roles are loaded, a record without ids gives none. The same record can give an id
    // later, so the result should not be kept across a load.
    if (roles.isEmpty() || !record.roles)
        return std::nullopt;
    for (const QJsonValue& v : roles) {
        const QJsonObject role = v.toObject();
        const QJsonValue name = role.value(QStringLiteral("role_name"));
        const QJsonValue id = role.value(QStringLiteral("id"));
        // The record's text may be several names joined: "Admin, Manager" does not match a role
        // named "Admin". The first match with a numeric id wins; a match whose id is not a number
        // is passed over.
        if (name.isString() && name.toString() == *record.roles && id.isDouble())
            return id.toInteger();
    }
    return std::nullopt;
}

Values valuesOf(const StaffFormSource& r, const QJsonArray& roles)
{
    Values v;
    v.firstName = r.firstName.value_or(QString());
    v.middleName = r.middleName.value_or(QString());
    v.lastName = r.lastName.value_or(QString());
    v.email = r.email.value_or(QString());
    v.phone = r.phone.value_or(QString());
    v.identificationNumber = r.identificationNumber.value_or(QString());
    v.jobTitle = r.jobTitle.value_or(QString());
    v.department = r.department.value_or(QString());
    // Replaces the default "active", so a record without a status opens with none chosen instead
    // of appearing active.
    v.status = sfLower(r.status);
    v.roleId = initialRole(r, roles);
    return v;
}

// The record serves only the fallback for is_active; everything else in the body comes from the
// values.
FormBody::Body updateBody(const Values& v, const StaffFormSource& record)
{
    return FormSchema::body(schema(Shell::Edit, record), toValues(v));
}

FormSchema::Values baselineOf(const StaffFormSource& r)
{
    Values stored;
    stored.firstName = r.firstName.value_or(QString());
    stored.middleName = r.middleName.value_or(QString());
    stored.lastName = r.lastName.value_or(QString());
    stored.email = r.email.value_or(QString());
    stored.phone = r.phone.value_or(QString());
    stored.identificationNumber = r.identificationNumber.value_or(QString());
    stored.jobTitle = r.jobTitle.value_or(QString());
    stored.department = r.department.value_or(QString());
    stored.status = sfLower(r.status);
    // The role is left unset here and goes out as null. That does no harm to the comparison,
    // because the edit schema does not track the role.
    return toValues(stored);
}

bool hasUnsavedChanges(const Values& v)
{
    // The dialog's schema serves both add forms, as it has every field of the page and the
    // confirmation besides.
    const FormSchema::Schema add = schema(Shell::Dialog);
    return FormSchema::changed(add, toValues(v), FormSchema::initialValues(add));
}

bool hasUnsavedChanges(const Values& v, const StaffFormSource& r, const QJsonArray& roles)
{
    if (FormSchema::changed(schema(Shell::Edit, r), toValues(v), baselineOf(r)))
        return true;
    // If the record's text is "Manager" and the loaded list gives that role id 4, a form holding 4
    // is unchanged and one holding 5 is changed. A form still holding none also counts as changed,
    // so it must take up the role once the list arrives.
    return v.roleId != initialRole(r, roles);
}

} // namespace StaffForm
