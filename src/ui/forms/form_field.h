#pragma once

#include "ui/forms/form_rules.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class PlainLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

// One field of a form: its label above, the control, an optional grey note
// and the rule's message under it. The rules run on submit (validate), the
// first failing one shows; while a message shows, every edit of the control
// runs the rules again, so the message goes once the value passes.
class FormField : public QWidget {
    Q_OBJECT
public:
    // The message to show, or an empty text when the value passes.
    using Rule = std::function<QString()>;

    // `name` is the control's object name (the caller sets it on the control);
    // the message label is named after it ("amountField" -> "amountError",
    // "notes" -> "notesError"). The control takes the label as its
    // accessible name unless it has one.
    FormField(const QString& name, const QString& label, QWidget* control, QWidget* parent = nullptr);

    QWidget* control() const { return _control; }
    PlainLabel* label() const { return _label; }
    PlainLabel* messageLabel() const { return _message; }
    void setNote(const QString& text);
    // An outline icon (grey, 20 px) before the control, named after the control plus "Icon".
    void setLeadingIcon(const QString& icon);
    QWidget* leadingIcon() const { return _leading; }

    void addRule(Rule rule) { _rules << std::move(rule); }
    // Runs the rules and shows the first failing message; true when all pass.
    bool validate();
    void setMessage(const QString& text);
    QString message() const;
    // A message that holds while `standing` answers one (a state of the
    // control, not of its value): shown when no rule fails, never blocking a
    // submit. showStanding() shows it again after the state changed.
    void setStandingMessage(std::function<QString()> standing) { _standing = std::move(standing); }
    void showStanding();

    // What the field holds now, to tell whether the user changed anything.
    // The state when the form opened is taken by markPristine().
    void setSnapshot(std::function<QString()> snapshot) { _snapshot = std::move(snapshot); }
    void markPristine();
    bool isChanged() const;

protected:
    QVBoxLayout* column() const { return _column; }

private:
    void watchEdits();
    void recheck();

    QWidget* _control;
    PlainLabel* _label;
    PlainLabel* _note = nullptr;
    QWidget* _leading = nullptr;
    PlainLabel* _message;
    QVBoxLayout* _column;
    QList<Rule> _rules;
    std::function<QString()> _standing;
    QString _standingShown;
    std::function<QString()> _snapshot;
    QString _pristine;
};

// A text field (one line, or a text area of `lines` lines).
class TextField : public FormField {
    Q_OBJECT
public:
    struct Options {
        QString placeholder{};
        // Not empty: the field is required, checked after trimming (never
        // trimmed for passwords or when `trim` is false).
        QString requiredMessage{};
        bool password = false;
        // A password field gets a show/hide button at its end (the text starts hidden).
        bool revealButton = false;
        bool trim = true;
        int lines = 1;
        int maxLength = 0;
        QString maxLengthMessage{};
        QString note{};
        QString prefix{}; // shown before the text, e.g. "KES "
        QString suffix{};
        QString initialText{};
    };

    TextField(const QString& name, const QString& label, const Options& options, QWidget* parent = nullptr);

    // As typed.
    QString text() const;
    // What a form sends: trimmed, except passwords and untrimmed fields.
    QString value() const;
    void setText(const QString& text);
    bool trims() const { return _trim; }
    QLineEdit* lineEdit() const { return _line; }
    QPlainTextEdit* textEdit() const { return _area; }

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    struct Editor {
        QWidget* box;
        QLineEdit* line;
        QPlainTextEdit* area;
    };
    static Editor makeEditor(const QString& name, const QString& label, const Options& options);
    TextField(const QString& name, const QString& label, const Options& options, Editor editor, QWidget* parent);

    QLineEdit* _line = nullptr;
    QPlainTextEdit* _area = nullptr;
    bool _trim = true;
};

// An amount: refuses "nan", "inf", grouping commas and, unless the rules
// allow them, zero and negative amounts.
class AmountField : public TextField {
    Q_OBJECT
public:
    AmountField(const QString& name, const QString& label, const FormRules::AmountRules& rules,
                Options options = {}, QWidget* parent = nullptr);
    // The amount when the text is one (the rules aside).
    std::optional<Money> amount() const;

private:
    bool _commasIgnored = false;
};

class QComboBox;

// A drop-down of fixed choices. A value that is not offered (a stored status
// the form does not list) shows no selection and is kept as the value.
class ChoiceField : public FormField {
    Q_OBJECT
public:
    struct Choice {
        QString label;
        QJsonValue value;
    };
    ChoiceField(const QString& name, const QString& label, const QList<Choice>& choices, QWidget* parent = nullptr);

    QComboBox* comboBox() const { return _box; }
    // The chosen entry's value, else the value last set.
    QJsonValue value() const;
    void setValue(const QJsonValue& value);
    // Replaces the entries (loaded later), keeping the value.
    void setChoices(const QList<Choice>& choices);
    // Widgets under the drop-down (a loading bar, a description).
    void addUnder(QWidget* widget);

Q_SIGNALS:
    // The user picked an entry.
    void picked(const QJsonValue& value);

private:
    QComboBox* _box;
    QJsonValue _value;
};
