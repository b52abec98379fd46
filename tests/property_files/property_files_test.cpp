#include "foundation/app_exception.h"
#include "foundation/strict_json.h"
#include "property_files/api/property_files_api_service.h"
#include "property_files/models/property_file.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
QJsonObject fileJson(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}
}

TEST(PropertyFile, ReadsSnakeCaseThenCamelCaseAndTolerantNumbersAndFlags)
{
    const PropertyFile f = PropertyFile::fromJson(fileJson(R"({"id": "17", "unit_id": null, "is_public": "Yes ",
        "is_profile_photo": 0, "file_name": null, "fileName": "lease.pdf", "s3_key": "k/1", "viewUrl": "https://x/y",
        "file_size": 5242880, "file_category": "image"})"));
    EXPECT_EQ(f.id, 17);
    EXPECT_FALSE(f.unitId.has_value());
    EXPECT_TRUE(f.isPublic);
    EXPECT_FALSE(f.isProfilePhoto);
    EXPECT_EQ(f.fileName, QString("lease.pdf"));
    EXPECT_EQ(f.storageKey, QString("k/1"));
    EXPECT_EQ(f.viewUrl, QString("https://x/y"));
    EXPECT_DOUBLE_EQ(f.fileSizeMb.value(), 5.0);
    EXPECT_TRUE(f.isImage());

    const PropertyFile g = PropertyFile::fromJson(fileJson(R"({"fileSize": "2097152", "isProfilePhoto": true})"));
    EXPECT_DOUBLE_EQ(g.fileSizeMb.value(), 2.0);
    EXPECT_TRUE(g.isProfilePhoto);
    EXPECT_FALSE(PropertyFile::fromJson({}).fileSizeMb.has_value());
    EXPECT_THROW(PropertyFile::fromJson(fileJson(R"({"file_name": 12})")), JsonTypeError);
}

TEST(PropertyFile, TolerantFlagTable)
{
    const QList<QPair<QJsonValue, bool>> cases{
        {true, true},          {false, false},        {1, true},         {0, false},           {2.5, true},
        {QString("true"), true}, {QString(" YES "), true}, {QString("1"), true}, {QString("no"), false},
        {QString("on"), false}, {QString(""), false},  {QJsonValue(QJsonValue::Null), false}, {QJsonArray{}, false},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(PropertyFile::tryParseBool(value), expected) << QJsonDocument(QJsonArray{value}).toJson().constData();
}

TEST(PropertyFile, WritesSnakeCaseWithoutEmptyEntriesButAlwaysTheFlags)
{
    const QJsonObject json = PropertyFile::fromJson(fileJson(R"({"id": 3, "file_name": "a.png", "view_url": "https://v"})")).toJson();
    EXPECT_FALSE(json.contains("description"));
    EXPECT_FALSE(json.contains("unit_id"));
    EXPECT_FALSE(json.contains("view_url"));
    EXPECT_EQ(json.value("is_public"), QJsonValue(false));
    EXPECT_EQ(json.value("is_profile_photo"), QJsonValue(false));
    EXPECT_EQ(json.value("file_name").toString(), "a.png");
}

TEST(PropertyFileListResponse, FindsTheListWhereverTheAnswerPutsIt)
{
    const QList<QPair<const char*, int>> cases{
        {R"({"data": [{"id": 1}, "x", 3]})", 1},
        {R"({"data": {"files": [{"id": 1}, {"id": 2}]}})", 2},
        {R"({"data": {"data": [{"id": 1}]}})", 1},
        {R"({"data": 5})", 0},
        {R"({"data": "x"})", 0},
        {R"({"data": null})", 0},
        {R"({"success": true, "message": "ok", "count": 0})", 0},
    };
    for (const auto& [text, n] : cases)
        EXPECT_EQ(PropertyFileListResponse::fromJson(fileJson(text)).files.size(), n) << text;
    EXPECT_THROW(PropertyFileListResponse::fromJson(fileJson(R"({"data": [{"file_name": 1}]})")), JsonTypeError);
    EXPECT_THROW(PropertyFileListResponse::fromJson(fileJson(R"({"message": 3, "data": []})")), JsonTypeError);
}

TEST(PropertyFilesApiService, SendsTheUnitRuleAndTheCategory)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/properties/files/get-property-files",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonArray{QJsonObject{{"id", 9}}}}}));
    PropertyFilesApiService api(HttpHelper(server.baseUrl()));
    struct Case {
        std::optional<qint64> unit;
        std::optional<QString> category;
        QByteArray query;
    };
    const QList<Case> cases{
        {std::nullopt, std::nullopt, "property_id=12&unit_id=null"},
        {-1, std::nullopt, "property_id=12"},
        {0, std::nullopt, "property_id=12"},
        {7, QString("image"), "property_id=12&unit_id=7&file_category=image"},
        {std::nullopt, QString(""), "property_id=12&unit_id=null"},
    };
    for (const Case& c : cases) {
        server.clear();
        const auto answer = runTask(api.getPropertyFiles(12, c.unit, c.category));
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].rawQuery, c.query);
        EXPECT_EQ(answer.files.size(), 1);
    }
}

TEST(PropertyFilesApiService, AFailingStatusRaisesTheServersMessage)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/properties/files/get-property-files",
              FixtureResponse::json(404, QJsonObject{{"success", false}, {"message", "Property not found"}}));
    PropertyFilesApiService api(HttpHelper(server.baseUrl()));
    try {
        runTask(api.getPropertyFiles(3, std::nullopt));
        FAIL() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.text(), "Property not found");
    }
}
