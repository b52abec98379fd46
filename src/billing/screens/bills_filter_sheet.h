#pragma once

#include "billing/controllers/billing_controller.h"
#include "ui/list/filter_set.h"
#include "ui/list/filter_target.h"

#include <QWidget>

class DateField;
class PickField;
class QComboBox;
class QPushButton;

using BillFilterTarget = FilterTarget<BillQuery>;

// The narrow bills filters in a panel that slides up inside the window. It
// edits a draft: "Apply Filters" applies it, "Clear All" clears the filters
// and loads, any other close drops it.
class BillsFilterSheet : public QWidget {
    Q_OBJECT
public:
    explicit BillsFilterSheet(BillingController* controller, QWidget* parent = nullptr);

    // The six bill filters, declared once for the wide bar and this sheet:
    // tenant, property, the date range (either end cleared clears both), type, status.
    static FilterSet filters(BillingController* controller, BillFilterTarget target);
    // The tenant's or property's name among the loaded options, else the id itself.
    static QString optionName(const QList<QJsonObject>& options, const QString& id, bool tenant);

    QComboBox* statusBox() const;
    QComboBox* typeBox() const;
    PickField* tenantPicker() const;
    PickField* propertyPicker() const;
    DateField* startField() const;
    DateField* endField() const;
    QPushButton* applyButton() const { return _apply; }
    QPushButton* clearAllButton() const { return _clearAll; }
    const BillQuery& draft() const { return _draft; }

    void apply();
    void clearAll();

    static void open(QWidget* context, BillingController* controller);

private:
    BillingController* _c;
    BillQuery _draft;
    QPushButton* _apply;
    QPushButton* _clearAll;
};
