/*
 * Derives a form's behaviour from its schema without touching widgets. initialValues fills the
 * value map a form opens with, check runs the required test and then the rules over it, body turns
 * it into request entries, and changed compares it with a baseline. They share no state: each
 * walks the schema and reads the map by field key. The small helpers at the top settle what
 * missing, null and blank mean, so that these walks agree on it.
 */
#include "foundation/forms/form_schema.h"

namespace FormSchema {

namespace {

// Password counts as text here, so in body() a password keeps its outer spaces with Into::AsTyped
// but loses them with the trimming modes.
bool isText(Kind kind) { return kind == Kind::Text || kind == Kind::Password || kind == Kind::Lines; }

// Missing and undefined values both read as null. An undefined value would not equal null in
// changed(), and inserting one into a QJsonObject removes the key.
QJsonValue held(const Values& values, const QString& key)
{
    const QJsonValue v = values.value(key);
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

// A text as JSON: a blank text is "", never null (a null QString would make one).
QJsonValue textValue(const QString& text) { return QJsonValue(text.isNull() ? QStringLiteral("") : text); }

// Zero and false are not blank: a choice whose value is 0 satisfies the required test and is sent
// under OmittedIfEmpty.
bool blankValue(const QJsonValue& v) { return v.isNull() || v.isUndefined() || (v.isString() && v.toString().isEmpty()); }

} // namespace

Rule minLength(int min, const QString& message)
{
    // An empty result means the rule passed. check() skips the rules for a blank field, so a
    // minimum length does not make a field required.
    return [min, message](const QString& text, const Values&) { return text.size() < min ? message : QString(); };
}

Rule maxLength(int max, const QString& message)
{
    // The text is built once, when the rule is declared, and captured by the closure.
    const QString shown = message.isEmpty() ? QStringLiteral("Must not exceed %1 characters").arg(max) : message;
    return [max, shown](const QString& text, const Values&) { return text.size() > max ? shown : QString(); };
}

Rule sameAs(const QString& key, const QString& message)
{
    return [key, message](const QString& text, const Values& values) {
        // The other field is read as held, untrimmed. For passwords both sides are as typed, so
        // "abc " does not confirm "abc".
        return text == values.value(key).toString() ? QString() : message;
    };
}

Rule check(std::function<QString(const QString& text)> test)
{
    return [test = std::move(test)](const QString& text, const Values&) { return test(text); };
}

QString controlName(const QString& key)
{
    QString out;
    bool up = false;
    for (const QChar c : key) {
        // An underscore is dropped and raises the next letter; several in a row act as one.
        if (c == QLatin1Char('_')) {
            up = true;
            continue;
        }
        out.append(up ? c.toUpper() : c);
        up = false;
    }
    return out + QStringLiteral("Field");
}

// The pointer leads into `schema`, so it is valid only while that list lives unchanged. Null when
// no field has the key; the first match wins on duplicates.
const Field* find(const Schema& schema, const QString& key)
{
    for (const Field& f : schema)
        if (f.key == key)
            return &f;
    return nullptr;
}

QMap<QString, QString> check(const Schema& schema, const Values& values)
{
    QMap<QString, QString> out;
    for (const Field& f : schema) {
        if (f.kind == Kind::Flag || f.kind == Kind::Derived)
            continue;
        QString message;
        if (f.kind == Kind::Choice) {
            const QJsonValue v = held(values, f.key);
            if (blankValue(v)) {
                // For an optional field `required` is empty, so the message stays empty and the
                // blank value passes without running a rule.
                message = f.required;
            } else {
                for (const Rule& rule : f.rules)
                    if (!(message = rule(v.toVariant().toString(), values)).isEmpty())
                        break;
            }
        } else {
            const QString typed = values.value(f.key).toString();
            const bool password = f.kind == Kind::Password;
            // With requiredTrims false a password of three spaces counts as filled; the other text
            // kinds are always trimmed for this test.
            const bool blank = password && !f.requiredTrims ? typed.isEmpty() : typed.trimmed().isEmpty();
            if (blank) {
                message = f.required;
            } else {
                const QString text = password ? typed : typed.trimmed();
                for (const Rule& rule : f.rules)
                    if (!(message = rule(text, values)).isEmpty())
                        break;
            }
        }
        if (!message.isEmpty())
            out.insert(f.key, message);
    }
    return out;
}

FormBody::Body body(const Schema& schema, const Values& values)
{
    FormBody::Body out;
    for (const Field& f : schema) {
        const QJsonValue raw = held(values, f.key);
        const QString trimmed = isText(f.kind) ? raw.toString().trimmed() : QString();
        switch (f.into) {
        case Into::Trimmed:
            out.append({f.key, isText(f.kind) ? textValue(trimmed) : raw});
            break;
        case Into::TrimmedOrNull:
            if (isText(f.kind))
                out.append({f.key, trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed)});
            else
                out.append({f.key, raw});
            break;
        case Into::OmittedIfEmpty:
            if (isText(f.kind) ? !trimmed.isEmpty() : !blankValue(raw))
                out.append({f.key, isText(f.kind) ? textValue(trimmed) : raw});
            break;
        case Into::AsTyped:
            out.append({f.key, isText(f.kind) ? textValue(raw.toString()) : raw});
            break;
        case Into::Value:
            out.append({f.key, raw});
            break;
        case Into::Custom:
            // The function sees the whole form. No function or an empty optional leaves the key
            // out, while an optional holding JSON null sends null.
            if (f.value)
                if (const std::optional<QJsonValue> v = f.value(values))
                    out.append({f.key, *v});
            break;
        case Into::NotSent:
            break;
        }
    }
    return out;
}

bool changed(const Schema& schema, const Values& values, const Values& baseline)
{
    for (const Field& f : schema) {
        if (!f.tracked || f.kind == Kind::Derived)
            continue;
        if (isText(f.kind)) {
            // Only the current side is trimmed: "Ann " against "Ann" is no change, but a baseline
            // of "Ann " differs even from the same text. Baseline texts should therefore be held
            // trimmed.
            if (values.value(f.key).toString().trimmed() != baseline.value(f.key).toString())
                return true;
        } else if (held(values, f.key) != held(baseline, f.key)) {
            return true;
        }
    }
    return false;
}

Values initialValues(const Schema& schema)
{
    Values out;
    for (const Field& f : schema) {
        if (f.kind == Kind::Derived)
            continue;
        // Only undefined means that no start value was declared; an explicit null is kept, which
        // lets a choice open with nothing selected.
        if (!f.initial.isUndefined())
            out.insert(f.key, f.initial);
        else if (f.kind == Kind::Choice)
            out.insert(f.key, f.choices.isEmpty() ? QJsonValue(QJsonValue::Null) : f.choices.first().value);
        else if (f.kind == Kind::Flag)
            out.insert(f.key, false);
        else
            out.insert(f.key, textValue(QString()));
    }
    return out;
}

} // namespace FormSchema
