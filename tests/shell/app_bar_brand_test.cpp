/*
 * Draws the brand box of an AppBarCustom in both themes and compares single pixels with those of
 * the image from AppIcon::image(). The source image is checked first, so that a wrong colour later
 * points at the box and not at the icon. Each pass then builds its own shell, theme and window,
 * and grabs the box.
 */
#include "shell/screens/app_bar_custom.h"
#include "shell_test_support.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/theme_controller.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Compares channel by channel with an inclusive tolerance and ignores alpha.
bool near(const QColor& a, const QColor& b, int tolerance = 10)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Returns null when the bar has no such child, so callers must check. The window owns the layout
// and the bar.
QWidget* brandIconOf(QWidget* window)
{
    auto* layout = new QVBoxLayout(window);
    auto* bar = new AppBarCustom(false, window);
    layout->addWidget(bar);
    layout->addStretch();
    window->show();
    return bar->findChild<QWidget*>(QStringLiteral("appBarBrandIcon"));
}

} // namespace

TEST(AppBarBrand, TheBrandBoxShowsTheAppIconAndNotTheFallback)
{
    // The mark itself: the house on the primary blue.
    const QImage mark = AppIcon::image(64);
    ASSERT_FALSE(mark.isNull()) << "the icon is embedded";
    EXPECT_TRUE(near(mark.pixelColor(4, 40), AppIcon::background()));
    EXPECT_TRUE(near(mark.pixelColor(32, 24), Qt::white));
    EXPECT_EQ(AppIcon::background(), ThemeController::buildLightTheme().primary);

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        shelltest::Shell shell;
        auto* theme = Registry::instance().put(new ThemeController());
        if (dark)
            runTask(theme->setDarkTheme());
        auto w = shelltest::window(1400);
        QWidget* box = brandIconOf(w.get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->size(), QSize(42, 42));
        const QImage shown = box->grab().toImage();
        // Read after grab(), because grab() is what paints. A property that was never set gives an
        // invalid QVariant and fails too.
        EXPECT_EQ(box->property("paintedFallback"), QVariant(false));
        // Inside the 2-pixel padding: the blue ground left of the house, the roof's white.
        EXPECT_TRUE(near(shown.pixelColor(10, 30), AppIcon::background())) << shown.pixelColor(10, 30).name().toStdString();
        // With 2 pixels of padding the icon is 38 wide: 32 of 64 lands at 2 + 19 = 21.
        EXPECT_TRUE(near(shown.pixelColor(21, 17), Qt::white)) << shown.pixelColor(21, 17).name().toStdString();
        // The box's own fill shows at its rim, outside the clipped icon.
        EXPECT_TRUE(near(shown.pixelColor(21, 1), dark ? QColor::fromRgba(0xFF262626) : QColor(Qt::white), 24))
            << shown.pixelColor(21, 1).name().toStdString();
    }
}
