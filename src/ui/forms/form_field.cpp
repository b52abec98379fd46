/*
 * Wraps an input in a column with its label, note and error line, and decides which message that
 * line shows. The control is built first and handed to the FormField constructor, which places it
 * and subscribes to its edits; subclasses then add their rules and take a snapshot to compare
 * against later. A submit runs validate(), an edit runs recheck(), and both go through
 * setMessage(), falling back to the standing message once no rule fails. The error line itself
 * holds the current message, so message() reads it back from the label.
 */
#include "ui/forms/form_field.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// The match is case-sensitive and on the end only: "Field" alone gives "Error", while "subfield"
// gives "subfieldError".
QString messageName(const QString& name)
{
    if (name.endsWith(QLatin1String("Field")))
        return name.chopped(5) + QStringLiteral("Error");
    return name + QStringLiteral("Error");
}
} // namespace

FormField::FormField(const QString& name, const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent), _control(control)
{
    const AppTheme theme = ThemeController::current();
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(6);
    _label = PlainLabel::make(label, 13, 600, theme.textPrimary, name + QStringLiteral("Label"))->wrapped();
    _column->addWidget(_label);
    // Only hidden, never shown here: shown before it has a parent it would
    // open as a window of its own and take the activation.
    if (label.isEmpty())
        _label->hide();
    _column->addWidget(control);
    _message = PlainLabel::fieldMessage(messageName(name));
    _column->addWidget(_message);
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    // Runs once, so the control must already contain its editable parts; a child added to it later
    // is not watched.
    watchEdits();
}

void FormField::watchEdits()
{
    // Any edit inside the control looks again at a message shown, at once:
    // the rules may hold what the form owns, which lives as long as the edit.
    auto edited = [this] { recheck(); };
    // findChildren returns descendants only, so the control itself is put in the list first. A
    // bare line edit has no wrapper and would be missed otherwise.
    QList<QWidget*> parts{_control};
    parts << _control->findChildren<QWidget*>();
    for (QWidget* w : parts) {
        // Each part is connected by its own change signal. A button counts only when it is
        // checkable, since a plain one holds no value to check.
        if (auto* line = qobject_cast<QLineEdit*>(w))
            connect(line, &QLineEdit::textChanged, this, edited);
        else if (auto* area = qobject_cast<QPlainTextEdit*>(w))
            connect(area, &QPlainTextEdit::textChanged, this, edited);
        else if (auto* box = qobject_cast<QComboBox*>(w))
            connect(box, &QComboBox::currentIndexChanged, this, edited);
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, edited);
    }
}

// Runs only while a message shows, so a user typing into an untouched field is not told off before
// the first submit. If the message came from outside but the field has rules, the next edit
// replaces or clears it by those rules.
void FormField::recheck()
{
    // Without rules of its own the message is the form's (a whole-form check, the server's) to keep or clear.
    if (_rules.isEmpty() || message().isEmpty())
        return;
    for (const Rule& rule : _rules) {
        if (const QString m = rule(); !m.isEmpty()) {
            setMessage(m);
            return;
        }
    }
    // Cleared before showStanding(), which leaves a message alone when it differs from the
    // standing one last shown; the old rule message would otherwise stay.
    setMessage(QString());
    showStanding();
}

void FormField::setLeadingIcon(const QString& icon)
{
    // With label, control and message at 0, 1 and 2, this is 1. Taking the control out moves the
    // message up to 1, and inserting the row at 1 puts it back between the two. A second call, or
    // a control no longer directly in the column, changes nothing.
    const int at = _column->indexOf(_control);
    if (_leading || at < 0)
        return;
    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* badge = UiKit::iconLabel(icon, QStringLiteral("info-circle"), Material::grey600, 20);
    // The name is read now, so the control needs its object name before the icon is set.
    badge->setObjectName(_control->objectName() + QStringLiteral("Icon"));
    _leading = badge;
    line->addWidget(badge, 0, Qt::AlignVCenter);
    _column->removeWidget(_control);
    line->addWidget(_control, 1);
    _column->insertWidget(at, row);
}

void FormField::setNote(const QString& text)
{
    // The note label is made on the first call and goes right above the message; later calls only
    // change its text.
    if (!_note) {
        _note = PlainLabel::make(QString(), 12, 400, Material::grey600)->wrapped();
        _column->insertWidget(_column->indexOf(_message), _note);
    }
    _note->showMessage(text);
}

bool FormField::validate()
{
    // Rules run in the order they were added and stop at the first failure, so a later rule may
    // count on the earlier ones having passed.
    for (const Rule& rule : _rules) {
        const QString m = rule();
        if (!m.isEmpty()) {
            setMessage(m);
            return false;
        }
    }
    setMessage(QString());
    showStanding();
    // A standing message may be showing at this point and the field still passes.
    return true;
}

void FormField::showStanding()
{
    // If the standing text goes from A to B while A shows, the message equals _standingShown and
    // becomes B. If a rule's message R shows, R stays, but B is still remembered as the latest
    // standing text.
    const QString now = _standing ? _standing() : QString();
    // A rule's message stays; the standing one follows its state.
    if (message().isEmpty() || message() == _standingShown)
        setMessage(now);
    _standingShown = now;
}

void FormField::setMessage(const QString& text)
{
    _message->showMessage(text);
    // Set on empty text too, so the mark goes away together with the message.
    _control->setProperty("error", !text.isEmpty());
}

// isHidden() rather than !isVisible(): a label in a page not on screen is invisible too, and its
// message would read as empty.
QString FormField::message() const { return _message->isHidden() ? QString() : _message->text(); }

// Setting a snapshot does not take the starting state; until this runs, isChanged() compares with
// an empty text. A field without a snapshot never counts as changed.
void FormField::markPristine() { _pristine = _snapshot ? _snapshot() : QString(); }

bool FormField::isChanged() const { return _snapshot && _snapshot() != _pristine; }

// ---- TextField ----------------------------------------------------------------

TextField::Editor TextField::makeEditor(const QString& name, const QString& label, const Options& options)
{
    // Exactly one of line and area gets set. The box is what the form places: the input itself, or
    // a wrapper around it.
    Editor e{nullptr, nullptr, nullptr};
    QWidget* input;
    if (options.lines > 1) {
        e.area = new QPlainTextEdit();
        e.area->setPlaceholderText(options.placeholder);
        e.area->setTabChangesFocus(true);
        // Three lines give 3 * 22 + 24 = 90 px.
        e.area->setFixedHeight(options.lines * 22 + 24);
        e.area->setPlainText(options.initialText);
        input = e.area;
    } else {
        e.line = new QLineEdit(options.initialText);
        e.line->setPlaceholderText(options.placeholder);
        if (options.password) {
            e.line->setEchoMode(QLineEdit::Password);
            e.line->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        }
        input = e.line;
    }
    // The name goes on the input, not the wrapper, so a lookup by name finds the editor itself.
    input->setObjectName(name);
    input->setAccessibleName(label);
    input->setStyleSheet(UiKit::fieldStyle());
    const bool reveal = options.password && options.revealButton && e.line;
    if (options.prefix.isEmpty() && options.suffix.isEmpty() && !reveal) {
        e.box = input;
        return e;
    }
    // Prefix and suffix sit beside the text, outside what is typed.
    e.box = new QWidget();
    auto* row = new QHBoxLayout(e.box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QColor grey = Material::grey600;
    // Trimmed because the row's spacing makes the gap: "KES " shows as "KES" with 8 px after it.
    if (!options.prefix.isEmpty())
        row->addWidget(PlainLabel::make(options.prefix.trimmed(), 14, 500, grey, name + QStringLiteral("Prefix")));
    row->addWidget(input, 1);
    if (!options.suffix.isEmpty())
        row->addWidget(PlainLabel::make(options.suffix.trimmed(), 14, 500, grey, name + QStringLiteral("Suffix")));
    if (reveal) {
        auto* toggle = UiKit::iconButton(QStringLiteral("eye"), QStringLiteral("eye"), QStringLiteral("Show password"), grey);
        toggle->setObjectName(name + QStringLiteral("Reveal"));
        QLineEdit* line = e.line;
        // The tip names what the next press does. The first press finds Password, switches to
        // Normal and offers "Hide password". The line edit is the context object, so the
        // connection ends with it.
        QObject::connect(toggle, &QToolButton::clicked, line, [line, toggle] {
            const bool hidden = line->echoMode() == QLineEdit::Password;
            line->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
            const QString tip = hidden ? QStringLiteral("Hide password") : QStringLiteral("Show password");
            toggle->setToolTip(tip);
            toggle->setAccessibleName(tip);
        });
        row->addWidget(toggle);
    }
    e.box->setAccessibleName(label);
    return e;
}

// Delegates because the editor is needed twice: its box for the base class, and its line or area
// for the members.
TextField::TextField(const QString& name, const QString& label, const Options& options, QWidget* parent)
    : TextField(name, label, options, makeEditor(name, label, options), parent)
{
}

TextField::TextField(const QString& name, const QString& label, const Options& options, Editor editor, QWidget* parent)
    : FormField(name, label, editor.box, parent), _line(editor.line), _area(editor.area),
      _trim(options.trim && !options.password)
{
    if (!options.note.isEmpty())
        setNote(options.note);
    // The required rule is added before the length rule, so its message wins when both fail. The
    // rules read text() when they run, not now.
    if (!options.requiredMessage.isEmpty())
        addRule([this, m = options.requiredMessage] { return FormRules::required(text(), m, _trim); });
    // Zero or less means no limit. Being a rule and not a limit on the editor, it lets a long text
    // be typed and then reports it.
    if (options.maxLength > 0)
        addRule([this, max = options.maxLength, m = options.maxLengthMessage] {
            return FormRules::maxLength(text(), max, m, _trim);
        });
    setSnapshot([this] { return text(); });
    markPristine();
    // Connected after the base class's own watcher, so a shown message is already rechecked when
    // listeners hear textChanged. The text area's signal carries no text, so it is read here.
    if (_line)
        connect(_line, &QLineEdit::textChanged, this, &TextField::textChanged);
    else
        connect(_area, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT textChanged(text()); });
}

QString TextField::text() const { return _line ? _line->text() : _area->toPlainText(); }

QString TextField::value() const { return _trim ? text().trimmed() : text(); }

void TextField::setText(const QString& text)
{
    // Both editors signal a change made by code as well, so a shown message is rechecked just as
    // after typing.
    if (_line)
        _line->setText(text);
    else
        _area->setPlainText(text);
}

// ---- AmountField -----------------------------------------------------------------

AmountField::AmountField(const QString& name, const QString& label, const FormRules::AmountRules& rules,
                         Options options, QWidget* parent)
    : TextField(name, label, [&] {
          options.requiredMessage.clear(); // the amount rule says it in its own words
          // No password and one line: this makes the base class build a line edit, which the
          // constructor body uses without a null check.
          options.password = false;
          options.lines = 1;
          if (options.placeholder.isEmpty())
              options.placeholder = QStringLiteral("0.00");
          return options;
      }(), parent), _commasIgnored(rules.commasIgnored)
{
    lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Added after the base class's length rule, so a text that is too long is reported as such
    // first.
    addRule([this, rules] { return FormRules::amount(text(), rules); });
}

std::optional<Money> AmountField::amount() const { return FormRules::parseAmount(text(), _commasIgnored); }

// ---- ChoiceField -----------------------------------------------------------------

ChoiceField::ChoiceField(const QString& name, const QString& label, const QList<Choice>& choices, QWidget* parent)
    : FormField(name, label, new QComboBox(), parent), _box(static_cast<QComboBox*>(control()))
{
    _box->setObjectName(name);
    _box->setStyleSheet(UiKit::fieldStyle());
    // The box is still empty and _value is null, so this ends in setValue(null) and the field
    // starts with no selection, although a combo box picks its first entry by itself.
    setChoices(choices);
    // activated comes only from the user, so setValue() and setChoices() do not emit picked.
    connect(_box, &QComboBox::activated, this, [this](int i) {
        _value = QJsonValue::fromVariant(_box->itemData(i));
        Q_EMIT picked(_value);
    });
    // Compared as text, so a null value and an empty string count as the same.
    setSnapshot([this] { return value().toVariant().toString(); });
    markPristine();
}

QJsonValue ChoiceField::value() const
{
    // A selected entry wins over _value, which answers only when nothing is selected.
    if (_box->currentIndex() >= 0)
        return QJsonValue::fromVariant(_box->currentData());
    return _value.isUndefined() ? QJsonValue(QJsonValue::Null) : _value;
}

void ChoiceField::setValue(const QJsonValue& value)
{
    _value = value;
    // With "active" and "closed" offered, "archived" is not found, the index becomes -1, and
    // value() still answers "archived" from _value.
    _box->setCurrentIndex(value.isNull() || value.isUndefined() ? -1 : _box->findData(value.toVariant()));
}

void ChoiceField::setChoices(const QList<Choice>& choices)
{
    // Clearing and refilling moves the index several times; unblocked, each move would recheck the
    // field against a half-filled list.
    const QSignalBlocker block(_box);
    // Read before clear(), which drops the selection and the entry's data with it.
    const QJsonValue keep = _box->count() ? value() : _value;
    _box->clear();
    for (const Choice& c : choices)
        _box->addItem(c.label, c.value.toVariant());
    if (!keep.isUndefined())
        setValue(keep);
}

// Placed right above the message, so several widgets stand in the order they were added.
void ChoiceField::addUnder(QWidget* widget) { column()->insertWidget(column()->indexOf(messageLabel()), widget); }
