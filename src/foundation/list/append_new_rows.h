#pragma once

#include <QList>
#include <QSet>

// A next page that overlaps the rows held adds only the new ones: a row whose
// `id` is held already is skipped, a row without an id is always added.
template <class Row>
void appendNewById(QList<Row>& held, const QList<Row>& page)
{
    QSet<qint64> shown;
    for (const auto& r : held)
        if (r.id)
            shown.insert(*r.id);
    for (const auto& r : page)
        if (!r.id || !shown.contains(*r.id)) {
            if (r.id)
                shown.insert(*r.id);
            held.append(r);
        }
}
