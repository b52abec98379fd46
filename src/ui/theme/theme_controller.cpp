#include "ui/theme/theme_controller.h"

#include "foundation/async.h"
#include "foundation/storage/local_store.h"
#include "ui/theme/material_colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
const QString kStoreKey = QStringLiteral("theme_mode");

bool systemIsDark()
{
    // Qt 6.4 has no colour-scheme hint; the platform palette tells.
    const QPalette p = QGuiApplication::palette();
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}
}

ThemeController::ThemeController(QObject* parent) : QObject(parent), _systemDark(systemIsDark()) {}

void ThemeController::onInit()
{
    fireAndForget(loadThemeMode(), QStringLiteral("ThemeController.loadThemeMode"));
}

QCoro::Task<void> ThemeController::loadThemeMode()
{
    bool ok = false;
    const int index = LocalStore::instance().value(kStoreKey, 1).toInt(&ok);
    if (ok && index >= 0 && index <= 2)
        setThemeMode(static_cast<ThemeMode>(index));
    co_return;
}

QCoro::Task<void> ThemeController::setDarkTheme()
{
    setThemeMode(ThemeMode::Dark);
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
    _themeMode = mode;
    Q_EMIT themeModeChanged(mode);
}

void ThemeController::saveThemeMode(ThemeMode mode)
{
    LocalStore::instance().setValue(kStoreKey, static_cast<int>(mode));
    LocalStore::instance().sync();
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
    const ContainerDecoration container = getContainerDecoration();
    const AppTheme theme = activeTheme();
    InputDecoration d;
    d.fillColor = container.color;
    d.radius = container.radius;
    d.hintColor = theme.inputHint;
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
    return isDarkOnScreen() ? buildDarkTheme() : buildLightTheme();
}

AppTheme ThemeController::current()
{
    if (auto* c = Registry::instance().tryFind<ThemeController>())
        return c->activeTheme();
    return buildLightTheme();
}

bool ThemeController::currentIsDark()
{
    if (auto* c = Registry::instance().tryFind<ThemeController>())
        return c->isDarkOnScreen();
    return false;
}
