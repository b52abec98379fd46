#pragma once

#include <QDate>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class PlainLabel;
class QCalendarWidget;
class QPushButton;
class QToolButton;

// The date picker layer: two calendars (start and end) or one, limited to the
// first and last dates. The start never lies after the end: each calendar
// stops at the other's date, and a start set after the end moves the end
// along (and the other way round). "Clear" empties both dates.
class DateRangePicker : public QWidget {
    Q_OBJECT
public:
    struct Range {
        std::optional<QDate> start, end;
        bool operator==(const Range&) const = default;
    };
    struct Options {
        QDate firstDate = QDate(2020, 1, 1);
        QDate lastDate = QDate::currentDate().addDays(365);
        // Where a calendar opens when its date is not set; today when invalid.
        QDate initialDate{};
        bool range = true; // false: one date
        QString title = QStringLiteral("Select Date Range");
        QString startLabel = QStringLiteral("Start Date");
        QString endLabel = QStringLiteral("End Date");
        QString objectName = QStringLiteral("DateRangePicker");
        // How a chosen day reads beside its label.
        QString dateFormat = QStringLiteral("MMM d, yyyy");
        // Shown beside a label while its day is not chosen; empty: the label alone.
        QString notSelectedText;
        // Apply works only once both days are chosen.
        bool requireBoth = false;
    };

    DateRangePicker(const Options& options, const Range& current, QWidget* parent = nullptr);

    Range range() const { return _range; }
    void setStart(std::optional<QDate> date);
    void setEnd(std::optional<QDate> date);
    QCalendarWidget* startCalendar() const { return _start; }
    QCalendarWidget* endCalendar() const { return _end; }
    QPushButton* applyButton() const { return _apply; }

    // Completes with the chosen range (both none after "Clear"), or none when
    // cancelled or dismissed.
    static QCoro::Task<std::optional<Range>> pickRange(QWidget* context, Options options, Range current = {});
    // One date: the chosen day, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate firstDate, QDate lastDate,
                                                      std::optional<QDate> current = std::nullopt,
                                                      QString title = QStringLiteral("Select Date"));

Q_SIGNALS:
    void rangeChanged();
    // Apply (Accepted), Clear (the range is emptied first) or Cancel (Rejected).
    void finished(int result);

private:
    void sync();
    QDate clamp(QDate d) const;

    Options _options;
    Range _range;
    QCalendarWidget* _start;
    QCalendarWidget* _end = nullptr;
    PlainLabel* _startText;
    PlainLabel* _endText = nullptr;
    QPushButton* _apply = nullptr;
};

// A date field: the date as "MMM d, yyyy" or its label in grey; a calendar
// icon while empty, a clear button once set. Pressing it opens the picker.
class DateField : public QWidget {
    Q_OBJECT
public:
    DateField(const QString& name, const QString& label, QWidget* parent = nullptr);

    std::optional<QDate> date() const { return _date; }
    void setDate(std::optional<QDate> date);
    // The days the picker offers.
    void setBounds(QDate first, QDate last);
    QDate firstDate() const { return _first; }
    QDate lastDate() const { return _last; }
    QPushButton* button() const { return _button; }
    QToolButton* clearButton() const { return _clear; }
    // "yyyy-MM-dd", empty when not set.
    QString isoText() const;
    // How a set date reads (Qt's date format; "MMM d, yyyy" at first).
    void setDateFormat(const QString& format);
    // The grey text while no date is set (the label at first); the label stays the accessible name.
    void setEmptyText(const QString& text);
    // The clear button's accessible name and tooltip ("Clear " + the label at first).
    void setClearName(const QString& name);
    // false: no clear button (a day is only ever replaced by another).
    void setClearable(bool clearable);
    // The picker's title (the label at first).
    void setPickerTitle(const QString& title) { _pickerTitle = title; }

Q_SIGNALS:
    // Chosen in the picker or cleared by the user.
    void dateEdited(std::optional<QDate> date);

private:
    void sync();

    QString _label{};
    QString _pickerTitle{};
    QString _format = QStringLiteral("MMM d, yyyy");
    QString _emptyText{};
    std::optional<QDate> _date;
    QDate _first = QDate(2020, 1, 1);
    QDate _last = QDate::currentDate().addDays(365);
    bool _clearable = true;
    QPushButton* _button;
    QToolButton* _clear;
};
