#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

// The four width classes, narrowest first.
enum class WidthClass { Mobile, Tablet, Desktop, LargeDesktop };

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
    // Desktop or large desktop: 1025 px and over, with no upper bound (and a
    // window without metrics). The one test of the wide layouts: what is wide
    // at 1280 stays wide at 1920, 2560 and 3440.
    static bool isWide(const QWidget* context);
    // A tablet window folds the side bar to its rail (the drawer is below 600):
    // the page beside it keeps most of the window.
    static bool foldsSideBar(const QWidget* context);
    static double screenWidth(const QWidget* context);
    static double screenHeight(const QWidget* context);

    // The same rules over a width; none means no window metrics.
    static bool isMobileWidth(std::optional<double> width);
    static bool isTabletWidth(std::optional<double> width);
    static bool isDesktopWidth(std::optional<double> width);
    static bool isLargeDesktopWidth(std::optional<double> width);
    static bool isVerySmallWidth(std::optional<double> width);
    static bool isWideWidth(std::optional<double> width);

    // The window's logical size, none without metrics.
    static std::optional<double> windowWidth(const QWidget* context);
    static std::optional<double> windowHeight(const QWidget* context);
};

// The one place a page or dialog follows the window across the breakpoints:
// made once in a constructor, it watches the page and the window holding it
// (a dialog layer keeps its size while the window changes under it) and emits
// `crossed` when the width class changes; `resized` follows every change of
// the page's size (floating buttons). Pages rebuild from their controller's
// state there, so rows, selection, typed text and scroll stay where they were.
class WidthFollower : public QObject {
    Q_OBJECT
public:
    explicit WidthFollower(QWidget* page);

    // The class of the window holding the page now (a desktop without metrics).
    WidthClass widthClass() const { return _class; }
    bool isMobile() const { return _class == WidthClass::Mobile; }
    bool isTablet() const { return _class == WidthClass::Tablet; }
    // Desktop or large desktop.
    bool isWide() const { return _class == WidthClass::Desktop || _class == WidthClass::LargeDesktop; }

    static WidthClass classOf(const QWidget* context);

Q_SIGNALS:
    void crossed(WidthClass now, WidthClass before);
    void resized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    QWidget* _page;
    QPointer<QWidget> _window;
    WidthClass _class;
};

// `onCross` runs whenever the window holding `page` crosses a breakpoint.
WidthFollower* followWidth(QWidget* page, std::function<void()> onCross);
