/*
 * Checks the placeholder shown while a dashboard loads, first as pure geometry and then as a live
 * widget. The geometry functions turn a size or a progress value into rectangles, points and
 * offsets, so they are compared with worked numbers and need no window. The widget tests render
 * each dashboard variant into an image and watch the shimmer animation start on show, carry on
 * through a theme switch and stop on hide.
 */
#include "ui/widgets/dashboard_loading_skeleton.h"
#include "foundation/registry.h"
#include "support/test_app.h"
#include "ui/theme/theme_controller.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace SkeletonGeometry;

namespace {

TEST(DashboardSkeletonGeometry, BandOffset)
{
    // At 0.5 the band's left edge is on the bone's; at 0 it lies 1.2 widths left.
    for (qreal w : {50.0, 77.0, 200.0, 600.0}) {
        // The offset grows evenly with progress: for a bone 200 wide it goes from -240 through 0
        // to 240.
        EXPECT_DOUBLE_EQ(bandOffset(0.5, w), 0) << w;
        EXPECT_DOUBLE_EQ(bandOffset(0, w), -1.2 * w) << w;
        EXPECT_DOUBLE_EQ(bandOffset(1, w), 1.2 * w) << w;
    }
    // Wholly left at t = 0 only for bones wider than 92 / 1.2.
    EXPECT_GT(bandOffset(0, 50) + bandWidth, 0);
    // With the 92 wide band, a bone of 80 starts at -96, so the band ends at -4, outside the bone.
    // A bone of 50 starts at -60 and the band still reaches 32 into it.
    EXPECT_LE(bandOffset(0, 80) + bandWidth, 0);
}

TEST(DashboardSkeletonGeometry, StatCardLayoutFollowsTheCardWidth)
{
    // The widths sit on both sides of the two break points: 63 and 64 for Small to Middle, 109 and
    // 110 for Middle to Full.
    struct Case {
        qreal width;
        StatCardLayout layout;
        int bones;
        qreal firstSquare;
    } cases[] = {{63, StatCardLayout::Small, 3, 22}, {64, StatCardLayout::Middle, 3, 26},
                 {109, StatCardLayout::Middle, 3, 26}, {110, StatCardLayout::Full, 4, 34}};
    for (const Case& c : cases) {
        EXPECT_EQ(statCardLayout(c.width), c.layout) << c.width;
        const QList<Bone> bones = statCardBones(QSizeF(c.width, 160));
        ASSERT_EQ(bones.size(), c.bones) << c.width;
        // The Full layout places another bone before the square, so the square moves from index 0
        // to index 1.
        const Bone& square = c.layout == StatCardLayout::Full ? bones.at(1) : bones.at(0);
        EXPECT_EQ(square.rect.width(), c.firstSquare) << c.width;
    }
    EXPECT_EQ(statCardBones(QSizeF(63, 100)).at(2).rect.width(), 28);  // W clamped to 12..28
    EXPECT_DOUBLE_EQ(statCardBones(QSizeF(100, 100)).at(2).rect.width(), 60);
    EXPECT_DOUBLE_EQ(statCardBones(QSizeF(200, 100)).at(2).rect.width(), 104);
    EXPECT_EQ(statCardBones(QSizeF(0, 100)).size(), 4); // unbounded: laid out as 300 wide
}

TEST(DashboardSkeletonGeometry, BarsInTheirBox)
{
    // Seven bars have a gap before, between and after them, eight in all. At width 200 that is
    // (200 - 64) / 7, about 19.43, and at width 100 it is (100 - 32) / 7, about 9.71.
    struct Case {
        qreal width;
        qreal gap;
        qreal bar;
        qreal radius;
    } cases[] = {{200, 8, (200 - 8 * 8) / 7.0, 4}, {100, 4, (100 - 8 * 4) / 7.0, 3}};
    for (const Case& c : cases) {
        const BarLayout b = bars(QSizeF(c.width, 100));
        EXPECT_DOUBLE_EQ(b.gap, c.gap);
        EXPECT_NEAR(b.barWidth, c.bar, 1e-9);
        EXPECT_EQ(b.radius, c.radius);
        ASSERT_EQ(b.bars.size(), 7);
        EXPECT_DOUBLE_EQ(b.bars.first().left(), c.gap);
        // Bars stand on the bottom edge, so the fourth one, 72 high in a box of 100, has its top
        // at 28.
        EXPECT_DOUBLE_EQ(b.bars.at(3).top(), 100 - 72);
        EXPECT_DOUBLE_EQ(b.bars.last().bottom(), 100);
    }
    // A box only 10 high gives the same bar widths as one of 100, so the width does not depend on
    // the height.
    EXPECT_NEAR(bars(QSizeF(200, 10)).barWidth, 19.43, 0.01);
    EXPECT_NEAR(bars(QSizeF(100, 10)).barWidth, 9.71, 0.01);
    const QList<QPointF> pts = linePoints(QSizeF(100, 200));
    ASSERT_EQ(pts.size(), 7);
    EXPECT_EQ(pts.first(), QPointF(2, 144));
    // Four lines divide the height into fifths. The top and bottom edges get none.
    EXPECT_EQ(gridLines(100), (QList<qreal>{20, 40, 60, 80}));
}

TEST(DashboardLoadingSkeleton, EveryVariantRendersAtTabletWidth)
{
    struct Case {
        DashboardSkeletonVariant variant;
        const char* arrangement;
        int cards;
        const char* name;
    } cases[] = {{DashboardSkeletonVariant::agent, "strip", 4, "DashboardSkeletonVariant.agent"},
                 {DashboardSkeletonVariant::landlord, "grid", 6, "DashboardSkeletonVariant.landlord"},
                 {DashboardSkeletonVariant::tenant, "grid", 4, "DashboardSkeletonVariant.tenant"}};
    for (const Case& c : cases) {
        DashboardLoadingSkeleton s(c.variant);
        s.resize(800, 1400);
        s.show();
        EXPECT_EQ(s.statsArrangement(), c.arrangement);
        EXPECT_EQ(s.statCardCount(), c.cards);
        EXPECT_EQ(toString(c.variant), c.name);
        QImage image(s.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. Clearing it to transparent makes a non-zero alpha
        // below proof that the widget painted there.
        image.fill(Qt::transparent);
        s.render(&image);
        // Something was painted in the top block.
        EXPECT_NE(image.pixelColor(100, 60).alpha(), 0) << c.name;
    }
}

TEST(DashboardLoadingSkeleton, AnimationRunsOnlyWhileShownAndSurvivesAThemeSwitch)
{
    auto* theme = Registry::instance().put(new ThemeController());
    DashboardLoadingSkeleton s(DashboardSkeletonVariant::agent);
    s.resize(1280, 900);
    EXPECT_NE(s.animation().state(), QAbstractAnimation::Running);
    s.show();
    EXPECT_EQ(s.animation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(s.animation().duration(), cycleMs);
    EXPECT_EQ(s.animation().loopCount(), -1);
    // Lets some time build up first, so that an animation restarted by the theme switch would show
    // a smaller time afterwards.
    ASSERT_TRUE(spinUntil([&] { return s.animation().currentTime() > 100; }));
    // Adds the finished loops to the time within the current one. Otherwise a normal wrap into the
    // next loop between the two readings would look like a restart.
    const int before = s.animation().currentLoopTime() + s.animation().currentLoop() * cycleMs;
    runTask(theme->setDarkTheme());
    EXPECT_TRUE(ThemeController::currentIsDark());
    const int after = s.animation().currentLoopTime() + s.animation().currentLoop() * cycleMs;
    EXPECT_GE(after, before);
    EXPECT_EQ(s.animation().state(), QAbstractAnimation::Running);
    QImage image(s.size(), QImage::Format_ARGB32);
    s.render(&image);
    s.hide();
    EXPECT_NE(s.animation().state(), QAbstractAnimation::Running);
}

} // namespace
