/*
 * Reads ids and display names out of pick-list entries and keeps a chosen entry usable after the
 * list no longer holds it. The free functions work on one entry or search a list by id. Kept
 * builds on them: each call compares the remembered entry with the id passed in, so a stale one is
 * not handed out.
 */
#include "lookups/models/pick_entries.h"

#include "foundation/json_readers.h"

#include <QJsonValue>

namespace {
bool pickHasValue(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }
} // namespace

namespace PickEntries {

const QStringList& nameKeys(Kind kind)
{
    static const QStringList landlord{QStringLiteral("business_name"), QStringLiteral("company_name"), QStringLiteral("contact_name")};
    static const QStringList property{QStringLiteral("property_name"), QStringLiteral("name")};
    static const QStringList unit{QStringLiteral("unit_label"), QStringLiteral("name")};
    return kind == Kind::Landlord ? landlord : kind == Kind::Property ? property : unit;
}

QString fixedWord(Kind kind)
{
    return kind == Kind::Landlord ? QStringLiteral("Landlord") : kind == Kind::Property ? QStringLiteral("Property")
                                                                                      : QStringLiteral("Unit");
}

std::optional<qint64> idOf(const QJsonObject& entry)
{
    return json::rowId(entry);
}

// A unit {"unit_label": null, "name": "B2"} shows "B2", but {"unit_label": "", "name": "B2"} shows
// an empty text, because the first key holding a value wins.
QString displayName(const QJsonObject& entry, Kind kind)
{
    for (const QString& key : nameKeys(kind)) {
        const QJsonValue v = entry.value(key);
        if (pickHasValue(v))
            return json::str(v);
    }
    return fixedWord(kind);
}

std::optional<QJsonObject> find(const QList<QJsonObject>& entries, std::optional<qint64> id)
{
    return json::rowWithId(entries, id);
}

QString resolveFilterName(const QString& fallback, const QStringList& keys, const QList<QJsonObject>& options,
                          std::optional<qint64> selectedId)
{
    if (!selectedId)
        return fallback;
    for (const QJsonObject& option : options) {
        // An entry without a readable id yields an empty optional, which cannot equal the id set
        // here.
        if (idOf(option) != selectedId)
            continue;
        for (const QString& key : keys) {
            const QJsonValue v = option.value(key);
            if (!pickHasValue(v))
                continue;
            const QString text = json::str(v).trimmed();
            // A blank name moves on to the next key, unlike in displayName: "  " then " B2 " gives
            // "B2".
            if (!text.isEmpty())
                return text;
        }
    }
    return fallback;
}

void Kept::follow(const QList<QJsonObject>& rows, std::optional<qint64> id)
{
    if (const auto listed = find(rows, id))
        _entry = listed;
    else if (!id || !_entry || idOf(*_entry) != id)
        _entry.reset();
}

std::optional<QJsonObject> Kept::chosen(const QList<QJsonObject>& rows, std::optional<qint64> id) const
{
    if (const auto listed = find(rows, id))
        return listed;
    // The id is compared again because the filter may have moved on since the entry was kept.
    return id && _entry && idOf(*_entry) == id ? _entry : std::nullopt;
}

} // namespace PickEntries
