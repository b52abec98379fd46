#pragma once

#include <optional>

class QWidget;

// The width classes every layout branches on, read from the logical size of
// the window that holds `context`. Without window metrics (no widget, or a
// window never sized or shown) the window counts as a 1920 x 1080 desktop.
class Responsive {
public:
    static constexpr double tabletLowerBound = 600;
    static constexpr double desktopLowerBound = 1025;
    static constexpr double largeDesktopLowerBound = 1920;
    static constexpr double verySmallBound = 375;
    static constexpr double fallbackWidth = 1920;
    static constexpr double fallbackHeight = 1080;

    static bool isMobile(const QWidget* context);
    static bool isTablet(const QWidget* context);
    static bool isDesktop(const QWidget* context);
    static bool isLargeDesktop(const QWidget* context);
    static bool isVerySmall(const QWidget* context);
    static double screenWidth(const QWidget* context);
    static double screenHeight(const QWidget* context);

    // The same rules over a width; none means no window metrics.
    static bool isMobileWidth(std::optional<double> width);
    static bool isTabletWidth(std::optional<double> width);
    static bool isDesktopWidth(std::optional<double> width);
    static bool isLargeDesktopWidth(std::optional<double> width);
    static bool isVerySmallWidth(std::optional<double> width);

    // The window's logical size, none without metrics.
    static std::optional<double> windowWidth(const QWidget* context);
    static std::optional<double> windowHeight(const QWidget* context);
};
