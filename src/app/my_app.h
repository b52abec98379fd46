#pragma once

#include "foundation/i18n/language_controller.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class RouterDelegate;
class MainLayout;
class QWidget;

// The application root: owns the router and the window, runs the initial
// binding once when first shown. The window's main layout is made once; a
// theme or language switch restyles and retranslates it in place, so the
// open page keeps what it holds.
class MyApp : public QObject {
    Q_OBJECT
public:
    explicit MyApp(QObject* parent = nullptr);
    ~MyApp() override;

    // Runs the binding (first time only), makes the main layout (first time
    // only) and shows the window.
    void show();
    // Applies the current theme and language to the window in place and tells
    // every page to redo its texts and colours.
    void build();
    // Applies the theme of the current mode to the whole application.
    void applyTheme();

    QWidget* window() const { return _window; }
    MainLayout* mainLayout() const;
    RouterDelegate* router() const { return _router; }
    ThemeController* themeController() const { return _theme; }
    LanguageController* languageController() const { return _language; }
    // How often the look and texts were applied (once when first shown, then
    // once per switch).
    int buildCount() const { return _buildCount; }

private:
    void apply(AppearanceNotifier::Changes what);

    RouterDelegate* _router;
    QPointer<QWidget> _window;
    QPointer<MainLayout> _layout;
    bool _bound = false;
    bool _shown = false;
    int _buildCount = 0;
    QPointer<ThemeController> _theme;
    QPointer<LanguageController> _language;
};
