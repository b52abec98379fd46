#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AgentCommissionsController;
class CurrentPageStack;
class DateField;
class PickField;
class PlainLabel;
class QComboBox;
class QPushButton;
class QToolButton;
class WidthFollower;

// The six ledger filters over the controller's state: the property field with
// its search dialog, the unit, entry-type and reference-type drop-downs and
// the two date fields. They keep no values of their own; the wide bar and the
// narrow sheet each make a set.
class CommissionFilterControls : public QObject {
    Q_OBJECT
public:
    CommissionFilterControls(AgentCommissionsController* controller, QWidget* owner);

    PickField* propertyField() const { return _property; }
    QComboBox* unitBox() const { return _unit; }
    QWidget* unitField() const { return _unitField; }
    QComboBox* entryTypeBox() const { return _entryType; }
    QComboBox* referenceTypeBox() const { return _referenceType; }
    DateField* startField() const { return _start; }
    DateField* endField() const { return _end; }
    // The two date fields side by side.
    QWidget* dateRange() const { return _dates; }

    // Shows the controller's state again.
    void sync();

private:
    QPointer<AgentCommissionsController> _c;
    PickField* _property;
    QComboBox* _unit;
    QWidget* _unitField;
    QWidget* _unitSpinner;
    QComboBox* _entryType;
    QComboBox* _referenceType;
    DateField* _start;
    DateField* _end;
    QWidget* _dates;
};

// The ledger's filter bar. From desktop widths: the title with the count on
// the left, then the six filters, Download, the clear button and the refresh
// control; below them the compact bar: the filters button (filled with a dot
// while filters apply, opening the sheet), Download and refresh.
class CommissionFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit CommissionFilterBar(AgentCommissionsController* controller, QWidget* parent = nullptr);

    bool isWide() const;
    CommissionFilterControls* controls() const { return _controls; }
    PlainLabel* countText() const { return _count; }
    QPushButton* downloadButton() const;
    QToolButton* clearButton() const { return _clear; }
    QToolButton* refreshButton() const;
    QToolButton* filtersButton() const { return _filters; }
    QWidget* filtersDot() const { return _dot; }

    // The narrow form's filter sheet; completes when it has closed.
    static QCoro::Task<void> openFilterSheet(QWidget* context, AgentCommissionsController* controller);

Q_SIGNALS:
    void downloadRequested();

private:
    QWidget* buildWide();
    QWidget* buildNarrow();
    QPushButton* downloadCommand(const QString& name);
    QToolButton* refreshCommand(const QString& name, QWidget** spinner);
    void sync();

    QPointer<AgentCommissionsController> _c;
    WidthFollower* _width;
    CurrentPageStack* _stack;
    CommissionFilterControls* _controls = nullptr;
    PlainLabel* _count = nullptr;
    QPushButton* _download[2] = {nullptr, nullptr};
    QWidget* _downloadSpin[2] = {nullptr, nullptr};
    QToolButton* _refresh[2] = {nullptr, nullptr};
    QWidget* _refreshSpin[2] = {nullptr, nullptr};
    QToolButton* _clear = nullptr;
    QToolButton* _filters = nullptr;
    QWidget* _dot = nullptr;
};
