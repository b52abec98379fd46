/*
 * Checks the motion and painting behind the sign-in screens: easing curves, blur, orbs, particles,
 * the welcome card, the dots and the picture cache. Static functions are compared with numbers
 * worked out from their formulas, while the orbs and particles a widget makes for itself are held
 * to ranges. Tests of running widgets show a window and spin the event loop, since their values
 * move only as events are handled.
 */
#include "auth/screens/animated_mesh_background.h"
#include "auth/screens/modern_welcome_animation.h"
#include "auth/screens/sign_in_style.h"
#include "support/test_app.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LoginAnimationsTest, EasingsAndIntervals)
{
    using namespace SignInStyle;
    // Standard curves: fixed ends, ease-in slow at first, ease-out fast at first.
    for (const QEasingCurve& c : {easeIn(), easeOut(), easeInOut(), easeOutCubic(), elasticOut()}) {
        EXPECT_NEAR(c.valueForProgress(0), 0, 1e-9);
        EXPECT_NEAR(c.valueForProgress(1), 1, 1e-9);
    }
    EXPECT_LT(easeIn().valueForProgress(0.3), 0.3);
    EXPECT_GT(easeOut().valueForProgress(0.3), 0.3);
    // Elastic out: 2^(-10t) sin((t - p/4) 2 pi / p) + 1 with p = 0.4 overshoots 1.
    const double t = 0.3;
    // At t = 0.3 the sine's argument is 0.2 * 2 pi / 0.4 = pi, so the wave crosses zero and the
    // expected value is 1. At 0.2 it is pi / 2, which gives 1 + 2^-2 = 1.25, the overshoot checked
    // below.
    const double expected = std::pow(2, -10 * t) * std::sin((t - 0.1) * 2 * M_PI / 0.4) + 1;
    EXPECT_NEAR(elasticOut().valueForProgress(t), expected, 1e-6);
    EXPECT_GT(elasticOut().valueForProgress(0.2), 1.0);
    // Intervals hold 0 before and 1 after, linear in between before the curve.
    const QEasingCurve linear(QEasingCurve::Linear);
    EXPECT_EQ(interval(0.1, 0.2, 0.6, linear), 0.0);
    EXPECT_EQ(interval(0.7, 0.2, 0.6, linear), 1.0);
    // 0.4 lies halfway through the span from 0.2 to 0.6: (0.4 - 0.2) / 0.4 = 0.5.
    EXPECT_NEAR(interval(0.4, 0.2, 0.6, linear), 0.5, 1e-9);
}

TEST(LoginAnimationsTest, OrbColoursCentresAndSetUp)
{
    struct Row {
        int index;
        bool dark;
        QRgb rgb;
        double opacity;
    };
    // The last two rows go outside 0 to 3: index 5 must answer like 1, and -1 like 3.
    const QList<Row> rows = {{0, true, 0xFF1E3A8A, 0.6}, {1, true, 0xFF312E81, 0.5}, {2, true, 0xFF0F172A, 0.8},
                             {3, true, 0xFF4C1D95, 0.4}, {0, false, 0xFF90CAF9, 0.6}, {1, false, 0xFFC5CAE9, 0.7},
                             {2, false, 0xFFE1BEE7, 0.5}, {3, false, 0xFFB2EBF2, 0.6}, {5, false, 0xFFC5CAE9, 0.7},
                             {-1, true, 0xFF4C1D95, 0.4}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const QColor c = AnimatedMeshBackground::orbColor(r.index, r.dark);
        // QColor::rgb() reports full alpha, so the opacity needs its own check below.
        EXPECT_EQ(c.rgb(), QColor::fromRgba(r.rgb).rgb());
        EXPECT_NEAR(c.alphaF(), r.opacity, 0.01);
    }

    AnimatedMeshBackground mesh(false);
    ASSERT_EQ(mesh.orbs().size(), 4);
    for (const auto& orb : mesh.orbs()) {
        EXPECT_GE(orb.radius, 200);
        EXPECT_LT(orb.radius, 350);
        EXPECT_GE(orb.speedX, -0.75);
        EXPECT_LT(orb.speedX, 0.75);
        EXPECT_GE(orb.phaseY, 0);
        EXPECT_LT(orb.phaseY, 1);
    }
    // Centre formula, and the jump back to t = 0 at the end of a cycle.
    AnimatedMeshBackground::Orb orb;
    // A phase is a fraction of a full turn, so 0.25 starts the sine at its peak.
    orb.phaseX = 0.25;
    orb.phaseY = 0;
    orb.speedX = 0.5;
    orb.speedY = 0.5;
    const QSizeF area(800, 600);
    // The path reaches 100 beyond each side: x = (1 + 1) / 2 * (800 + 200) - 100 = 900, and y = (1
    // + 1) / 2 * (600 + 200) - 100 = 700.
    const QPointF start = AnimatedMeshBackground::orbCentre(orb, 0, area);
    EXPECT_NEAR(start.x(), 900, 1e-6);  // sin(pi/2) = 1: right edge + 100
    EXPECT_NEAR(start.y(), 700, 1e-6);  // cos(0) = 1
    const QPointF half = AnimatedMeshBackground::orbCentre(orb, 0.5, area);
    // Half a cycle at speed 0.5 adds a quarter turn: sin(pi) = 0, so x = 0.5 * 1000 - 100 = 400.
    EXPECT_NEAR(half.x(), (std::sin(M_PI / 2 + M_PI / 2) + 1) / 2 * 1000 - 100, 1e-6);
    // At speed 0.5 a whole cycle covers only half a turn, so the orb ends far from where it began.
    EXPECT_NE(AnimatedMeshBackground::orbCentre(orb, 0.999, area), start);

    // A change of theme recolours and draws new orbs.
    const auto before = mesh.orbs();
    // The earlier orbs were copied into a local value, so this call cannot change what they are
    // compared with.
    mesh.setDark(true);
    EXPECT_EQ(mesh.orbs()[0].color, AnimatedMeshBackground::orbColor(0, true));
    EXPECT_NE(mesh.orbs()[0].radius, before[0].radius);
}

TEST(LoginAnimationsTest, BlurredDiscCoverage)
{
    // A large disc keeps its middle; a small one under a wide blur spreads thin.
    const auto large = SignInStyle::blurredDisc(300, 100);
    EXPECT_NEAR(large.extent, 600, 1e-9);
    // Each stop pairs a position, as a fraction of the extent, with a colour whose alpha is the
    // coverage there.
    EXPECT_GT(large.coverage.first().second.alphaF(), 0.98);
    EXPECT_EQ(large.coverage.last().second.alpha(), 0);
    for (int i = 1; i < large.coverage.size(); ++i)
        EXPECT_LE(large.coverage[i].second.alphaF(), large.coverage[i - 1].second.alphaF() + 1e-6);
    // Half coverage sits near the disc's own edge.
    const auto mid = std::find_if(large.coverage.begin(), large.coverage.end(),
                                  [](const auto& s) { return s.second.alphaF() < 0.5; });
    // The last stop has alpha 0, so the search finds a stop below one half. Multiplying by the
    // extent turns its fraction into a distance: 0.5 would be 300.
    EXPECT_NEAR(mid->first * large.extent, 300, 60);
    // Centre of a small disc: 1 - exp(-R²/2σ²).
    const auto small = SignInStyle::blurredDisc(10, 10);
    // With R and σ both 10 the formula gives 1 - exp(-0.5), about 0.39.
    EXPECT_NEAR(small.coverage.first().second.alphaF(), 1 - std::exp(-0.5), 0.01);
}

TEST(LoginAnimationsTest, ParticlesWrapToTheOppositeEdge)
{
    struct Case {
        double x, y, direction;
        double wantX, wantY;
    };
    // Particles may drift 0.1 outside the unit square before they wrap. The first case steps from
    // 1.095 to 1.105, past 1.1, and so lands on -0.1; the other coordinate must stay as it was.
    const QList<Case> cases = {
        {1.095, 0.5, 0, -0.1, 0.5},          // leaves right, back on the left
        {-0.095, 0.5, M_PI, 1.1, 0.5},       // leaves left
        {0.5, 1.095, M_PI / 2, 0.5, -0.1},   // leaves bottom
        {0.5, -0.095, -M_PI / 2, 0.5, 1.1},  // leaves top
        {0.5, 0.5, 0, 0.51, 0.5},            // plain step
    };
    for (const Case& c : cases) {
        ModernWelcomeAnimation::Particle p;
        p.x = c.x;
        p.y = c.y;
        p.direction = c.direction;
        p.speed = 0.01;
        ModernWelcomeAnimation::stepParticle(p);
        EXPECT_NEAR(p.x, c.wantX, 1e-9);
        EXPECT_NEAR(p.y, c.wantY, 1e-9);
        EXPECT_EQ(p.speed, 0.01);
    }
    ModernWelcomeAnimation card(false);
    ASSERT_EQ(card.particles().size(), 15);
    for (const auto& p : card.particles()) {
        EXPECT_GE(p.radius, 10);
        EXPECT_LT(p.radius, 40);
        EXPECT_GE(p.speed, 0.01);
        EXPECT_LT(p.speed, 0.03);
        EXPECT_GE(p.color.alphaF(), 0.09);
        EXPECT_LE(p.color.alphaF(), 0.41);
    }
}

TEST(LoginAnimationsTest, WelcomeCardStaggerAndLeaving)
{
    // This setting is shared beyond the card, so it is set before the card is made and put back to
    // 1.0 at the end.
    SignInStyle::setAnimationScaleForTesting(0.1);
    QWidget window;
    window.resize(500, 800);
    // The window is the card's parent and deletes it.
    auto* card = new ModernWelcomeAnimation(true, &window);
    card->resize(460, card->heightForWidth(460));
    window.show();
    // A placeholder 400 high until shown; nothing runs yet.
    EXPECT_EQ(card->heightForWidth(460), 400);
    EXPECT_FALSE(card->isAnimating());
    EXPECT_EQ(card->iconScale(), 0.0);
    // Fade and scale come in from outside through these setters; the card itself runs only the
    // stagger awaited below.
    card->setFadeIn(1);
    card->setScaleIn(1);
    card->setShown(true);
    EXPECT_GT(card->heightForWidth(460), 300);
    EXPECT_TRUE(card->isAnimating());
    EXPECT_EQ(card->opacity(), 1.0);
    ASSERT_TRUE(spinUntil([&] { return card->staggerValue() >= 1.0; }));
    EXPECT_NEAR(card->iconScale(), 1.0, 1e-6);
    EXPECT_NEAR(card->titleOpacity(), 1.0, 1e-6);
    EXPECT_NEAR(card->chipsOpacity(), 1.0, 1e-6);
    // The shine ends its run at 2, unlike the opacities, which end at 1.
    EXPECT_NEAR(card->shine(), 2.0, 1e-6);
    EXPECT_NEAR(card->titleSlide(), 0.0, 1e-6);

    // Hidden: the particles stop; shown again: they go on.
    window.hide();
    EXPECT_FALSE(card->isAnimating());
    window.show();
    EXPECT_TRUE(card->isAnimating());

    // Leaving once the fade-out has ended: gone at once, and nothing moves.
    card->setFadeOut(0);
    card->setLeaving(true);
    EXPECT_EQ(card->opacity(), 0.0);
    EXPECT_NEAR(card->scale(), 1.0, 1e-9);
    EXPECT_FALSE(card->isAnimating());
    SignInStyle::setAnimationScaleForTesting(1.0);
}

TEST(LoginAnimationsTest, DancingDotsWave)
{
    EXPECT_NEAR(DancingDots::offset(0, 0), 0, 1e-9);
    // A negative offset is upwards in Qt's coordinates: a quarter of the way through its cycle a
    // dot is 5 above its rest.
    EXPECT_NEAR(DancingDots::offset(0, 0.25), -5, 1e-9);
    // Each dot lags the one on its left by a sixth of a cycle.
    EXPECT_NEAR(DancingDots::offset(1, 0.25 + 1.0 / 6), -5, 1e-9);
    EXPECT_NEAR(DancingDots::offset(2, 0.25 + 2.0 / 6), -5, 1e-9);
}

TEST(LoginAnimationsTest, CachedPictureIsDrawnOncePerSizeAndCopiedAfter)
{
    SignInStyle::CachedPicture picture;
    QRectF painted;
    // Noting the area shows what the painter callback was given: the size of the target rectangle,
    // but with its origin at 0, 0.
    const auto paint = [&](QPainter& q, const QRectF& area) {
        painted = area;
        q.fillRect(area.adjusted(2, 2, -2, -2), Qt::red);
    };
    QImage target(120, 80, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter p(&target);
    picture.draw(p, QRect(10, 10, 100, 60), 1.0, paint);
    picture.draw(p, QRect(10, 10, 100, 60), 1.0, paint);
    EXPECT_EQ(picture.renders(), 1);
    EXPECT_EQ(painted, QRectF(0, 0, 100, 60));
    picture.draw(p, QRect(0, 0, 120, 80), 1.0, paint);
    EXPECT_EQ(picture.renders(), 2) << "a new size draws anew";
    picture.draw(p, QRect(0, 0, 120, 80), 2.0, paint);
    EXPECT_EQ(picture.renders(), 3) << "so does a new pixel ratio";
    // 120 x 80 at a pixel ratio of 2 takes 240 x 160 real pixels.
    EXPECT_EQ(picture.pixmapSize(), QSize(240, 160));
    p.end();
}

TEST(LoginAnimationsTest, StretchedPictureKeepsItsEdgesAndFillsTheMiddle)
{
    // A rounded card on a transparent ground, drawn directly and through the
    // stretched picture, must come out the same.
    const auto paint = [](QPainter& q, const QRectF& area) {
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(Qt::NoPen);
        // The brush is partly transparent, so pieces that overlapped when the picture is stretched
        // would come out denser and fail the comparison.
        q.setBrush(QColor(40, 90, 200, 180));
        q.drawRoundedRect(area.adjusted(6, 6, -6, -6), 12, 12);
    };
    const QSize size(300, 200);
    QImage direct(size, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    {
        QPainter p(&direct);
        paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    SignInStyle::CachedPicture picture;
    QImage stretched(size, QImage::Format_ARGB32_Premultiplied);
    stretched.fill(Qt::transparent);
    QImage again = stretched;
    for (QImage* target : {&stretched, &again}) {
        QPainter p(target);
        // The margins must hold a whole corner: the 6 inset plus the radius of 12 makes 18, and 19
        // leaves one pixel more. Two margins and a middle of 2 give the 40 x 40 picture expected
        // below.
        picture.drawStretched(p, QRect(QPoint(0, 0), size), QMargins(19, 19, 19, 19), 1.0, paint);
    }
    EXPECT_EQ(picture.renders(), 1);
    EXPECT_EQ(again, stretched);
    EXPECT_EQ(picture.pixmapSize(), QSize(40, 40)) << "drawn at the smallest size only";
    int worst = 0;
    QPoint at;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = direct.pixel(x, y), b = stretched.pixel(x, y);
            // The largest difference over the four channels counts, so an error in one of them is
            // not averaged away.
            const int d = std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                    std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (d > worst) {
                worst = d;
                at = QPoint(x, y);
            }
        }
    EXPECT_LE(worst, 2) << "at " << at.x() << ", " << at.y();
}

TEST(LoginAnimationsTest, BackgroundRunsOnlyWhileShown)
{
    QWidget window;
    window.resize(600, 600);
    auto* mesh = new AnimatedMeshBackground(false, &window);
    mesh->resize(600, 600);
    EXPECT_FALSE(mesh->isRunning());
    window.show();
    EXPECT_TRUE(mesh->isRunning());
    ASSERT_TRUE(spinUntil([&] { return mesh->t() > 0.0; }));
    const double t = mesh->t();
    window.hide();
    EXPECT_FALSE(mesh->isRunning());
    // The wait gives a timer that was still running the time to move t; the held value must then
    // be exactly equal.
    spinFor(60);
    EXPECT_EQ(mesh->t(), t);
}

} // namespace
