#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

// A grouped bar chart painted with QPainter: one group per entry, one bar per
// series in each group, rounded tops, a value axis on the left with compact
// labels, a bottom axis labelled every k groups, a dashed grid and a tooltip
// for the bar under the pointer (the desktop form of touching a bar). Value
// changes animate.
class GroupedBarChart : public QWidget {
    Q_OBJECT
public:
    struct Series {
        QString name;        // the tooltip's name of the bar ("Income")
        QColor color;
    };
    struct Group {
        QString label;       // under the group on the bottom axis
        QString title;       // the tooltip's first line
        QList<double> values; // one per series; missing values count as 0
        QList<QColor> colors{}; // a group's own bar colours, by series; missing or invalid: the series' colour
        // Each bar's value as its tooltip words it, by series (an amount worded from the money it
        // is, not from the double it is drawn with); missing or empty: the value format's text.
        QStringList valueTexts{};
    };
    struct Style {
        int axisWidth = 60;
        int axisHeight = 22;
        double barWidth = 12;
        double barGap = 4;
        int labelInterval = 1;
        int animationMs = 150;
        QColor gridColor = QColor(158, 158, 158, 51);
        QColor axisTextColor = QColor(117, 117, 117);
        QColor tooltipBackground = Qt::white;
        // Above 0: the value axis is labelled (and gridded) at every multiple of this step from 0 up to the top;
        // else at every fifth of the top.
        double axisStep = 0;
    };
    using Format = std::function<QString(double)>;

    explicit GroupedBarChart(QList<Series> series, QWidget* parent = nullptr);

    void setStyle(const Style& style);
    const Style& style() const { return _style; }
    // The value axis runs from 0 to `top`; its labels and the tooltips' values use the formats.
    void setData(QList<Group> groups, double top);
    void setAxisFormat(Format format) { _axisFormat = std::move(format); update(); }
    void setValueFormat(Format format) { _valueFormat = std::move(format); update(); }

    QList<Group> groups() const { return _groups; }
    double top() const { return _top; }
    // The values of the left axis labels: without a step every fifth of the top, none at 0 and none at the top;
    // with one, 0 and each multiple of it up to the top.
    static QList<double> axisTicks(double top, double step = 0);
    QStringList axisLabels() const;
    // The bottom labels as drawn (empty between intervals).
    QStringList bottomLabels() const;
    const QVariantAnimation& animation() const { return _animation; }

    // The bar at a point (group, series), none between bars.
    std::optional<std::pair<int, int>> barAt(QPoint point) const;
    QRectF barRect(int group, int series, double progress = 1) const;
    // The tooltip's text for the bar under the pointer, empty when none.
    QString tooltipText() const;
    // The tooltip of one bar: the group's title, a line break, the series' name, ": ", the value.
    QString tooltipFor(int group, int series) const;
    // The colour a bar is drawn in: the group's own, else its series'.
    QColor colorOf(int group, int series) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF plotRect() const;
    double valueOf(const QList<Group>& groups, int group, int series) const;

    QList<Series> _series;
    QList<Group> _groups;
    QList<Group> _from;
    double _top = 100;
    Style _style;
    Format _axisFormat;
    Format _valueFormat;
    qreal _progress = 1;
    QVariantAnimation _animation;
    std::optional<std::pair<int, int>> _hovered;
};
