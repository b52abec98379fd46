#pragma once

#include <QColor>
#include <QWidget>

struct ContainerDecoration;

// A rounded, filled panel with a soft shadow: the frame of cards, panels and
// the shared dialogs.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    void setFill(const QColor& color);
    QColor fill() const { return _fill; }
    void setRadius(qreal radius);
    qreal radius() const { return _radius; }
    void setBorder(const QColor& color, qreal width = 1);
    // Shadow colour, offset and blur; a transparent colour removes it.
    void setShadow(const QColor& color, QPointF offset, qreal blur);
    void applyDecoration(const ContainerDecoration& decoration);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _fill = Qt::white;
    QColor _border = Qt::transparent;
    qreal _borderWidth = 0;
    qreal _radius = 12;
};
