#pragma once

#include <QList>
#include <QObject>

// The application's lifecycle as long-lived services see it. The desktop maps
// Qt's application states onto it (active = resumed, inactive, hidden,
// suspended = paused) and the end of the event loop onto detached.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

QString appLifecycleStateName(AppLifecycleState state);

class AppLifecycleObserver {
public:
    virtual ~AppLifecycleObserver() = default;
    virtual void didChangeAppLifecycleState(AppLifecycleState state) = 0;
};

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    static AppLifecycle& instance();

    void addObserver(AppLifecycleObserver* observer);
    void removeObserver(AppLifecycleObserver* observer);
    bool isObserving(AppLifecycleObserver* observer) const { return _observers.contains(observer); }

    // Delivers a state to every observer (the application hook-up, tests).
    void notify(AppLifecycleState state);

private:
    AppLifecycle();
    void attachToApplication();

private Q_SLOTS:
    void onApplicationState(Qt::ApplicationState state);

private:

    QList<AppLifecycleObserver*> _observers;
    bool _attached = false;
};
