#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class RouterDelegate;
class MainLayout;
class QWidget;

// The application root: owns the router and the window, runs the initial
// binding once when first shown.
class MyApp : public QObject {
    Q_OBJECT
public:
    explicit MyApp(QObject* parent = nullptr);
    ~MyApp() override;

    // Runs the binding (first time only) and shows the window.
    void show();
    // Remakes the window's contents in place (language or theme change); the
    // route history and the registered objects stay.
    void build();

    QWidget* window() const { return _window; }
    RouterDelegate* router() const { return _router; }

private:
    RouterDelegate* _router;
    QPointer<QWidget> _window;
    bool _bound = false;
};
