/*
 * Lets the user pick a date or a date range in a modal layer, and offers a button-like field that
 * opens it. In DateRangePicker the chosen days live in _range; a click goes through setStart() or
 * setEnd(), which clamp the day and keep the order, and sync() then redraws calendars, labels and
 * Apply from _range. The buttons only emit finished(), which pickRange() turns into a result and
 * passes to the modal host. DateField keeps its own optional date, awaits pickDate() when pressed,
 * and changes only when a day comes back.
 */
#include "ui/forms/date_range_picker.h"

#include "foundation/async.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Fixed to US English, so month names do not change with the system's language.
QString shownDay(const QDate& d, const QString& format) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(d, format); }
}

DateRangePicker::DateRangePicker(const Options& options, const Range& current, QWidget* parent)
    : QWidget(parent), _options(options)
{
    const AppTheme theme = ThemeController::current();
    UiKit::dialogSurface(this, options.objectName, options.title);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 16);
    col->setSpacing(12);
    col->addWidget(PlainLabel::make(options.title, 18, 700, theme.textPrimary, QStringLiteral("pickerTitle")));
    auto* calendars = new QHBoxLayout();
    calendars->setSpacing(16);
    // Builds one labelled calendar column, returns the calendar and hands its label back through
    // text, so that sync() can rewrite it later.
    auto makeCalendar = [&](const QString& name, const QString& label, PlainLabel** text) {
        auto* box = new QVBoxLayout();
        *text = PlainLabel::make(label, 13, 600, theme.textPrimary, name + QStringLiteral("Text"));
        box->addWidget(*text);
        auto* cal = new QCalendarWidget();
        cal->setObjectName(name);
        cal->setAccessibleName(label);
        cal->setGridVisible(false);
        cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // The day grid inside is what takes the focus: it carries the name too.
        for (QAbstractItemView* grid : cal->findChildren<QAbstractItemView*>())
            grid->setAccessibleName(label);
        box->addWidget(cal);
        calendars->addLayout(box);
        return cal;
    };
    // A single-date picker has no start or end, so its one calendar carries the title; _end and
    // _endText then stay null, which later code checks.
    _start = makeCalendar(QStringLiteral("startCalendar"), options.range ? options.startLabel : options.title, &_startText);
    if (options.range)
        _end = makeCalendar(QStringLiteral("endCalendar"), options.endLabel, &_endText);
    col->addLayout(calendars);

    auto* buttons = new QHBoxLayout();
    if (options.range) {
        auto* clear = new QPushButton(QStringLiteral("Clear"));
        clear->setObjectName(QStringLiteral("clearDatesButton"));
        clear->setFlat(true);
        clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 12px; }").arg(UiKit::css(Material::red)));
        // Clear ends as Accepted with an empty range, so the caller can tell "no dates wanted"
        // from Cancel, which gives no range at all. It works even while requireBoth keeps Apply
        // off.
        connect(clear, &QPushButton::clicked, this, [this] {
            _range = {};
            sync();
            Q_EMIT finished(ModalHost::Accepted);
        });
        buttons->addWidget(clear);
    }
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelDatesButton"));
    cancel->setFlat(true);
    auto* apply = _apply = new QPushButton(options.range ? QStringLiteral("Apply") : QStringLiteral("OK"));
    apply->setObjectName(QStringLiteral("applyDatesButton"));
    UiKit::styleFilledButton(apply, theme.primary, 10, 14);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { Q_EMIT finished(ModalHost::Rejected); });
    connect(apply, &QPushButton::clicked, this, [this] {
        // A single date is taken as shown, even when never clicked.
        if (!_options.range && !_range.start)
            _range.start = _start->selectedDate();
        Q_EMIT finished(ModalHost::Accepted);
    });
    // clicked covers the mouse and activated covers Enter. Neither is emitted by
    // setSelectedDate(), so sync() cannot call back into setStart().
    connect(_start, &QCalendarWidget::clicked, this, [this](QDate d) { setStart(d); });
    connect(_start, &QCalendarWidget::activated, this, [this](QDate d) { setStart(d); });
    if (_end) {
        connect(_end, &QCalendarWidget::clicked, this, [this](QDate d) { setEnd(d); });
        connect(_end, &QCalendarWidget::activated, this, [this](QDate d) { setEnd(d); });
    }
    // The given days are clamped before they are compared, since clamping can move either of them.
    // An end still before the start is raised to it: 10 June to 5 June opens as 10 June to 10
    // June.
    _range.start = current.start ? std::optional(clamp(*current.start)) : std::nullopt;
    _range.end = options.range && current.end ? std::optional(clamp(*current.end)) : std::nullopt;
    if (_range.start && _range.end && *_range.end < *_range.start)
        _range.end = _range.start;
    sync();
    setFocusProxy(_start);
}

// An invalid bound is skipped by these checks.
QDate DateRangePicker::clamp(QDate d) const
{
    if (_options.firstDate.isValid() && d < _options.firstDate)
        return _options.firstDate;
    if (_options.lastDate.isValid() && d > _options.lastDate)
        return _options.lastDate;
    return d;
}

// Sets or, with none, empties the start. With 10 to 20 June held, a start of 25 June gives 25 to
// 25 June. The start calendar already stops at the end date, so this shift serves calls from code
// rather than clicks.
void DateRangePicker::setStart(std::optional<QDate> date)
{
    _range.start = date ? std::optional(clamp(*date)) : std::nullopt;
    if (_range.start && _range.end && *_range.end < *_range.start)
        _range.end = _range.start;
    sync();
    Q_EMIT rangeChanged();
}

// The mirror of setStart(): with 10 to 20 June held, an end of 5 June pulls the start back to 5
// June.
void DateRangePicker::setEnd(std::optional<QDate> date)
{
    _range.end = date ? std::optional(clamp(*date)) : std::nullopt;
    if (_range.start && _range.end && *_range.end < *_range.start)
        _range.start = _range.end;
    sync();
    Q_EMIT rangeChanged();
}

// Shows _range in the widgets and never changes it, so it may be called after any change.
void DateRangePicker::sync()
{
    const QDate initial = clamp(_options.initialDate.isValid() ? _options.initialDate : QDate::currentDate());
    const QColor set = ThemeController::current().textPrimary;
    auto show = [&](QCalendarWidget* cal, PlainLabel* text, const QString& label, std::optional<QDate> date,
                    QDate min, QDate max) {
        // The limits go first, because the calendar holds its selection within the limits in force
        // at that moment.
        cal->setDateRange(min, max);
        // An unset day still needs a selected cell, so the initial day is fitted to this
        // calendar's limits. With a start of 20 June, no end and an initial day of 15 June, the
        // end calendar selects 20 June while its label stays grey and _range.end stays none.
        cal->setSelectedDate(date.value_or(std::clamp(initial, min, max)));
        text->setText(date ? label + QStringLiteral(": ") + shownDay(*date, _options.dateFormat)
                           : (_options.notSelectedText.isEmpty() ? label : label + QStringLiteral(": ") + _options.notSelectedText));
        text->styled(13, 600, date ? set : Material::grey500);
    };
    const QDate first = _options.firstDate, last = _options.lastDate;
    // Each calendar is limited by the other's day once that is chosen, and by firstDate or
    // lastDate until then.
    show(_start, _startText, _options.range ? _options.startLabel : _options.title, _range.start, first,
         _range.end && _end ? *_range.end : last);
    if (_end)
        show(_end, _endText, _options.endLabel, _range.end, _range.start ? *_range.start : first, last);
    // Without requireBoth the button is left enabled. A single-date picker has no _end and needs
    // only its one day.
    if (_apply && _options.requireBoth)
        _apply->setEnabled(_range.start.has_value() && (!_end || _range.end.has_value()));
}

QCoro::Task<std::optional<DateRangePicker::Range>> DateRangePicker::pickRange(QWidget* context, Options options,
                                                                              Range current)
{
    auto* picker = new DateRangePicker(options, current);
    // Shared between this coroutine and the handler, so it does not depend on the picker's life.
    // It stays empty unless the picker is accepted, so a dismissed layer gives none, like Cancel.
    auto result = std::make_shared<std::optional<Range>>();
    connect(picker, &DateRangePicker::finished, picker, [picker, result](int code) {
        // The range is stored before the host is told to finish, so that it is in place when the
        // wait below ends.
        if (code == ModalHost::Accepted)
            *result = picker->range();
        if (ModalHost* host = ModalHost::hostOf(picker))
            host->finish(code);
    });
    co_await DialogUtils::showDialog(picker, {}, context);
    co_return *result;
}

QCoro::Task<std::optional<QDate>> DateRangePicker::pickDate(QWidget* context, QDate firstDate, QDate lastDate,
                                                            std::optional<QDate> current, QString title)
{
    Options options;
    options.range = false;
    options.firstDate = firstDate;
    options.lastDate = lastDate;
    options.title = title;
    const std::optional<Range> chosen = co_await pickRange(context, options, Range{current, std::nullopt});
    if (!chosen)
        co_return std::nullopt;
    // Single mode has no Clear button and Apply fills in a missing start, so an accepted picker
    // has a day here.
    co_return chosen->start;
}

// ---- DateField -------------------------------------------------------------------

DateField::DateField(const QString& name, const QString& label, QWidget* parent)
    : QWidget(parent), _label(label), _pickerTitle(label)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _button = new QPushButton();
    _button->setObjectName(name);
    _button->setAccessibleName(label);
    _button->setCursor(Qt::PointingHandCursor);
    // The shared field style names only input widgets, so its selector is swapped for QPushButton
    // to make the button look like the other fields.
    _button->setStyleSheet(UiKit::fieldStyle().replace(QStringLiteral("QLineEdit, QComboBox, QPlainTextEdit"), QStringLiteral("QPushButton"))
                           + QStringLiteral(" QPushButton { text-align: left; }"));
    row->addWidget(_button, 1);
    _clear = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Clear ") + label, Material::grey600, 16);
    _clear->setObjectName(name + QStringLiteral("Clear"));
    row->addWidget(_clear);
    // setDate() is silent; dateEdited is emitted only here and after a pick, so code that sets the
    // date does not set off edit handlers.
    connect(_clear, &QToolButton::clicked, this, [this] {
        setDate(std::nullopt);
        Q_EMIT dateEdited(std::nullopt);
    });
    connect(_button, &QPushButton::clicked, this, [this] {
        QPointer<DateField> self(this);
        // The field travels as a QPointer parameter, not as a capture, because the coroutine can
        // outlive both this handler and the field.
        auto run = [](QPointer<DateField> self) -> QCoro::Task<void> {
            const std::optional<QDate> d =
                co_await DateRangePicker::pickDate(self, self->_first, self->_last, self->_date, self->_pickerTitle);
            // The field may have been deleted while the picker was open; a cancelled pick leaves
            // the old date.
            if (!self || !d)
                co_return;
            self->setDate(d);
            Q_EMIT self->dateEdited(d);
        };
        fireAndForget(run(self), QStringLiteral("DateField"));
    });
    sync();
}

void DateField::setDate(std::optional<QDate> date)
{
    _date = date;
    sync();
}

// Takes effect at the next opening and leaves the held date alone. A held 1 May 2019 with a first
// day of 1 January 2020 stays in the field, but the picker opens on 1 January 2020.
void DateField::setBounds(QDate first, QDate last)
{
    _first = first;
    _last = last;
}

QString DateField::isoText() const { return _date ? _date->toString(Qt::ISODate) : QString(); }

// Changes only the shown text; isoText() keeps its own format.
void DateField::setDateFormat(const QString& format)
{
    _format = format;
    sync();
}

void DateField::setEmptyText(const QString& text)
{
    _emptyText = text;
    sync();
}

void DateField::setClearName(const QString& name)
{
    _clear->setToolTip(name);
    _clear->setAccessibleName(name);
}

// Redraws the button from the state; the setters that affect its look call it. The calendar icon
// and the clear button are not shown together, as one needs an empty field and the other a set
// date.
void DateField::sync()
{
    _button->setText(_date ? shownDay(*_date, _format) : (_emptyText.isEmpty() ? _label : _emptyText));
    _button->setIcon(_date ? QIcon() : UiKit::icon(QStringLiteral("calendar"), QStringLiteral("calendar"), Material::grey600, 18));
    QPalette p = _button->palette();
    p.setColor(QPalette::ButtonText, _date ? ThemeController::current().textPrimary : Material::grey600);
    _button->setPalette(p);
    _clear->setVisible(_clearable && _date.has_value());
}

// Only hides or shows the button: code can still empty the field with setDate().
void DateField::setClearable(bool clearable)
{
    _clearable = clearable;
    sync();
}
