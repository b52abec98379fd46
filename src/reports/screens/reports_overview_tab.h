#pragma once

#include "reports/controllers/reports_controller.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class GroupedBarChart;
class RingChart;
class WidthFollower;

// The month-to-date overview: the heading, four key figures, the financial
// comparison bars, the occupancy ring, the summary and operations tables (or
// cards below desktop widths) and the tip. After its first frame on screen it starts
// the consolidated fetch and the four single-section fetches; it writes
// nothing else to the controller. Redrawn from the controller's summaries
// and flags whenever they change.
class ReportsOverviewTab : public QWidget {
    Q_OBJECT
public:
    explicit ReportsOverviewTab(ReportsController* controller, QWidget* parent = nullptr);

    // How the parts stand now: key figures to a line, summary cards to a
    // line (0: the table), whether the charts stand side by side.
    int kpiColumns() const { return _kpiColumns; }
    int summaryColumns() const { return _summaryColumns; }
    bool chartsSideBySide() const { return _chartsSideBySide; }
    bool tablesShown() const { return _tables; }
    GroupedBarChart* barChart() const { return _bars; }
    RingChart* ringChart() const { return _ring; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refit();
    QWidget* kpiGrid(bool wide, bool tablet, bool compact);
    QWidget* financialCard(bool busy, bool compact);
    QWidget* occupancyCard(bool busy, bool compact);
    QWidget* summaryCard(bool busy, bool wide);
    QWidget* operationsCard(bool busy, bool wide);
    QWidget* tipPanel();

    QPointer<ReportsController> _controller;
    WidthFollower* _width = nullptr;
    QVBoxLayout* _column = nullptr;
    QWidget* _body = nullptr;
    GroupedBarChart* _bars = nullptr;
    RingChart* _ring = nullptr;
    int _kpiColumns = 0;
    int _summaryColumns = 0;
    bool _chartsSideBySide = false;
    bool _tables = false;
    bool _rebuildQueued = false;
    bool _started = false;
};
