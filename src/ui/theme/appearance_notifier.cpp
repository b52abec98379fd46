#include "ui/theme/appearance_notifier.h"

#include "foundation/i18n/language_controller.h"
#include "foundation/registry.h"
#include "ui/theme/theme_controller.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <memory>

AppearanceNotifier& AppearanceNotifier::instance()
{
    // Lives for the run, like the controllers it hears.
    static auto* notifier = new AppearanceNotifier();
    return *notifier;
}

void AppearanceNotifier::watchRegisteredControllers()
{
    auto& registry = Registry::instance();
    auto* theme = registry.tryFind<ThemeController>();
    if (theme != _theme) {
        if (_theme)
            disconnect(_theme, nullptr, this, nullptr);
        _theme = theme;
        if (theme) {
            connect(theme, &ThemeController::themeModeChanged, this, [this] { schedule(Theme); });
            // In system mode the operating system's brightness changes the look too.
            connect(theme, &ThemeController::darkOnScreenChanged, this, [this] { schedule(Theme); });
        }
    }
    auto* language = registry.tryFind<LanguageController>();
    if (language != _language) {
        if (_language)
            disconnect(_language, nullptr, this, nullptr);
        _language = language;
        // Every switch, even to the language shown, redoes the texts.
        if (language)
            connect(language, &LanguageController::rebuildRequested, this, [this] { schedule(Language); });
    }
}

void AppearanceNotifier::announce(Changes what)
{
    if (!what)
        return;
    ++_announcements;
    Q_EMIT applying(what);
    Q_EMIT changed(what);
}

void AppearanceNotifier::schedule(Changes what)
{
    _pending |= what;
    if (_scheduled)
        return;
    _scheduled = true;
    QTimer::singleShot(0, this, [this] {
        _scheduled = false;
        const Changes what = _pending;
        _pending = {};
        announce(what);
    });
}

namespace {
QMetaObject::Connection listen(QObject* owner, AppearanceNotifier::Changes kinds, std::function<void()> fn)
{
    auto& notifier = AppearanceNotifier::instance();
    notifier.watchRegisteredControllers();
    return QObject::connect(&notifier, &AppearanceNotifier::changed, owner,
                            [kinds, fn = std::move(fn)](AppearanceNotifier::Changes what) {
                                if (what & kinds)
                                    fn();
                            });
}
}

QMetaObject::Connection onThemeOrLanguageChange(QObject* owner, std::function<void()> fn)
{
    return listen(owner, AppearanceNotifier::Theme | AppearanceNotifier::Language, std::move(fn));
}

QMetaObject::Connection onThemeChange(QObject* owner, std::function<void()> fn)
{
    return listen(owner, AppearanceNotifier::Theme, std::move(fn));
}

QMetaObject::Connection onLanguageChange(QObject* owner, std::function<void()> fn)
{
    return listen(owner, AppearanceNotifier::Language, std::move(fn));
}

void carryScroll(QAbstractScrollArea* from, QAbstractScrollArea* to)
{
    if (!from || !to || from == to)
        return;
    const int value = from->verticalScrollBar()->value();
    QScrollBar* bar = to->verticalScrollBar();
    if (value <= 0 || bar->maximum() >= value) {
        bar->setValue(value);
        return;
    }
    // The new content is laid out later; its range grows when it is.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, value, waiting](int, int max) {
        bar->setValue(std::min(value, max));
        if (max >= value)
            QObject::disconnect(*waiting);
    });
    // A shorter list never reaches it: stop waiting once the layout has settled.
    QTimer::singleShot(1000, bar, [waiting] { QObject::disconnect(*waiting); });
}
