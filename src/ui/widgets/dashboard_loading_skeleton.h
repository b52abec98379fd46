#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantAnimation>
#include <QWidget>

// Which dashboard the placeholder imitates.
enum class DashboardSkeletonVariant { agent, landlord, tenant };
QString toString(DashboardSkeletonVariant variant);

// The geometry of the placeholder, free of painting so it can be checked.
namespace SkeletonGeometry {
constexpr int cycleMs = 1400;
constexpr qreal bandWidth = 92;
// Left edge of the highlight band relative to a bone's left edge at time t (0..1).
qreal bandOffset(qreal t, qreal boneWidth);

struct Bone {
    QRectF rect;
    qreal radius = 8;
    bool operator==(const Bone&) const = default;
};
// The bones of a stat card of width W (inside a card of height h).
enum class StatCardLayout { Small, Middle, Full };
StatCardLayout statCardLayout(qreal width);
QList<Bone> statCardBones(QSizeF card);

struct BarLayout {
    qreal gap = 0;
    qreal barWidth = 0;
    qreal radius = 0;
    QList<QRectF> bars;
};
const QList<qreal>& barFractions();
BarLayout bars(QSizeF box, const QList<qreal>& fractions = barFractions());
const QList<QPointF>& lineFractions();
QList<QPointF> linePoints(QSizeF box);
// The four grid lines' heights.
QList<qreal> gridLines(qreal height);
}

// The animated placeholder a dashboard shows while it loads: grey bones where
// the page will show its texts, figures and charts, one highlight sweeping
// all of them in step. Painted in one pass from one animation; the animation
// runs only while the placeholder is shown. Colours are read at every frame,
// so a theme switch shows on the next one.
class DashboardLoadingSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit DashboardLoadingSkeleton(DashboardSkeletonVariant variant, QWidget* parent = nullptr);

    DashboardSkeletonVariant variant() const { return _variant; }
    void setVariant(DashboardSkeletonVariant variant);
    const QVariantAnimation& animation() const { return _animation; }
    qreal phase() const;

    // How the stat cards stand at the current width: "strip", "grid" or "row".
    QString statsArrangement() const;
    int statCardCount() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    DashboardSkeletonVariant _variant;
    QVariantAnimation _animation;
};
