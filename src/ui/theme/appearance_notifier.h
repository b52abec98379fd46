#pragma once

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <functional>

class LanguageController;
class QAbstractScrollArea;
class ThemeController;
class QWidget;

// A theme or language switch keeps every page on screen: the page keeps its
// input, scroll and tabs and only redoes its texts and colours. This object
// hears the registered ThemeController and LanguageController, lets the
// application root apply the new palette, style sheet and locale first
// (`applying`), then tells the pages (`changed`). Bursts (a mode and a
// brightness change of one switch) arrive as one announcement on the next
// turn of the event loop.
class AppearanceNotifier : public QObject {
    Q_OBJECT
public:
    enum Change { Theme = 0x1, Language = 0x2 };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    static AppearanceNotifier& instance();

    // Follows the controllers now registered (again after either was replaced).
    void watchRegisteredControllers();
    // Announces at once: `applying`, then `changed`.
    void announce(Changes what);
    // Announces on the next turn of the event loop, merged with any other request.
    void schedule(Changes what);
    // How many announcements were made; tests wait on it.
    int announcements() const { return _announcements; }

Q_SIGNALS:
    // The application root applies the look of the whole application here.
    void applying(AppearanceNotifier::Changes what);
    // Pages redo their texts (Language) and colours (Theme).
    void changed(AppearanceNotifier::Changes what);

private:
    AppearanceNotifier() = default;

    QPointer<ThemeController> _theme;
    QPointer<LanguageController> _language;
    Changes _pending;
    bool _scheduled = false;
    int _announcements = 0;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(AppearanceNotifier::Changes)

// Runs `fn` after every theme or language switch while `owner` lives, once the
// new look and texts are in force. Pages call it once in their constructor
// with the code that sets their translated texts and theme colours.
QMetaObject::Connection onThemeOrLanguageChange(QObject* owner, std::function<void()> fn);
// The same for one kind of switch only.
QMetaObject::Connection onThemeChange(QObject* owner, std::function<void()> fn);
QMetaObject::Connection onLanguageChange(QObject* owner, std::function<void()> fn);

// A page that makes a part anew on a switch keeps the user's place in it:
// the vertical scroll of `from` (the area being replaced) is applied to `to`
// as soon as the new area's range reaches it.
void carryScroll(QAbstractScrollArea* from, QAbstractScrollArea* to);

// For a page whose parts take their colours from the theme when made: after
// each theme switch the colours of the previous theme found in the palettes
// and style sheets of `root` and everything under it are replaced by the same
// roles' colours of the new theme, and item views repaint (their delegates
// read the theme while painting). The greys pages pick by hand for a theme
// (`dark ? grey800 : grey200`) follow too, and so do the kit's icons (on
// buttons, actions and icon labels) drawn in a colour a theme draws with.
// Widgets under two followers are recoloured once per switch. A page that
// redoes its own colours on a switch does not follow.
void followTheme(QWidget* root);
