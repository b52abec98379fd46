#pragma once

#include "banking/controllers/cash_controller.h"
#include "ui/list/filter_bar.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DateField;
class PickField;
class QComboBox;
class QPushButton;

// The five cash ledger filter controls over the controller's values: the
// type drop-down, the tenant and property fields with their search dialogs
// and the two date fields. They keep no copy of the filters.
class CashFilterControls : public QObject {
    Q_OBJECT
public:
    CashFilterControls(CashController* controller, QWidget* owner);

    QComboBox* typeBox() const { return _type; }
    PickField* tenantField() const { return _tenant; }
    PickField* propertyField() const { return _property; }
    DateField* startField() const { return _start; }
    DateField* endField() const { return _end; }

private:
    // Shows the controller's values.
    void sync();

    QPointer<CashController> _c;
    QComboBox* _type;
    PickField *_tenant, *_property;
    DateField *_start, *_end;
};

// The wide layout's filter bar: five labelled fields, "Adjustment",
// "Download", "Reset Filters" and a red "Clear" while filters are set. Its
// sheet (for the page's narrow Filters button: "Filters", "Clear all" while
// filters are set, the controls with the dates in one row, "Apply Filters")
// holds a fresh set of the controls.
class CashDesktopFilterBar : public FilterBar {
    Q_OBJECT
public:
    CashDesktopFilterBar(CashController* controller, QWidget* parent = nullptr);
    CashFilterControls* controls() const { return _controls; }
    QPushButton* clearButton() const { return _clear; }

Q_SIGNALS:
    void adjustmentRequested();
    void downloadRequested();

private:
    static FilterSet controlSet(CashDesktopFilterBar* bar, CashController* controller);

    QPointer<CashController> _c;
    CashFilterControls* _controls = nullptr;
    QPushButton* _clear;
};
