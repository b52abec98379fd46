#include "landlords/models/landlord_form.h"

#include <QJsonValue>

namespace LandlordForm {

namespace {

QString formMax(const QString& text, int max)
{
    if (text.trimmed().size() <= max)
        return {};
    return QStringLiteral("Must not exceed %1 characters").arg(max);
}

QJsonValue formOrNull(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

} // namespace

QMap<QString, QString> check(const Values& v, Presentation p)
{
    QMap<QString, QString> out;
    auto put = [&out](const char* key, const QString& message) {
        if (!message.isEmpty())
            out.insert(QLatin1String(key), message);
    };
    const bool dialog = p == Presentation::Dialog;
    const bool edit = p == Presentation::Edit;
    const bool limited = dialog || edit;

    if (v.contactName.trimmed().isEmpty())
        put("contact_name", QStringLiteral("Contact name is required"));
    else if (limited)
        put("contact_name", formMax(v.contactName, 190));

    if (v.email.trimmed().isEmpty())
        put("email", QStringLiteral("Email is required"));
    else if (!ContactRules::isValidEmail(v.email))
        put("email", edit ? QStringLiteral("Enter a valid email address") : QStringLiteral("Please enter a valid email address"));
    else if (limited)
        put("email", formMax(v.email, 190));

    if (!edit) {
        if (v.initialPassword.trimmed().isEmpty())
            put("initial_password", QStringLiteral("Initial password is required"));
        else if (v.initialPassword.size() < 8)
            put("initial_password", QStringLiteral("Password must be at least 8 characters"));
        if (v.confirmPassword.trimmed().isEmpty())
            put("confirm_password", QStringLiteral("Please confirm the password"));
        else if (v.confirmPassword != v.initialPassword)
            put("confirm_password", QStringLiteral("Passwords do not match"));
    }

    if (limited) {
        put("company_name", formMax(v.companyName, 190));
        if (!v.phone.trimmed().isEmpty()) {
            if (!ContactRules::kenyanPhone(v.phone))
                put("phone", edit ? QStringLiteral("Enter a valid Kenyan phone number")
                                  : QStringLiteral("Please enter a valid Kenyan phone number (e.g., 07XXXXXXXX or 254XXXXXXXXX)"));
            else
                put("phone", formMax(v.phone, 64));
        }
        put("alternate_phone", formMax(v.alternatePhone, 64));
        put("identification_number", formMax(v.identificationNumber, 64));
        put("physical_address", formMax(v.physicalAddress, 255));
    } else {
        const QString id = v.identificationNumber.trimmed();
        if (id.isEmpty())
            put("identification_number", QStringLiteral("Identification number is required"));
        else if (id.size() < 2)
            put("identification_number", QStringLiteral("Must be at least 2 characters"));
    }
    return out;
}

Body createBody(const Values& v, Presentation p)
{
    Body o;
    o.append({QStringLiteral("company_name"), formOrNull(v.companyName)});
    o.append({QStringLiteral("contact_name"), v.contactName.trimmed()});
    o.append({QStringLiteral("email"), v.email.trimmed()});
    // As typed: the length was checked on this text, so it is what is stored.
    o.append({QStringLiteral("initial_password"), v.initialPassword});
    if (p == Presentation::Page) {
        o.append({QStringLiteral("phone"), formOrNull(v.phone)});
    } else {
        const auto phone = ContactRules::kenyanPhone(v.phone);
        o.append({QStringLiteral("phone"), phone ? QJsonValue(*phone) : QJsonValue(QJsonValue::Null)});
    }
    o.append({QStringLiteral("alternate_phone"), formOrNull(v.alternatePhone)});
    o.append({QStringLiteral("identification_number"), formOrNull(v.identificationNumber)});
    o.append({QStringLiteral("preferred_contact_mode"), v.preferredContactMode});
    o.append({QStringLiteral("physical_address"), formOrNull(v.physicalAddress)});
    o.append({QStringLiteral("notes"), formOrNull(v.notes)});
    o.append({QStringLiteral("status"), v.status});
    return o;
}

Body updateBody(const Values& v)
{
    Body o;
    o.append({QStringLiteral("company_name"), formOrNull(v.companyName)});
    o.append({QStringLiteral("contact_name"), formOrNull(v.contactName)});
    o.append({QStringLiteral("email"), formOrNull(v.email)});
    const auto phone = ContactRules::kenyanPhone(v.phone);
    o.append({QStringLiteral("phone"), phone ? QJsonValue(*phone) : QJsonValue(QJsonValue::Null)});
    o.append({QStringLiteral("alternate_phone"), formOrNull(v.alternatePhone)});
    o.append({QStringLiteral("identification_number"), formOrNull(v.identificationNumber)});
    o.append({QStringLiteral("preferred_contact_mode"), v.preferredContactMode});
    o.append({QStringLiteral("physical_address"), formOrNull(v.physicalAddress)});
    o.append({QStringLiteral("notes"), formOrNull(v.notes)});
    o.append({QStringLiteral("status"), v.status});
    return o;
}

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
const QStringList kAllFields{QStringLiteral("account_name"),        QStringLiteral("account_number"),
                             QStringLiteral("bank_name"),           QStringLiteral("bank_branch"),
                             QStringLiteral("mobile_money_number"), QStringLiteral("paybill_number"),
                             QStringLiteral("paybill_account_number")};
} // namespace

const QList<Method>& methods()
{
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
    return labels.value(key, key);
}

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
    default:
        return false;
    }
}

QString methodText(const QString& method)
{
    return LandlordForm::capitalised(QString(method).replace(QLatin1Char('_'), QLatin1Char(' ')));
}

std::optional<QString> textOf(const QVariantMap& record, const QString& key)
{
    const QVariant v = record.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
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
    for (const QString& key : {first, second}) {
        const auto t = textOf(record, key);
        if (t && !t->trimmed().isEmpty())
            parts << *t;
    }
    return parts.isEmpty() ? QStringLiteral("N/A") : parts.join(separator);
}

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
    for (const QString& key : kAllFields)
        f.texts.insert(key, textOf(record, key).value_or(QString()));
    f.texts.insert(QStringLiteral("notes"), textOf(record, QStringLiteral("notes")).value_or(QString()));
    f.method = textOf(record, QStringLiteral("payment_method")).value_or(QStringLiteral("bank_transfer"));
    f.status = textOf(record, QStringLiteral("status")).value_or(QStringLiteral("active"));
    f.primary = isPrimary(record.value(QStringLiteral("is_primary")));
    f.recordId = textOf(record, QStringLiteral("id"));
    return f;
}

LandlordForm::Body body(const FormValues& v)
{
    QStringList used;
    for (const Method& m : methods())
        if (m.value == v.method)
            used = m.fields;
    LandlordForm::Body o;
    o.append({QStringLiteral("payment_method"), v.method});
    for (const QString& key : kAllFields)
        o.append({key, used.contains(key) ? v.texts.value(key).trimmed() : QString()});
    o.append({QStringLiteral("status"), v.status});
    o.append({QStringLiteral("is_primary"), v.primary});
    o.append({QStringLiteral("notes"), v.texts.value(QStringLiteral("notes")).trimmed()});
    return o;
}

} // namespace LandlordPayout
