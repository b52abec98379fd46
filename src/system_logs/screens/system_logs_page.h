#pragma once

#include "system_logs/controllers/system_log_controller.h"
#include "ui/list/column_table_model.h"
#include "ui/list/filter_set.h"

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DelayedSearchField;
class ListPageScaffold;
class QBoxLayout;
class QLineEdit;
class QScrollArea;

// How entries read on screen.
namespace SystemLogDisplay {
// Decided on the severity in capitals.
QColor severityColor(const QString& severity);
QString severityIcon(const QString& severity);
// Every "-" shown as a blank.
QString entityTypeShown(const QString& entityType);
// d/M/yyyy H:mm from the parts as read (no zone conversion).
QString dateTimeShown(const QDateTime& at);
// d/M/yyyy.
QString dayShown(const QDate& day);
}

// The agent's system log: a search, a date range and an entity-type filter
// over the agency's audit trail, one scroll from the filters down. Wide
// windows page through it with a pager; narrower ones show cards and append
// the next page once the end of the list comes into view. The page draws the
// controller's query, so every filter in force is visible.
class SystemLogs : public QWidget {
    Q_OBJECT
public:
    using Model = ColumnTableModel<systemlog::SystemLog>;

    explicit SystemLogs(QWidget* parent = nullptr);

    SystemLogController* controller() const { return _controller; }
    SystemLogList* list() const { return _list; }
    QLineEdit* searchField() const;
    Model* model() const { return _model; }
    ListPageScaffold* scaffold() const { return _scaffold; }
    QScrollArea* scrollArea() const { return _scroll; }
    // Opens the date range dialog and applies its answer.
    QCoro::Task<void> showDateRangePicker();
    QCoro::Task<void> showMobileFilterSheet();

private:
    void buildFilterBar();
    void syncChips();
    void changeQuery(const std::function<void(SystemLogQuery&)>& change);
    void applyDates(std::optional<QDate> start, std::optional<QDate> end);
    std::optional<QDate> startDay() const;
    std::optional<QDate> endDay() const;
    QString rangeText() const;

    QPointer<SystemLogController> _controller;
    SystemLogList* _list;
    Model* _model;
    ListPageScaffold* _scaffold;
    QScrollArea* _scroll;
    QBoxLayout* _panel;
    QWidget* _chips;
    QBoxLayout* _chipRow;
    QWidget* _bar = nullptr;
    DelayedSearchField* _search;
    FilterSet _filters;
    int _barClass = -1;
};
