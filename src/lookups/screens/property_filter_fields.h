#pragma once

#include "lookups/models/pick_entries.h"
#include "ui/list/filter_bar.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class DateField;
class PickField;
class PropertyFilteredListBase;
class QBoxLayout;
class PlainLabel;
class QComboBox;
class QLayout;
class QPushButton;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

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

// The frame of a PropertyFilteredList's filter bar on the kit's FilterBar:
// its wide form and, below a width, the narrow row (the filters button, then
// Download) whose sheet holds a fresh set of the page's controls, which apply
// as they change: "Filters", "Clear All" (only with filters set; it closes)
// and "Close". The bar shows the controller's state again (`sync`) whenever it changes.
class PropertyFilterBar : public FilterBar {
    Q_OBJECT
public:
    PlainLabel* countText() const { return _count; }
    QPushButton* downloadButton() const { return _download[isWide() ? 0 : 1]; }
    QToolButton* refreshButton() const { return _refresh[isWide() || !_refresh[1] ? 0 : 1]; }

Q_SIGNALS:
    void downloadRequested();

protected:
    // Objects are named `prefix` + "FilterBar", "WideBar", "NarrowBar", "BarTitle",
    // "Count", "DownloadButton", "NarrowDownloadButton", "FiltersButton" (its dot
    // "FiltersButtonDot"), "FilterSheet", "ClearAllButton", "SheetCloseButton".
    struct Frame {
        QString prefix{};
        // The wide form from desktop widths (else from tablet widths).
        bool wideFromDesktop = true;
        QColor clearAllColor{};
        // The narrow row ends with a refresh command too.
        bool narrowRefresh = false;
    };
    PropertyFilterBar(PropertyFilteredListBase* controller, Frame frame, QWidget* parent);

    // Fills both forms, follows the width and the controller; called last by the page's constructor.
    void assemble();
    // Fills the wide form; the title over the count and the download command are the frame's.
    virtual void fillWideForm(QVBoxLayout* form) = 0;
    // The narrow row's commands after the filters button and Download.
    virtual void narrowCommands(QHBoxLayout* row) { Q_UNUSED(row); }
    // The page's controls, made afresh and owned by `owner`, in the order of
    // their form: the sheet's, else the wide form's (placed by `addControls`).
    virtual QList<QWidget*> filterControls(QWidget* owner, bool inSheet) = 0;
    virtual void sync() = 0;
    // The wide form's title over the count.
    void addTitleBlock(QBoxLayout* row, const QString& title, int stretch = 0);
    // The wide form's download command.
    QPushButton* wideDownload();
    // The wide form's refresh command ("RefreshButton") and the spinner that stands in for it while the list loads.
    void addWideRefresh(QBoxLayout* row);
    // The filters button and the download commands as the controller stands.
    void syncFrame();

private:
    static FilterSet controlSet(PropertyFilterBar* bar);
    void addRefresh(QBoxLayout* row, int form, const QString& name);

    QPointer<PropertyFilteredListBase> _list;
    Frame _frame;
    PlainLabel* _count = nullptr;
    QPushButton* _download[2] = {nullptr, nullptr};
    QToolButton* _refresh[2] = {nullptr, nullptr};
    QWidget* _refreshSpin[2] = {nullptr, nullptr};
};
