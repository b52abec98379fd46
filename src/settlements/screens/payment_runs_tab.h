#pragma once

#include "foundation/registry.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DownloadsPaymentRunsController;
class FilterBar;
class ListPageScaffold;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QToolButton;

using PaymentRunModel = ColumnTableModel<QJsonObject>;

// The Downloads tab: the payment runs over a controller of its own (the
// details page keeps another). From 600 px a card with the title, the count,
// the reference search and the status and date-range choices over the table;
// below, the search with a filters button (its sheet holds both choices) over
// cards. Each run opens its details or downloads its schedule.
class PaymentRunsTab : public QWidget {
    Q_OBJECT
public:
    explicit PaymentRunsTab(QWidget* parent = nullptr);

    DownloadsPaymentRunsController* controller() const { return _c.get(); }
    ListPageScaffold* list() const { return _page; }
    PaymentRunModel* model() const { return _model; }
    PlainLabel* countLine() const { return _count; }
    QLineEdit* searchField() const;
    QLineEdit* wideSearch() const { return _search[0]; }
    QLineEdit* narrowSearch() const { return _search[1]; }
    QComboBox* statusBox() const { return _status; }
    QComboBox* rangeBox() const { return _range; }
    QToolButton* filtersButton() const;
    bool isWide() const;

    static QList<PaymentRunModel::Column> columns();
    static QList<RowAction> actions(const QJsonObject& row);
    // The status chip's colour: green, orange, red or grey.
    static QColor statusColour(const QString& status);

    // "Download Payment Schedule": the format (Excel first), then the download of run `id`.
    static QCoro::Task<void> chooseAndDownload(QWidget* context, DownloadsPaymentRunsController* controller, qint64 id);

private:
    void runAction(int row, const QString& key);
    void sync();
    QCoro::Task<void> chooseRange(QString value);

    Held<DownloadsPaymentRunsController> _c;
    ListPageScaffold* _page;
    PaymentRunModel* _model;
    FilterBar* _bar;
    PlainLabel* _count;
    QLineEdit* _search[2] = {nullptr, nullptr};
    QComboBox* _status;
    QComboBox* _range;
};
