#pragma once

#include "foundation/registry.h"
#include "ui/theme/app_theme.h"

#include <QColor>
#include <QMargins>
#include <QObject>
#include <QPointF>
#include <functional>
#include <qcoro/qcorotask.h>

// The fill, corners and shadow that cards, panels and dialogs share.
struct ContainerDecoration {
    QColor color;
    qreal radius = 12;
    QColor shadowColor;
    QPointF shadowOffset;
    qreal shadowBlur = 10;
};

// The default look of a text field for the current theme.
struct InputDecoration {
    bool filled = true;
    QColor fillColor;
    qreal radius = 12;
    QColor hintColor;
    QMargins contentPadding{16, 16, 16, 16};
    QColor enabledBorder;
    QColor focusedBorder;
    QColor errorBorder;
    QColor focusedErrorBorder;
};

// Light or dark appearance, stored under "theme_mode" (0 system, 1 light, 2 dark).
class ThemeController : public QObject, public Lifecycle {
    Q_OBJECT
public:
    enum class ThemeMode { System = 0, Light = 1, Dark = 2 };
    Q_ENUM(ThemeMode)
private:
    Q_PROPERTY(ThemeMode themeMode READ themeMode NOTIFY themeModeChanged)
    Q_PROPERTY(bool darkOnScreen READ isDarkOnScreen NOTIFY darkOnScreenChanged)
public:
    explicit ThemeController(QObject* parent = nullptr);

    void onInit() override;

    ThemeMode themeMode() const { return _themeMode; }
    QCoro::Task<void> setDarkTheme();
    QCoro::Task<void> setLightTheme();
    QCoro::Task<void> loadThemeMode();

    ContainerDecoration getContainerDecoration() const;
    static ContainerDecoration lightContainerDecoration();
    static ContainerDecoration darkContainerDecoration();
    InputDecoration defaultInputDecoration() const;

    static AppTheme buildLightTheme() { return AppTheme::light(); }
    static AppTheme buildDarkTheme() { return AppTheme::dark_(); }
    // The theme on screen: dark for the dark mode, and for the system mode
    // when the operating system is dark.
    AppTheme activeTheme() const;
    bool isDarkOnScreen() const;

    // The registered controller's active theme, or the light one when none is
    // registered (controls drawn outside the application, tests).
    static AppTheme current();
    static bool currentIsDark();

    // Whether the operating system's own palette is dark, looking past the
    // palette the application has set.
    static bool systemPrefersDark();
    // Stands in for the operating system in tests (null: the real one).
    static void setSystemProbeForTesting(std::function<bool()> probe);

Q_SIGNALS:
    void themeModeChanged(ThemeMode mode);
    // The look on screen turned dark or light: a mode switch, or the operating
    // system's brightness changing while the mode is system.
    void darkOnScreenChanged(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setThemeMode(ThemeMode mode);
    void saveThemeMode(ThemeMode mode);
    void followSystem();

    ThemeMode _themeMode = ThemeMode::Light;
    bool _systemDark = false;
    bool _systemCheckPending = false;
};
