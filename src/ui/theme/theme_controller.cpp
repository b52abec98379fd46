/*
 * Keeps the chosen theme mode and works out from it whether the application is drawn dark. Two
 * fields decide that: the mode, and the last known look of the system, which counts only in System
 * mode. `onInit` starts listening for system changes and loads the stored mode; later switches go
 * through `setThemeMode`, which signals a new mode and a new look separately. Themes and
 * decorations are built on request from this state, and the static getters serve callers that hold
 * no controller.
 */
#include "ui/theme/theme_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/log.h"
#include "foundation/storage/local_store.h"
#include "ui/theme/material_colors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

namespace {
const QString kThemeModeKey = QStringLiteral("theme_mode");

// Returned by reference so that the setter can replace the one probe `systemPrefersDark` reads. An
// empty function means no probe is set.
std::function<bool()>& themeSystemProbe()
{
    static std::function<bool()> probe;
    return probe;
}

// Judges by contrast: a window darker than its text is a dark look. A window lightness of 30 with
// text at 240 is dark; equal values count as light.
bool isDark(const QPalette& p)
{
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}
}

bool ThemeController::systemPrefersDark()
{
    if (themeSystemProbe())
        return themeSystemProbe()();
    // Qt 6.4 has no colour-scheme hint; the platform's palette tells. Once the
    // application has set its own, the platform's shows only with it lifted.
    if (!QCoreApplication::testAttribute(Qt::AA_SetPalette))
        return isDark(QGuiApplication::palette());
    // The copy must be taken before the palette is lifted, or there would be nothing to put back.
    const QPalette own = QGuiApplication::palette();
    QApplication::setPalette(QPalette());
    const bool dark = isDark(QGuiApplication::palette());
    QApplication::setPalette(own);
    return dark;
}

// A controller already built keeps the system look it has until it next checks, so a test that
// needs a certain starting look sets the probe before construction.
void ThemeController::setSystemProbeForTesting(std::function<bool()> probe) { themeSystemProbe() = std::move(probe); }

ThemeController::ThemeController(QObject* parent) : QObject(parent), _systemDark(systemPrefersDark()) {}

void ThemeController::onInit()
{
    // The operating system announces a new look with a theme change to each window.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    fireAndForget(loadThemeMode(), QStringLiteral("ThemeController.loadThemeMode"));
}

bool ThemeController::eventFilter(QObject* watched, QEvent* event)
{
    // In Light and Dark mode the event is ignored; `setThemeMode` looks at the system afresh when
    // System is chosen.
    if (event->type() == QEvent::ThemeChange && _themeMode == ThemeMode::System && !_systemCheckPending) {
        // One look per burst: every window gets its own copy of the event.
        _systemCheckPending = true;
        // With `this` as context the call is dropped if the controller goes first. The flag is
        // cleared before the look, so a later event can ask for another.
        QTimer::singleShot(0, this, [this] {
            _systemCheckPending = false;
            followSystem();
        });
    }
    return QObject::eventFilter(watched, event);
}

void ThemeController::followSystem()
{
    // The mode may have changed between the event and this delayed call.
    if (_themeMode != ThemeMode::System)
        return;
    const bool dark = systemPrefersDark();
    if (dark == _systemDark)
        return;
    // Stored before the signal, so a listener that asks `isDarkOnScreen` gets the new answer.
    _systemDark = dark;
    Q_EMIT darkOnScreenChanged(dark);
}

QCoro::Task<void> ThemeController::loadThemeMode()
{
    bool ok = false;
    const int index = LocalStore::instance().value(kThemeModeKey, 1).toInt(&ok);
    // The range check guards the cast: a stored 7 or a text that is no number leaves the mode as
    // it was. Loading does not write the value back.
    if (ok && index >= 0 && index <= 2)
        setThemeMode(static_cast<ThemeMode>(index));
    co_return;
}

QCoro::Task<void> ThemeController::setDarkTheme()
{
    setThemeMode(ThemeMode::Dark);
    // Runs even if the mode was already Dark, so the choice is stored either way.
    saveThemeMode(ThemeMode::Dark);
    co_return;
}

QCoro::Task<void> ThemeController::setLightTheme()
{
    setThemeMode(ThemeMode::Light);
    saveThemeMode(ThemeMode::Light);
    co_return;
}

void ThemeController::setThemeMode(ThemeMode mode)
{
    if (mode == _themeMode)
        return;
    // Taken before either field changes, for the comparison at the end. Going from Dark to System
    // on a dark system signals the new mode but no new look; from Light, it signals both.
    const bool wasDark = isDarkOnScreen();
    // The stored look may be out of date, since system changes are not followed in the other
    // modes.
    if (mode == ThemeMode::System)
        _systemDark = systemPrefersDark();
    _themeMode = mode;
    Q_EMIT themeModeChanged(mode);
    if (isDarkOnScreen() != wasDark)
        Q_EMIT darkOnScreenChanged(isDarkOnScreen());
}

void ThemeController::saveThemeMode(ThemeMode mode)
{
    // The new mode stays in force for this run even when it cannot be kept.
    try {
        LocalStore::instance().write(kThemeModeKey, static_cast<int>(mode));
    } catch (...) {
        // The failure ends here, so the setters that call this still finish normally.
        logLine(QStringLiteral("Error saving theme mode: ") + describeFailure(std::current_exception()));
    }
}

ContainerDecoration ThemeController::lightContainerDecoration()
{
    return {Material::white, 12, Material::grey200, QPointF(0, 5), 10};
}

ContainerDecoration ThemeController::darkContainerDecoration()
{
    return {Material::grey900, 8, Material::withOpacity(Material::white, 0.1), QPointF(0, 0), 2};
}

ContainerDecoration ThemeController::getContainerDecoration() const
{
    return _themeMode == ThemeMode::Light ? lightContainerDecoration() : darkContainerDecoration();
}

InputDecoration ThemeController::defaultInputDecoration() const
{
    // Fill and radius come from the container, so fields match the boxes around them; hint,
    // padding and borders come from the theme.
    const ContainerDecoration container = getContainerDecoration();
    const AppTheme theme = activeTheme();
    InputDecoration d;
    d.fillColor = container.color;
    d.radius = container.radius;
    d.hintColor = theme.inputHint;
    d.contentPadding = QMargins(theme.inputPadding, theme.inputPadding, theme.inputPadding, theme.inputPadding);
    d.enabledBorder = theme.inputEnabledBorder;
    d.focusedBorder = theme.inputFocusedBorder;
    d.errorBorder = theme.inputErrorBorder;
    d.focusedErrorBorder = theme.inputErrorBorder;
    return d;
}

bool ThemeController::isDarkOnScreen() const
{
    return _themeMode == ThemeMode::Dark || (_themeMode == ThemeMode::System && _systemDark);
}

AppTheme ThemeController::activeTheme() const
{
    // Built anew on each call, so a caller that keeps the result must ask again after a switch.
    return isDarkOnScreen() ? buildDarkTheme() : buildLightTheme();
}

AppTheme ThemeController::current()
{
    if (auto* c = Registry::instance().tryFind<ThemeController>())
        return c->activeTheme();
    // Without a registered controller the light theme applies, and `currentIsDark` answers false
    // to match.
    return buildLightTheme();
}

bool ThemeController::currentIsDark()
{
    if (auto* c = Registry::instance().tryFind<ThemeController>())
        return c->isDarkOnScreen();
    return false;
}
