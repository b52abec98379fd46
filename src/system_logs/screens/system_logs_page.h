#pragma once

#include "system_logs/models/system_log.h"

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class ListCardView;
class PlainLabel;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
#include "system_logs/controllers/system_log_controller.h"
class UnifiedTablePagination;
template <class Row>
class ColumnTableModel;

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
// over the agency's audit trail. Wide windows page through it with a pager;
// narrower ones show cards and append the next page when scrolled near the
// end. The page starts from the controller's filters, so every filter in
// force is visible.
class SystemLogs : public QWidget {
    Q_OBJECT
public:
    using Model = ColumnTableModel<systemlog::SystemLog>;

    explicit SystemLogs(QWidget* parent = nullptr);

    SystemLogController* controller() const { return _controller; }
    QLineEdit* searchField() const { return _search; }
    Model* model() const { return _model; }
    // Opens the date range dialog and applies its answer.
    QCoro::Task<void> showDateRangePicker();
    QCoro::Task<void> showMobileFilterSheet();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildFilterBar();
    void syncChips();
    void syncEntries();
    void onSearchChanged();
    void runSearchCheck();
    void chooseEntityType(std::optional<QString> type);
    void applyDates(std::optional<QDate> start, std::optional<QDate> end);
    void clearAll();
    QString rangeText() const;
    bool compactBar() const;
    bool wideEntries() const;

    QPointer<SystemLogController> _controller;
    Model* _model;
    QBoxLayout* _column;
    QWidget* _chips;
    QBoxLayout* _chipRow;
    QWidget* _bar = nullptr;
    QLineEdit* _search;
    QComboBox* _entityBox = nullptr;
    QPushButton* _rangeButton = nullptr;
    QToolButton* _filtersButton = nullptr;
    QWidget* _wide;
    PlainLabel* _count;
    QWidget* _list;
    ListCardView* _rows;
    QProgressBar* _wideBusy;
    QWidget* _empty;
    UnifiedTablePagination* _pager;
    QWidget* _narrow;
    ListCardView* _cards;
    QProgressBar* _narrowBusy;
    QTimer _searchTimer;
    std::optional<QDate> _start, _end;
    std::optional<QString> _entityType;
    int _barClass = -1;
};
