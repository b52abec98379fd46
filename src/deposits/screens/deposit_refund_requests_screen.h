#pragma once

#include "foundation/registry.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DepositRefundRequestsController;
class DelayedSearchField;
class DepositsSectionBar;
class ListPageScaffold;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QPushButton;

// The agent's refund requests: the deposits section bar below desktop
// widths, the panel with its search, status filter and "Reset", the table
// and pager (from 600 px) or the cards that load further pages, the filter
// sheet. A row, a card and its "View details" open the request's page.
class DepositRefundRequestsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DepositRefundRequestsScreen(QWidget* parent = nullptr);

    DepositRefundRequestsController* controller() const { return _c.get(); }
    ListPageScaffold* scaffold() const { return _page; }
    ColumnTableModel<QJsonObject>* model() const { return _model; }
    DepositsSectionBar* sectionBar() const { return _bar; }
    DelayedSearchField* searchField() const { return _search; }
    QComboBox* statusBox() const { return _status; }
    QPushButton* resetButton() const { return _reset; }
    QWidget* filterSheet() const { return _sheet; }
    PlainLabel* totalLabel() const { return _total; }

    static QList<ColumnTableModel<QJsonObject>::Column> columns();
    // The status choice: "Select" (none) first, then the four statuses.
    static void fillStatusBox(QComboBox* box);
    // The details route of a row.
    static QString detailsRoute(const QJsonObject& row);

    QCoro::Task<void> openFilterSheet();

private:
    void sync();
    void chooseStatus(QComboBox* box, int index);
    void openRow(int row);

    Held<DepositRefundRequestsController> _c;
    ColumnTableModel<QJsonObject>* _model;
    ListPageScaffold* _page;
    DepositsSectionBar* _bar;
    DelayedSearchField* _search;
    QComboBox* _status;
    QPushButton* _reset;
    QPointer<QWidget> _sheet;
    QPointer<QLineEdit> _sheetSearch;
    QPointer<QComboBox> _sheetStatus;
    PlainLabel* _total;
};
