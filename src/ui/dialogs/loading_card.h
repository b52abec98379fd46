#pragma once

#include "ui/widgets/card.h"

#include <QTimer>

class PlainLabel;

// A ring of fading dots, one turn in 1.2 s.
class DotSpinner : public QWidget {
    Q_OBJECT
public:
    explicit DotSpinner(const QColor& color, int size, QWidget* parent = nullptr);
    // A theme switch recolours it in place.
    void setColor(const QColor& color)
    {
        _color = color;
        update();
    }
    QColor color() const { return _color; }

    // A row of `field` with a small grey busy mark at its end, hidden until
    // the caller shows it (a pick-list that loads its choices). The mark is
    // handed back through `mark`.
    static QWidget* besideField(QWidget* field, QWidget** mark);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _color;
    QTimer _timer;
    int _step = 0;
};

// The card of the loading overlay: spinner and a (possibly changing) text.
class LoadingCard : public Card {
    Q_OBJECT
public:
    LoadingCard(const QString& text, bool observable, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    PlainLabel* _text;
};
