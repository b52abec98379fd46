#pragma once

#include "foundation/formatting/contact_rules.h"
#include "foundation/forms/form_schema.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The pure rules of the landlord forms: the Kenyan phone rule, the e-mail
// pattern, the field checks of each presentation and the request bodies.
namespace LandlordForm {

// A body's keys in the forms' order; the phone and e-mail rules are ContactRules'.
using Body = FormBody::Body;
using FormBody::keysOf;
using FormBody::toObject;

enum class Presentation { Dialog, Page, Edit };

// What the agent typed, as typed.
struct Values {
    QString companyName, contactName, email, initialPassword, confirmPassword, phone, alternatePhone,
        identificationNumber, physicalAddress, notes;
    QString preferredContactMode = QStringLiteral("phone");
    QString status = QStringLiteral("active");
};

// The fields of each presentation in body order, with their checks: the
// forms, their checks and their bodies all come from it. The two choices
// carry no entries here (the controller holds them).
FormSchema::Schema schema(Presentation presentation);
FormSchema::Values toValues(const Values& values);

// Field key -> the first failing message of that field; empty when all pass.
// Keys: contact_name, email, initial_password, confirm_password, company_name,
// phone, alternate_phone, identification_number, physical_address.
QMap<QString, QString> check(const Values& values, Presentation presentation);

// The create body: every key, in order, blanks as null. The password goes
// as typed (it is checked as typed); the confirmation is never sent. The
// dialog normalises the phone, the page sends it trimmed as typed.
Body createBody(const Values& values, Presentation presentation);
// The edit body: ten keys, no password.
Body updateBody(const Values& values);

// First character upper-case, the rest lower-case; blank text unchanged.
QString capitalised(const QString& text);

} // namespace LandlordForm

// Payout records are plain maps as the back end sends them.
namespace LandlordPayout {

struct Method {
    QString value;
    QString label;
    QStringList fields; // the record keys the method uses, in form order
};
const QList<Method>& methods();
// The label of a record key in the form.
QString fieldLabel(const QString& key);

// Primary for true, 1, "1" and "true" (any case).
bool isPrimary(const QVariant& value);
// "bank_transfer" -> "Bank transfer".
QString methodText(const QString& method);
// A value as text; none when missing or null.
std::optional<QString> textOf(const QVariantMap& record, const QString& key);
// Present, non-blank parts joined by `separator`; "N/A" when none remain.
QString joined(const QVariantMap& record, const QString& first, const QString& second, const QString& separator);
// The picker's line under the method.
QString identifier(const QVariantMap& record);

struct FormValues {
    QString method = QStringLiteral("bank_transfer");
    QMap<QString, QString> texts; // record key -> typed text (hidden ones kept)
    QString status = QStringLiteral("active");
    bool primary = false;
    std::optional<QString> recordId;

    static FormValues fromRecord(const QVariantMap& record);
};
// The form in body order: the method, the seven method texts (a text the
// method does not use goes as ""), status, primary flag and notes.
FormSchema::Schema schema();
FormSchema::Values toValues(const FormValues& values);
// Eleven keys; fields the method does not use go as "".
LandlordForm::Body body(const FormValues& values);

} // namespace LandlordPayout
