/*
 * Gives the staff forms their fields on top of a FieldSet and keeps the role choice in step with
 * the controller. schemaFor comes first, as the field set is made from its schema; the constructor
 * then looks up the role field in that set and hangs the extra widgets under it. syncRoles sets
 * what those widgets show, and runs at construction, after a change of roles, after setValues and,
 * in the add dialog, after a pick.
 */
#include "staff/screens/staff_form_fields.h"

#include "staff/controllers/staff_controller.h"
#include "ui/dialogs/loading_card.h"
#include "ui/forms/field_set.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QJsonObject>

namespace {

QList<FormSchema::Choice> staffRoleChoices(const QJsonArray& roles)
{
    QList<FormSchema::Choice> out;
    for (const QJsonValue& v : roles) {
        const QJsonObject r = v.toObject();
        const QJsonValue name = r.value(QStringLiteral("role_name"));
        // A role {"id": 7, "role_name": "Editor"} becomes the label "Editor" with the value 7. A
        // name that is missing or not a string still gives a selectable entry, and an id that is
        // not an integer reads as 0.
        out.append({name.isString() ? name.toString() : QStringLiteral("Unknown Role"),
                    QJsonValue(r.value(QStringLiteral("id")).toInteger())});
    }
    return out;
}

} // namespace

// Only the status and role choices are filled in here; the other fields stay as StaffForm made
// them. The roles are a snapshot, which the constructor's rolesChanged handler replaces later.
FormSchema::Schema StaffFormFields::schemaFor(StaffForm::Shell shell, const StaffFormSource& record)
{
    FormSchema::Schema schema = StaffForm::schema(shell, record);
    for (FormSchema::Field& f : schema) {
        if (f.key == QLatin1String("status"))
            for (const StaffOption& o : StaffController::statusOptions())
                f.choices.append({o.label, o.value});
        else if (f.key == QLatin1String("role_id"))
            f.choices = staffRoleChoices(StaffController::registered().roles());
    }
    return schema;
}

StaffFormFields::StaffFormFields(FieldSet* fields, StaffForm::Shell shell)
    : QObject(fields), _fields(fields), _c(&StaffController::registered())
{
    ChoiceField* role = _fields->choice(QStringLiteral("role_id"));
    const QString label = shell == StaffForm::Shell::Page ? QStringLiteral("Role *") : QStringLiteral("Role");
    role->comboBox()->setPlaceholderText(shell == StaffForm::Shell::Page ? label : QStringLiteral("Select a role (optional)"));
    _rolesLoading = new DotSpinner(Material::blue, 18);
    _rolesLoading->setObjectName(QStringLiteral("rolesLoading"));
    role->addUnder(_rolesLoading);
    // In the other shells _description stays null, which is what syncRoles tests before it touches
    // the label.
    if (shell == StaffForm::Shell::Dialog) {
        _description = PlainLabel::make(QString(), 12, 400, Material::grey600, QStringLiteral("roleDescription"));
        QFont f = _description->font();
        f.setItalic(true);
        _description->setFont(f);
        _description->wrapped();
        role->addUnder(_description);
        connect(role, &ChoiceField::picked, this, &StaffFormFields::syncRoles);
    }
    // The choices are replaced before syncRoles runs, so the description is worked out from the
    // selection left after the change.
    connect(_c, &StaffController::rolesChanged, this, [this] {
        _fields->choice(QStringLiteral("role_id"))->setChoices([this] {
            QList<ChoiceField::Choice> out;
            for (const FormSchema::Choice& c : staffRoleChoices(_c->roles()))
                out.append({c.label, c.value});
            return out;
        }());
        syncRoles();
    });
    // The roles may already be loaded, in which case no signal would come to set the first state.
    syncRoles();
}

TextField* StaffFormFields::field(const QString& key) const { return _fields->field(key); }

QComboBox* StaffFormFields::statusBox() const { return _fields->choiceBox(QStringLiteral("status")); }

QComboBox* StaffFormFields::roleBox() const { return _fields->choiceBox(QStringLiteral("role_id")); }

// Swaps the role box for the spinner while the roles load, then looks up the chosen role's
// description by id. With no role chosen, no match or an empty text the label is hidden, so it
// leaves no blank line.
void StaffFormFields::syncRoles()
{
    const bool loading = _c->isLoadingRoles();
    _rolesLoading->setVisible(loading);
    roleBox()->setVisible(!loading);
    if (!_description)
        return;
    const std::optional<qint64> roleId = values().roleId;
    QString description;
    for (const QJsonValue& v : _c->roles())
        if (roleId && v.toObject().value(QStringLiteral("id")).toInteger() == *roleId)
            description = v.toObject().value(QStringLiteral("description")).toString();
    _description->setText(description);
    _description->setVisible(roleId.has_value() && !description.isEmpty());
}

StaffForm::Values StaffFormFields::values() const { return StaffForm::fromValues(_fields->values()); }

void StaffFormFields::setValues(const StaffForm::Values& v)
{
    FormSchema::Values given = StaffForm::toValues(v);
    // Passwords are never filled in from a record, so their keys are dropped and those fields are
    // left as they are.
    given.remove(QStringLiteral("initial_password"));
    given.remove(QStringLiteral("confirm_password"));
    _fields->setValues(given);
    syncRoles();
}
