#pragma once

#include "records/tenants/tenant.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class DateTextField;
class QWidget;
class FormField;
class QComboBox;
class TextField;

// The fields of the three tenant forms (create dialog, create page, edit
// dialog), their checks, the discard rule and the body each one sends.
class TenantForm {
public:
    enum class Kind { createDialog, createPage, editDialog };

    static constexpr const char* kDiscard = "All entered information will be lost. Are you sure you want to cancel?";

    // `mobile`: the window is of the mobile width class (the create dialog's
    // date field then opens on a click instead of its calendar button).
    TenantForm(Kind kind, const std::optional<Tenant>& record = std::nullopt, bool mobile = false);

    Kind kind() const { return _kind; }
    // In the order the forms show them; the edit form has no password fields.
    TextField* firstName = nullptr;
    TextField* middleName = nullptr;
    TextField* lastName = nullptr;
    TextField* email = nullptr;
    TextField* password = nullptr;
    TextField* confirmPassword = nullptr;
    TextField* phone = nullptr;
    TextField* alternatePhone = nullptr;
    DateTextField* dateOfBirth = nullptr;
    FormField* status = nullptr;
    QComboBox* statusBox = nullptr;
    TextField* identificationNumber = nullptr;
    TextField* occupation = nullptr;
    TextField* employer = nullptr;
    TextField* notes = nullptr;

    QList<FormField*> allFields() const;
    // Runs every field's checks; true when all pass.
    bool validate();
    std::optional<QString> selectedStatus() const;
    // Create forms: a field that is not blank, or a status other than "active".
    // Edit form: the first difference from the record, in the form's order.
    bool _hasUnsavedChanges() const;
    QJsonObject body() const;

    // Parts the forms share: the light-blue note box with its icon, a
    // section title in small capitals, the create dialog's banner.
    static QWidget* infoBox(const QString& text, const QString& objectName);
    static QWidget* sectionTitle(const QString& text);
    static QWidget* banner();

private:
    Kind _kind;
    std::optional<Tenant> _record;
};
