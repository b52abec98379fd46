#pragma once

#include <QPainterPath>
#include <QSizeF>

class QPainter;

// The self-drawing check mark of the success badge at a progress of 0..1.
class CheckMarkPainter {
public:
    explicit CheckMarkPainter(double progress) : _progress(progress) {}

    double progress() const { return _progress; }
    // The stroke drawn at this progress (white, width 5, round ends).
    QPainterPath path(const QSizeF& size) const;
    void paint(QPainter* painter, const QSizeF& size) const;
    bool shouldRepaint(const CheckMarkPainter& previous) const { return previous._progress != _progress; }

private:
    double _progress;
};
