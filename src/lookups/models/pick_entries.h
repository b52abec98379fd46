#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The landlord, property and unit pick-list entries of the filters, kept as
// the JSON objects they arrive as: their ids, names and the lookups by id.
namespace PickEntries {

enum class Kind { Landlord, Property, Unit };

// The name keys of a kind, in the order they are tried.
const QStringList& nameKeys(Kind kind);
// "Landlord", "Property" or "Unit": an entry without any name key.
QString fixedWord(Kind kind);
// An entry's id read from its text form; none when not a whole number (the entry is not offered).
std::optional<qint64> idOf(const QJsonObject& entry);
// The first name key that holds a value (null counts as none), as text even
// when empty; the kind's fixed word when none does.
QString displayName(const QJsonObject& entry, Kind kind);
// The first entry whose id is `id`.
std::optional<QJsonObject> find(const QList<QJsonObject>& entries, std::optional<qint64> id);
// The selected entry's first name that is not blank, trimmed; `fallback`
// when nothing is selected or no entry with that id has such a name.
QString resolveFilterName(const QString& fallback, const QStringList& keys, const QList<QJsonObject>& options,
                          std::optional<qint64> selectedId);

// The entry chosen in a filter, kept beside its id so that it keeps its name
// after a search left it out of the pick-list.
class Kept {
public:
    // The listed entry with `id`, else none.
    void keep(const QList<QJsonObject>& rows, std::optional<qint64> id) { _entry = find(rows, id); }
    // The listed entry with `id`; the one kept when it is not listed but still has `id`; else none.
    void follow(const QList<QJsonObject>& rows, std::optional<qint64> id);
    // The chosen entry as `rows` hold it, else as it was kept; none when nothing is chosen.
    std::optional<QJsonObject> chosen(const QList<QJsonObject>& rows, std::optional<qint64> id) const;
    void reset() { _entry.reset(); }

private:
    std::optional<QJsonObject> _entry;
};

} // namespace PickEntries
