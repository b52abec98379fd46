/*
 * Puts a date into a form as a read-only line edit that only code or the picker fills. The line's
 * text and _date are kept side by side: setDate() writes the text from the day, while setText()
 * keeps the text and reads the day from it if it can. A click, a key or the calendar button leads
 * to pick(), which works out the opening day, awaits the picker, and on a choice calls setDate()
 * and emits dateEdited.
 */
#include "ui/forms/date_text_field.h"

#include "foundation/async.h"
#include "ui/forms/date_range_picker.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/ui_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

// Static because the widgets are made before the object: the FormField base takes the box in its
// constructor. Without a calendar button the line is its own box and button is null, which later
// picks the way of opening.
DateTextField::Parts DateTextField::makeParts(const QString& name, const QString& label, const Options& options)
{
    auto* line = new QLineEdit();
    line->setObjectName(name);
    line->setAccessibleName(label);
    line->setReadOnly(true);
    line->setPlaceholderText(options.placeholder);
    line->setStyleSheet(UiKit::fieldStyle());
    if (!options.calendarButton) {
        line->setCursor(Qt::PointingHandCursor);
        return {line, line, nullptr};
    }
    auto* box = new QWidget();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(line, 1);
    auto* button = UiKit::iconButton(QStringLiteral("calendar"), QStringLiteral("calendar"), QStringLiteral("Select date"),
                               Material::grey600);
    button->setObjectName(name + QStringLiteral("Calendar"));
    row->addWidget(button);
    box->setAccessibleName(label);
    return {box, line, button};
}

// Delegates so that makeParts() runs once and its result reaches both the base and the members.
DateTextField::DateTextField(const QString& name, const QString& label, const Options& options, QWidget* parent)
    : DateTextField(name, label, options, makeParts(name, label, options), parent)
{
}

DateTextField::DateTextField(const QString& name, const QString& label, const Options& options, Parts parts,
                             QWidget* parent)
    : FormField(name, label, parts.box, parent), _options(options), _line(parts.line), _button(parts.button)
{
    // The snapshot is the shown text, not _date, so text that does not fit the format is part of
    // it too.
    setSnapshot([this] { return text(); });
    markPristine();
    if (_button)
        connect(_button, &QToolButton::clicked, this, [this] { fireAndForget(pick(), QStringLiteral("DateTextField")); });
    else
        _line->installEventFilter(this);
}

QString DateTextField::text() const { return _line->text(); }

// With the default format, "2024-02-30" stays on show while date() gives none, because there is no
// such day.
void DateTextField::setText(const QString& text)
{
    _line->setText(text);
    const QDate d = QDate::fromString(text, _options.format);
    _date = d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

void DateTextField::setDate(std::optional<QDate> date)
{
    // An invalid date counts as none and empties the line. Like setText(), this emits no signal.
    _date = date && date->isValid() ? date : std::nullopt;
    _line->setText(_date ? _date->toString(_options.format) : QString());
}

void DateTextField::setBounds(QDate first, QDate last)
{
    _options.firstDate = first;
    _options.lastDate = last;
}

QCoro::Task<void> DateTextField::pick()
{
    // A second click or key press while the picker is open is ignored, so only one opens per
    // field.
    if (_picking)
        co_return;
    _picking = true;
    QPointer<DateTextField> self(this);
    // The field's own day comes first if opensOnItsDay is set, then openingDate, then today.
    QDate opening = _options.opensOnItsDay && _date ? *_date : _options.openingDate ? _options.openingDate() : QDate();
    if (!opening.isValid())
        opening = QDate::currentDate();
    // With a last day of 30 June, an opening day of 1 September becomes 30 June. It is passed as
    // the current date, so pressing OK straight away chooses it even for an empty field.
    opening = qBound(_options.firstDate, opening, _options.lastDate);
    const std::optional<QDate> current = opening;
    const std::optional<QDate> chosen =
        co_await DateRangePicker::pickDate(this, _options.firstDate, _options.lastDate, current, _options.pickerTitle);
    // Checked before any member is touched, as the field may have gone while the picker was open.
    if (!self)
        co_return;
    _picking = false;
    if (chosen && chosen->isValid()) {
        setDate(chosen);
        Q_EMIT dateEdited(*chosen);
    }
}

bool DateTextField::eventFilter(QObject* watched, QEvent* event)
{
    // Handled events return true and so do not reach the line edit; others, such as Tab, go on to
    // the base class.
    if (watched == _line && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        fireAndForget(pick(), QStringLiteral("DateTextField"));
        return true;
    }
    if (watched == _line && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            fireAndForget(pick(), QStringLiteral("DateTextField"));
            return true;
        }
    }
    return FormField::eventFilter(watched, event);
}
