#include "app/router_outlet.h"

#include "app/feature_modules.h"
#include "app/page_factory.h"
#include "foundation/freed_memory.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/modal_host.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// The replaced page as it last looked, drawn where it stood.
class PageSnapshot : public QWidget {
public:
    PageSnapshot(QPixmap picture, QWidget* parent) : QWidget(parent), _picture(std::move(picture))
    {
        setObjectName(QStringLiteral("routerOutletSnapshot"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, _picture);
    }

private:
    QPixmap _picture;
};

// Holds one page at the outlet's size, or at the page's own minimum where
// that is larger (a narrow window beside the side bar): the page then scrolls
// whole inside it instead of being squeezed over itself.
QScrollArea* pageHolder(QWidget* page, QWidget* parent)
{
    auto* holder = new QScrollArea(parent);
    holder->setObjectName(QStringLiteral("routerOutletPage"));
    // The page's controls are the Tab stops, not its frame.
    holder->setFocusPolicy(Qt::NoFocus);
    holder->setFrameShape(QFrame::NoFrame);
    holder->setWidgetResizable(true);
    holder->viewport()->setAutoFillBackground(false);
    // Taking the page would paint its background; it keeps its own choice.
    const bool fills = page->autoFillBackground();
    holder->setWidget(page);
    page->setAutoFillBackground(fills);
    return holder;
}

} // namespace

RouterOutlet::RouterOutlet(RouterDelegate* router, QWidget* parent, StartRoute startRoute)
    : QWidget(parent), _router(router), _resolve(std::move(startRoute))
{
    setObjectName(QStringLiteral("RouterOutlet"));
    connect(router, &RouterDelegate::locationChanged, this, &RouterOutlet::rebuild);
    // A location opened again leaves the history and comes straight back: keep its place then.
    connect(router, &RouterDelegate::locationRemoved, this, [this](const QString& location) {
        QTimer::singleShot(0, this, [this, location] {
            if (_router && !_router->history().contains(location))
                _focusLeft.remove(location);
        });
    });
    rebuild();
}

RouterOutlet::~RouterOutlet()
{
    if (_transition)
        _transition->stop();
}

QSize RouterOutlet::sizeHint() const { return _page ? _page->sizeHint() : QWidget::sizeHint(); }

// The page fits the room it is given (its rows wrap or scroll inside it): a
// page's own minimum never reaches the window, so no page can widen it.
QSize RouterOutlet::minimumSizeHint() const { return QSize(0, 0); }

void RouterOutlet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (_snapshot)
        _snapshot->setGeometry(rect());
    placePage();
}

bool RouterOutlet::focusNextPrevChild(bool next)
{
    QWidget* from = window()->focusWidget();
    if (_page && from && _page->isAncestorOf(from)) {
        const QList<QWidget*> stops = PageFocus::tabStops(_page);
        // A control that is no stop of its own (a button drawn in a list's row) goes by the stop holding it.
        qsizetype at = stops.indexOf(from);
        for (QWidget* w = from->parentWidget(); at < 0 && w && w != _page; w = w->parentWidget())
            at = stops.indexOf(w);
        const qsizetype to = next ? at + 1 : at - 1;
        if (at >= 0 && to >= 0 && to < stops.size()) {
            stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Past the page's ends the frame around it decides (a host page, then the shell).
    return QWidget::focusNextPrevChild(next);
}

void RouterOutlet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_enterOnShow)
        return;
    _enterOnShow = false;
    QWidget* focused = window()->focusWidget();
    // Only into a window whose focus is nowhere in particular yet.
    if (!focused || !focused->isVisible())
        if (ModalHost::openHosts(window(), true).isEmpty())
            PageFocus::enter(_page);
}

void RouterOutlet::placePage()
{
    if (_holder)
        _holder->setGeometry(rect().translated(qRound(_offset * width()), 0));
}

void RouterOutlet::finishTransition()
{
    if (_transition) {
        // Stopping does not reach the end value by itself.
        QVariantAnimation* running = _transition;
        _transition = nullptr;
        running->stop();
        running->deleteLater();
    }
    _offset = 0;
    placePage();
    if (_snapshot) {
        _snapshot->hide();
        _snapshot->deleteLater();
        _snapshot = nullptr;
    }
}

void RouterOutlet::rebuild()
{
    if (!_router)
        return;
    // A second navigation during a slide ends that slide first.
    finishTransition();
    const QString left = _location;
    QWidget* focused = window()->focusWidget();
    const bool hadFocus = _page && focused && _page->isAncestorOf(focused);
    if (hadFocus)
        _focusLeft.insert(left, PageFocus::addressOf(_page, focused));
    _location = _router->currentLocation();
    _startRoute = _resolve ? _resolve(_location) : _location;
    const RouteMatch match = AppPages::match(_startRoute);
    // Arguments travel with the location they were pushed for.
    const QVariant arguments = _startRoute == _location ? _router->currentArguments() : QVariant();
    PageContext context{_startRoute, match.params, arguments};
    // A page of the same type that shows the new location itself stays, with everything in it.
    auto* follower = dynamic_cast<LocationFollower*>(_page.data());
    if (follower && match.found() && match.refusal().isEmpty() && match.page() == _pageType) {
        PageContext offered = context;
        offered.route = match;
        offered.buildPage = &PageFactory::ofType;
        if (follower->followLocation(offered)) {
            // Still the same page: nothing of it was left.
            _focusLeft.remove(left);
            Q_EMIT pageChanged(_location);
            return;
        }
    }

    // Only a page that is on screen is worth a slide.
    const bool slide = _page && isVisible() && width() > 0 && height() > 0;
    if (slide) {
        _snapshot = new PageSnapshot(_holder ? _holder->grab() : _page->grab(), this);
        _snapshot->setGeometry(rect());
        _snapshot->show();
    }
    if (_page) {
        // Its rows live in its controller; its scroll is kept here for its next visit.
        _scrolls.keep(left, _page);
        QWidget* gone = _holder ? static_cast<QWidget*>(_holder) : _page.data();
        gone->hide();
        gone->deleteLater();
        FreedMemory::handBackSoon();
    }
    _page = PageFactory::build(match, context);
    _pageType = match.found() ? match.page() : QString();
    _holder = pageHolder(_page, this);
    _offset = slide ? 1.0 : 0.0;
    placePage();
    _holder->show();
    _holder->raise();
    _scrolls.restore(_location, _page);
    updateGeometry();

    if (slide) {
        auto* animation = new QVariantAnimation(this);
        _transition = animation;
        animation->setDuration(kTransitionMs);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, this, [this, animation](const QVariant& value) {
            if (animation != _transition)
                return;
            _offset = value.toReal();
            placePage();
        });
        connect(animation, &QVariantAnimation::finished, this, [this, animation] {
            if (animation == _transition)
                finishTransition();
        });
        animation->start();
    }
    moveFocus();
    Q_EMIT pageChanged(_location);
}

void RouterOutlet::moveFocus()
{
    PageFocus::setShownPage(_page);
    // A layer open over the window keeps focus; closing it gives focus to this page.
    if (!ModalHost::openHosts(window(), true).isEmpty()) {
        _focusLeft.remove(_location);
        return;
    }
    // Back on a page left for a newer one (the back arrow, or its location
    // opened again): focus where it was when the page was left.
    const PageFocus::Address was = _focusLeft.take(_location);
    _enterOnShow = !isVisible();
    if (_enterOnShow)
        return;
    if (PageFocus::restore(_page, was))
        return;
    PageFocus::enter(_page);
}
