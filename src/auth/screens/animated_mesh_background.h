#pragma once

#include "auth/screens/sign_in_style.h"

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>
#include <QWidget>

class QVariantAnimation;

// Four large blurred colour orbs drifting behind the login page on an
// endless 20-second cycle. Runs only while it is on screen.
class AnimatedMeshBackground : public QWidget {
    Q_OBJECT
public:
    struct Orb {
        QColor color;
        qreal radius = 0;
        qreal phaseX = 0;
        qreal phaseY = 0;
        qreal speedX = 0; // turns per cycle
        qreal speedY = 0;
        SignInStyle::BlurredDisc disc;
    };
    static constexpr int cycleMs = 20000;
    static constexpr qreal blurSigma = 100;

    explicit AnimatedMeshBackground(bool dark, QWidget* parent = nullptr);

    bool isDark() const { return _dark; }
    // A change of theme recolours the orbs and draws them anew.
    void setDark(bool dark);
    const QList<Orb>& orbs() const { return _orbs; }
    double t() const;
    bool isRunning() const;

    static QColor orbColor(int index, bool dark);
    static QColor backgroundColor(bool dark);
    // Where an orb's centre is at cycle value t over an area.
    static QPointF orbCentre(const Orb& orb, double t, const QSizeF& area);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void initializeOrbs();

    bool _dark;
    QRandomGenerator _random;
    QList<Orb> _orbs;
    QVariantAnimation* _controller;
    QElapsedTimer _sincePaint;
};
