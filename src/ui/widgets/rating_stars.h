#pragma once

#include <QPixmap>
#include <QWidget>

class QPainter;
class QPointF;

// A read-only row of five stars for a rating from 0 to 5: whole stars amber,
// the next one amber on the left part that the fraction gives, the rest grey;
// with `showValue`, the rating with one decimal after the stars.
class RatingStars : public QWidget {
    Q_OBJECT
public:
    RatingStars(double rating, double size, bool showValue, QWidget* parent = nullptr);

    double rating() const { return _rating; }
    // A new rating repaints the stars (and the value, which may change the width).
    void setRating(double rating);
    // The fill of star `index` (0 to 4): 0, 1 or the part between.
    static double starFill(double rating, int index);
    // "3.0", "4.5", "4.3" for 4.25 (ties away from zero).
    static QString valueText(double rating);

    // The five stars painted from `origin` (their top left), for painted cells and cards.
    static void paintStars(QPainter& painter, const QPointF& origin, double rating, double size);
    // The stars as a picture (a table cell's decoration).
    static QPixmap pixmap(double rating, double size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int valueWidth() const;

    double _rating;
    double _size;
    bool _showValue;
};
