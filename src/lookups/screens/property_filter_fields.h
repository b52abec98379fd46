#pragma once

#include "lookups/models/pick_entries.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class DateField;
class PickField;
class PropertyFilteredListBase;
class QComboBox;
class QWidget;

// The property, unit and date-range filters of a PropertyFilteredList, over
// the controller's state: the property field with its search dialog, the unit
// drop-down (enabled only with a property chosen and no unit load running, a
// spinner beside it meanwhile) and the two date fields (a picked date waits
// for its partner; clearing either clears both). They keep no values of their
// own; a page's wide bar and its narrow sheet each make a set.
class PropertyFilterFields : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Before each control's name: <prefix>PropertyFilter, <prefix>PropertyPicker,
        // <prefix>UnitFilter, <prefix>StartDate, <prefix>EndDate.
        QString prefix{};
        QString startLabel = QStringLiteral("Start Date");
        QString endLabel = QStringLiteral("End Date");
        // The drop-downs show "Select" while empty (else their name as a tooltip).
        bool selectPlaceholder = false;
        // How a unit's name reads in the drop-down (none: as it is).
        std::function<QString(const QString&)> unitText{};
        // A chosen unit the pick-list no longer holds is still offered under its kept label.
        bool offerChosenUnit = false;
        // The property field's text for the chosen id, even with no entry known
        // (none: the chosen entry's name, nothing without one).
        std::function<QString()> chosenPropertyName{};
    };

    PropertyFilterFields(PropertyFilteredListBase* controller, Options options, QWidget* owner);

    PickField* propertyField() const { return _property; }
    QComboBox* unitBox() const { return _unit; }
    QWidget* unitField() const { return _unitField; }
    DateField* startField() const { return _start; }
    DateField* endField() const { return _end; }
    // The two date fields side by side.
    QWidget* dateRange() const { return _dates; }

    // Shows the controller's state again.
    void sync();

    // A drop-down of fixed choices beside the place and dates (an entry type, a status).
    struct Choice {
        QString name{};
        QString accessibleName{};
        QList<QPair<QString, QString>> items{}; // shown text, value; "All ..." (no value) comes first
        QString allText{};
        std::function<std::optional<QString>()> current{};
        std::function<QCoro::Task<void>(std::optional<QString>)> choose{};
        // A current value it does not offer shows "All ..." (else no entry).
        bool unknownShowsAll = false;
    };
    // Made now and followed as the filters change; the n-th added is `choice(n)`.
    QComboBox* addChoice(Choice choice);
    QComboBox* choice(int index) const { return _choices.value(index).second; }

    // A pick field over one pick-list of entries, opening its search dialog.
    struct EntryPick {
        QString name{};
        QString pickerName{};
        QString label{};
        QString title{};
        QString searchHint{};
        QString allLabel{};
        PickEntries::Kind kind = PickEntries::Kind::Property;
        // A forced reload of the pick-list for the text, then its entries.
        std::function<QCoro::Task<QList<QJsonObject>>(QString search)> reload{};
        // The dialog stays up until this has finished for the choice.
        std::function<QCoro::Task<void>(std::optional<qint64> id)> choose{};
    };
    static PickField* entryPickField(EntryPick pick);
    // A filter bar's drop-down at the theme's field height.
    static QComboBox* dropDown(const QString& name, const QString& accessible, bool selectPlaceholder);
    // The id or text a drop-down's entry holds; none for its "All" entry.
    static std::optional<qint64> pickedId(const QVariant& value);
    static std::optional<QString> pickedText(const QVariant& value);

private:
    QPointer<PropertyFilteredListBase> _c;
    Options _options;
    PickField* _property;
    QComboBox* _unit;
    QWidget* _unitField;
    QWidget* _unitSpinner;
    DateField* _start;
    DateField* _end;
    QWidget* _dates;
    QList<QPair<Choice, QComboBox*>> _choices;
};
