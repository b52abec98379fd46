#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class SlideUpPanel;

// The side drawer of a detail page's actions: a tinted header (icon, title,
// subtitle, close), one tile per action (an icon on a soft square of the
// action's colour, title, subtitle, arrow) and a "Close Actions" button. It
// slides in from the right edge as a layer of the window.
namespace ActionsDrawer {

struct Tile {
    QString key{}; // also the tile button's object name
    QString title{};
    QString subtitle{};
    QString icon{};
    QColor colour{};
    bool dividerBefore = false;
    // False: shown greyed out, a press does nothing.
    bool enabled = true;
    // A title over the tiles of one section, shown upper-cased in small grey
    // letters above the first tile of each new section; empty: none.
    QString section{};
};

struct Options {
    QString title{};
    QString subtitle{};
    QString headerIcon = QStringLiteral("settings");
    QString closeText = QStringLiteral("Close Actions");
    QString objectName = QStringLiteral("actionsDrawer");
    // The sliding panel's own name; empty: the content's name + "Panel".
    QString panelObjectName{};
    int width = 320;
    // Tile titles in the action's colour rather than the text colour.
    bool colouredTitles = false;
    // Set: the tiles come from here instead of the list given, asked again
    // whenever the routine that `follow` receives is called; none shows a
    // centred progress indicator in their place.
    std::function<std::optional<QList<Tile>>()> liveTiles{};
    // Connects what the live tiles depend on to the rebuild routine it gets,
    // with the drawer's content as the connections' context.
    std::function<void(QObject* context, std::function<void()> rebuild)> follow{};
    // A person's header: the initials of `title` on a 60 by 60 rounded square
    // in the name's colour, centred over the title, instead of the icon and
    // subtitle. `fallbackTitle` is shown when the title is empty.
    bool personHeader = false;
    QString fallbackTitle{};
    // The header band's tint: the primary colour at this opacity.
    qreal headerTint = 0.1;
    // The height a divider takes; 0: a thin rule with 8 above and below.
    int dividerHeight = 0;
};

// Opens the drawer over the window of `context`; answers the key of the tile
// pressed once the drawer has slid away, or none when it was closed without
// one. `opened` (when given) holds the panel while it is open.
QCoro::Task<std::optional<QString>> choose(QWidget* context, QList<Tile> tiles, Options options,
                                           QPointer<SlideUpPanel>* opened = nullptr);

} // namespace ActionsDrawer
