#pragma once

#include "lookups/screens/property_filter_bar.h"
#include "lookups/screens/property_filter_fields.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class LandlordSettlementsController;
class PickField;
class PlainLabel;
class QComboBox;
class QPushButton;
class QToolButton;

// The five settlement filters over the controller's state: the landlord
// field with its search dialog, the kit's property, unit and date fields and
// the status drop-down.
class SettlementFilterControls : public PropertyFilterFields {
    Q_OBJECT
public:
    SettlementFilterControls(LandlordSettlementsController* controller, QWidget* owner);
    PickField* landlordField() const { return _landlord; }
    QComboBox* statusBox() const { return choice(0); }

private:
    void syncLandlord();

    QPointer<LandlordSettlementsController> _settlements;
    PickField* _landlord;
};

// The Settlements tab's filter bar. From tablet widths: the title with the
// count, Download, Aggregate, Reset and the refresh control over the five
// filters; below them the filters button (filled with a dot while filters
// apply, opening the sheet) beside Download and Aggregate.
class SettlementFilterBar : public PropertyFilterBar {
    Q_OBJECT
public:
    explicit SettlementFilterBar(LandlordSettlementsController* controller, QWidget* parent = nullptr);
    SettlementFilterControls* controls() const { return _controls; }
    QPushButton* aggregateButton() const;
    QPushButton* resetButton() const { return _reset; }

Q_SIGNALS:
    void aggregateRequested();

protected:
    void fillWideForm(QVBoxLayout* form) override;
    void narrowCommands(QHBoxLayout* row) override;
    QList<QWidget*> filterControls(QWidget* owner, bool inSheet) override;
    void sync() override;

private:
    QPushButton* aggregateCommand(const QString& name);

    QPointer<LandlordSettlementsController> _c;
    SettlementFilterControls* _controls = nullptr;
    QPushButton* _aggregate[2] = {nullptr, nullptr};
    QPushButton* _reset = nullptr;
};
