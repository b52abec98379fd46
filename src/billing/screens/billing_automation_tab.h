#pragma once

#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

struct AccentCard;
class BillingController;
class BusyButton;
class ListPageScaffold;
class QBoxLayout;
class QPushButton;

using SchedulesModel = ColumnTableModel<QJsonObject>;

// The automation section: the three manual runs (each asks first) and the
// agency's billing schedules, a list on the kit's frame (cards, with "Edit"
// as each one's action) with their create and edit dialogs. The schedules,
// the busy flags and every request belong to BillingController.
class BillingAutomationTab : public QWidget {
    Q_OBJECT
public:
    explicit BillingAutomationTab(BillingController* controller, QWidget* parent = nullptr);

    // "-" for none; an ISO day or time stamp as "05 Mar 2025" from its own
    // fields; any other text as it is.
    static QString _formatDate(const QJsonValue& value);
    // The badge's colour: green active, orange inactive or paused, red cancelled, else grey.
    static QColor statusColour(const QString& status);
    // The card's lines 2 to 6, in order.
    static QStringList scheduleLines(const QJsonObject& schedule);
    // How a schedule's card reads: type, status badge, its lines.
    static AccentCard scheduleCard(const QJsonObject& schedule);
    // The threshold typed: 5 when it is no whole number; none for a negative one (refused).
    static std::optional<int> thresholdOf(const QString& text);
    // The day typed when it is a whole number from 1 to 31.
    static std::optional<int> dayOf(const QString& text);

    ListPageScaffold* schedulesPage() const { return _page; }
    SchedulesModel* schedulesModel() const { return _model; }
    // The trigger cards, in order: generation, arrears, summaries.
    QList<QPushButton*> triggerCards() const { return _cards; }

    QCoro::Task<void> triggerBillGeneration();
    QCoro::Task<void> triggerArrearsScan();
    QCoro::Task<void> triggerMonthlyUnpaidSummaryEmails();
    // The create dialog (none) or the edit dialog of `schedule`.
    QCoro::Task<void> showScheduleDialog(std::optional<QJsonObject> schedule);
    QCoro::Task<void> showCreateScheduleDialog() { return showScheduleDialog(std::nullopt); }
    QCoro::Task<void> showEditScheduleDialog(QJsonObject schedule) { return showScheduleDialog(std::move(schedule)); }

private:
    void widthCrossed();
    void buildTriggers();
    void syncBusy();

    BillingController* _c;
    QBoxLayout* _triggerRow;
    QBoxLayout* _scheduleHead = nullptr;
    QList<QPushButton*> _cards;
    QList<BusyButton*> _buttons;
    QList<QWidget*> _rings;
    SchedulesModel* _model;
    ListPageScaffold* _page;
    QPushButton* _newSchedule;
};
