/*
 * Makes one widget for each schema entry that takes input, and hands their current values to the
 * FormSchema functions for the checks, the request body and the unsaved-changes test. Values go in
 * through setValues and come out through values(), which reads the widgets afresh on each call, so
 * no second copy can go stale. The constructor fills in the schema's initial values and takes the
 * same ones as the baseline. The widgets are made without a parent: the layout they are placed in
 * takes them over.
 */
#include "ui/forms/field_set.h"

#include "ui/forms/form_field.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/toggle_switch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

using FormSchema::Kind;

FieldSet::FieldSet(FormSchema::Schema schema, QObject* parent) : QObject(parent), _schema(std::move(schema))
{
    for (const FormSchema::Field& f : _schema) {
        const QString name = f.objectName.isEmpty() ? FormSchema::controlName(f.key) : f.objectName;
        FormField* made = nullptr;
        switch (f.kind) {
        case Kind::Text:
        case Kind::Password:
        case Kind::Lines: {
            TextField::Options o;
            o.placeholder = f.placeholder;
            o.note = f.note;
            o.password = f.kind == Kind::Password;
            o.revealButton = o.password && f.revealButton;
            // A password may begin or end with a space, so it is the one text kind that is not
            // trimmed.
            o.trim = f.kind != Kind::Password;
            o.lines = f.kind == Kind::Lines ? std::max(2, f.lines) : 1;
            auto* text = new TextField(name, f.label, o);
            if (QLineEdit* line = text->lineEdit()) {
                // Added to the hints the line edit already has; plain assignment would drop those.
                if (f.inputHints != Qt::ImhNone)
                    line->setInputMethodHints(line->inputMethodHints() | f.inputHints);
                // textEdited follows typing only, so filling a line edit through setValues does
                // not report an edit.
                connect(line, &QLineEdit::textEdited, this, &FieldSet::edited);
            }
            else
                connect(text->textEdit(), &QPlainTextEdit::textChanged, this, &FieldSet::edited);
            made = text;
            break;
        }
        case Kind::Choice: {
            QList<ChoiceField::Choice> choices;
            for (const FormSchema::Choice& c : f.choices)
                choices.append({c.label, c.value});
            auto* choice = new ChoiceField(name, f.label, choices);
            connect(choice, &ChoiceField::picked, this, &FieldSet::edited);
            made = choice;
            break;
        }
        case Kind::Flag: {
            auto* row = new QWidget();
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(PlainLabel::make(f.label, 13, 600, ThemeController::current().textPrimary), 1);
            auto* toggle = new ToggleSwitch();
            toggle->setObjectName(name);
            toggle->setAccessibleName(f.label);
            line->addWidget(toggle);
            connect(toggle, &ToggleSwitch::toggled, this, &FieldSet::edited);
            // The row in _fields is a plain FormField, which neither field() nor choice() finds;
            // the switch is kept here so that values() and setValues can reach it.
            _flags.insert(f.key, toggle);
            // The switch itself carries the plain name, so its row gets another one. The label is
            // drawn inside the row, hence the empty one here.
            made = new FormField(name + QStringLiteral("Row"), QString(), row);
            break;
        }
        // Takes no input, so there is no widget: widget() answers null for its key and values()
        // leaves the key out.
        case Kind::Derived:
            break;
        }
        if (!made)
            continue;
        // The schema's test stands in for the field's own.
        made->setSnapshot({});
        _fields.insert(f.key, made);
    }
    const FormSchema::Values initial = FormSchema::initialValues(_schema);
    setValues(initial);
    _baseline = initial;
}

// Null for an unknown key and also for a field of another kind, which lets values() and setValues
// try the kinds in turn.
TextField* FieldSet::field(const QString& key) const { return qobject_cast<TextField*>(_fields.value(key)); }

ChoiceField* FieldSet::choice(const QString& key) const { return qobject_cast<ChoiceField*>(_fields.value(key)); }

QComboBox* FieldSet::choiceBox(const QString& key) const
{
    ChoiceField* c = choice(key);
    return c ? c->comboBox() : nullptr;
}

QList<FormField*> FieldSet::widgets() const
{
    // Walks the schema because the map would give the fields sorted by key.
    QList<FormField*> out;
    for (const FormSchema::Field& f : _schema)
        if (FormField* w = _fields.value(f.key))
            out << w;
    return out;
}

bool FieldSet::owns(const FormField* field) const
{
    for (FormField* f : _fields)
        if (f == field)
            return true;
    return false;
}

FormSchema::Values FieldSet::values() const
{
    FormSchema::Values out;
    for (const FormSchema::Field& f : _schema) {
        if (TextField* t = field(f.key))
            out.insert(f.key, t->text());
        else if (ChoiceField* c = choice(f.key))
            out.insert(f.key, c->value());
        else if (ToggleSwitch* s = flag(f.key))
            out.insert(f.key, s->isChecked());
    }
    return out;
}

void FieldSet::setValues(const FormSchema::Values& values)
{
    // Keys that match no widget are skipped. An invalid value empties a text field and switches a
    // flag off.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (TextField* t = field(it.key()))
            t->setText(it.value().toString());
        else if (ChoiceField* c = choice(it.key()))
            c->setValue(it.value());
        else if (ToggleSwitch* s = flag(it.key()))
            s->setChecked(it.value().toBool());
    }
}

bool FieldSet::validate()
{
    const QMap<QString, QString> messages = FormSchema::check(_schema, values());
    // Visits every field, not just the failed ones: a field that passes gets an empty text in
    // place of the message of an earlier run.
    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it)
        it.value()->setMessage(messages.value(it.key()));
    return messages.isEmpty();
}

FormBody::Body FieldSet::orderedBody() const { return FormSchema::body(_schema, values()); }

QJsonObject FieldSet::body() const { return FormBody::toObject(orderedBody()); }

bool FieldSet::hasChanges() const { return FormSchema::changed(_schema, values(), _baseline); }
