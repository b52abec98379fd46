#pragma once

#include "ui/list/column_table_model.h"

#include <QColor>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class LandlordSettlementsController;
class ListPageScaffold;
class SettlementFilterBar;

// How a settlement's status looks: the chip's ink (its fill is a light tint
// of it) and the narrow card's bar, by the lower-cased status.
namespace SettlementLook {
QColor chipColour(const QString& status);
QColor barColour(const QString& status);
}

using SettlementModel = ColumnTableModel<QJsonObject>;

// The Settlements tab: the filter bar over the settlement list, a table with
// the pager from tablet widths and cards that load the next page at their
// end below them, each row's Approve and Process Payout, and the export.
class SettlementsTab : public QWidget {
    Q_OBJECT
public:
    explicit SettlementsTab(LandlordSettlementsController* controller, QWidget* parent = nullptr);

    SettlementFilterBar* filterBar() const { return _bar; }
    ListPageScaffold* list() const { return _page; }
    SettlementModel* model() const { return _model; }

    static QList<SettlementModel::Column> columns();
    static QList<RowAction> actions(const QJsonObject& row);

    // "Export Settlements": the filters in force, the format, then the download.
    static QCoro::Task<void> showExportDialog(QWidget* context, LandlordSettlementsController* controller);

private:
    void runAction(int row, const QString& key);

    QPointer<LandlordSettlementsController> _c;
    SettlementFilterBar* _bar;
    ListPageScaffold* _page;
    SettlementModel* _model;
};
