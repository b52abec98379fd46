#pragma once

#include "foundation/i18n/language_controller.h"
#include "ui/theme/theme_controller.h"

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
    // A rebuild on the next turn of the event loop; several requests in a row
    // make one rebuild.
    void scheduleBuild();
    // Applies the theme of the current mode to the whole application.
    void applyTheme();

    QWidget* window() const { return _window; }
    RouterDelegate* router() const { return _router; }
    ThemeController* themeController() const { return _theme; }
    LanguageController* languageController() const { return _language; }
    int buildCount() const { return _buildCount; }

private:
    RouterDelegate* _router;
    QPointer<QWidget> _window;
    bool _bound = false;
    bool _buildPending = false;
    int _buildCount = 0;
    QPointer<ThemeController> _theme;
    QPointer<LanguageController> _language;
};
