/*
 * Builds the three landlord forms from two shared helpers and moves data between their inputs and
 * LandlordForm::Values. The constructor picks the fields, order and wording for the kind, while
 * text() and choice() create each input and register it under its key. Those keys tie the rest
 * together: values() and setValues() look text fields up by them, and validate() uses them to
 * place the messages from LandlordForm::check. Status and contact mode are read from their boxes,
 * with the last stored value as fallback when nothing is selected.
 */
#include "landlords/screens/landlord_form_fields.h"

#include "landlords/controllers/landlord_controller.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

QString formFieldName(const QString& key)
{
    // contact_name -> contactNameField
    QString out;
    bool up = false;
    for (const QChar c : key) {
        // The underscore is dropped and only marks the next character for upper case, so
        // alternate_phone becomes alternatePhoneField; a key without underscores just gains the
        // suffix.
        if (c == QLatin1Char('_')) {
            up = true;
            continue;
        }
        out.append(up ? c.toUpper() : c);
        up = false;
    }
    return out + QStringLiteral("Field");
}

// Both widgets get equal stretch, so side by side they share the row's width evenly. Top alignment
// keeps them level at the upper edge when one is taller than the other.
QWidget* formPair(QWidget* a, QWidget* b, bool sideBySide)
{
    auto* row = new QWidget();
    QBoxLayout* layout = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(row)) : new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(a, 1, Qt::AlignTop);
    layout->addWidget(b, 1, Qt::AlignTop);
    return row;
}

} // namespace

LandlordFormFields::LandlordFormFields(Kind kind, bool sideBySide, QWidget* parent) : QWidget(parent), _kind(kind)
{
    setObjectName(QStringLiteral("landlordFormFields"));
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    const bool dialog = kind == Kind::AddDialog;
    const bool page = kind == Kind::AddPage;
    // Only the dialog has separate placeholder wording; the other kind built with this helper, the
    // page, repeats the label as its placeholder.
    auto hint = [&](const QString& label, const QString& dialogHint) { return dialog ? dialogHint : label; };

    // Editing has no password fields and stays in one column, so sideBySide has no effect here.
    // Both branches must create the status and mode boxes, because values() and setValues()
    // dereference them unchecked.
    if (kind == Kind::Edit) {
        col->addWidget(text("contact_name", "Contact Name *", "Contact Name *"));
        col->addWidget(text("email", "Email *", "Email *"));
        col->addWidget(text("phone", "Phone", "Phone"));
        col->addWidget(text("company_name", "Company Name", "Company Name"));
        col->addWidget(text("alternate_phone", "Alternate Phone", "Alternate Phone"));
        col->addWidget(text("identification_number", "Identification Number", "Identification Number"));
        col->addWidget(choice("preferred_contact_mode", "Preferred Contact Mode", &_mode, LandlordController::contactModeOptions()));
        col->addWidget(choice("status", "Status", &_status, LandlordController::statusOptions()));
        col->addWidget(text("physical_address", "Physical Address", "Physical Address", 2));
        col->addWidget(text("notes", "Notes", "Notes", 3));
    } else {
        if (dialog) {
            auto* banner = new QWidget();
            banner->setObjectName(QStringLiteral("addLandlordBanner"));
            auto* b = new QVBoxLayout(banner);
            b->setContentsMargins(16, 12, 16, 12);
            b->addWidget(PlainLabel::make(QStringLiteral("Create New Landlord"), 16, 700, theme.textPrimary));
            b->addWidget(PlainLabel::make(QStringLiteral("Complete the form below to add a new landlord to the system."), 13,
                                          400, Material::grey600)
                             ->wrapped());
            banner->setStyleSheet(QStringLiteral("#addLandlordBanner{background:%1;border-radius:12px;}")
                                      .arg(UiKit::css(Material::withOpacity(Material::blue, 0.08))));
            col->addWidget(banner);
        } else {
            col->addWidget(UiKit::sectionHeading(QStringLiteral("Contact Information")));
        }
        col->addWidget(text("contact_name", "Contact Name *", hint("Contact Name *", "Enter contact name")));
        col->addWidget(text("email", "Email *", hint("Email *", "Enter email address")));
        auto* pw = text("initial_password", "Initial Password *", hint("Initial Password *", "Enter initial password"), 1,
                        true, QStringLiteral("Minimum 8 characters"));
        auto* confirm = text("confirm_password", "Confirm Password *", hint("Confirm Password *", "Confirm initial password"),
                             1, true);
        // The page stacks the passwords even when sideBySide is true; the phone and dropdown pairs
        // further down follow that flag in both add forms.
        if (dialog) {
            col->addWidget(formPair(pw, confirm, sideBySide));
        } else {
            col->addWidget(pw);
            col->addWidget(confirm);
        }
        col->addWidget(text("company_name", "Company Name", hint("Company Name", "Enter company name (optional)")));
        col->addWidget(formPair(text("phone", "Phone", hint("Phone", "e.g., 07XXXXXXXX or 254XXXXXXXXX")),
                                text("alternate_phone", "Alternate Phone", hint("Alternate Phone", "Enter alternate phone (optional)")),
                                sideBySide));
        col->addWidget(formPair(choice("preferred_contact_mode", "Preferred Contact Mode *", &_mode,
                                       LandlordController::contactModeOptions()),
                                choice("status", "Status *", &_status, LandlordController::statusOptions()), sideBySide));
        col->addWidget(text("identification_number", page ? "Identification Number *" : "Identification Number",
                            hint("Identification Number *", "Enter identification number (optional)")));
        if (page)
            col->addWidget(UiKit::sectionHeading(QStringLiteral("Additional Information")));
        col->addWidget(text("physical_address", "Physical Address", hint("Physical Address", "Enter physical address"), 2));
        col->addWidget(text("notes", "Notes", hint("Notes", "Enter additional notes (optional)"), 4));
    }
    if (auto* email = _texts.value("email"); email && email->lineEdit())
        email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    for (const char* key : {"phone", "alternate_phone"})
        if (auto* f = _texts.value(key); f && f->lineEdit())
            f->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
}

TextField* LandlordFormFields::text(const QString& key, const QString& label, const QString& hint, int lines,
                                    bool password, const QString& note)
{
    TextField::Options o;
    o.placeholder = hint;
    o.lines = lines;
    o.password = password;
    o.trim = false;
    o.note = note;
    auto* f = new TextField(formFieldName(key), label, o);
    // The fixed height comes from the line count: 2 lines give 68 pixels, 3 give 92 and 4 give
    // 116. Longer text therefore scrolls inside the field instead of stretching the form.
    if (lines > 1 && f->textEdit())
        f->textEdit()->setFixedHeight(24 * lines + 20);
    if (password && f->lineEdit()) {
        QLineEdit* edit = f->lineEdit();
        auto* toggle = edit->addAction(UiKit::icon(QStringLiteral("eye"), QStringLiteral("eye"), Material::grey600, 18),
                                       QLineEdit::TrailingPosition);
        toggle->setObjectName(formFieldName(key) + QStringLiteral("Toggle"));
        toggle->setToolTip(QStringLiteral("Show password"));
        connect(toggle, &QAction::triggered, edit, [edit, toggle] {
            // The mode is read before it changes, so the tooltip names what the next click will
            // do: revealing a masked password sets "Hide password". The action belongs to the line
            // edit, which is also the connection's context, so both end with it.
            const bool masked = edit->echoMode() == QLineEdit::Password;
            edit->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
            toggle->setToolTip(masked ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
        });
    }
    // The key must match the one LandlordForm::check reports under, or validate() finds no message
    // for this field.
    _texts.insert(key, f);
    return f;
}

// The new combo box is handed back through `box`, which the constructor points at _status or
// _mode, while the returned FormField goes into the layout. Each item shows the option's label and
// carries its value as data, and it is that value which values() reads and setValues() searches
// for.
FormField* LandlordFormFields::choice(const QString& key, const QString& label, QComboBox** box,
                                      const QList<LandlordOption>& options)
{
    auto* combo = new QComboBox();
    combo->setObjectName(formFieldName(key));
    for (const LandlordOption& o : options)
        combo->addItem(o.label, o.value);
    combo->setStyleSheet(UiKit::fieldStyle());
    *box = combo;
    auto* f = new FormField(formFieldName(key), label, combo);
    _choices.insert(key, f);
    return f;
}

LandlordForm::Presentation LandlordFormFields::presentation() const
{
    switch (_kind) {
    case Kind::AddDialog:
        return LandlordForm::Presentation::Dialog;
    case Kind::AddPage:
        return LandlordForm::Presentation::Page;
    case Kind::Edit:
        break;
    }
    return LandlordForm::Presentation::Edit;
}

LandlordForm::Values LandlordFormFields::values() const
{
    // A key this kind did not create yields an empty string, so for the edit form both password
    // values come out empty.
    auto t = [this](const char* key) { return _texts.contains(key) ? _texts.value(key)->text() : QString(); };
    LandlordForm::Values v;
    v.companyName = t("company_name");
    v.contactName = t("contact_name");
    v.email = t("email");
    v.initialPassword = t("initial_password");
    v.confirmPassword = t("confirm_password");
    v.phone = t("phone");
    v.alternatePhone = t("alternate_phone");
    v.identificationNumber = t("identification_number");
    v.physicalAddress = t("physical_address");
    v.notes = t("notes");
    // Index -1 means no selection, which setValues() causes when findData() does not find the
    // stored value. If a landlord's status is "x" and no option has that value, the box stays
    // blank and "x" is returned until the user picks an option. In the add forms the box starts on
    // its first option, so the initial "active" and "phone" only count when there are no options.
    v.status = _status->currentIndex() >= 0 ? _status->currentData().toString() : _storedStatus;
    v.preferredContactMode = _mode->currentIndex() >= 0 ? _mode->currentData().toString() : _storedMode;
    return v;
}

void LandlordFormFields::setValues(const LandlordForm::Values& v)
{
    // Keys without a field are skipped, since value() gives null for them. Passwords are not
    // filled in from the values, so an add form would keep whatever was typed there.
    auto set = [this](const char* key, const QString& text) {
        if (auto* f = _texts.value(key))
            f->setText(text);
    };
    set("company_name", v.companyName);
    set("contact_name", v.contactName);
    set("email", v.email);
    set("phone", v.phone);
    set("alternate_phone", v.alternatePhone);
    set("identification_number", v.identificationNumber);
    set("physical_address", v.physicalAddress);
    set("notes", v.notes);
    _storedStatus = v.status;
    _storedMode = v.preferredContactMode;
    _status->setCurrentIndex(_status->findData(v.status));
    _mode->setCurrentIndex(_mode->findData(v.preferredContactMode));
}

bool LandlordFormFields::validate()
{
    const QMap<QString, QString> messages = LandlordForm::check(values(), presentation());
    // Each text field is visited, not just the failing ones: a field without an entry gets an
    // empty message, which replaces the one left by the previous submit.
    for (auto it = _texts.cbegin(); it != _texts.cend(); ++it)
        it.value()->setMessage(messages.value(it.key()));
    return messages.isEmpty();
}
