#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

// A ring chart painted with QPainter: slices in order, clockwise from the
// top, around a hole that holds a value and a caption. The slice under the
// pointer shows its tooltip (the desktop form of touching a slice).
class RingChart : public QWidget {
    Q_OBJECT
public:
    struct Slice {
        QString name{};      // the tooltip's name
        double value = 0;    // its share of the ring; none below 0
        QColor color{};
        QString tooltip{};   // none: the name
    };

    explicit RingChart(QWidget* parent = nullptr);

    void setSlices(QList<Slice> slices);
    const QList<Slice>& slices() const { return _slices; }
    // The two lines in the hole: a figure above a caption.
    void setCentre(QString value, QString caption);
    QString centreValue() const { return _value; }
    QString centreCaption() const { return _caption; }
    // The hole's share of the ring's radius (0.6 by default).
    void setHoleShare(double share);
    void setTextColors(QColor value, QColor caption);

    // Each slice's sweep in degrees, in order (none when the values add up to nothing).
    QList<double> sweeps() const;
    // The slice at a point, none in the hole or outside the ring.
    std::optional<int> sliceAt(QPoint point) const;
    QString tooltipText() const;

    QSize sizeHint() const override { return {200, 200}; }
    QSize minimumSizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF ringRect() const;

    QList<Slice> _slices;
    QString _value;
    QString _caption;
    double _hole = 0.6;
    QColor _valueColor = QColor(33, 33, 33);
    QColor _captionColor = QColor(117, 117, 117);
    std::optional<int> _hovered;
};
