#pragma once

#include "foundation/forms/form_schema.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>

class ChoiceField;
class FormField;
class QComboBox;
class TextField;
class ToggleSwitch;

// The widgets of a form made from its FormSchema: a TextField per text,
// password and text area, a ChoiceField per choice, a switch per flag (in
// schema order, not yet placed: the frame puts them where the form says).
// The checks, the body and the unsaved-changes test are the schema's.
class FieldSet : public QObject {
    Q_OBJECT
public:
    explicit FieldSet(FormSchema::Schema schema, QObject* parent = nullptr);

    const FormSchema::Schema& schema() const { return _schema; }
    // The field of a key (a flag's is its labelled row); null for none.
    FormField* widget(const QString& key) const { return _fields.value(key); }
    TextField* field(const QString& key) const;
    ChoiceField* choice(const QString& key) const;
    QComboBox* choiceBox(const QString& key) const;
    ToggleSwitch* flag(const QString& key) const { return _flags.value(key); }
    QList<FormField*> widgets() const;
    bool owns(const FormField* field) const;

    FormSchema::Values values() const;
    // Fills the fields (an edit form's record); keys not given keep theirs.
    void setValues(const FormSchema::Values& values);
    // What the unsaved-changes test compares with: the schema's initial values
    // until set (an edit form's record as stored).
    void setBaseline(const FormSchema::Values& baseline) { _baseline = baseline; }
    const FormSchema::Values& baseline() const { return _baseline; }

    // Runs the checks and shows each field's message; true when all pass.
    bool validate();
    QJsonObject body() const;
    FormBody::Body orderedBody() const;
    bool hasChanges() const;

Q_SIGNALS:
    // The user typed, picked or switched something.
    void edited();

private:
    FormSchema::Schema _schema;
    QMap<QString, FormField*> _fields;
    QMap<QString, ToggleSwitch*> _flags;
    FormSchema::Values _baseline;
};
