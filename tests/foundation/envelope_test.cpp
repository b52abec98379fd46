#include "foundation/http/envelope.h"
#include "foundation/strict_json.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
QJsonObject parseEnvelope(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

QList<qint64> rowIds(const QList<QJsonObject>& rows)
{
    QList<qint64> out;
    for (const auto& r : rows)
        out << r.value(QStringLiteral("id")).toInteger();
    return out;
}
} // namespace

TEST(Envelope, DataObjectReaders)
{
    const QJsonObject withData = parseEnvelope(R"({"data":{"id":1},"id":9})");
    const QJsonObject withList = parseEnvelope(R"({"data":[1],"id":9})");
    const QJsonObject withNull = parseEnvelope(R"({"data":null,"id":9})");
    const QJsonObject without = parseEnvelope(R"({"id":9})");

    EXPECT_EQ(envelope::dataObject(withData).value("id").toInt(), 1);
    EXPECT_TRUE(envelope::dataObject(withList).isEmpty());
    EXPECT_FALSE(envelope::dataObjectIfAny(withNull).has_value());
    EXPECT_EQ(envelope::dataObjectIfAny(without).value_or(without).value("id").toInt(), 9);

    EXPECT_EQ(envelope::requireDataObject(withData).value("id").toInt(), 1);
    EXPECT_EQ(envelope::requireDataObject(without, without).value("id").toInt(), 9);
    EXPECT_EQ(envelope::requireDataObject(withNull, without).value("id").toInt(), 9);
    EXPECT_THROW(envelope::requireDataObject(withNull, {}, envelope::NullData::IsWrong), JsonTypeError);
    EXPECT_THROW(envelope::requireDataObject(withList), JsonTypeError);
    EXPECT_THROW(envelope::requireDataObject(parseEnvelope(R"({"data":"x"})")), JsonTypeError);
}

TEST(Envelope, ListRowsTakeTheFirstKeyPresent)
{
    struct Case {
        const char* data;
        QList<qint64> ids;
    };
    const Case cases[] = {
        {R"([{"id":1},2,"x",{"id":3}])", {1, 3}},
        {R"({"data":[{"id":1}]})", {1}},
        {R"({"data":null,"items":[{"id":2}]})", {2}},
        {R"({"items":null,"rows":[{"id":3}]})", {3}},
        {R"({"data":{"rows":[{"id":4}]},"items":[{"id":5}]})", {}},
        {R"({"data":"text","items":[{"id":5}]})", {}},
        {R"("text")", {}},
    };
    for (const auto& c : cases) {
        const QJsonObject wrapped = parseEnvelope((std::string(R"({"v":)") + c.data + "}").c_str());
        EXPECT_EQ(rowIds(envelope::listRows(wrapped.value("v"))), c.ids) << c.data;
    }
    EXPECT_EQ(rowIds(envelope::objectsOf(envelope::dataArray(parseEnvelope(R"({"data":[{"id":7},[]]})")))), QList<qint64>{7});
    EXPECT_TRUE(envelope::dataArray(parseEnvelope(R"({"data":{}})")).isEmpty());
}

// The shapes list answers come in.
TEST(Envelope, PagesInEveryShapeTheListsRead)
{
    struct Case {
        const char* name;
        const char* answer;
        QList<qint64> ids;
        std::optional<qint64> page, limit, total, totalPages;
    };
    const Case cases[] = {
        {"data list + pagination", R"({"success":true,"data":[{"id":1},{"id":2}],
            "pagination":{"page":2,"limit":10,"total":12,"totalPages":2}})", {1, 2}, 2, 10, 12, 2},
        {"data.data + pagination inside", R"({"data":{"data":[{"id":3}],
            "pagination":{"page":"1","limit":"25","total":"1","totalPages":"1"}}})", {3}, 1, 25, 1, 1},
        {"data.items + meta", R"({"data":{"items":[{"id":4}],"meta":{"page":3,"limit":5,"total":11,"totalPages":3}}})",
         {4}, 3, 5, 11, 3},
        {"data.items + top-level pagination", R"({"data":{"items":[{"id":5}]},"pagination":{"page":1,"total":1}})",
         {5}, 1, std::nullopt, 1, std::nullopt},
        {"top-level items and counts", R"({"items":[{"id":6}],"total":40,"page":4,"limit":10})", {6}, 4, 10, 40,
         std::nullopt},
        {"counts beside the rows in data", R"({"data":{"rows":[{"id":7}],"total":1,"page":1,"limit":20,"totalPages":1}})",
         {7}, 1, 20, 1, 1},
        {"pagination wins over loose counts", R"({"data":{"items":[],"page":9,"pagination":{"page":2}}})", {}, 2,
         std::nullopt, std::nullopt, std::nullopt},
        {"counts that are not integers are none", R"({"data":[],"pagination":{"page":"two","total":true,"limit":null}})",
         {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"nothing usable", R"({"data":"x"})", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const envelope::Page p = envelope::page(parseEnvelope(c.answer));
        EXPECT_EQ(rowIds(p.items), c.ids) << c.name;
        EXPECT_EQ(p.page, c.page) << c.name;
        EXPECT_EQ(p.limit, c.limit) << c.name;
        EXPECT_EQ(p.total, c.total) << c.name;
        EXPECT_EQ(p.totalPages, c.totalPages) << c.name;
    }
}
