#pragma once

#include "foundation/forms/form_spec.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>

class ChoiceField;
class FormField;
class QComboBox;
class TextField;
class ToggleSwitch;

// The widgets of a form made from its FormSpec: a TextField per text,
// password and text area, a ChoiceField per choice, a switch per flag (in
// spec order, not yet placed: the frame puts them where the form says).
// The checks, the body and the unsaved-changes test are the spec's.
class FieldSet : public QObject {
    Q_OBJECT
public:
    explicit FieldSet(FormSpec::Spec spec, QObject* parent = nullptr);

    const FormSpec::Spec& spec() const { return _spec; }
    // The field of a key (a flag's is its labelled row); null for none.
    FormField* widget(const QString& key) const { return _fields.value(key); }
    TextField* field(const QString& key) const;
    ChoiceField* choice(const QString& key) const;
    QComboBox* choiceBox(const QString& key) const;
    ToggleSwitch* flag(const QString& key) const { return _flags.value(key); }
    QList<FormField*> widgets() const;
    bool owns(const FormField* field) const;

    FormSpec::Values values() const;
    // Fills the fields (an edit form's record); keys not given keep theirs.
    void setValues(const FormSpec::Values& values);
    // What the unsaved-changes test compares with: the spec's initial values
    // until set (an edit form's record as stored).
    void setBaseline(const FormSpec::Values& baseline) { _baseline = baseline; }
    const FormSpec::Values& baseline() const { return _baseline; }

    // Runs the checks and shows each field's message; true when all pass.
    bool validate();
    QJsonObject body() const;
    FormBody::Body orderedBody() const;
    bool hasChanges() const;

Q_SIGNALS:
    // The user typed, picked or switched something.
    void edited();

private:
    FormSpec::Spec _spec;
    QMap<QString, FormField*> _fields;
    QMap<QString, ToggleSwitch*> _flags;
    FormSpec::Values _baseline;
};
