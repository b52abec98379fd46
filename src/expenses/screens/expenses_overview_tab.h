#pragma once

#include "foundation/registry.h"

#include <QString>
#include <QWidget>

class ExpensesController;
class GroupedBarChart;
class PillStrip;
class PlainLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The expenses overview: the chart-type pills, the period's summary cards
// (laid out by width class), the paid and pending trend as a grouped bar
// chart, and the breakdown of the same periods. It holds nothing of its own:
// the chart type, trend and summary are the controller's.
class ExpensesOverviewTab : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesOverviewTab(ExpensesController* controller, QWidget* parent = nullptr);

    PillStrip* pills() const { return _pills; }
    GroupedBarChart* chart() const { return _chart; }
    QToolButton* refreshButton() const { return _refresh; }
    QWidget* summary() const { return _summary; }
    // The chart card's text when there is nothing to draw (hidden otherwise).
    PlainLabel* noData() const { return _noData; }
    QWidget* breakdown() const { return _breakdown; }
    // The shown texts of the summary cards and the breakdown rows, by object name.
    QString text(const QString& objectName) const;
    QProgressBar* progressBar() const;
    // The breakdown's period labels, top to bottom.
    QStringList breakdownLabels() const;

    void refresh();

private:
    void syncPills();
    void rebuildSummary();
    void rebuildTrend();

    Held<ExpensesController> _c;
    PillStrip* _pills;
    QToolButton* _refresh;
    QWidget* _summary;
    QVBoxLayout* _summaryColumn;
    int _summaryClass = -1;
    QStackedWidget* _chartStack;
    GroupedBarChart* _chart;
    PlainLabel* _noData;
    QWidget* _breakdown;
    QVBoxLayout* _breakdownColumn;
};
