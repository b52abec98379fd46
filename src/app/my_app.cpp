#include "app/my_app.h"

#include "app/initial_binding.h"
#include "app/main_layout.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"

#include <QApplication>
#include <QTimer>

#include <QVBoxLayout>
#include <QWidget>

MyApp::MyApp(QObject* parent) : QObject(parent)
{
    AppFonts::ensureLoaded();
    auto& registry = Registry::instance();
    // Registration runs each controller's start-up: the stored theme and language are read now.
    _theme = registry.put(new ThemeController());
    _language = registry.put(new LanguageController());
    Translations::setFallbackLocale(QStringLiteral("en_US"));
    Translations::setCurrentLocale(_language->getCurrentLanguageCode());
    connect(_theme, &ThemeController::themeModeChanged, this, &MyApp::scheduleBuild);
    // In system mode the operating system's brightness can change under us.
    connect(_theme, &ThemeController::darkOnScreenChanged, this, &MyApp::scheduleBuild);
    connect(_language, &LanguageController::rebuildRequested, this, &MyApp::scheduleBuild);

    _router = new RouterDelegate(QStringLiteral("/"), this);
    RouterDelegate::setRoot(_router);
}

MyApp::~MyApp()
{
    if (UiBridge::current() == DialogUtils::bridge())
        UiBridge::install(nullptr);
    delete _window;
}

void MyApp::show()
{
    if (!_bound) {
        _bound = true;
        InitialBinding().dependencies();
    }
    if (!_window) {
        _window = new QWidget();
        _window->setObjectName(QStringLiteral("QuorvelWindow"));
        _window->setWindowTitle(QStringLiteral("Quorvel"));
        _window->resize(1280, 800);
        auto* layout = new QVBoxLayout(_window);
        layout->setContentsMargins(0, 0, 0, 0);
        DialogUtils::installBridge(_window);
    }
    build();
    _window->show();
}

void MyApp::scheduleBuild()
{
    if (_buildPending)
        return;
    _buildPending = true;
    QTimer::singleShot(0, this, [this] {
        _buildPending = false;
        build();
    });
}

void MyApp::applyTheme()
{
    const AppTheme theme = _theme ? _theme->activeTheme() : ThemeController::buildLightTheme();
    QApplication::setFont(AppFonts::font(14));
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
}

void MyApp::build()
{
    if (!_window)
        return;
    ++_buildCount;
    if (_language)
        Translations::setCurrentLocale(_language->getCurrentLanguageCode());
    applyTheme();
    auto* layout = _window->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    layout->addWidget(new MainLayout(_router, _window));
}
