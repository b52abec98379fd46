#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BillingController;
class BusyButton;
class QBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The automation section: the three manual runs (each asks first) and the
// agency's billing schedules with their create and edit dialogs. The
// schedules, the busy flags and every request belong to BillingController.
class BillingAutomationTab : public QWidget {
    Q_OBJECT
public:
    enum class Area { Loading, Empty, Error, List };
    explicit BillingAutomationTab(BillingController* controller, QWidget* parent = nullptr);

    // "-" for none; an ISO day or time stamp as "05 Mar 2025" from its own
    // fields; any other text as it is.
    static QString _formatDate(const QJsonValue& value);
    // "green", "orange", "red" or "grey".
    static QString statusFamily(const QString& status);
    // The card's lines 2 to 6, in order.
    static QStringList scheduleLines(const QJsonObject& schedule);
    // The threshold typed: 5 when it is no whole number; none for a negative one (refused).
    static std::optional<int> thresholdOf(const QString& text);
    // The day typed when it is a whole number from 1 to 31.
    static std::optional<int> dayOf(const QString& text);

    Area area() const;
    // The trigger cards, in order: generation, arrears, summaries.
    QList<QPushButton*> triggerCards() const { return _cards; }

    QCoro::Task<void> triggerBillGeneration();
    QCoro::Task<void> triggerArrearsScan();
    QCoro::Task<void> triggerMonthlyUnpaidSummaryEmails();
    QCoro::Task<void> showCreateScheduleDialog();
    QCoro::Task<void> showEditScheduleDialog(QJsonObject schedule);

private:
    void widthCrossed();
    void buildTriggers();
    void syncBusy();
    void syncSchedules();

    BillingController* _c;
    bool _wide = true;
    QBoxLayout* _triggerRow;
    QBoxLayout* _scheduleHead = nullptr;
    QList<QPushButton*> _cards;
    QList<BusyButton*> _buttons;
    QList<QWidget*> _rings;
    QStackedWidget* _area;
    QWidget* _loading;
    QWidget* _empty;
    QWidget* _error;
    QWidget* _list;
    QVBoxLayout* _listColumn;
    QPushButton* _newSchedule;
};
