/*
 * Describes the landlord form and the payout form as schemas, lists of fields with their rules and
 * conversions, and builds request bodies from them. A struct of typed values goes through toValues
 * into a map by key, and FormSchema then checks that map or makes a body of it, guided by the
 * schema. A key must therefore be spelled the same in the schema and in toValues. The payout part
 * also reads a stored record, either into texts for display or into the values that fill the form
 * again. Apart from constant tables nothing is kept between calls.
 */
#include "landlords/models/landlord_form.h"

#include <QJsonValue>

namespace LandlordForm {

namespace {

// Gives the number as kenyanPhone returns it, not as it was typed. The optional is filled in both
// cases: a number that is not accepted yields JSON null inside it, not an empty optional.
std::optional<QJsonValue> formPhone(const FormSchema::Values& v)
{
    const auto phone = ContactRules::kenyanPhone(v.value(QStringLiteral("phone")).toString());
    return phone ? QJsonValue(*phone) : QJsonValue(QJsonValue::Null);
}

} // namespace

// One function serves all three presentations so that their keys cannot drift apart. They differ
// in length limits, hints, labels, messages, the password fields, and the handling of the phone
// and identification number. A change to a field should be followed through Dialog, Page and Edit
// in turn.
FormSchema::Schema schema(Presentation p)
{
    using FormSchema::Field;
    using FormSchema::Into;
    using FormSchema::Kind;
    const bool dialog = p == Presentation::Dialog;
    const bool page = p == Presentation::Page;
    const bool edit = p == Presentation::Edit;
    // The dialog and the edit form cap their texts; the page does not.
    const bool limited = !page;
    // Returns a list so that it fits a field's rules directly: capped(190) holds one rule for the
    // dialog and the edit form and none for the page.
    auto capped = [limited](int max) { return limited ? QList<FormSchema::Rule>{FormSchema::maxLength(max)} : QList<FormSchema::Rule>{}; };
    // The dialog has hints of its own; elsewhere the hint repeats the label.
    auto hint = [dialog](const char* label, const char* dialogHint) {
        return QString::fromUtf8(dialog ? dialogHint : label);
    };
    // Used for the contact name and the e-mail only; the other optional texts name their
    // conversion themselves.
    const Into text = edit ? Into::TrimmedOrNull : Into::Trimmed;

    FormSchema::Schema s;
    s << Field{.key = "company_name", .label = "Company Name", .rules = capped(190), .into = Into::TrimmedOrNull,
               .placeholder = hint("Company Name", "Enter company name (optional)")};
    Field contact{.key = "contact_name", .label = "Contact Name *", .required = "Contact name is required",
                  .rules = capped(190), .into = text, .placeholder = hint("Contact Name *", "Enter contact name")};
    s << contact;
    Field email{.key = "email", .label = "Email *", .required = "Email is required", .into = text,
                .placeholder = hint("Email *", "Enter email address"), .inputHints = Qt::ImhEmailCharactersOnly};
    const QString emailMessage = edit ? QStringLiteral("Enter a valid email address")
                                      : QStringLiteral("Please enter a valid email address");
    // The message is captured by value because the rule runs after this function has returned. An
    // empty result means that the text passed.
    email.rules << FormSchema::check([emailMessage](const QString& t) {
        return ContactRules::isValidEmail(t) ? QString() : emailMessage;
    });
    // Appends the elements of the list, so on the page nothing is added and the address check
    // stays the only rule.
    email.rules << capped(190);
    s << email;
    // Passwords are asked for only when a landlord is created; the edit schema has no field for
    // them, even though toValues supplies both keys.
    if (!edit) {
        s << Field{.key = "initial_password", .label = "Initial Password *", .kind = Kind::Password,
                   .required = "Initial password is required",
                   .rules = {FormSchema::minLength(8, QStringLiteral("Password must be at least 8 characters"))},
                   // As typed: the length was checked on this text, so it is what is stored.
                   .into = Into::AsTyped, .placeholder = hint("Initial Password *", "Enter initial password"),
                   .note = "Minimum 8 characters"};
        // The comparison finds the first password by its key, so renaming initial_password means
        // changing this rule too. The repeated text serves the check alone and is not sent.
        s << Field{.key = "confirm_password", .label = "Confirm Password *", .kind = Kind::Password,
                   .required = "Please confirm the password",
                   .rules = {FormSchema::sameAs(QStringLiteral("initial_password"), QStringLiteral("Passwords do not match"))},
                   .into = Into::NotSent,
                   .placeholder = hint("Confirm Password *", "Confirm initial password")};
    }
    // The page sends the trimmed text with no phone check, while the other two send what formPhone
    // makes of it. The custom function has to go together with Into::Custom.
    Field phone{.key = "phone", .label = "Phone", .into = page ? Into::TrimmedOrNull : Into::Custom,
                .value = page ? nullptr : formPhone,
                .placeholder = hint("Phone", "e.g., 07XXXXXXXX or 254XXXXXXXXX"),
                .inputHints = Qt::ImhDialableCharactersOnly};
    if (limited) {
        const QString phoneMessage = edit ? QStringLiteral("Enter a valid Kenyan phone number")
                                          : QStringLiteral("Please enter a valid Kenyan phone number (e.g., 07XXXXXXXX or 254XXXXXXXXX)");
        phone.rules << FormSchema::check([phoneMessage](const QString& t) {
            // This is the same kenyanPhone call that formPhone makes, so a number accepted here is
            // never turned into null when the body is built.
            return ContactRules::kenyanPhone(t) ? QString() : phoneMessage;
        });
        phone.rules << FormSchema::maxLength(64);
    }
    s << phone;
    s << Field{.key = "alternate_phone", .label = "Alternate Phone", .rules = capped(64), .into = Into::TrimmedOrNull,
               .placeholder = hint("Alternate Phone", "Enter alternate phone (optional)"),
               .inputHints = Qt::ImhDialableCharactersOnly};
    Field id{.key = "identification_number", .label = page ? "Identification Number *" : "Identification Number",
             .rules = capped(64), .into = Into::TrimmedOrNull,
             .placeholder = hint("Identification Number *", "Enter identification number (optional)")};
    // Only the page demands this number. Its rule list is empty up to here, since capped adds
    // nothing for the page, so the assignment loses no limit.
    if (page) {
        id.required = QStringLiteral("Identification number is required");
        id.rules = {FormSchema::minLength(2, QStringLiteral("Must be at least 2 characters"))};
    }
    s << id;
    // The field has a starting value but no choices of its own, unlike the choice fields of the
    // payout schema below.
    s << Field{.key = "preferred_contact_mode", .label = edit ? "Preferred Contact Mode" : "Preferred Contact Mode *",
               .kind = Kind::Choice, .into = Into::Value, .initial = QStringLiteral("phone")};
    s << Field{.key = "physical_address", .label = "Physical Address", .kind = Kind::Lines, .rules = capped(255),
               .into = Into::TrimmedOrNull, .placeholder = hint("Physical Address", "Enter physical address"), .lines = 2};
    // Notes have no length limit in any presentation.
    s << Field{.key = "notes", .label = "Notes", .kind = Kind::Lines, .into = Into::TrimmedOrNull,
               .placeholder = hint("Notes", "Enter additional notes (optional)"), .lines = edit ? 3 : 4};
    s << Field{.key = "status", .label = edit ? "Status" : "Status *", .kind = Kind::Choice, .into = Into::Value,
               .initial = QStringLiteral("active")};
    return s;
}

// Supplies every key in every presentation; which of them count is decided by the schema used with
// the map. A new field of the form must be added here as well as in schema.
FormSchema::Values toValues(const Values& v)
{
    return {{QStringLiteral("company_name"), v.companyName},
            {QStringLiteral("contact_name"), v.contactName},
            {QStringLiteral("email"), v.email},
            {QStringLiteral("initial_password"), v.initialPassword},
            {QStringLiteral("confirm_password"), v.confirmPassword},
            {QStringLiteral("phone"), v.phone},
            {QStringLiteral("alternate_phone"), v.alternatePhone},
            {QStringLiteral("identification_number"), v.identificationNumber},
            {QStringLiteral("physical_address"), v.physicalAddress},
            {QStringLiteral("notes"), v.notes},
            {QStringLiteral("preferred_contact_mode"), v.preferredContactMode},
            {QStringLiteral("status"), v.status}};
}

// Use the same presentation here and in createBody. If a phone text that is not a Kenyan number
// were checked as Page, it would pass, and a body then built as Dialog would carry null for it.
QMap<QString, QString> check(const Values& v, Presentation p) { return FormSchema::check(schema(p), toValues(v)); }

Body createBody(const Values& v, Presentation p) { return FormSchema::body(schema(p), toValues(v)); }

// Pairs with a check made for Presentation::Edit, whose rules fit these conversions.
Body updateBody(const Values& v) { return FormSchema::body(schema(Presentation::Edit), toValues(v)); }

// Raises the first character and lowers all the rest, so "bANK Transfer" becomes "Bank transfer".
// Blank text comes back unchanged, and a text that starts with a space gets no capital.
QString capitalised(const QString& text)
{
    if (text.trimmed().isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

} // namespace LandlordForm

namespace LandlordPayout {

namespace {
const QStringList kBankFields{QStringLiteral("account_name"), QStringLiteral("account_number"),
                              QStringLiteral("bank_name"), QStringLiteral("bank_branch")};
// Both fromRecord and schema walk this list, and its order is the order of the fields in the form.
// A new payout text needs an entry here, in the methods that use it, and in fieldLabel.
const QStringList kAllFields{QStringLiteral("account_name"),        QStringLiteral("account_number"),
                             QStringLiteral("bank_name"),           QStringLiteral("bank_branch"),
                             QStringLiteral("mobile_money_number"), QStringLiteral("paybill_number"),
                             QStringLiteral("paybill_account_number")};
} // namespace

// The table ties each method to its label and to the texts it uses. Cash and other use none, so
// for them all seven texts are sent empty.
const QList<Method>& methods()
{
    // Built at the first call from kBankFields, so the function must not be called while the
    // globals of another source file are still being constructed.
    static const QList<Method> list{
        {QStringLiteral("bank_transfer"), QStringLiteral("Bank Transfer"), kBankFields},
        {QStringLiteral("mobile_money"), QStringLiteral("Mobile Money"), {QStringLiteral("mobile_money_number")}},
        {QStringLiteral("paybill"), QStringLiteral("Paybill"),
         {QStringLiteral("paybill_number"), QStringLiteral("paybill_account_number")}},
        {QStringLiteral("cheque"), QStringLiteral("Cheque"), kBankFields},
        {QStringLiteral("cash"), QStringLiteral("Cash"), {}},
        {QStringLiteral("other"), QStringLiteral("Other"), {}},
    };
    return list;
}

QString fieldLabel(const QString& key)
{
    static const QMap<QString, QString> labels{
        {QStringLiteral("account_name"), QStringLiteral("Account Name")},
        {QStringLiteral("account_number"), QStringLiteral("Account Number")},
        {QStringLiteral("bank_name"), QStringLiteral("Bank Name")},
        {QStringLiteral("bank_branch"), QStringLiteral("Bank Branch")},
        {QStringLiteral("mobile_money_number"), QStringLiteral("Mobile Money Number")},
        {QStringLiteral("paybill_number"), QStringLiteral("Paybill Number")},
        {QStringLiteral("paybill_account_number"), QStringLiteral("Paybill Account Number")},
    };
    // A key without a label is shown as it is.
    return labels.value(key, key);
}

// Accepts the flag as a boolean, a number or a text: true, 1, 1.0, "1" and " TRUE " count as
// primary, while 2 and "yes" do not.
bool isPrimary(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble() == 1.0;
    case QMetaType::QString: {
        const QString t = value.toString().trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("true");
    }
    // A missing key gives an invalid variant, which lands here and reads as not primary.
    default:
        return false;
    }
}

// "bank_transfer" becomes "Bank transfer", with only the first word raised, unlike the label "Bank
// Transfer" in methods(). It works on the text alone, so a method absent from that table still
// reads well. The copy is needed because replace changes the string it is called on.
QString methodText(const QString& method)
{
    return LandlordForm::capitalised(QString(method).replace(QLatin1Char('_'), QLatin1Char(' ')));
}

std::optional<QString> textOf(const QVariantMap& record, const QString& key)
{
    // A key that is absent and a null value are treated alike, as no text.
    const QVariant v = record.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // JSON numbers can arrive as doubles. A whole one is printed as an integer, so 12.0 gives "12"
    // with no fraction or exponent, while 2.5 goes on to the general conversion below.
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return v.toString();
}

QString joined(const QVariantMap& record, const QString& first, const QString& second, const QString& separator)
{
    QStringList parts;
    // With the separator " - ", the values "A" and "B" give "A - B"; if one is missing or blank
    // the other stands alone, and if both are the result is "N/A".
    for (const QString& key : {first, second}) {
        const auto t = textOf(record, key);
        // Trimming serves only the test for blank text; the part is added with its spaces as
        // stored.
        if (t && !t->trimmed().isEmpty())
            parts << *t;
    }
    return parts.isEmpty() ? QStringLiteral("N/A") : parts.join(separator);
}

// The account name comes first, then the mobile number, then the paybill number. The first two are
// also tested for being empty, because body sends "" for the texts a method does not use, and such
// a record must pass on to the next choice.
QString identifier(const QVariantMap& record)
{
    const auto account = textOf(record, QStringLiteral("account_name"));
    if (account && !account->isEmpty())
        return *account;
    const auto mobile = textOf(record, QStringLiteral("mobile_money_number"));
    if (mobile && !mobile->isEmpty())
        return *mobile;
    if (const auto paybill = textOf(record, QStringLiteral("paybill_number")))
        return *paybill;
    return QStringLiteral("No identifier");
}

FormValues FormValues::fromRecord(const QVariantMap& record)
{
    FormValues f;
    // Every key gets an entry, empty if the record lacks it, so the form and toValues always find
    // all seven texts.
    for (const QString& key : kAllFields)
        f.texts.insert(key, textOf(record, key).value_or(QString()));
    f.texts.insert(QStringLiteral("notes"), textOf(record, QStringLiteral("notes")).value_or(QString()));
    // The fallbacks for method and status equal the starting values in schema, so a record without
    // them opens like a new form. Keep the two places in step.
    f.method = textOf(record, QStringLiteral("payment_method")).value_or(QStringLiteral("bank_transfer"));
    f.status = textOf(record, QStringLiteral("status")).value_or(QStringLiteral("active"));
    f.primary = isPrimary(record.value(QStringLiteral("is_primary")));
    // Stays empty when the record has no id. A numeric id such as 7.0 becomes "7" through textOf.
    f.recordId = textOf(record, QStringLiteral("id"));
    return f;
}

// The payout fields carry no rules and none is required, so the schema only shapes the form and
// the body. The text fields come from kAllFields, each with its own conversion that looks at the
// chosen method.
FormSchema::Schema schema()
{
    using FormSchema::Field;
    using FormSchema::Into;
    using FormSchema::Kind;
    QList<FormSchema::Choice> methodChoices;
    // The choices come from the same table that the conversions below search, so each method
    // offered is one they know.
    for (const Method& m : methods())
        methodChoices.append({m.label, m.value});
    FormSchema::Schema s;
    s << Field{.key = "payment_method", .label = "Payment Method", .kind = Kind::Choice, .into = Into::Value,
               .initial = QStringLiteral("bank_transfer"), .choices = methodChoices, .objectName = "paymentMethodField"};
    for (const QString& key : kAllFields) {
        // Only the chosen method's texts go; the others stay in the form, sent as "".
        auto used = [key](const FormSchema::Values& v) -> std::optional<QJsonValue> {
            // The method is looked up when the body is built, not when the schema is. With paybill
            // chosen, a paybill_number of " 123 " gives "123", while an account_name of "Ann"
            // gives "".
            const QString method = v.value(QStringLiteral("payment_method")).toString();
            for (const Method& m : methods())
                if (m.value == method && m.fields.contains(key))
                    return QJsonValue(v.value(key).toString().trimmed());
            // Also reached for a method that is not in the table, in which case all seven texts
            // are sent empty.
            return QJsonValue(QString());
        };
        s << Field{.key = key, .label = fieldLabel(key), .into = Into::Custom, .value = used,
                   .placeholder = fieldLabel(key), .objectName = key};
    }
    s << Field{.key = "status", .label = "Status", .kind = Kind::Choice, .into = Into::Value,
               .initial = QStringLiteral("active"),
               .choices = {{QStringLiteral("Active"), QStringLiteral("active")}, {QStringLiteral("Inactive"), QStringLiteral("inactive")}},
               .objectName = "paymentStatusField"};
    s << Field{.key = "is_primary", .label = "Mark as Primary", .kind = Kind::Flag, .into = Into::Value,
               .initial = false, .objectName = "markAsPrimarySwitch"};
    s << Field{.key = "notes", .label = "Notes", .kind = Kind::Lines, .into = Into::Trimmed, .placeholder = "Notes",
               .lines = 3, .objectName = "notes"};
    return s;
}

// The fixed keys are inserted after the texts, so they win if the map of texts holds the same key.
// The record id is left out and never becomes part of the body; a caller has to pass it on
// separately.
FormSchema::Values toValues(const FormValues& v)
{
    FormSchema::Values out;
    for (auto it = v.texts.cbegin(); it != v.texts.cend(); ++it)
        out.insert(it.key(), it.value());
    out.insert(QStringLiteral("payment_method"), v.method);
    out.insert(QStringLiteral("status"), v.status);
    out.insert(QStringLiteral("is_primary"), v.primary);
    return out;
}

// The schema is built afresh for each call, and the result has the same Body type as the landlord
// form's.
LandlordForm::Body body(const FormValues& v) { return FormSchema::body(schema(), toValues(v)); }

} // namespace LandlordPayout
