#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class CurrentPageStack;
class DateField;
class LandlordSettlementsController;
class PickField;
class PlainLabel;
class QComboBox;
class QPushButton;
class QToolButton;
class WidthFollower;

// The five settlement filters over the controller's state: the landlord and
// property fields with their search dialogs, the unit and status drop-downs
// and the two date fields. They keep no filter values of their own; the bar
// and the narrow sheet each make a set.
class SettlementFilterControls : public QObject {
    Q_OBJECT
public:
    SettlementFilterControls(LandlordSettlementsController* controller, QWidget* owner);

    PickField* landlordField() const { return _landlord; }
    PickField* propertyField() const { return _property; }
    QComboBox* unitBox() const { return _unit; }
    QWidget* unitField() const { return _unitField; }
    QComboBox* statusBox() const { return _status; }
    DateField* startField() const { return _start; }
    DateField* endField() const { return _end; }
    // The two date fields side by side.
    QWidget* dateRange() const { return _dates; }

    // Shows the controller's state again.
    void sync();

private:
    QPointer<LandlordSettlementsController> _c;
    PickField* _landlord;
    PickField* _property;
    QComboBox* _unit;
    QWidget* _unitField;
    QWidget* _unitSpinner;
    QComboBox* _status;
    DateField* _start;
    DateField* _end;
    QWidget* _dates;
};

// The Settlements tab's filter bar. From tablet widths: the title with the
// count, Download, Aggregate, Reset and the refresh control over the five
// filters; below them the filters button (filled with a dot while filters
// apply, opening the sheet) beside Download and Aggregate.
class SettlementFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit SettlementFilterBar(LandlordSettlementsController* controller, QWidget* parent = nullptr);

    bool isWide() const;
    SettlementFilterControls* controls() const { return _controls; }
    PlainLabel* countText() const { return _count; }
    QPushButton* downloadButton() const;
    QPushButton* aggregateButton() const;
    QPushButton* resetButton() const { return _reset; }
    QToolButton* refreshButton() const { return _refresh; }
    QToolButton* filtersButton() const { return _filters; }
    QWidget* filtersDot() const { return _dot; }

    // The narrow form's filter sheet; completes when it has closed.
    static QCoro::Task<void> openFilterSheet(QWidget* context, LandlordSettlementsController* controller);

Q_SIGNALS:
    void downloadRequested();
    void aggregateRequested();

private:
    QWidget* buildWide();
    QWidget* buildNarrow();
    QPushButton* commandButton(const QString& name, const QString& key, const QString& icon);
    void sync();

    QPointer<LandlordSettlementsController> _c;
    WidthFollower* _width;
    CurrentPageStack* _stack;
    SettlementFilterControls* _controls = nullptr;
    PlainLabel* _count = nullptr;
    QPushButton* _download[2] = {nullptr, nullptr};
    QPushButton* _aggregate[2] = {nullptr, nullptr};
    QWidget* _downloadSpin[2] = {nullptr, nullptr};
    QPushButton* _reset = nullptr;
    QToolButton* _refresh = nullptr;
    QWidget* _refreshSpin = nullptr;
    QToolButton* _filters = nullptr;
    QWidget* _dot = nullptr;
};
