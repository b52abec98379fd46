#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <optional>

// Reading the back end's answer envelopes: the record under "data" and the
// rows and counts of a paged list. One set of rules for every service.
namespace envelope {

// "data" when it is an object; none when absent, null or of another kind.
std::optional<QJsonObject> dataObjectIfAny(const QJsonObject& answer);
// "data" when it is an object, else an empty object.
QJsonObject dataObject(const QJsonObject& answer);

enum class NullData { IsMissing, IsWrong };
// "data" as an object. Absent gives `whenMissing` (null too, unless `null`
// says it is wrong); any other kind raises JsonTypeError.
QJsonObject requireDataObject(const QJsonObject& answer, const QJsonObject& whenMissing = {},
                              NullData null = NullData::IsMissing);

// "data" when it is a list, else an empty list.
QJsonArray dataArray(const QJsonObject& answer);
// The object elements of a list; others are skipped.
QList<QJsonObject> objectsOf(const QJsonArray& array);
// The object rows of a list value, or of the first of "data", "items",
// "rows" that is neither absent nor null in an object value (a value of any
// other kind there ends the search with no rows).
QList<QJsonObject> listRows(const QJsonValue& value);

// One page of a list answer, read leniently.
struct Page {
    QList<QJsonObject> items;
    std::optional<qint64> page;
    std::optional<qint64> limit;
    std::optional<qint64> total;
    std::optional<qint64> totalPages;
};
// Rows: "data" as a list, else "data.items" / "data.data" / "data.rows",
// else a top-level "items" list. Counts (page, limit, total, totalPages,
// each a number or an integer text): from "pagination" or "meta" inside
// "data", then at the top level, then from "data" itself, then from the
// answer itself; the first place that has a count gives it.
Page page(const QJsonObject& answer);

} // namespace envelope
