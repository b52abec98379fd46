#pragma once

#include "foundation/registry.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class DetailState;
class ListCardView;
class ListTableView;
class PaymentRunsController;
class PlainLabel;
class QGridLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class WidthFollower;

using ScheduleModel = ColumnTableModel<QJsonObject>;

// One payment run: its overview (reference, type, status, the five meta chips
// two to a line from 720 px, the notes) and its schedule, a table from 900 px
// and cards below. The run is shown and downloaded only while the run held by
// the controller is the route's.
class PaymentRunDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PaymentRunDetailsScreen(qint64 paymentRunId, QWidget* parent = nullptr);

    qint64 paymentRunId() const { return _id; }
    DetailPageScaffold* frame() const { return _page; }
    DetailState* detailState() const { return _state; }
    QPushButton* downloadButton() const { return _download; }
    ScheduleModel* scheduleModel() const { return _model; }
    ListTableView* scheduleTable() const { return _table; }
    ListCardView* scheduleCards() const { return _cards; }
    PlainLabel* scheduleTitle() const { return _scheduleTitle; }
    PlainLabel* emptySchedule() const { return _empty; }
    // The meta chips' columns now (2 from 720 px of content, else 1).
    int chipColumns() const { return _chipColumns; }
    QList<QWidget*> metaChips() const { return _chips; }

    // "bank_transfer" gives "Bank Transfer"; blank gives "N/A".
    static QString formatPaymentMethod(const QJsonValue& value);
    // The payee's channel: the account for bank and cheque, else the mobile
    // number, the paybill with its account, the paybill, or "N/A".
    static QString formatMobileOrPaybill(const QJsonObject& row);
    // The schedule rows' status: the run's, "pending" when it has none.
    static QString scheduleStatus(const QJsonObject& run);
    static QList<ScheduleModel::Column> columns(const QString& status);

    // The format, then the schedule named after the run's reference.
    QCoro::Task<void> download();
    // Back to the Downloads tab: a pop when it is the entry behind, else a replace.
    void goBackToDownloadsTable();

private:
    QCoro::Task<void> load();
    void sync();
    void layoutChips();

    qint64 _id;
    Held<PaymentRunsController> _c;
    DetailState* _state;
    DetailPageScaffold* _page;
    QPushButton* _download;
    QVBoxLayout* _overview;
    QWidget* _overviewCard;
    PlainLabel* _reference;
    PlainLabel* _runType;
    PlainLabel* _status;
    QWidget* _chipBox;
    QGridLayout* _chipGrid;
    QList<QWidget*> _chips;
    QList<PlainLabel*> _chipValues;
    int _chipColumns = 0;
    QWidget* _notes;
    PlainLabel* _notesText;
    PlainLabel* _scheduleTitle;
    PlainLabel* _empty;
    QStackedWidget* _schedule;
    ScheduleModel* _model;
    ListTableView* _table;
    ListCardView* _cards;
    WidthFollower* _width;
};
