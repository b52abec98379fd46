/*
 * Holds the fields of the tenant form, their checks, the test for unsaved changes and the JSON
 * body, for a create dialog, a create page and an edit dialog. The kind given to the constructor
 * picks labels, rules and starting values, and later decides what counts as a change and which
 * keys are sent. The edit kind keeps a copy of the record, fills the fields from it and compares
 * against it. validate() should pass before body() is sent, since body() converts the values
 * without reporting errors. The static helpers at the end build the decorative widgets placed
 * around the fields.
 */
#include "tenants/screens/tenant_form.h"

#include "foundation/formatting/contact_rules.h"
#include "services/tenants/tenant_controller.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/icons/icons.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Gives the error text, or an empty string when the text fits. Outer blanks are not counted and
// the limit itself is allowed: with a max of 100, 100 characters pass and 101 fail.
QString tenantMax(const QString& text, int max)
{
    return text.trimmed().size() > max ? QStringLiteral("Must not exceed %1 characters").arg(max) : QString();
}

// Optional values go out trimmed, or as null when nothing is left: " Ann " becomes "Ann" and "   "
// becomes null.
QJsonValue tenantOrNull(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

// The part before "T" of the record's date of birth, as it holds it.
QString tenantBirthDateText(const std::optional<Tenant>& record)
{
    // No record, no date and an invalid date all give the same empty text, so an untouched empty
    // field matches it in _hasUnsavedChanges().
    if (!record || !record->dateOfBirth || !record->dateOfBirth->isValid())
        return {};
    // "1990-05-01T00:00:00" gives "1990-05-01"; a text without a "T" comes through whole.
    return record->dateOfBirth->toString(Qt::ISODate).section(QLatin1Char('T'), 0, 0);
}

// The label doubles as the placeholder, and the reveal button appears only on password fields.
TextField* tenantText(const QString& name, const QString& label, int lines = 1, bool password = false)
{
    TextField::Options o;
    o.placeholder = label;
    o.lines = lines;
    o.password = password;
    o.revealButton = password;
    return new TextField(name, label, o);
}

} // namespace

TenantForm::TenantForm(Kind kind, const std::optional<Tenant>& record, bool mobile) : _kind(kind), _record(record)
{
    const bool dialog = kind == Kind::createDialog;
    const bool page = kind == Kind::createPage;
    const bool edit = kind == Kind::editDialog;

    firstName = tenantText(QStringLiteral("firstName"), QStringLiteral("First Name *"));
    middleName = tenantText(QStringLiteral("middleName"), QStringLiteral("Middle Name"));
    lastName = tenantText(QStringLiteral("lastName"), QStringLiteral("Last Name *"));
    email = tenantText(QStringLiteral("email"), edit ? QStringLiteral("Email Address *") : QStringLiteral("Email *"));
    // The edit dialog has no password fields. Code that runs for every kind must therefore test
    // these two pointers first, as allFields() does.
    if (!edit) {
        password = tenantText(QStringLiteral("password"), page ? QStringLiteral("Password *") : QStringLiteral("Initial Password *"),
                              1, true);
        if (dialog)
            password->setNote(QStringLiteral("Minimum 8 characters"));
        confirmPassword = tenantText(QStringLiteral("confirmPassword"), QStringLiteral("Confirm Password *"), 1, true);
    }
    phone = tenantText(QStringLiteral("phone"), edit ? QStringLiteral("Primary Phone *") : QStringLiteral("Phone *"));
    alternatePhone = tenantText(QStringLiteral("alternatePhone"), page ? QStringLiteral("Alt Phone") : QStringLiteral("Alternate Phone"));
    identificationNumber = tenantText(QStringLiteral("identificationNumber"),
                                      page ? QStringLiteral("ID Number *") : QStringLiteral("Identification Number"));
    occupation = tenantText(QStringLiteral("occupation"), QStringLiteral("Occupation"));
    employer = tenantText(QStringLiteral("employer"), QStringLiteral("Employer"));
    notes = tenantText(QStringLiteral("notes"), edit ? QStringLiteral("Internal Notes") : QStringLiteral("Notes"), dialog ? 4 : 3);

    // The range runs from 1900 to the current day. That last day is read once, when the form is
    // built.
    DateTextField::Options dob;
    dob.firstDate = QDate(1900, 1, 1);
    dob.lastDate = QDate::currentDate();
    dob.calendarButton = dialog && !mobile;
    dob.placeholder = edit ? QStringLiteral("YYYY-MM-DD") : QString();
    // The opening date is worked out when the function is called, not here. 9125 days is 25 × 365;
    // leap days are not counted, so the result falls about six days later than the same date 25
    // years back.
    if (page)
        dob.openingDate = [] { return QDate(1995, 1, 1); };
    else
        dob.openingDate = [] { return QDate::currentDate().addDays(-9125); };
    dateOfBirth = new DateTextField(QStringLiteral("dateOfBirth"), page ? QStringLiteral("DOB") : QStringLiteral("Date of Birth"), dob);

    statusBox = new QComboBox();
    statusBox->setObjectName(QStringLiteral("status"));
    // The box shows the label and keeps the value as item data; selectedStatus() and the findData
    // lookups work on the value.
    for (const auto& option : TenantController::statusOptions())
        statusBox->addItem(option.label, option.value);
    // Wrapping the box in a FormField lets allFields() and validate() treat it like the text
    // fields.
    status = new FormField(QStringLiteral("status"), page ? QStringLiteral("Status") : QStringLiteral("Status *"), statusBox);

    // Only the edit kind is filled from the record; a record passed with another kind is kept but
    // not shown. Missing values become empty texts.
    if (edit && record) {
        firstName->setText(record->firstName.value_or(QString()));
        middleName->setText(record->middleName.value_or(QString()));
        lastName->setText(record->lastName.value_or(QString()));
        email->setText(record->email.value_or(QString()));
        phone->setText(record->phone.value_or(QString()));
        alternatePhone->setText(record->alternatePhone.value_or(QString()));
        identificationNumber->setText(record->identificationNumber.value_or(QString()));
        occupation->setText(record->occupation.value_or(QString()));
        employer->setText(record->employer.value_or(QString()));
        notes->setText(record->notes.value_or(QString()));
        // Uses the same helper as _hasUnsavedChanges(), so the date field does not count as
        // changed right after opening.
        dateOfBirth->setText(tenantBirthDateText(record));
        // A status that is none of the five shows no selection.
        statusBox->setCurrentIndex(record->status ? statusBox->findData(*record->status) : -1);
    } else {
        // _hasUnsavedChanges() compares with the same "active" for the create kinds. Change both
        // together, or an untouched form will report changes.
        statusBox->setCurrentIndex(statusBox->findData(QStringLiteral("active")));
    }

    // Checks. Blank: empty after trimming; the create page tests some fields for no characters at all.
    auto blank = [](TextField* f) { return f->text().trimmed().isEmpty(); };
    // The rule keeps its own copies of the field pointer and the limit, because it runs long after
    // this constructor and its locals are gone.
    auto limit = [](TextField* f, int max) { f->addRule([f, max] { return tenantMax(f->text(), max); }); };
    if (page) {
        // Each rule captures its own f by value; a reference to the loop variable would dangle
        // once the loop ends.
        for (TextField* f : {firstName, lastName, phone})
            f->addRule([f] { return f->text().isEmpty() ? QStringLiteral("Required") : QString(); });
        // The text as typed: blanks around an address fail here.
        email->addRule([this] {
            const QString typed = email->text();
            return typed == typed.trimmed() && ContactRules::isValidEmail(typed) ? QString() : QStringLiteral("Invalid email");
        });
        // Counts the text untrimmed, matching body(), which sends the password exactly as typed.
        password->addRule([this] { return password->text().size() < 8 ? QStringLiteral("Min 8 chars") : QString(); });
        confirmPassword->addRule([this] {
            return confirmPassword->text() != password->text() ? QStringLiteral("Passwords do not match") : QString();
        });
        // Two steps give two messages: blank text is reported as missing, while " 7 " trims to one
        // character and is reported as too short.
        identificationNumber->addRule([this, blank] {
            if (blank(identificationNumber))
                return QStringLiteral("Identification number is required");
            return identificationNumber->text().trimmed().size() < 2 ? QStringLiteral("Must be at least 2 characters")
                                                                      : QString();
        });
    } else {
        // A name or phone of spaces is blank in both dialogs.
        const QString first = dialog ? QStringLiteral("First name is required") : QStringLiteral("Required");
        const QString last = dialog ? QStringLiteral("Last name is required") : QStringLiteral("Required");
        firstName->addRule([f = firstName, blank, first] { return blank(f) ? first : QString(); });
        lastName->addRule([f = lastName, blank, last] { return blank(f) ? last : QString(); });
        limit(firstName, 100);
        limit(middleName, 100);
        limit(lastName, 100);
        email->addRule([this, blank, dialog] {
            if (blank(email))
                return dialog ? QStringLiteral("Email is required") : QStringLiteral("Required");
            return ContactRules::isValidEmail(email->text().trimmed()) ? QString()
                                                                      : QStringLiteral("Please enter a valid email address");
        });
        limit(email, 150);
        if (dialog) {
            // Blank is tested first, so eight spaces are refused as missing. Otherwise spaces
            // count towards the length: two spaces and "abcdef" make 8 and pass.
            password->addRule([this, blank] {
                if (blank(password))
                    return QStringLiteral("Initial password is required");
                return password->text().size() < 8 ? QStringLiteral("Password must be at least 8 characters") : QString();
            });
            confirmPassword->addRule([this, blank] {
                if (blank(confirmPassword))
                    return QStringLiteral("Please confirm the password");
                return confirmPassword->text() != password->text() ? QStringLiteral("Passwords do not match") : QString();
            });
        }
        phone->addRule([this, blank, dialog] {
            if (blank(phone))
                return dialog ? QStringLiteral("Phone number is required") : QStringLiteral("Required");
            // The create dialog needs a phone that kenyanPhone() can convert, because body() sends
            // the converted form. The edit dialog accepts any text that is not blank, within the
            // length limit.
            if (dialog && !ContactRules::kenyanPhone(phone->text()))
                return QStringLiteral("Please enter a valid Kenyan phone number (e.g., 07XXXXXXXX or 254XXXXXXXXX)");
            return QString();
        });
        limit(phone, 50);
        // Optional fields carry only a length limit. A blank one has a trimmed size of 0 and
        // passes.
        limit(alternatePhone, 50);
        limit(identificationNumber, 50);
        limit(occupation, 150);
        limit(employer, 190);
    }
    // The forms' own rule tells changes apart (spaces alone are no change).
    for (FormField* f : allFields())
        f->setSnapshot({});
}

// Lists the fields that exist for this kind; the null test drops the password pair in the edit
// dialog. A new field has to be added here to be validated and to get its snapshot.
QList<FormField*> TenantForm::allFields() const
{
    QList<FormField*> out;
    for (FormField* f : std::initializer_list<FormField*>{firstName, middleName, lastName, email, password, confirmPassword,
                                                           phone, alternatePhone, dateOfBirth, status, identificationNumber,
                                                           occupation, employer, notes})
        if (f)
            out << f;
    return out;
}

bool TenantForm::validate()
{
    bool ok = true;
    // The call stands before "&& ok" on purpose: the other way round, the first failure would stop
    // later fields from being validated and showing their errors.
    for (FormField* f : allFields())
        ok = f->validate() && ok;
    return ok;
}

std::optional<QString> TenantForm::selectedStatus() const
{
    // An index below 0 means nothing is selected. Returning no value keeps that apart from a
    // status whose text is empty.
    if (statusBox->currentIndex() < 0)
        return std::nullopt;
    return statusBox->currentData().toString();
}

bool TenantForm::_hasUnsavedChanges() const
{
    // A create form is compared with its starting state: all texts blank and the status "active".
    // The password fields can be read here without a null test because both create kinds have
    // them.
    if (_kind != Kind::editDialog) {
        for (TextField* f : {firstName, middleName, lastName, email, password, confirmPassword, phone, alternatePhone,
                             identificationNumber, occupation, employer, notes})
            if (!f->text().trimmed().isEmpty())
                return true;
        if (!dateOfBirth->text().trimmed().isEmpty())
            return true;
        // An empty selection also differs from "active" and so counts as a change.
        return selectedStatus() != QStringLiteral("active");
    }
    // Without a record the fields are compared with an empty Tenant, so any text typed counts as a
    // change.
    const Tenant record = _record.value_or(Tenant{});
    // A missing value and an empty one are the same here, so a blank middle name matches a record
    // without one. Blanks typed around a value are ignored too: "Ann " matches "Ann".
    auto differs = [](TextField* f, const std::optional<QString>& v) { return f->text().trimmed() != v.value_or(QString()); };
    if (differs(firstName, record.firstName) || differs(middleName, record.middleName) || differs(lastName, record.lastName) ||
        differs(email, record.email) || differs(phone, record.phone) || differs(alternatePhone, record.alternatePhone) ||
        differs(identificationNumber, record.identificationNumber))
        return true;
    if (dateOfBirth->text().trimmed() != tenantBirthDateText(_record))
        return true;
    if (differs(occupation, record.occupation) || differs(employer, record.employer) || differs(notes, record.notes))
        return true;
    // Both sides are optional: two missing statuses are equal, while a missing one differs from
    // any value.
    return selectedStatus() != record.status;
}

QJsonObject TenantForm::body() const
{
    // The date goes out as the text in the field, without being parsed here; a blank one becomes
    // null.
    const QString dob = dateOfBirth->text().trimmed();
    const QJsonValue dobValue = dob.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(dob);
    const auto chosen = selectedStatus();
    const QJsonValue statusValue = chosen ? QJsonValue(*chosen) : QJsonValue(QJsonValue::Null);
    // An edit sends each of its keys every time, changed or not. A cleared optional field goes out
    // as null rather than being left out, and there is no password key.
    if (_kind == Kind::editDialog) {
        return QJsonObject{{"first_name", firstName->text().trimmed()},
                           {"middle_name", tenantOrNull(middleName->text())},
                           {"last_name", lastName->text().trimmed()},
                           {"email", email->text().trimmed()},
                           {"phone", phone->text().trimmed()},
                           {"alternate_phone", tenantOrNull(alternatePhone->text())},
                           {"identification_number", tenantOrNull(identificationNumber->text())},
                           {"date_of_birth", dobValue},
                           {"occupation", tenantOrNull(occupation->text())},
                           {"employer", tenantOrNull(employer->text())},
                           {"notes", tenantOrNull(notes->text())},
                           {"status", statusValue}};
    }
    // The dialog sends the rule's "254…" form; the page the phone as typed.
    const QString phoneValue = _kind == Kind::createDialog ? ContactRules::kenyanPhone(phone->text()).value_or(QString())
                                                           : phone->text().trimmed();
    // In the create dialog a phone that kenyanPhone() rejects would arrive here as an empty
    // string, which the phone rule prevents if validate() ran first. The confirmation is only
    // compared with the password and never sent.
    return QJsonObject{{"first_name", firstName->text().trimmed()},
                       {"middle_name", tenantOrNull(middleName->text())},
                       {"last_name", lastName->text().trimmed()},
                       {"email", email->text().trimmed()},
                       // Exactly as typed: the check counted these characters.
                       {"initial_password", password->text()},
                       {"phone", phoneValue},
                       {"alternate_phone", tenantOrNull(alternatePhone->text())},
                       {"identification_number", tenantOrNull(identificationNumber->text())},
                       {"date_of_birth", dobValue},
                       {"occupation", tenantOrNull(occupation->text())},
                       {"employer", tenantOrNull(employer->text())},
                       {"notes", tenantOrNull(notes->text())},
                       {"status", statusValue}};
}

// The object name is also the style sheet selector, so it must work as an id there. Selecting by
// id keeps the border and background off the labels inside the box.
QWidget* TenantForm::infoBox(const QString& text, const QString& objectName)
{
    auto* box = new QWidget();
    // The name set here must be the one the selector uses, and the attribute has the plain QWidget
    // draw its style sheet background.
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                           .arg(objectName, Material::blue50.name(), Material::blue.lighter(150).name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* icon = new QLabel();
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(Icons::pixmap(QStringLiteral("info-circle"), Material::blue, 20));
    row->addWidget(icon, 0, Qt::AlignTop);
    // The text label is named after the box, so "tenantNoteBox" holds "tenantNoteBoxText". It
    // wraps and takes the remaining width beside the icon.
    auto* label = PlainLabel::make(text, 13, 400, Material::blue.darker(160), objectName + QStringLiteral("Text"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

// The theme's primary colour is read once, when the title is built, and passed on as a fixed
// value.
QWidget* TenantForm::sectionTitle(const QString& text)
{
    auto* label = PlainLabel::make(text.toUpper(), 12, 700, ThemeController::current().primary, QStringLiteral("sectionTitle"));
    // font() returns a read-only reference, so the spacing is set on a copy, which is then given
    // back to the label.
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(f);
    return label;
}

// Like infoBox(), returns a widget without a parent, which the caller has to place. The style is
// tied to the band's own name, so the two texts keep their own look.
QWidget* TenantForm::banner()
{
    auto* band = new QWidget();
    band->setObjectName(QStringLiteral("tenantFormBanner"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QStringLiteral("#tenantFormBanner { background: %1; border-radius: 8px; }")
                            .arg(ThemeController::current().primary.name()));
    auto* col = new QVBoxLayout(band);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(PlainLabel::make(QStringLiteral("Create New Tenant"), 18, 700, Qt::white, QStringLiteral("bannerTitle")));
    // An alpha of 230 out of 255 makes the white about 90% opaque, so the subtitle looks softer
    // than the title.
    auto* s = PlainLabel::make(QStringLiteral("Complete the form below to register a new tenant."), 14, 400,
                               QColor(255, 255, 255, 230), QStringLiteral("bannerSubtitle"));
    s->setWordWrap(true);
    col->addWidget(s);
    return band;
}
