/*
 * Sorts the window around a widget into width classes and reports when the class changes. The
 * static tests take the window's size through `metricsWindow`, which gives nothing while that size
 * has no meaning yet. `WidthFollower` keeps the last class, watches the events of its page and of
 * the window holding it, and emits `crossed` when a fresh reading differs.
 */
#include "ui/responsive.h"

#include <QEvent>
#include <QWidget>
#include <cmath>

namespace {
const QWidget* metricsWindow(const QWidget* context)
{
    if (!context)
        return nullptr;
    const QWidget* w = context->window();
    // A widget neither shown nor sized still reports Qt's default size, which says nothing about
    // the room a layout will get.
    if (!w || !(w->isVisible() || w->testAttribute(Qt::WA_Resized)))
        return nullptr;
    return w;
}
}

std::optional<double> Responsive::windowWidth(const QWidget* context)
{
    if (const QWidget* w = metricsWindow(context))
        return w->width();
    return std::nullopt;
}

std::optional<double> Responsive::windowHeight(const QWidget* context)
{
    if (const QWidget* w = metricsWindow(context))
        return w->height();
    return std::nullopt;
}

bool Responsive::isMobileWidth(std::optional<double> w) { return w && *w < tabletLowerBound; }
bool Responsive::isTabletWidth(std::optional<double> w) { return w && *w >= tabletLowerBound && *w < desktopLowerBound; }
bool Responsive::isDesktopWidth(std::optional<double> w)
{
    // A missing width counts as desktop, while the mobile, tablet and large desktop tests refuse
    // it.
    if (!w)
        return true;
    if (std::isnan(*w))
        return false;
    return *w >= desktopLowerBound && *w < largeDesktopLowerBound;
}

bool Responsive::isLargeDesktopWidth(std::optional<double> w) { return w && *w >= largeDesktopLowerBound; }
bool Responsive::isVerySmallWidth(std::optional<double> w) { return w.value_or(fallbackWidth) < verySmallBound; }
bool Responsive::isWideWidth(std::optional<double> w) { return isDesktopWidth(w) || isLargeDesktopWidth(w); }

bool Responsive::isMobile(const QWidget* c) { return isMobileWidth(windowWidth(c)); }
bool Responsive::isTablet(const QWidget* c) { return isTabletWidth(windowWidth(c)); }
bool Responsive::isDesktop(const QWidget* c) { return isDesktopWidth(windowWidth(c)); }
bool Responsive::isLargeDesktop(const QWidget* c) { return isLargeDesktopWidth(windowWidth(c)); }
bool Responsive::isVerySmall(const QWidget* c) { return isVerySmallWidth(windowWidth(c)); }
bool Responsive::isWide(const QWidget* c) { return isWideWidth(windowWidth(c)); }
bool Responsive::foldsSideBar(const QWidget* c) { return isTablet(c); }
double Responsive::screenWidth(const QWidget* c) { return windowWidth(c).value_or(fallbackWidth); }
double Responsive::screenHeight(const QWidget* c) { return windowHeight(c).value_or(fallbackHeight); }

WidthClass WidthFollower::classOf(const QWidget* context)
{
    const auto w = Responsive::windowWidth(context);
    if (Responsive::isMobileWidth(w))
        return WidthClass::Mobile;
    if (Responsive::isTabletWidth(w))
        return WidthClass::Tablet;
    if (Responsive::isLargeDesktopWidth(w))
        return WidthClass::LargeDesktop;
    // What is left: 1025 up to below 1920, and a window without metrics.
    return WidthClass::Desktop;
}

WidthFollower::WidthFollower(QWidget* page) : QObject(page), _page(page), _class(classOf(page))
{
    page->installEventFilter(this);
    follow();
}

void WidthFollower::follow()
{
    QWidget* window = _page->window();
    if (window == _window)
        return;
    // The page keeps its own filter from the constructor, also when it is the window itself;
    // removing it here would cut off the page's events.
    if (_window && _window != _page)
        _window->removeEventFilter(this);
    _window = window;
    if (window != _page)
        window->installEventFilter(this);
}

bool WidthFollower::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Moving a page to another parent can change its window; `Show` also catches an ancestor that
    // was moved, of which the page gets no parent change.
    if (watched == _page && (type == QEvent::ParentChange || type == QEvent::Show))
        follow();
    if (type != QEvent::Resize && type != QEvent::Show)
        return false;
    if (watched == _page && type == QEvent::Resize)
        Q_EMIT resized();
    const WidthClass now = classOf(_page);
    if (now != _class) {
        const WidthClass before = _class;
        // Stored before the signal, so that a slot reading `widthClass` gets the new class and a
        // resize it causes does not report the same crossing again.
        _class = now;
        Q_EMIT crossed(now, before);
    }
    return false;
}

WidthFollower* followWidth(QWidget* page, std::function<void()> onCross)
{
    auto* follower = new WidthFollower(page);
    QObject::connect(follower, &WidthFollower::crossed, page, [onCross = std::move(onCross)] { onCross(); });
    return follower;
}
