#include "app/my_app.h"

#include "app/initial_binding.h"
#include "app/main_layout.h"
#include "foundation/first_frame.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/style_sheet_caches.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/desktop_input.h"
#include "ui/widgets/focus_ring.h"

#include <QApplication>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

MyApp::MyApp(QObject* parent) : QObject(parent)
{
    // Qt splits a large fill or image conversion over the global pool, a task
    // for every 64 rows: on a many-core machine the first frame started a
    // dozen threads to paint one window, which cost more time and memory than
    // they saved (benchmarks/README.md). Two serve that and the large answers
    // read off the UI thread.
    QThreadPool::globalInstance()->setMaxThreadCount(std::min(QThread::idealThreadCount(), 2));
    AppFonts::ensureLoaded();
    // Before the focus ring: its note of the last input sees every key this filter takes.
    DesktopInput::install();
    FocusRing::install();
    StyleSheetCaches::install();
    auto& registry = Registry::instance();
    // Registration runs each controller's start-up: the stored theme and language are read now.
    _theme = registry.put(new ThemeController());
    _language = registry.put(new LanguageController());
    Translations::setFallbackLocale(QStringLiteral("en_US"));
    Translations::setCurrentLocale(_language->getCurrentLanguageCode());
    // Switches reach the root first (palette, style sheet, locale), then the pages.
    auto& notifier = AppearanceNotifier::instance();
    notifier.watchRegisteredControllers();
    connect(&notifier, &AppearanceNotifier::applying, this, &MyApp::apply);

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
    _shown = true;
    // The look before the first widget: a widget made earlier takes the
    // platform's font, loads it to lay out its text, and is laid out again
    // when the application's font reaches it.
    if (!_layout)
        apply(AppearanceNotifier::Theme | AppearanceNotifier::Language);
    if (!_window) {
        _window = new QWidget();
        _window->setObjectName(QStringLiteral("QuorvelWindow"));
        _window->setWindowTitle(QStringLiteral("Quorvel"));
        // The icon is rendered from its SVG at every size: after the first frame.
        FirstFrame::afterPainted(_window, [window = _window] {
            if (window)
                window->setWindowIcon(AppIcon::icon());
        });
        _window->resize(1280, 800);
        auto* layout = new QVBoxLayout(_window);
        layout->setContentsMargins(0, 0, 0, 0);
        DialogUtils::installBridge(_window);
    }
    if (!_layout) {
        _layout = new MainLayout(_router, _window);
        _window->layout()->addWidget(_layout);
    }
    _window->show();
}

MainLayout* MyApp::mainLayout() const { return _layout; }

void MyApp::applyTheme()
{
    const AppTheme theme = _theme ? _theme->activeTheme() : ThemeController::buildLightTheme();
    QApplication::setFont(AppFonts::font(14));
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
}

void MyApp::build()
{
    // The root's own part runs from the announcement, before the pages'.
    AppearanceNotifier::instance().announce(AppearanceNotifier::Theme | AppearanceNotifier::Language);
}

void MyApp::apply(AppearanceNotifier::Changes what)
{
    if (!_shown)
        return;
    ++_buildCount;
    if (what & AppearanceNotifier::Language && _language)
        Translations::setCurrentLocale(_language->getCurrentLanguageCode());
    if (what & AppearanceNotifier::Theme)
        applyTheme();
}
