#pragma once

#include "ui/forms/form_field.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QToolButton;

// A read-only date field of a form: the picker writes the day in `format`;
// it cannot be typed in. Either a click on the field or only a calendar
// button at its end opens the picker (a layer of the window over a
// QCalendarWidget), which offers firstDate to lastDate and opens at
// openingDate (clamped to them). Closing the picker without a day changes
// nothing.
class DateTextField : public FormField {
    Q_OBJECT
public:
    struct Options {
        QDate firstDate = QDate(1900, 1, 1);
        QDate lastDate = QDate::currentDate();
        // Where the picker opens; today when unset or invalid.
        std::function<QDate()> openingDate{};
        // The picker opens on the field's own day while it holds one (else as above).
        bool opensOnItsDay = false;
        QString format = QStringLiteral("yyyy-MM-dd");
        // True: only the button at the end opens the picker; false: a click on the field.
        bool calendarButton = false;
        QString placeholder{};
        QString pickerTitle = QStringLiteral("Select Date");
    };

    DateTextField(const QString& name, const QString& label, const Options& options, QWidget* parent = nullptr);

    QString text() const;
    // Text as it stands (a record's own date text); the day is read from it when it fits the format.
    void setText(const QString& text);
    std::optional<QDate> date() const { return _date; }
    void setDate(std::optional<QDate> date);
    void setBounds(QDate first, QDate last);
    QDate firstDate() const { return _options.firstDate; }
    QDate lastDate() const { return _options.lastDate; }
    QLineEdit* lineEdit() const { return _line; }
    QToolButton* calendarButton() const { return _button; }

    // Opens the picker and writes the chosen day.
    QCoro::Task<void> pick();

Q_SIGNALS:
    void dateEdited(QDate date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Parts {
        QWidget* box;
        QLineEdit* line;
        QToolButton* button;
    };
    static Parts makeParts(const QString& name, const QString& label, const Options& options);
    DateTextField(const QString& name, const QString& label, const Options& options, Parts parts, QWidget* parent);

    Options _options;
    QLineEdit* _line;
    QToolButton* _button;
    std::optional<QDate> _date;
    bool _picking = false;
};
