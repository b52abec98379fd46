#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QScrollBar;
class QWidget;

// Sets `bar` to `value` now, or once its range reaches it (content laid out
// later grows it); a shorter content never reaching it ends the wait after a
// second, at the end it did reach.
void scrollWhenReachable(QScrollBar* bar, int value);

// The scroll positions of pages that were left, by location, so a page made
// anew for a location shown before opens where the user left it (a host
// rebuilds its section on every switch; the rows come back from the
// controller, the scroll from here). The router outlet keeps one; the last
// few locations are kept.
class ScrollMemory {
public:
    // Notes the vertical scroll of every scroll area under `page`.
    void keep(const QString& location, const QWidget* page);
    // Puts the noted scroll back under `page` (made anew for `location`) as
    // soon as each area's content is tall enough; nothing when none was noted.
    void restore(const QString& location, QWidget* page) const;

private:
    struct Noted {
        QString area;
        int value = 0;
    };
    QHash<QString, QList<Noted>> _byLocation;
    QStringList _order; // the oldest first
};
