#pragma once

#include "dashboard/models/dashboard_chart_rules.h"
#include "ui/widgets/dashboard_pill.h"

#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class DashboardController;
class PlainLabel;

// The collections line chart or the revenue bar chart, painted from the
// chart rules; data changes animate over 150 ms.
class DashboardSeriesChart : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Line, Bar };
    DashboardSeriesChart(Kind kind, bool mobile, QWidget* parent = nullptr);

    // The points shown and the range that labels them.
    void setPoints(const QList<CollectionDataPoint>& points, const QString& range);
    Kind kind() const { return _kind; }
    DashboardCharts::Axis axis() const { return _axis; }
    // The values drawn once the animation ends (bar stubs included).
    QList<double> values() const { return _to; }
    // The bottom axis texts as shown (cut to one character on mobile).
    QStringList axisLabels() const;
    // The points whose bottom text is drawn at the chart's width now: every
    // point while their upright texts fit side by side, else every k-th
    // (from the first) with k the smallest stride that keeps them apart.
    QList<int> drawnLabelIndexes() const;
    // The same rule for `count` points `spacing` apart, a text `thickness` across.
    static QList<int> labelIndexes(int count, qreal spacing, qreal thickness);
    QString caption() const { return _caption; }
    const QVariantAnimation& animation() const { return _animation; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF plotRect() const;
    QFont labelFont() const;

    Kind _kind;
    bool _mobile;
    QStringList _labels;
    QString _caption;
    DashboardCharts::Axis _axis;
    QList<double> _from, _to;
    qreal _progress = 1;
    QVariantAnimation _animation;
};

// The two chart cards: the header with its pill, the chart, its caption.
namespace DashboardChartCards {
// "Collections Trend" (object name "collectionsCard").
QWidget* salesPerformance(DashboardController* controller, bool mobile, const QDate& today);
// "Revenue Updates" with its three totals (object name "revenueCard").
QWidget* revenueUpdates(DashboardController* controller, bool mobile, const QDate& today);
}
