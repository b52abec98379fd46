#pragma once

#include "foundation/money/money.h"

#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

// A rounded badge showing a balance: red tint, border and text with a
// falling-trend icon below zero, green with a wallet icon otherwise. A new
// value moves the colours over the animation's duration (ease in and out),
// cross-fades the amount, and scales the icon in when the sign changed.
// The text is the caller's (the page formats its own money).
class BalanceBadge : public QWidget {
    Q_OBJECT
public:
    explicit BalanceBadge(std::chrono::milliseconds duration = std::chrono::milliseconds(300), QWidget* parent = nullptr);

    // The amount and its text; the same pair again changes nothing.
    void setBalance(const Money& balance, const QString& text);
    const Money& balance() const { return _balance; }
    QString text() const { return _text; }
    bool isNegative() const { return _balance.isNegative(); }
    // The colour the badge settles on (red below zero, else green).
    QColor colour() const;
    bool isAnimating() const { return _animation.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor shownColour() const;

    QVariantAnimation _animation;
    Money _balance;
    bool _hasValue = false;
    QString _text;
    QString _oldText;
    QColor _from;
    bool _signChanged = false;
};
