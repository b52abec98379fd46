#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

class QBoxLayout;
class QVariantAnimation;

// A loading state of placeholder cards: rounded grey blocks where texts and
// pictures will stand, under one light band that crosses every card from
// left to right (1.3 s a sweep). Blocks are placed in the card's own
// coordinates: a negative x counts from the card's right edge, and a width of
// 0 or less runs to that many pixels short of it.
class ShimmerCards : public QWidget {
    Q_OBJECT
public:
    struct Block {
        QRectF rect{};
        qreal radius = 8;
    };
    struct Card {
        int width = 0; // 0: as wide as the row
        int height = 0;
        QList<Block> blocks{};
    };

    explicit ShimmerCards(QWidget* parent = nullptr);

    // `count` cards of `card`, stacked (Qt::Vertical) or side by side.
    void setCards(const Card& card, int count, Qt::Orientation along);
    QVariantAnimation* shimmer() const { return _shimmer; }

private:
    QVariantAnimation* _shimmer;
};
