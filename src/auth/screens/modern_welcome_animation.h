#pragma once

#include "auth/screens/sign_in_style.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QWidget>

class QVariantAnimation;

// Three dots bobbing in a wave from left to right once per cycle.
struct DancingDots {
    static constexpr int cycleMs = 1200;
    static constexpr qreal dotSize = 6;
    static constexpr qreal gap = 2.5;
    static QSizeF size() { return QSizeF(3 * (dotSize + 2 * gap), dotSize + 10); }
    // Vertical shift of dot i (0..2) at cycle value t.
    static qreal offset(int i, double t);
    static void paint(QPainter& p, QPointF topLeft, const QColor& color, double t);
};

// The welcome card of the narrow login layout: drifting particles behind a
// glass face, a popping badge, a title with a moving shine, a subtitle and a
// "getting ready" line. Fade and scale come from the login page's own
// animations; the card runs its particles and its one stagger by itself, and
// only while it can be seen.
class ModernWelcomeAnimation : public QWidget {
    Q_OBJECT
public:
    struct Particle {
        double x = 0, y = 0; // fractions of the area
        double radius = 0;
        double speed = 0; // fraction of the area per paint
        double direction = 0;
        QColor color;
        SignInStyle::BlurredDisc disc;
    };
    static constexpr int particleCount = 15;
    static constexpr int particleCycleMs = 10000;
    static constexpr int staggerMs = 1200;

    explicit ModernWelcomeAnimation(bool dark, QWidget* parent = nullptr);

    // While not shown the card is an invisible placeholder 400 pixels high.
    void setShown(bool shown);
    bool isShownCard() const { return _shown; }
    void setFadeIn(double v);
    void setScaleIn(double v);
    void setLeaving(bool leaving);
    void setFadeOut(double v);
    bool isLeaving() const { return _leaving; }
    double opacity() const;
    double scale() const;
    void retranslate();

    const QList<Particle>& particles() const { return _particles; }
    // One paint's step: move, then wrap beyond a tenth past an edge.
    static void stepParticle(Particle& particle);
    double staggerValue() const;
    bool isAnimating() const;

    // The stagger's derived values at its current point.
    double iconScale() const;
    double titleOpacity() const;
    double titleSlide() const;
    double subtitleOpacity() const;
    double subtitleSlide() const;
    double chipsOpacity() const;
    double shine() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncRunning();
    QRectF cardRect() const;

    bool _dark;
    bool _shown = false;
    bool _leaving = false;
    double _fadeIn = 0, _scaleIn = 0.8, _fadeOut = 1;
    QString _title, _subtitle, _ready;
    QRandomGenerator _random;
    QList<Particle> _particles;
    QVariantAnimation* _particlesController;
    QVariantAnimation* _staggerController;
    QVariantAnimation* _dotsController;
};
