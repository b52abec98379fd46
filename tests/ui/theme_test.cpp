/*
 * Checks that a theme choice is loaded, stored, shown on screen and passed on to widgets that are
 * already built. The tests share the application's palette, its style sheet, the local store and
 * the registry, so several of them put back what they changed. Switches and loads finish through
 * the event loop: a test runs the task or spins the loop before it looks at the result. The later
 * tests watch counters, of rebuilds or of announcements, to tell that a change has arrived and,
 * for rebuilds, that it arrived once.
 */
#include <QLabel>
#include <QAction>
#include <QToolButton>
#include "ui/theme/material_colors.h"
#include "app/my_app.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/storage/local_store.h"
#include "support/fixture_answers.h"
#include "support/test_app.h"
#include "ui/icons/icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"
#include "ui/theme/theme_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {
// The store holds the mode as a number under this key: 0 is system, 1 is light and 2 is dark.
// Tests write it before a controller loads and read it back after a switch.
const QString kKey = QStringLiteral("theme_mode");
using Mode = ThemeController::ThemeMode;

// Registers a new controller and returns it, so that the test drives the one the registry was
// given. Callers then spin the event loop for a moment, to let the controller settle before they
// look at it.
ThemeController* registered()
{
    return Registry::instance().put(new ThemeController());
}
}

TEST(Theme, NothingStoredIsLight)
{
    ThemeController* c = registered();
    spinFor(10);
    EXPECT_EQ(c->themeMode(), Mode::Light);
    EXPECT_FALSE(c->isDarkOnScreen());
    const ContainerDecoration d = c->getContainerDecoration();
    EXPECT_EQ(d.color, QColor(Qt::white));
    EXPECT_EQ(d.radius, 12);
    EXPECT_EQ(d.shadowColor, QColor::fromRgba(0xFFEEEEEE));
    EXPECT_EQ(d.shadowOffset, QPointF(0, 5));
    EXPECT_EQ(d.shadowBlur, 10);
}

TEST(Theme, StoredModesAreRestored)
{
    struct Case {
        QVariant stored;
        Mode mode;
        QColor card;
        qreal radius;
    };
    // System mode expects the same dark card and radius 8 as dark mode. A value that is no mode,
    // be it a number or a text, leaves the controller at light.
    const QList<Case> cases = {
        {2, Mode::Dark, QColor::fromRgba(0xFF212121), 8},
        {0, Mode::System, QColor::fromRgba(0xFF212121), 8},
        {1, Mode::Light, QColor(Qt::white), 12},
        {7, Mode::Light, QColor(Qt::white), 12}, // out of range: stays as it was
        {QStringLiteral("dark"), Mode::Light, QColor(Qt::white), 12},
    };
    for (const Case& c : cases) {
        LocalStore::instance().setValue(kKey, c.stored);
        // This controller does not go through the registry, so the test calls onInit itself, and
        // only once the store holds the value to be read.
        ThemeController controller;
        controller.onInit();
        spinFor(5);
        EXPECT_EQ(controller.themeMode(), c.mode) << c.stored.toString().toStdString();
        EXPECT_EQ(controller.getContainerDecoration().color, c.card);
        EXPECT_EQ(controller.getContainerDecoration().radius, c.radius);
    }
}

TEST(Theme, SwitchingStoresTheChoiceAndItHoldsAfterARestart)
{
    {
        // Each block ends the life of its controller, so the next one can learn the choice only
        // from the store. That is what plays the restart here.
        ThemeController c;
        runTask(c.setDarkTheme());
        // The store is read as soon as the task has run, so the write has to be part of the task
        // and not something left for later.
        EXPECT_EQ(LocalStore::instance().value(kKey).toInt(), 2);
        EXPECT_TRUE(c.isDarkOnScreen());
        EXPECT_EQ(c.defaultInputDecoration().fillColor, QColor::fromRgba(0xFF212121));
        EXPECT_EQ(c.defaultInputDecoration().focusedBorder, AppColors::inputBorderColorDark);
    }
    {
        ThemeController c;
        runTask(c.loadThemeMode());
        EXPECT_EQ(c.themeMode(), Mode::Dark);
        runTask(c.setLightTheme());
        EXPECT_EQ(LocalStore::instance().value(kKey).toInt(), 1);
    }
    ThemeController c;
    runTask(c.loadThemeMode());
    EXPECT_EQ(c.themeMode(), Mode::Light);
}

TEST(Theme, BothThemesCarryTheirNamedColours)
{
    const AppTheme light = ThemeController::buildLightTheme();
    const AppTheme dark = ThemeController::buildDarkTheme();
    EXPECT_EQ(light.pageBackground, QColor::fromRgba(0xFFF5F5F5));
    EXPECT_EQ(dark.pageBackground, QColor(Qt::black));
    EXPECT_EQ(light.custom.sidebarColor, QColor::fromRgba(0xFF03A9F4));
    // White at alpha 0xB3, which is 179 of 255 or about 70 per cent; a comparison without alpha
    // would not tell it from plain white.
    EXPECT_EQ(dark.custom.mediumTextColor, QColor::fromRgba(0xB3FFFFFF));
    EXPECT_EQ(dark.custom.errorTextColor, AppColors::errortextColorDark);
    EXPECT_EQ(light.custom, ThemeCustomColors::light());
    EXPECT_EQ(light.tableCellText, QColor::fromRgba(0xFF334155));
    EXPECT_EQ(dark.inputErrorBorder, QColor::fromRgba(0xFFE57373));
    EXPECT_FALSE(light.styleSheet().isEmpty());
}

TEST(Theme, LerpMixesColoursAndIgnoresOtherExtensions)
{
    const ThemeCustomColors light = ThemeCustomColors::light();
    const ThemeCustomColors dark = ThemeCustomColors::dark();
    EXPECT_EQ(light.lerp(dark, 0), light);
    const ThemeCustomColors end = light.lerp(dark, 1);
    // Comparing rgba() looks at 8 bits per channel, so a mixed colour may differ from the original
    // in the finer digits that QColor keeps and still pass.
    EXPECT_EQ(end.containerGrey->rgba(), dark.containerGrey->rgba());
    const ThemeCustomColors mid = light.lerp(dark, 0.5);
    // Red goes from 255 in the light theme to 0x21, or 33, in the dark one. Half way is (1.0 +
    // 0.129) / 2, about 0.565, and the tolerance of 0.01 leaves room for rounding to 8 bits, where
    // one step is about 0.004.
    EXPECT_NEAR(mid.inputFillColor->redF(), (1.0 + 0x21 / 255.0) / 2, 0.01);
    // A type that lerp knows nothing about: it must hand back its own colours unchanged, even at
    // 0.5.
    struct OtherExtension {};
    EXPECT_EQ(light.lerp(OtherExtension{}, 0.5), light);
}

TEST(Assets, PoppinsAndTheIconsAreEmbedded)
{
    EXPECT_TRUE(AppFonts::ensureLoaded());
    EXPECT_EQ(AppFonts::family(), "Poppins");
    for (const QString& name : {QStringLiteral("x"), QStringLiteral("logout"), QStringLiteral("photo"),
                               QStringLiteral("chevron-left"), QStringLiteral("alert-triangle")})
        EXPECT_TRUE(Icons::has(name)) << name.toStdString();
    const QImage red = Icons::pixmap(QStringLiteral("x"), Qt::red, 24).toImage();
    // The edges of a stroke are partly transparent, so the scan looks for one nearly opaque pixel
    // with much red and little green. Both loops test the flag and stop at the first hit.
    bool sawRed = false;
    for (int y = 0; y < red.height() && !sawRed; ++y)
        for (int x = 0; x < red.width() && !sawRed; ++x)
            sawRed = red.pixelColor(x, y).alpha() > 200 && red.pixelColor(x, y).red() > 200
                && red.pixelColor(x, y).green() < 60;
    EXPECT_TRUE(sawRed);
    // An unknown name gives a null pixmap, which a caller can tell from a picture that is merely
    // blank.
    EXPECT_TRUE(Icons::pixmap(QStringLiteral("no-such-icon"), Qt::red).isNull());
}

TEST(Theme, TheSystemsBrightnessIsReadPastTheApplicationsOwnPalette)
{
    // Takes away a probe that another test may have set, so that the answer comes from the
    // platform itself.
    ThemeController::setSystemProbeForTesting(nullptr);
    // The offscreen platform is light.
    EXPECT_FALSE(ThemeController::systemPrefersDark());
    // From here the application's own palette has a black window. A reading that stopped at that
    // palette would take the system for a dark one.
    QApplication::setPalette(ThemeController::buildDarkTheme().palette());
    EXPECT_FALSE(ThemeController::systemPrefersDark());
    // The application's palette is back in force afterwards.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(Qt::black));
    // Qt keeps this attribute set while an application has a palette of its own. Finding it still
    // set shows that the reading put back the fact that a palette was chosen, along with its
    // colours.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_SetPalette));
    // An empty palette ends the override, so that later tests do not start out dark.
    QApplication::setPalette(QPalette());
}

TEST(AppRoot, SystemModeFollowsTheOperatingSystemsBrightness)
{
    bool osDark = false;
    ThemeController::setSystemProbeForTesting([&] { return osDark; });
    // The mode has to be in the store before the application is made, because it is loaded during
    // the start.
    LocalStore::instance().setValue(kKey, 0);
    // The whole application starts, its app-version check with it.
    FixtureHttpServer server;
    DefaultBaseUrlAt backEnd(server);
    fixture::answerAppVersion(server);
    MyApp app;
    app.show();
    ThemeController* theme = app.themeController();
    // The stored mode arrives through the event loop some time after show(), so the test waits for
    // it before it checks any colour.
    ASSERT_TRUE(spinUntil([&] { return theme->themeMode() == Mode::System; }));
    spinFor(10);
    EXPECT_FALSE(theme->isDarkOnScreen());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFFF5F5F5));
    // The card stays the dark one in system mode, whatever the system shows.
    EXPECT_EQ(theme->getContainerDecoration().color, QColor::fromRgba(0xFF212121));

    // Plays a change of the system's look. The flag is set first, so that the probe already gives
    // the new answer when the events arrive. The event goes to the native window and to the
    // widget, and the two together may still cause only one rebuild.
    auto osTurns = [&](bool dark) {
        osDark = dark;
        QEvent change(QEvent::ThemeChange);
        QCoreApplication::sendEvent(app.window()->windowHandle(), &change);
        QCoreApplication::sendEvent(app.window(), &change);
    };
    struct Step {
        bool osDark;
        QColor window;
    };
    for (const Step& step : {Step{true, QColor(Qt::black)}, Step{false, QColor::fromRgba(0xFFF5F5F5)},
                             Step{true, QColor(Qt::black)}}) {
        // The count is taken before the change. If it stands at 3, it must reach 4 and still be 4
        // after the extra 10 ms, in which a second rebuild would show itself.
        const int builds = app.buildCount();
        osTurns(step.osDark);
        EXPECT_TRUE(spinUntil([&] { return app.buildCount() == builds + 1; })) << step.osDark;
        spinFor(10);
        EXPECT_EQ(app.buildCount(), builds + 1) << "one rebuild per change";
        EXPECT_EQ(theme->isDarkOnScreen(), step.osDark);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), step.window) << step.osDark;
        // Following the system is not a choice by the user, so neither the mode nor the stored 0
        // may change.
        EXPECT_EQ(theme->themeMode(), Mode::System);
        EXPECT_EQ(LocalStore::instance().value(kKey).toInt(), 0);
    }

    // A theme event without a new brightness rebuilds nothing.
    int builds = app.buildCount();
    // The last step above left the system dark, so this event brings the brightness that is
    // already on screen.
    osTurns(true);
    spinFor(30);
    EXPECT_EQ(app.buildCount(), builds);

    // Once the user picks a look, the system's no longer counts.
    runTask(theme->setLightTheme());
    EXPECT_TRUE(spinUntil([&] { return app.buildCount() == builds + 1; }));
    builds = app.buildCount();
    // Turned both ways, so that at least one of the two events differs from the brightness last
    // seen, whichever that was.
    osTurns(false);
    osTurns(true);
    spinFor(30);
    EXPECT_EQ(app.buildCount(), builds);
    EXPECT_FALSE(theme->isDarkOnScreen());
    // The probe refers to osDark, a local of this test, and so must be gone before the test
    // returns.
    ThemeController::setSystemProbeForTesting(nullptr);
}

TEST(Theme, TextFieldsKeepSixteenPixelsAroundTheirText)
{
    for (const AppTheme& theme : {ThemeController::buildLightTheme(), ThemeController::buildDarkTheme()}) {
        qApp->setStyleSheet(theme.styleSheet());
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* line = new QLineEdit();
        auto* area = new QPlainTextEdit();
        auto* pick = new QComboBox();
        pick->addItem(QStringLiteral("Medium"));
        layout->addWidget(line);
        layout->addWidget(area);
        layout->addWidget(pick);
        form.show();
        QCoreApplication::processEvents();
        const int lineHeight = line->fontMetrics().height();
        EXPECT_GE(line->sizeHint().height(), lineHeight + 2 * 16) << theme.dark;
        // In a text area the padding lies between the widget's edge and its viewport, so the place
        // of the viewport shows how wide it is.
        EXPECT_GE(area->viewport()->geometry().top(), 16) << theme.dark;
        EXPECT_GE(area->viewport()->geometry().left(), 16) << theme.dark;
        // A pick-list keeps its small padding.
        EXPECT_LT(pick->sizeHint().height(), line->sizeHint().height()) << theme.dark;
    }
    qApp->setStyleSheet(QString());
    for (const bool dark : {false, true}) {
        ThemeController c;
        // A new controller stands at light, so only the dark round has to switch.
        if (dark)
            runTask(c.setDarkTheme());
        EXPECT_EQ(c.defaultInputDecoration().contentPadding, QMargins(16, 16, 16, 16)) << dark;
    }
    // The dark round above stored its choice; without this a later test that expects an empty
    // store would start dark.
    LocalStore::instance().remove(kKey);
}

TEST(Theme, FollowersTakeTheNewThemesColoursOnceAndLeaveTheirOwnAlone)
{
    ThemeController* c = registered();
    spinFor(10);
    // A copy, not a reference: the switch below changes what current() returns, while these
    // colours are still needed for comparison.
    const AppTheme light = ThemeController::current();
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    auto* title = PlainLabel::make(QStringLiteral("Landlords"), 20, 700, light.textPrimary);
    auto* warning = PlainLabel::make(QStringLiteral("Overdue"), 12, 600, QColor(0xE5, 0x39, 0x35));
    auto* plain = PlainLabel::make(QStringLiteral("From the palette"));
    auto* card = new QWidget();
    card->setObjectName(QStringLiteral("card"));
    // Two places are filled with theme colours and one colour is written out. The checks compare
    // the whole sheet, so they show that the first two change and the third is left as it is.
    const QString cardSheet = QStringLiteral("#card { background: %1; border: 1px solid %2; color: #E53935; }");
    card->setStyleSheet(cardSheet.arg(UiKit::css(light.cardColor), UiKit::css(light.divider)));
    // A part that follows by itself inside a page that follows.
    auto* nested = new QWidget();
    auto* nestedTitle = PlainLabel::make(QStringLiteral("Add"), 18, 700, light.textPrimary, {}, nested);
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(warning), static_cast<QWidget*>(plain), card, nested})
        column->addWidget(w);
    followTheme(&root);
    // The nested label now lies under two followers. Its colour must be exchanged once per switch,
    // since a second pass would start from a colour that is already the new theme's.
    followTheme(nested);

    auto switchTo = [&](bool dark) {
        // The count is read before the switch starts, so an announcement made while the task is
        // still running is not missed. A failed ASSERT leaves only this lambda, not the whole
        // test.
        const int before = AppearanceNotifier::instance().announcements();
        runTask(dark ? c->setDarkTheme() : c->setLightTheme());
        ASSERT_TRUE(spinUntil([&] { return AppearanceNotifier::instance().announcements() > before; }));
    };
    switchTo(true);
    const AppTheme dark = ThemeController::current();
    // If both themes had the same text colour, the checks below would pass without any
    // recolouring.
    ASSERT_NE(dark.textPrimary, light.textPrimary);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), dark.textPrimary);
    EXPECT_EQ(nestedTitle->palette().color(QPalette::WindowText), dark.textPrimary) << "recoloured once, not twice";
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(0xE5, 0x39, 0x35)) << "not a theme colour";
    EXPECT_FALSE(plain->testAttribute(Qt::WA_SetPalette)) << "a label that set nothing keeps following the palette";
    EXPECT_EQ(card->styleSheet(), cardSheet.arg(UiKit::css(dark.cardColor), UiKit::css(dark.divider)));

    switchTo(false);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), light.textPrimary);
    EXPECT_EQ(nestedTitle->palette().color(QPalette::WindowText), light.textPrimary);
    EXPECT_EQ(card->styleSheet(), cardSheet.arg(UiKit::css(light.cardColor), UiKit::css(light.divider)));
}

namespace {
// The colour of the most opaque pixel: the icon's stroke.
QColor strokeOf(const QPixmap& pm)
{
    // Smoothed edges mix the stroke with transparency, so the most opaque pixel is the best
    // witness of its colour. The first of equally opaque pixels wins, and a picture with nothing
    // drawn comes out as black.
    const QImage image = pm.toImage();
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > best.alpha())
                best = c;
    // Alpha is made full so that a slightly transparent stroke can still equal an opaque theme
    // colour.
    best.setAlpha(255);
    return best;
}
}

// Icons drawn in a theme's colours and the greys picked by hand for a theme
// follow a switch under a follower and come back on the way back; an icon in a
// colour of its own (white on a coloured button) stays.
TEST(Theme, FollowersRedrawIconsAndHandPickedGreys)
{
    ThemeController* c = registered();
    spinFor(10);
    // Set outright, so that the colours taken next are the light ones whatever an earlier test
    // left in the store.
    runTask(c->setLightTheme());
    spinFor(10);
    const AppTheme light = ThemeController::current();
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    auto* button = new QToolButton();
    button->setIcon(UiKit::icon(QStringLiteral("search"), QStringLiteral("search"), light.iconColor, 20));
    auto* onColour = new QToolButton();
    onColour->setIcon(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 20));
    QLabel* badge = UiKit::iconLabel(QStringLiteral("user"), QStringLiteral("user"), light.textPrimary, 20);
    auto* edit = new QLineEdit();
    edit->addAction(UiKit::icon(QStringLiteral("search"), QStringLiteral("search"), Material::grey300, 16),
                    QLineEdit::LeadingPosition);
    auto* chip = new QWidget();
    chip->setObjectName(QStringLiteral("chip"));
    const QString chipSheet = QStringLiteral("#chip { background: %1; }");
    chip->setStyleSheet(chipSheet.arg(UiKit::css(Material::grey200)));
    for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(onColour), static_cast<QWidget*>(badge),
                       static_cast<QWidget*>(edit), chip})
        column->addWidget(w);
    followTheme(&root);

    auto switchTo = [&](bool dark) {
        const int before = AppearanceNotifier::instance().announcements();
        runTask(dark ? c->setDarkTheme() : c->setLightTheme());
        ASSERT_TRUE(spinUntil([&] { return AppearanceNotifier::instance().announcements() > before; }));
    };
    switchTo(true);
    const AppTheme dark = ThemeController::current();
    ASSERT_NE(dark.iconColor, light.iconColor);
    EXPECT_EQ(Icons::tint(button->icon())->color, dark.iconColor);
    EXPECT_EQ(Icons::tint(onColour->icon())->color, QColor(Qt::white));
    // A label holds only a finished pixmap, with no tint to ask for, so its colour is read from
    // the pixels.
    EXPECT_EQ(strokeOf(badge->pixmap()), dark.textPrimary.toRgb());
    // Hand-picked greys change in pairs: grey300 becomes grey700 and grey200 becomes grey800, and
    // each returns to its own start on the way back.
    EXPECT_EQ(Icons::tint(edit->actions().first()->icon())->color, Material::grey700);
    EXPECT_EQ(chip->styleSheet(), chipSheet.arg(UiKit::css(Material::grey800)));

    switchTo(false);
    EXPECT_EQ(Icons::tint(button->icon())->color, light.iconColor);
    // A QColor made from rgb() has full alpha, as the result of strokeOf has, so only red, green
    // and blue are compared.
    EXPECT_EQ(strokeOf(badge->pixmap()), QColor(light.textPrimary.rgb()).toRgb());
    EXPECT_EQ(Icons::tint(edit->actions().first()->icon())->color, Material::grey300);
    EXPECT_EQ(chip->styleSheet(), chipSheet.arg(UiKit::css(Material::grey200)));
}
