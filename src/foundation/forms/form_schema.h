#pragma once

#include "foundation/formatting/contact_rules.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <Qt>
#include <functional>
#include <optional>

// The declaration of a form, one entry per field: its key, label, kind,
// whether it is required, its limits and how it goes into the request body.
// A form's checks, its body and its unsaved-changes test are derived from it
// here, without widgets (the models use them too); the kit's FieldSet
// (ui/forms/field_set.h) builds the widgets from the same schema.
namespace FormSchema {

// What the form holds, by field key: texts as typed, a choice's value (text,
// number or null), a flag as a bool.
using Values = QMap<QString, QJsonValue>;

// A check after the required one: the message, or an empty text when it
// passes. `text` is the field's text trimmed (as typed for passwords);
// `values` the whole form, for checks across fields.
using Rule = std::function<QString(const QString& text, const Values& values)>;

// At least `min` characters.
Rule minLength(int min, const QString& message);
// At most `max` characters; "Must not exceed N characters" unless a message is given.
Rule maxLength(int max, const QString& message = {});
// Exactly the text of another field, as typed (the confirmation of a password).
Rule sameAs(const QString& key, const QString& message);
// Any other check of the text alone.
Rule check(std::function<QString(const QString& text)> test);

enum class Kind {
    Text,
    Password, // never trimmed: checked, compared and sent as typed
    Lines,    // a text area of `lines` lines
    Choice,   // a drop-down of `choices`
    Flag,     // a switch
    Derived,  // no widget: a body entry worked out from the other values
};

// How the value goes into the body.
enum class Into {
    Trimmed,         // the trimmed text ("" when blank)
    TrimmedOrNull,   // the trimmed text, null when blank
    OmittedIfEmpty,  // the trimmed text, left out when blank
    AsTyped,         // the text exactly as typed (passwords)
    Value,           // a choice's or flag's value as held
    Custom,          // `value` below
    NotSent,         // checked only (a password's confirmation)
};

struct Choice {
    QString label{};
    QJsonValue value;
};

struct Field {
    QString key{};
    QString label{};
    Kind kind = Kind::Text;
    // Not empty: the field is required. A blank text fails with this message
    // and an optional blank field passes every other rule.
    QString required{};
    // Passwords count "   " as blank unless this is false.
    bool requiredTrims = true;
    // In order after the required check; the first failing one shows.
    QList<Rule> rules{};
    Into into = Into::Trimmed;
    // Into::Custom: the body value, none to leave the key out.
    std::function<std::optional<QJsonValue>(const Values&)> value{};
    // Counts in the unsaved-changes test (texts compared trimmed).
    bool tracked = true;
    // What the field holds when the form opens (a new form: "" or the first choice).
    QJsonValue initial = QJsonValue(QJsonValue::Undefined);

    // How it shows (FieldSet).
    QString placeholder{};
    QString note{};
    int lines = 1;
    QList<Choice> choices{};
    // The control's object name; "contact_name" -> "contactNameField" when empty.
    QString objectName{};
    // The keyboard a one-line text asks for (e-mail, phone).
    Qt::InputMethodHints inputHints{};
    // A password's show/hide button (false: the form draws its own).
    bool revealButton = true;
};

using Schema = QList<Field>;

// "contact_name" -> "contactNameField".
QString controlName(const QString& key);
const Field* find(const Schema& schema, const QString& key);

// Field key -> the first failing message of that field, in schema order; empty
// when everything passes. Derived entries and flags have no checks.
QMap<QString, QString> check(const Schema& schema, const Values& values);
// The request body in schema order.
FormBody::Body body(const Schema& schema, const Values& values);
// Some tracked field differs from `baseline`: texts trimmed against the
// baseline as it is, choices and flags exactly. A key missing from either
// side counts as "" (or null for choices).
bool changed(const Schema& schema, const Values& values, const Values& baseline);
// Every field's `initial` (or "" / the first choice / false).
Values initialValues(const Schema& schema);

} // namespace FormSchema
