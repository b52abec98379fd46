#pragma once

#include "billing/models/billing_records.h"
#include "ui/list/column_table_model.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class BillingController;
class DateField;
class ListPageScaffold;
class PickField;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

using BillsModel = ColumnTableModel<BillListItem>;

// The bills section: the wide filter bar (search, type, status, dates,
// "Reset", refresh, "Download", "Add Bill"), the table with its pager, and on
// narrow windows the count and the cards that load the next page at the end.
class BillsListTab : public QWidget {
    Q_OBJECT
public:
    explicit BillsListTab(BillingController* controller, QWidget* parent = nullptr);

    // "green", "blue", "orange", "red" or "grey".
    static QString statusFamily(const std::optional<QString>& status);
    static QList<BillsModel::Column> columns();
    // The applied filters as the export dialog lists them.
    static QList<QPair<QString, QString>> exportSummary(const BillingController& c);
    static QString tenantDisplayName(const QJsonObject& option);
    static QString propertyDisplayName(const QJsonObject& option);

    BillsModel* model() const { return _model; }
    ListPageScaffold* page() const { return _page; }
    QLineEdit* searchField() const { return _search; }
    QComboBox* typeBox() const { return _type; }
    PickField* tenantPicker() const { return _tenant; }
    PickField* propertyPicker() const { return _property; }
    QComboBox* statusBox() const { return _status; }
    DateField* startField() const { return _start; }
    DateField* endField() const { return _end; }
    QPushButton* resetButton() const { return _reset; }
    QPushButton* downloadButton() const { return _download; }
    PlainLabel* countLabel() const { return _count; }

    // Everything cleared first, then one reload.
    void reset();
    void openExport();

Q_SIGNALS:
    void addBillRequested();

private:
    void syncFilters();
    void dateChanged();

    BillingController* _c;
    BillsModel* _model;
    ListPageScaffold* _page;
    QWidget* _bar;
    QLineEdit* _search;
    PickField* _tenant;
    PickField* _property;
    QComboBox* _type;
    QComboBox* _status;
    DateField* _start;
    DateField* _end;
    QPushButton* _reset;
    QPushButton* _download;
    PlainLabel* _count;
    QTimer* _debounce;
};

// The bills export dialog and, on "Download Now", the export.
void openBillsExport(QWidget* context, BillingController* controller);
