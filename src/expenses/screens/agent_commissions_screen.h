#pragma once

#include "foundation/registry.h"
#include "ui/list/column_table_model.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AgentCommissionsController;
class CommissionFilterBar;
class ListPageScaffold;
class WidthFollower;

// How a ledger entry looks, by its entry type compared without regard to case.
namespace CommissionLook {
// The chip and the card's accent: credit green, debit red, adjustment orange, anything else grey.
QColor typeColour(const QString& entryType);
// Only a credit's amount is green; every other entry's is red.
QColor amountColour(const QString& entryType);
} // namespace CommissionLook

using CommissionModel = ColumnTableModel<QJsonObject>;

// The read-only commission ledger. From desktop widths: the filter bar with
// the title and count over the table and its pager; below them an app bar,
// the compact filter bar and cards with an accent bar by entry type that
// load the next page at their end. Refresh (also F5) starts over at 5 rows.
class AgentCommissionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AgentCommissionsScreen(QWidget* parent = nullptr);

    AgentCommissionsController* controller() const { return _controller.get(); }
    CommissionFilterBar* filterBar() const { return _bar; }
    ListPageScaffold* list() const { return _page; }
    CommissionModel* model() const { return _model; }
    QWidget* appBar() const { return _appBar; }

    static QList<CommissionModel::Column> columns();

    // "Download Commissions": the filters in force, the format, then the download.
    static QCoro::Task<void> showExportDialog(QWidget* context, AgentCommissionsController* controller);

private:
    void updateWidthClass();

    Held<AgentCommissionsController> _controller;
    WidthFollower* _width;
    QWidget* _appBar;
    CommissionFilterBar* _bar;
    ListPageScaffold* _page;
    CommissionModel* _model;
};
