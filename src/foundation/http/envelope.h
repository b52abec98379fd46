#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/strict_json.h"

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

// What a list's reading of a page adds to the rules above.
struct PageRules {
    // A row that is no object: skipped, read as an empty row, or failing the
    // page (JsonTypeError).
    enum class OtherRows { Skip, Empty, Fail };
    OtherRows otherRows = OtherRows::Skip;
    // The rows' place and the counts must be of their kinds: a "data",
    // "items" or "rows" inside "data" that is no list, or a count that is
    // no number, fails the page (JsonTypeError) instead of reading as none.
    bool strictKinds = false;
    // Counts the answer leaves out are worked out: the total from the rows
    // (none with no rows at all: 0), total pages from the total and the
    // limit (the answer's, else `defaultLimit`): 1 for a limit of 0 or less,
    // else rounded up, so no rows give 0 pages.
    bool workOutCounts = false;
    qint64 defaultLimit = 5;
};
Page page(const QJsonObject& answer, const PageRules& rules);

// How a record family reads a field: strictly (a value of the wrong kind
// fails the whole answer with JsonTypeError) or leniently (it reads as none;
// counts may also come as integer texts). See strictjson / lenientjson.
enum class Reading { Strict, Lenient };

// The paging figures of a paged list answer ("pagination", camel case on the wire).
struct Pagination {
    std::optional<qint64> page{};
    std::optional<qint64> limit{};
    std::optional<qint64> total{};
    std::optional<qint64> totalPages{};

    static Pagination fromJson(const QJsonObject& json, Reading counts = Reading::Lenient);
    // The figures under names of a family's own: each is read from the
    // first of its keys whose value is present and not null.
    struct Keys {
        QStringList page, limit, total, totalPages;
    };
    static Pagination fromJson(const QJsonObject& json, const Keys& keys, Reading counts = Reading::Lenient);
    // "page", "limit", "total", "totalPages" in this order, none as null.
    QJsonObject toJson() const;
};

// How a family's paged answer reads besides its rows: "success" as a JSON
// boolean only (strict) or any form of true and false (lenient), and the
// pagination's figures.
struct PagedReading {
    Reading success = Reading::Strict;
    Reading counts = Reading::Lenient;
};

// A paged list answer as the back end nests it:
// {success, message, data: {data: [rows], pagination: {...}}}. "message" is a
// text; "data", each row and "pagination" must be objects when present (a row
// that is not fails the whole answer); absent or null gives none. Rows read
// with Row::fromJson, which throws for what it refuses. The writer gives the
// three keys "success", "message", "data" ("data" as "data" and "pagination"),
// none as null. A family declares its answer once:
// `using LandlordListResponse = envelope::Paged<LandlordListItem>;`
// A family whose rows lie under another key of "data" names it with a
// `RowsKey` type: `struct PropertyRows { static QString key() { return "properties"; } };`.
struct RowsUnderData {
    static QString key() { return QStringLiteral("data"); }
};
template <class Row, PagedReading How = PagedReading{}, class RowsKey = RowsUnderData>
struct Paged {
    struct Data {
        std::optional<QList<Row>> data{};
        std::optional<Pagination> pagination{};

        static Data fromJson(const QJsonObject& json)
        {
            Data d;
            if (const auto rows = strictjson::objects(json, RowsKey::key())) {
                QList<Row> list;
                list.reserve(rows->size());
                for (const QJsonObject& row : *rows)
                    list.append(Row::fromJson(row));
                d.data = std::move(list);
            }
            if (const auto paging = strictjson::object(json, QStringLiteral("pagination")))
                d.pagination = Pagination::fromJson(*paging, How.counts);
            return d;
        }
        QJsonObject toJson() const
        {
            QJsonValue rows(QJsonValue::Null);
            if (data) {
                QJsonArray list;
                for (const Row& r : *data)
                    list.append(r.toJson());
                rows = list;
            }
            return QJsonObject{{RowsKey::key(), rows},
                               {QStringLiteral("pagination"),
                                pagination ? QJsonValue(pagination->toJson()) : QJsonValue(QJsonValue::Null)}};
        }
    };

    std::optional<bool> success{};
    std::optional<QString> message{};
    std::optional<Data> data{};

    static Paged fromJson(const QJsonObject& json)
    {
        Paged r;
        r.success = How.success == Reading::Strict ? strictjson::flag(json, QStringLiteral("success"))
                                                   : lenientjson::flag(json, QStringLiteral("success"));
        r.message = strictjson::text(json, QStringLiteral("message"));
        if (const auto d = strictjson::object(json, QStringLiteral("data")))
            r.data = Data::fromJson(*d);
        return r;
    }
    QJsonObject toJson() const
    {
        return QJsonObject{{QStringLiteral("success"), strictjson::orNull(success)},
                           {QStringLiteral("message"), strictjson::orNull(message)},
                           {QStringLiteral("data"), data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null)}};
    }
    // `success` true with data: the answer may be shown.
    bool succeeded() const { return success == true && data.has_value(); }
    // The rows sent, or none.
    QList<Row> rows() const { return data && data->data ? *data->data : QList<Row>{}; }
};

// One record's answer: {success, message, data: {record}, items: [records],
// total, page, limit}. "success" is read as `Success` says (a JSON boolean
// only, or any form of true and false); "message" is a text, "data" and each
// of "items" objects read with Record::fromJson, the counts numbers (the
// wrong kind fails the whole answer). The writer gives the seven keys in that
// order, none as null. `using TenantResponse = envelope::Single<Tenant>;`
template <class Record, Reading Success = Reading::Strict>
struct Single {
    std::optional<bool> success{};
    std::optional<QString> message{};
    std::optional<Record> data{};
    std::optional<QList<Record>> items{};
    std::optional<qint64> total{};
    std::optional<qint64> page{};
    std::optional<qint64> limit{};

    static Single fromJson(const QJsonObject& json)
    {
        Single r;
        r.success = Success == Reading::Strict ? strictjson::flag(json, QStringLiteral("success"))
                                               : lenientjson::flag(json, QStringLiteral("success"));
        r.message = strictjson::text(json, QStringLiteral("message"));
        if (const auto d = strictjson::object(json, QStringLiteral("data")))
            r.data = Record::fromJson(*d);
        if (const auto rows = strictjson::objects(json, QStringLiteral("items"))) {
            QList<Record> list;
            list.reserve(rows->size());
            for (const QJsonObject& row : *rows)
                list.append(Record::fromJson(row));
            r.items = std::move(list);
        }
        r.total = strictjson::integer(json, QStringLiteral("total"));
        r.page = strictjson::integer(json, QStringLiteral("page"));
        r.limit = strictjson::integer(json, QStringLiteral("limit"));
        return r;
    }
    QJsonObject toJson() const
    {
        using strictjson::orNull;
        QJsonValue list(QJsonValue::Null);
        if (items) {
            QJsonArray rows;
            for (const Record& row : *items)
                rows.append(row.toJson());
            list = rows;
        }
        return QJsonObject{{QStringLiteral("success"), orNull(success)},
                           {QStringLiteral("message"), orNull(message)},
                           {QStringLiteral("data"), data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("items"), list},
                           {QStringLiteral("total"), orNull(total)},
                           {QStringLiteral("page"), orNull(page)},
                           {QStringLiteral("limit"), orNull(limit)}};
    }
    // `success` true with a record: the answer may be shown.
    bool succeeded() const { return success == true && data.has_value(); }
};

} // namespace envelope
