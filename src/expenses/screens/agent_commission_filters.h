#pragma once

#include "lookups/screens/property_filter_bar.h"
#include "lookups/screens/property_filter_fields.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AgentCommissionsController;
class PlainLabel;
class QComboBox;
class QPushButton;
class QToolButton;

// The six ledger filters over the controller's state: the kit's property,
// unit and date fields, then the entry-type and reference-type drop-downs.
class CommissionFilterControls : public PropertyFilterFields {
    Q_OBJECT
public:
    CommissionFilterControls(AgentCommissionsController* controller, QWidget* owner);
    QComboBox* entryTypeBox() const { return choice(0); }
    QComboBox* referenceTypeBox() const { return choice(1); }
};

// The ledger's filter bar. From desktop widths: the title with the count on
// the left, then the six filters, Download, the clear button and the refresh
// control; below them the compact bar: the filters button (filled with a dot
// while filters apply, opening the sheet), Download and refresh.
class CommissionFilterBar : public PropertyFilterBar {
    Q_OBJECT
public:
    explicit CommissionFilterBar(AgentCommissionsController* controller, QWidget* parent = nullptr);
    CommissionFilterControls* controls() const { return _controls; }
    QToolButton* clearButton() const { return _clear; }

protected:
    void fillWideForm(QVBoxLayout* form) override;
    QList<QWidget*> filterControls(QWidget* owner, bool inSheet) override;
    void sync() override;

private:
    QPointer<AgentCommissionsController> _c;
    CommissionFilterControls* _controls = nullptr;
    QToolButton* _clear = nullptr;
};
