#pragma once

#include "banking/controllers/cash_controller.h"
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DateField;
class PickField;
class QComboBox;
class QPushButton;
class QToolButton;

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

    // Shows the controller's values.
    void sync();

private:
    QPointer<CashController> _c;
    QComboBox* _type;
    PickField* _tenant;
    PickField* _property;
    DateField* _start;
    DateField* _end;
};

// The wide layout's filter bar: five labelled fields, "Adjustment",
// "Download", "Reset Filters" and a red "Clear" while filters are set.
class CashDesktopFilterBar : public QWidget {
    Q_OBJECT
public:
    CashDesktopFilterBar(CashController* controller, QWidget* parent = nullptr);
    CashFilterControls* controls() const { return _controls; }
    QPushButton* clearButton() const { return _clear; }

Q_SIGNALS:
    void adjustmentRequested();
    void downloadRequested();

private:
    void sync();
    QPointer<CashController> _c;
    CashFilterControls* _controls;
    QPushButton* _clear;
};

// The narrow layout's action bar: "Download" and "Filters" (filled, with an
// orange dot, while filters are set), which opens the filter sheet.
class CashMobileActionBar : public QWidget {
    Q_OBJECT
public:
    CashMobileActionBar(CashController* controller, QWidget* parent = nullptr);
    QToolButton* filtersButton() const { return _filters; }

    // The filter sheet on the slide-up panel; completes when it has closed.
    static QCoro::Task<void> openFilterSheet(QWidget* context, CashController* controller);

Q_SIGNALS:
    void downloadRequested();

private:
    void sync();
    QPointer<CashController> _c;
    QToolButton* _filters;
    QWidget* _dot;
};
