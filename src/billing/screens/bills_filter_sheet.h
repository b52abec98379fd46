#pragma once

#include <QWidget>

class BillingController;
class DateField;
class PickField;
class QComboBox;
class QPushButton;

// The narrow bills filters in a panel that slides up inside the window. It
// edits a draft: "Apply Filters" writes it and loads, "Clear All" clears and
// loads, any other close drops it.
class BillsFilterSheet : public QWidget {
    Q_OBJECT
public:
    explicit BillsFilterSheet(BillingController* controller, QWidget* parent = nullptr);

    QComboBox* statusBox() const { return _status; }
    QComboBox* typeBox() const { return _type; }
    PickField* tenantPicker() const { return _tenant; }
    PickField* propertyPicker() const { return _property; }
    DateField* startField() const { return _start; }
    DateField* endField() const { return _end; }
    QPushButton* applyButton() const { return _apply; }
    QPushButton* clearAllButton() const { return _clearAll; }

    void apply();
    void clearAll();

    static void open(QWidget* context, BillingController* controller);

Q_SIGNALS:
    void done();

private:
    BillingController* _c;
    QComboBox* _status;
    QComboBox* _type;
    PickField* _tenant;
    PickField* _property;
    DateField* _start;
    DateField* _end;
    QPushButton* _apply;
    QPushButton* _clearAll;
};

// Pick-list loaders over the controller's light lists (active rows, names as the pickers show them).
class SearchablePickListLoaders {
public:
    static PickField* tenantPicker(BillingController* c, const QString& name, QWidget* parent);
    static PickField* propertyPicker(BillingController* c, const QString& name, QWidget* parent);
};
