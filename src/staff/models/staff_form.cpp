#include "staff/models/staff_form.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace StaffForm {

namespace {

QString sfMax(const QString& trimmed, int max)
{
    return trimmed.size() > max ? QStringLiteral("Must not exceed %1 characters").arg(max) : QString();
}

QJsonValue sfNullWhenEmpty(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

// A dialog name: optional unless `required`, 2 to 120, letters only.
QString sfDialogName(const QString& text, bool required)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return required ? QStringLiteral("First name is required") : QString();
    if (t.size() < 2)
        return required ? QStringLiteral("Must be at least 2 characters")
                        : QStringLiteral("Must be at least 2 characters if provided");
    if (t.size() > 120)
        return sfMax(t, 120);
    if (!isValidName(t))
        return QStringLiteral("Must contain only letters and spaces");
    return {};
}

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
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}\\p{M}\\s'\\x{2019}-]+$"));
    return pattern.match(trimmed).hasMatch();
}

QMap<QString, QString> check(const Values& v, Shell shell)
{
    QMap<QString, QString> out;
    auto put = [&out](const char* key, const QString& message) {
        if (!message.isEmpty())
            out.insert(QLatin1String(key), message);
    };
    const bool page = shell == Shell::Page;
    const QString first = v.firstName.trimmed();
    const QString last = v.lastName.trimmed();
    const QString email = v.email.trimmed();
    const QString id = v.identificationNumber.trimmed();

    if (page) {
        if (first.isEmpty())
            put("first_name", QStringLiteral("First name is required"));
        else if (first.size() < 2)
            put("first_name", QStringLiteral("Must be at least 2 characters"));
        if (last.isEmpty())
            put("last_name", QStringLiteral("Last name is required"));
        else if (last.size() < 2)
            put("last_name", QStringLiteral("Must be at least 2 characters"));
        if (email.isEmpty())
            put("email", QStringLiteral("Email is required"));
        else if (!ContactRules::isValidEmail(email))
            put("email", QStringLiteral("Please enter a valid email address"));
        if (id.isEmpty())
            put("identification_number", QStringLiteral("Identification number is required"));
        else if (id.size() < 2)
            put("identification_number", QStringLiteral("Must be at least 2 characters"));
        if (v.password.trimmed().isEmpty())
            put("initial_password", QStringLiteral("Password is required"));
        else if (v.password.size() < 6)
            put("initial_password", QStringLiteral("Password must be at least 6 characters"));
        if (!v.roleId)
            put("role_id", QStringLiteral("Please select a role"));
        return out;
    }

    put("first_name", sfDialogName(v.firstName, true));
    put("middle_name", sfDialogName(v.middleName, false));
    put("last_name", sfDialogName(v.lastName, false));
    if (email.isEmpty())
        put("email", QStringLiteral("Email is required"));
    else if (email.size() > 190)
        put("email", sfMax(email, 190));
    else if (!ContactRules::isValidEmail(email))
        put("email", QStringLiteral("Please enter a valid email address"));
    const QString phone = v.phone.trimmed();
    if (!phone.isEmpty()) {
        if (!ContactRules::kenyanPhone(phone))
            put("phone", kPhoneMessage);
        else
            put("phone", sfMax(phone, 64));
    }
    if (!id.isEmpty()) {
        if (id.size() < 2)
            put("identification_number", QStringLiteral("Must be at least 2 characters if provided"));
        else
            put("identification_number", sfMax(id, 50));
    }
    put("job_title", sfMax(v.jobTitle.trimmed(), 120));
    put("department", sfMax(v.department.trimmed(), 120));
    if (shell == Shell::Dialog) {
        if (v.password.isEmpty())
            put("initial_password", QStringLiteral("Initial password is required"));
        else if (v.password.size() < 6)
            put("initial_password", QStringLiteral("Password must be at least 6 characters"));
        else if (v.password.size() > 255)
            put("initial_password", sfMax(v.password, 255));
        if (v.confirmPassword.isEmpty())
            put("confirm_password", QStringLiteral("Please confirm the password"));
        else if (v.confirmPassword != v.password)
            put("confirm_password", QStringLiteral("Passwords do not match"));
    }
    return out;
}

FormBody::Body createBody(const Values& v, Shell shell)
{
    const bool page = shell == Shell::Page;
    FormBody::Body o;
    o.append({QStringLiteral("first_name"), v.firstName.trimmed()});
    o.append({QStringLiteral("middle_name"), page ? sfNullWhenEmpty(v.middleName) : QJsonValue(v.middleName.trimmed())});
    o.append({QStringLiteral("last_name"), v.lastName.trimmed()});
    o.append({QStringLiteral("email"), v.email.trimmed()});
    if (page) {
        o.append({QStringLiteral("phone"), sfNullWhenEmpty(v.phone)});
    } else {
        const auto phone = ContactRules::kenyanPhone(v.phone);
        o.append({QStringLiteral("phone"), phone ? QJsonValue(*phone) : QJsonValue(QJsonValue::Null)});
    }
    o.append({QStringLiteral("identification_number"), v.identificationNumber.trimmed()});
    o.append({QStringLiteral("job_title"), sfNullWhenEmpty(v.jobTitle)});
    o.append({QStringLiteral("department"), sfNullWhenEmpty(v.department)});
    o.append({QStringLiteral("initial_password"), v.password});
    o.append({QStringLiteral("status"), v.status ? QJsonValue(*v.status) : QJsonValue(QJsonValue::Null)});
    o.append({QStringLiteral("role_id"), v.roleId ? QJsonValue(*v.roleId) : QJsonValue(QJsonValue::Null)});
    return o;
}

std::optional<qint64> initialRole(const StaffFormSource& record, const QJsonArray& roles)
{
    if (!record.roleIdsList.isEmpty())
        return record.roleIdsList.first();
    if (roles.isEmpty() || !record.roles)
        return std::nullopt;
    for (const QJsonValue& v : roles) {
        const QJsonObject role = v.toObject();
        const QJsonValue name = role.value(QStringLiteral("role_name"));
        const QJsonValue id = role.value(QStringLiteral("id"));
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
    v.status = sfLower(r.status);
    v.roleId = initialRole(r, roles);
    return v;
}

FormBody::Body updateBody(const Values& v, const StaffFormSource& record)
{
    FormBody::Body o;
    o.append({QStringLiteral("first_name"), v.firstName.trimmed()});
    o.append({QStringLiteral("middle_name"), v.middleName.trimmed()});
    o.append({QStringLiteral("last_name"), v.lastName.trimmed()});
    o.append({QStringLiteral("email"), v.email.trimmed()});
    const auto phone = ContactRules::kenyanPhone(v.phone);
    o.append({QStringLiteral("phone"), phone ? QJsonValue(*phone) : QJsonValue(QJsonValue::Null)});
    o.append({QStringLiteral("identification_number"), sfNullWhenEmpty(v.identificationNumber)});
    o.append({QStringLiteral("job_title"), sfNullWhenEmpty(v.jobTitle)});
    o.append({QStringLiteral("department"), sfNullWhenEmpty(v.department)});
    o.append({QStringLiteral("status"), v.status ? QJsonValue(*v.status) : QJsonValue(QJsonValue::Null)});
    if (v.roleId)
        o.append({QStringLiteral("role_id"), *v.roleId});
    if (sfKnownStatus(v.status))
        o.append({QStringLiteral("is_active"), *v.status == QLatin1String("active") ? 1 : 0});
    else if (record.isActive)
        o.append({QStringLiteral("is_active"), *record.isActive ? 1 : 0});
    return o;
}

bool hasUnsavedChanges(const Values& v)
{
    for (const QString* text : {&v.firstName, &v.middleName, &v.lastName, &v.email, &v.phone, &v.identificationNumber,
                                &v.jobTitle, &v.department, &v.password, &v.confirmPassword})
        if (!text->trimmed().isEmpty())
            return true;
    return v.status != QStringLiteral("active") || v.roleId.has_value();
}

bool hasUnsavedChanges(const Values& v, const StaffFormSource& r, const QJsonArray& roles)
{
    const QList<QPair<const QString*, const std::optional<QString>*>> texts{
        {&v.firstName, &r.firstName}, {&v.middleName, &r.middleName},
        {&v.lastName, &r.lastName},   {&v.email, &r.email},
        {&v.phone, &r.phone},         {&v.identificationNumber, &r.identificationNumber},
        {&v.jobTitle, &r.jobTitle},   {&v.department, &r.department}};
    for (const auto& [typed, stored] : texts)
        if (typed->trimmed() != stored->value_or(QString()))
            return true;
    if (v.status != sfLower(r.status))
        return true;
    return v.roleId != initialRole(r, roles);
}

} // namespace StaffForm
