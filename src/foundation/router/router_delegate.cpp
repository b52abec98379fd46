/*
 * Keeps the navigation history as a list whose last entry is the current page. Each navigation
 * drops entries through removeEntry, which has the registry dispose the objects of that location,
 * and ends in changed(), which tells the registry and then the listeners where the router now is.
 * The static calls forward to the one delegate stored as root.
 */
#include "foundation/router/router_delegate.h"

#include "foundation/registry.h"

namespace {
// Returns a reference so that reading and setting share one variable; it does not own the
// delegate.
RouterDelegate*& rootSlot()
{
    static RouterDelegate* delegate = nullptr;
    return delegate;
}
}

RouterDelegate::RouterDelegate(QString initialLocation, QObject* parent) : QObject(parent)
{
    _history.append({initialLocation, {}});
}

RouterDelegate::~RouterDelegate()
{
    // Cleared only by the delegate that holds the slot, so the end of a replaced one leaves its
    // successor in place.
    if (rootSlot() == this)
        rootSlot() = nullptr;
}

RouterDelegate* RouterDelegate::root() { return rootSlot(); }
void RouterDelegate::setRoot(RouterDelegate* delegate) { rootSlot() = delegate; }

void RouterDelegate::go(const QString& location)
{
    if (RouterDelegate* router = root())
        router->toNamed(location);
}

// The history can be empty for a moment while offNamed or offAllNamed runs; listeners to
// locationRemoved then read "/".
QString RouterDelegate::currentLocation() const { return _history.isEmpty() ? QStringLiteral("/") : _history.last().location; }
QVariant RouterDelegate::currentArguments() const { return _history.isEmpty() ? QVariant() : _history.last().arguments; }

QStringList RouterDelegate::history() const
{
    QStringList out;
    for (const auto& e : _history)
        out << e.location;
    return out;
}

void RouterDelegate::removeEntry(qsizetype index)
{
    // Copied first, because the entry is gone after removeAt and its location is still needed
    // twice.
    const QString location = _history.at(index).location;
    _history.removeAt(index);
    Registry::instance().routeRemoved(location);
    Q_EMIT locationRemoved(location);
}

void RouterDelegate::changed()
{
    // Set before the signal, so objects made by a listener building the new page belong to the new
    // route.
    Registry::instance().setCurrentRoute(currentLocation());
    Q_EMIT locationChanged(currentLocation());
}

void RouterDelegate::toNamed(const QString& location, const QVariant& arguments)
{
    // Walked from the top down, so a removal does not shift the indexes still to visit. From /a,
    // /b, /c, going to /a leaves /b, /c, /a.
    for (qsizetype i = _history.size() - 1; i >= 0; --i)
        if (_history.at(i).location == location)
            removeEntry(i);
    _history.append({location, arguments});
    changed();
}

void RouterDelegate::offNamed(const QString& location, const QVariant& arguments)
{
    // The current entry goes whatever its location: from /a, /b, /c, replacing with /a leaves /b,
    // /a.
    if (!_history.isEmpty())
        removeEntry(_history.size() - 1);
    for (qsizetype i = _history.size() - 1; i >= 0; --i)
        if (_history.at(i).location == location)
            removeEntry(i);
    _history.append({location, arguments});
    changed();
}

void RouterDelegate::offAllNamed(const QString& location, const QVariant& arguments)
{
    while (!_history.isEmpty())
        removeEntry(_history.size() - 1);
    _history.append({location, arguments});
    changed();
}

void RouterDelegate::backTo(const QString& location, const QVariant& arguments)
{
    // When it goes back, the entry below keeps its own arguments and the ones passed here are not
    // used.
    if (_history.size() >= 2 && _history.at(_history.size() - 2).location == location)
        back();
    else
        offNamed(location, arguments);
}

void RouterDelegate::goBackTo(const QString& location)
{
    if (RouterDelegate* router = root())
        router->backTo(location);
}

bool RouterDelegate::back()
{
    // The last entry stays, so going back never empties the history.
    if (_history.size() <= 1)
        return false;
    removeEntry(_history.size() - 1);
    changed();
    return true;
}
