/*
 * Gathers switches of theme and language into one announcement and brings what is on screen along
 * with it. A controller's signal goes to `schedule`, which collects the kinds; on a later turn of
 * the event loop `announce` emits `applying`, renews the shown texts after a language switch, and
 * emits `changed`. Callbacks given to the free functions hang on `changed` and run for the kinds
 * they asked for. `followTheme` uses this to recolour a widget tree. Recolouring starts from the
 * colours the page gave a widget, kept in properties on it beside an index into `seenThemes`.
 */
#include "ui/theme/appearance_notifier.h"

#include "foundation/i18n/app_translations.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "ui/icons/icons.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/scroll_memory.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QHash>
#include <QPalette>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>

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

// May be called again and again: `listen` does so for each new callback, which picks up a
// controller registered or replaced since, while one already watched is not connected twice.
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

namespace {
// Every text on screen that trKey gave out in the language left is given
// again in the new one: labels, buttons, placeholders, pick-list entries,
// tabs, titles, tool tips and accessible names. Texts it never gave out
// (plain literals, names, figures) stay as they are.
void retranslateShownTexts(const QStringList& others)
{
    // Gives the text in the language now set, or nothing when no other language's table knows it.
    // Locales are tried in order and the first hit decides, so a word spelled alike in two
    // languages takes the key of the first.
    auto again = [&others](const QString& text) -> std::optional<QString> {
        if (text.isEmpty())
            return std::nullopt;
        std::optional<QString> key;
        for (auto locale = others.begin(); !key && locale != others.end(); ++locale)
            key = Translations::keyOfShownText(*locale, text);
        if (!key)
            return std::nullopt;
        const QString now = trKey(*key);
        // A text shown in capitals was handed out in capitals.
        return text == text.toUpper() ? now.toUpper() : now;
    };
    auto redo = [&again](const QString& text, const std::function<void(const QString&)>& set) {
        if (const std::optional<QString> now = again(text); now && *now != text)
            set(*now);
    };
    // `allWidgets` also holds hidden widgets and other windows, so a page out of sight is in the
    // new language when it comes back.
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* label = qobject_cast<QLabel*>(w); label && label->textFormat() != Qt::RichText)
            redo(label->text(), [label](const QString& t) { label->setText(t); });
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            redo(button->text(), [button](const QString& t) { button->setText(t); });
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            redo(edit->placeholderText(), [edit](const QString& t) { edit->setPlaceholderText(t); });
        else if (auto* box = qobject_cast<QComboBox*>(w)) {
            redo(box->placeholderText(), [box](const QString& t) { box->setPlaceholderText(t); });
            // Entries change in place, so the current choice and the entries' data stay.
            for (int i = 0; i < box->count(); ++i)
                redo(box->itemText(i), [box, i](const QString& t) { box->setItemText(i, t); });
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                redo(tabs->tabText(i), [tabs, i](const QString& t) { tabs->setTabText(i, t); });
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            redo(group->title(), [group](const QString& t) { group->setTitle(t); });
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // Cells and headers read their texts while painting.
            view->viewport()->update();
        }
        redo(w->accessibleName(), [w](const QString& t) { w->setAccessibleName(t); });
        redo(w->toolTip(), [w](const QString& t) { w->setToolTip(t); });
    }
}
} // namespace

void AppearanceNotifier::announce(Changes what)
{
    if (!what)
        return;
    // Counted up before the signals go out: a listener of `changed` reads the count as the mark of
    // this very round.
    ++_announcements;
    Q_EMIT applying(what);
    // Texts made between the lookup's switch and this announcement are in the
    // new language already, older ones in any other: each is given again.
    if (const std::optional<QString> now = Translations::currentLocale(); what & Language && now) {
        QStringList others = AppTranslations::keys().keys();
        others.removeAll(*now);
        retranslateShownTexts(others);
    }
    Q_EMIT changed(what);
}

// A theme and a language switch in the same turn both end up in `_pending` and lead to one
// announcement, so a listener to both rebuilds once.
void AppearanceNotifier::schedule(Changes what)
{
    _pending |= what;
    if (_scheduled)
        return;
    _scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Both fields are cleared before announcing: a switch made by a listener then starts a
        // round of its own instead of being lost.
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
    // With `owner` as the context the connection ends when it is destroyed, so `fn` may use it.
    // One shared bit is enough to run `fn`, and it runs once even if both kinds changed.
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
    // Zero is within reach at once. A larger value may lie beyond the range of a bar whose page is
    // not laid out yet, where `setValue` would cut it down, so it goes to `scrollWhenReachable`.
    if (value <= 0)
        to->verticalScrollBar()->setValue(value);
    else
        scrollWhenReachable(to->verticalScrollBar(), value);
}

namespace appearance_follow {
using Role = const QColor AppTheme::*;

// Lists what each colour of the old theme turns into. The first entry for a colour holds, so the
// order of `roles` matters: with the order in `roleColours`, white goes from light to dark as the
// card's 0xFF1E1E1E, and the dialog's white, later in the list, adds nothing.
QList<QPair<QColor, QColor>> coloursOf(const AppTheme& from, const AppTheme& to, std::initializer_list<Role> roles)
{
    QList<QPair<QColor, QColor>> pairs;
    auto add = [&pairs](const QColor& old, const QColor& now) {
        if (!old.isValid() || !now.isValid())
            return;
        const bool taken = std::any_of(pairs.cbegin(), pairs.cend(), [&](const auto& p) { return p.first == old; });
        if (!taken)
            pairs.append({old, now});
    };
    for (auto role : roles)
        add(from.*role, to.*role);
    // The greys pages pick by hand for each theme (`dark ? grey800 : grey200`),
    // the most common pick first where two light greys share a dark one.
    if (from.dark != to.dark) {
        static const QPair<QColor, QColor> greys[] = {
            {Material::grey200, Material::grey800}, {Material::grey300, Material::grey700},
            {Material::grey50, Material::grey900},  {Material::grey100, Material::grey800},
            {Material::grey600, Material::grey400},
        };
        // The roles came first and keep their say: light grey100 is also the page background,
        // which turns black, so a list holding that role drops the grey100 row. Going back to
        // light, grey800 becomes grey200 and the second grey800 row falls away.
        for (const auto& [light, dark] : greys)
            to.dark ? add(light, dark) : add(dark, light);
    }
    return pairs;
}

// The roles a widget's own colours are taken from, the most common first: a
// colour two roles of the old theme share follows the first.
QList<QPair<QColor, QColor>> roleColours(const AppTheme& from, const AppTheme& to)
{
    return coloursOf(from, to,
                     {&AppTheme::textPrimary,        &AppTheme::cardColor,          &AppTheme::pageBackground,
                      &AppTheme::dialogBackground,   &AppTheme::divider,            &AppTheme::primary,
                      &AppTheme::iconColor,          &AppTheme::inputFill,          &AppTheme::inputEnabledBorder,
                      &AppTheme::inputFocusedBorder, &AppTheme::inputHint,          &AppTheme::tableHeadingText,
                      &AppTheme::tableCellText,      &AppTheme::drawerBackground,   &AppTheme::bottomSheetBackground,
                      &AppTheme::appBarBackground,   &AppTheme::appBarForeground,   &AppTheme::textButtonText,
                      &AppTheme::textButtonBorder,   &AppTheme::outlinedButtonText, &AppTheme::outlinedButtonBorder,
                      &AppTheme::focusColor});
}

// An icon is drawn over something: only the roles of drawn things count (the
// light theme's white card colour is also the white of an icon on a coloured button).
QList<QPair<QColor, QColor>> iconColours(const AppTheme& from, const AppTheme& to)
{
    return coloursOf(from, to,
                     {&AppTheme::iconColor, &AppTheme::textPrimary, &AppTheme::primary, &AppTheme::inputHint,
                      &AppTheme::tableHeadingText, &AppTheme::tableCellText, &AppTheme::appBarForeground,
                      &AppTheme::textButtonText, &AppTheme::outlinedButtonText});
}

QString recolourSheet(const QString& sheet, const QHash<QString, QString>& names)
{
    // Codes of six or eight hex digits are found; short codes, colour names and rgba() pass
    // through untouched. The word boundary keeps a longer run of digits from matching in part.
    static const QRegularExpression hex(QStringLiteral("#[0-9A-Fa-f]{8}\\b|#[0-9A-Fa-f]{6}\\b"));
    QString out;
    qsizetype at = 0;
    auto it = hex.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sheet).mid(at, m.capturedStart() - at);
        // Lookup is in lower case, and a code without an entry is written back as it was. Replaced
        // text is not searched again, so white to black and black to white can stand in one table
        // without undoing each other.
        out += names.value(m.captured().toLower(), m.captured());
        at = m.capturedEnd();
    }
    out += QStringView(sheet).mid(at);
    return out;
}

// The themes widgets were first seen in; a widget keeps what it was made with
// and each switch maps from that, so going back restores it exactly even where
// the new theme gives two roles one colour.
QList<AppTheme>& seenThemes()
{
    // Widgets store positions in this list, so entries are added at the end and not removed or
    // moved.
    static QList<AppTheme> themes;
    return themes;
}

// Themes count as the same when the flag and these three colours agree; the first one seen then
// stands for both.
int themeIndex(const AppTheme& theme)
{
    auto& themes = seenThemes();
    for (int i = 0; i < themes.size(); ++i)
        if (themes[i].dark == theme.dark && themes[i].textPrimary == theme.textPrimary
            && themes[i].cardColor == theme.cardColor && themes[i].divider == theme.divider)
            return i;
    themes.append(theme);
    return int(themes.size() - 1);
}

QPalette recolourPalette(const QPalette& origin, const QList<QPair<QColor, QColor>>& pairs)
{
    // Only the roles the widget set itself: the others come from the application palette.
    QPalette palette = origin;
    const QPalette::ResolveMask mask = origin.resolveMask();
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            // The mask has one bit for each role of each group, group after group: `Text` (6) of
            // the disabled group (1) is bit NColorRoles + 6.
            if (!(mask & (QPalette::ResolveMask(1) << (g * QPalette::NColorRoles + r))))
                continue;
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            const QColor c = origin.color(group, role);
            for (const auto& [old, now] : pairs) {
                if (old == c) {
                    palette.setColor(group, role, now);
                    break;
                }
            }
        }
    }
    return palette;
}

// Keys are in lower case, as `recolourSheet` looks them up. Opaque white is also entered as
// #ffffffff, for sheets that spell out the alpha.
QHash<QString, QString> sheetNames(const QList<QPair<QColor, QColor>>& pairs)
{
    QHash<QString, QString> names;
    for (const auto& [old, next] : pairs) {
        names.insert(UiKit::css(old).toLower(), UiKit::css(next));
        // Sheets write opaque colours both ways.
        if (old.alpha() == 255)
            names.insert(old.name(QColor::HexArgb).toLower(), UiKit::css(next));
    }
    return names;
}


QColor mapped(const QColor& c, const QList<QPair<QColor, QColor>>& pairs)
{
    for (const auto& [old, now] : pairs)
        if (old == c)
            return now;
    return c;
}

// An icon of the kit keeps the name and colour it was made with; like a
// sheet, each switch draws it again from that origin, so going back restores it.
QIcon recolouredIcon(QObject* owner, const char* slot, const QIcon& current, int lastTheme,
                     const std::function<QList<QPair<QColor, QColor>>(int)>& pairsFrom)
{
    if (current.isNull() && !owner->property(QByteArray("quorvelIconOrigin_") + slot).isValid())
        return current;
    const QByteArray setKey = QByteArray("quorvelIconSet_") + slot;
    const QByteArray originKey = QByteArray("quorvelIconOrigin_") + slot;
    const QByteArray themeKey = QByteArray("quorvelIconTheme_") + slot;
    // The cache key tells whether the icon is still the one set here last. If a page has put in
    // another since, that one becomes the new origin, made with the theme before this switch.
    const bool ours = owner->property(setKey).toLongLong() == current.cacheKey() && !current.isNull();
    const QIcon origin = ours ? owner->property(originKey).value<QIcon>() : current;
    const std::optional<Icons::Tint> tint = Icons::tint(origin);
    if (!tint)
        return current;
    const int originTheme = ours ? owner->property(themeKey).toInt() : lastTheme;
    const QColor now = mapped(tint->color, pairsFrom(originTheme));
    // Handing back the same icon keeps its cache key, by which the caller sees that there is
    // nothing to set.
    const QIcon next = now == Icons::tint(current).value_or(Icons::Tint{}).color ? current
                                                                                 : Icons::icon(tint->name, now, tint->size);
    // Kept even when the icon did not change, so that the next switch still starts from the
    // origin.
    owner->setProperty(originKey, QVariant::fromValue(origin));
    owner->setProperty(themeKey, originTheme);
    owner->setProperty(setKey, next.cacheKey());
    return next;
}

using PairsFrom = std::function<QList<QPair<QColor, QColor>>(int)>;

void recolourIcons(QWidget* w, int lastTheme, const PairsFrom& pairsFrom)
{
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const QIcon next = recolouredIcon(button, "button", button->icon(), lastTheme, pairsFrom);
        if (next.cacheKey() != button->icon().cacheKey())
            button->setIcon(next);
    }
    // A line edit's leading icon, a tool button's action.
    for (QAction* action : w->actions()) {
        // An action shared by several widgets comes by once for each; on later visits its icon
        // already has the right colour and is left.
        const QIcon next = recolouredIcon(action, "action", action->icon(), lastTheme, pairsFrom);
        if (next.cacheKey() != action->icon().cacheKey())
            action->setIcon(next);
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QVariant tint = label->property(UiKit::kIconLabelTint);
        if (!tint.isValid())
            return;
        const Icons::Tint t = tint.value<Icons::Tint>();
        const QVariant seen = label->property("quorvelIconTheme_label");
        // The label's tint property is not rewritten and so stays the origin; just the theme it
        // was first seen under is added.
        const int originTheme = seen.isValid() ? seen.toInt() : lastTheme;
        label->setProperty("quorvelIconTheme_label", originTheme);
        label->setPixmap(Icons::pixmap(t.name, mapped(t.color, pairsFrom(originTheme)), t.size, label->devicePixelRatioF()));
    }
}

// Sheet, palette and button or action icons follow one scheme: what still equals the value set
// here last is mapped again from its kept origin; anything else was set by the page and becomes
// the new origin. Starting from the origin matters: black and black at 87 % both turn white in the
// dark theme, and white alone could not tell which to restore.
void recolour(QWidget* w, const AppTheme& last, const AppTheme& now)
{
    const int nowIndex = themeIndex(now);
    // Takes positions, not references: `themeIndex(last)` may still append to the list and move
    // its themes.
    auto pairsFrom = [&](int origin) { return roleColours(seenThemes().at(origin), seenThemes().at(nowIndex)); };

    const QString sheet = w->styleSheet();
    if (!sheet.isEmpty()) {
        // A sheet the page has set since is taken as made with the theme before this switch.
        const bool ours = w->property("quorvelSheetSet").toString() == sheet;
        const QString origin = ours ? w->property("quorvelSheetOrigin").toString() : sheet;
        const int originTheme = ours ? w->property("quorvelSheetTheme").toInt() : themeIndex(last);
        const QString next = recolourSheet(origin, sheetNames(pairsFrom(originTheme)));
        w->setProperty("quorvelSheetOrigin", origin);
        w->setProperty("quorvelSheetTheme", originTheme);
        w->setProperty("quorvelSheetSet", next);
        if (next != sheet)
            w->setStyleSheet(next);
    }
    if (w->testAttribute(Qt::WA_SetPalette)) {
        const QPalette current = w->palette();
        const QVariant set = w->property("quorvelPaletteSet");
        // Comparing palettes leaves out which roles were set explicitly, so the masks are compared
        // as well.
        const bool ours = set.isValid() && set.value<QPalette>() == current
                          && set.value<QPalette>().resolveMask() == current.resolveMask();
        const QPalette origin = ours ? w->property("quorvelPaletteOrigin").value<QPalette>() : current;
        const int originTheme = ours ? w->property("quorvelPaletteTheme").toInt() : themeIndex(last);
        const QPalette next = recolourPalette(origin, pairsFrom(originTheme));
        w->setProperty("quorvelPaletteOrigin", QVariant::fromValue(origin));
        w->setProperty("quorvelPaletteTheme", originTheme);
        if (next != current || next.resolveMask() != current.resolveMask())
            w->setPalette(next);
        // Read back from the widget, because Qt fills the roles not set from the inherited
        // palette; `next` itself might not equal what the next switch finds.
        w->setProperty("quorvelPaletteSet", QVariant::fromValue(w->palette()));
    }
    auto iconPairsFrom = [&](int origin) { return iconColours(seenThemes().at(origin), seenThemes().at(nowIndex)); };
    recolourIcons(w, themeIndex(last), iconPairsFrom);
    // A view's cells are painted in its viewport, which the view's own `update` does not reach.
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
        view->viewport()->update();
    w->update();
}
}

void followTheme(QWidget* root)
{
    if (!root)
        return;
    // The colours in the tree are taken to come from the theme in force at this call. The shared
    // pointer lets the callback carry the theme of one switch over to the next.
    auto last = std::make_shared<AppTheme>(ThemeController::current());
    QPointer<QWidget> guarded(root);
    onThemeChange(root, [guarded, last] {
        if (!guarded)
            return;
        const AppTheme now = ThemeController::current();
        const AppTheme before = *last;
        *last = now;
        // A widget inside two followed trees is reached by both callbacks; the stamp of this round
        // makes the second pass it over, so the work is done once.
        const int stamp = AppearanceNotifier::instance().announcements();
        static const char* const kStamp = "quorvelRecolouredAt";
        // Collected at each switch, so widgets added since are included. `findChildren` leaves out
        // the root itself, hence the prepend.
        QList<QWidget*> widgets = guarded->findChildren<QWidget*>();
        widgets.prepend(guarded.data());
        for (QWidget* w : std::as_const(widgets)) {
            if (w->property(kStamp).toInt() == stamp)
                continue;
            w->setProperty(kStamp, stamp);
            appearance_follow::recolour(w, before, now);
        }
    });
}
