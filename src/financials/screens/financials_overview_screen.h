#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "financials/controllers/financials_overview_controller.h"
#include "foundation/registry.h"
class GroupedBarChart;
class QPushButton;
class QVBoxLayout;

// The first section of the financials area: the period pills, the cash,
// settlements and expenses cards, the income and expense chart and, on
// mobile widths, shortcuts to the other sections. Everything shown comes from
// the registered FinancialsOverviewController (made here when none is).
class FinancialsOverviewScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kPeriods[] = {"Daily", "Weekly", "Monthly", "Yearly"};

    struct BarMetrics {
        double width = 12;
        double gap = 4;
        bool operator==(const BarMetrics&) const = default;
    };

    explicit FinancialsOverviewScreen(QWidget* parent = nullptr);

    // "Today", "This Week", "This Month" or "This Year".
    static QString _getPeriodLabel(const QString& period);
    // "KSh 1,250,000": a summary card's figure.
    static QString _formatCurrency(const Money& amount);
    // The value axis's numbers: 2.5M, 1.5K, 750.
    static QString _compactFormat(double value);
    // A trend entry's amount; anything that is not a number (or no readable
    // amount) counts as 0.
    static Money trendValue(const QJsonObject& entry, const QString& key);
    // 1.2 x the largest income or expense (found in Money; the axis, a double
    // for drawing), or 100 when nothing is above 0.
    static double axisTop(const QList<QJsonObject>& trend);
    // Label every k groups so at most 5 (mobile) or 10 labels show.
    static int labelInterval(int groups, bool mobile);
    static BarMetrics barMetrics(double windowWidth, bool mobile, int groups);
    // A bucket's "period_label" as the bottom axis shows it for a period.
    static QString axisLabel(const QString& label, const QString& period);

    FinancialsOverviewController* controller() const { return _controller.get(); }
    GroupedBarChart* chart() const { return _chart; }
    QPushButton* pill(const QString& period) const;
    bool isMobileLayout() const { return _mobile; }

private:
    void widthCrossed();
    // The chart's bars follow the screen's width.
    void fitBars();
    void rebuildBody();
    void updatePills();
    QWidget* buildCards();
    QWidget* buildChartCard();
    QWidget* buildShortcuts();

    // Route-scoped: empty as soon as the registry disposes it.
    Held<FinancialsOverviewController> _controller;
    bool _mobile = false;
    QWidget* _pills = nullptr;
    QWidget* _header = nullptr;
    QVBoxLayout* _column = nullptr;
    QWidget* _body = nullptr;
    GroupedBarChart* _chart = nullptr;
};
