#pragma once

#include "foundation/registry.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DelayedSearchField;
class DepositTransactionsController;
class DepositsSectionBar;
class ListPageScaffold;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// The movements on tenants' deposits: the deposits section bar below
// desktop widths, the panel with its search, type filter, "Reset" and
// download, the table and pager (from 600 px) or the cards that load further
// pages, the filter sheet and the export. A row, a card and its "View
// details" open the transaction's page.
class DepositTransactionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DepositTransactionsScreen(QWidget* parent = nullptr);

    DepositTransactionsController* controller() const { return _c.get(); }
    ListPageScaffold* scaffold() const { return _page; }
    ColumnTableModel<QJsonObject>* model() const { return _model; }
    DepositsSectionBar* sectionBar() const { return _bar; }
    DelayedSearchField* searchField() const { return _search; }
    QComboBox* typeBox() const { return _type; }
    QPushButton* resetButton() const { return _reset; }
    QToolButton* downloadButton() const { return _download; }
    QWidget* filterSheet() const { return _sheet; }
    PlainLabel* totalLabel() const { return _total; }

    static QList<ColumnTableModel<QJsonObject>::Column> columns();
    // The type choice: "Select" (none) first, then the four types.
    static void fillTypeBox(QComboBox* box);
    // The details route of a row.
    static QString detailsRoute(const QJsonObject& row);

    QCoro::Task<void> openFilterSheet();
    // "Export Deposit Transactions": the format, then the file.
    QCoro::Task<void> openExport();

private:
    void sync();
    void chooseType(QComboBox* box, int index);
    void openRow(int row);

    Held<DepositTransactionsController> _c;
    ColumnTableModel<QJsonObject>* _model;
    ListPageScaffold* _page;
    DepositsSectionBar* _bar;
    DelayedSearchField* _search;
    QComboBox* _type;
    QPushButton* _reset;
    QToolButton* _download;
    QPointer<QWidget> _sheet;
    QPointer<QComboBox> _sheetType;
    PlainLabel* _total;
};
