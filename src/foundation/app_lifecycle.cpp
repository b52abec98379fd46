/*
 * Turns Qt's application states and the end of the event loop into lifecycle states and hands them
 * to the registered observers. The hook-up to the application is made from addObserver, so Qt's
 * states arrive only once an observer was added while the application object exists. Both signal
 * routes end in notify().
 */
#include "foundation/app_lifecycle.h"

#include <QCoreApplication>
#include <QMetaMethod>

QString appLifecycleStateName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed: return QStringLiteral("resumed");
    case AppLifecycleState::inactive: return QStringLiteral("inactive");
    case AppLifecycleState::hidden: return QStringLiteral("hidden");
    case AppLifecycleState::paused: return QStringLiteral("paused");
    case AppLifecycleState::detached: return QStringLiteral("detached");
    }
    return {};
}

AppLifecycle& AppLifecycle::instance()
{
    // Allocated once and never deleted, so observers can still remove themselves during static
    // destruction.
    static AppLifecycle* hub = new AppLifecycle();
    return *hub;
}

AppLifecycle::AppLifecycle() = default;

void AppLifecycle::addObserver(AppLifecycleObserver* observer)
{
    attachToApplication();
    if (observer && !_observers.contains(observer))
        _observers.append(observer);
}

void AppLifecycle::removeObserver(AppLifecycleObserver* observer)
{
    _observers.removeAll(observer);
}

void AppLifecycle::notify(AppLifecycleState state)
{
    // An observer may leave while it is told.
    const auto observers = _observers;
    // Walking the copy keeps the loop valid when the list changes: an observer removed meanwhile
    // is skipped, one added meanwhile waits for the next state.
    for (auto* observer : observers)
        if (_observers.contains(observer))
            observer->didChangeAppLifecycleState(state);
}

void AppLifecycle::attachToApplication()
{
    auto* app = QCoreApplication::instance();
    // Without an application _attached stays false, so the next addObserver tries again; once
    // true, no signal is connected twice.
    if (_attached || !app)
        return;
    _attached = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this] { notify(AppLifecycleState::detached); });
    // The widget-free core cannot name QGuiApplication; its state signal is
    // found by name when the running application has one.
    const int index = app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)");
    // A plain QCoreApplication lacks this signal; detached is then the one state that Qt triggers.
    if (index < 0)
        return;
    const QMetaMethod signal = app->metaObject()->method(index);
    // Found by its text, so onApplicationState must stay a slot or invokable with exactly this
    // signature.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfMethod("onApplicationState(Qt::ApplicationState)"));
    if (slot.isValid())
        QObject::connect(app, signal, this, slot);
}

void AppLifecycle::onApplicationState(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive: notify(AppLifecycleState::resumed); break;
    case Qt::ApplicationInactive: notify(AppLifecycleState::inactive); break;
    case Qt::ApplicationHidden: notify(AppLifecycleState::hidden); break;
    case Qt::ApplicationSuspended: notify(AppLifecycleState::paused); break;
    }
}
