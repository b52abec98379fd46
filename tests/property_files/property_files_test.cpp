/*
 * Checks how property file records and server answers are read from JSON, which requests the API
 * service sends, and how files are grouped and named for display. The parsing tests feed literal
 * JSON straight into the fromJson functions; the service tests run each call against a local
 * server and compare method, path, query and body with a table. Two kinds of failure are kept
 * apart throughout: a JsonTypeError for a value of the wrong type, and an AppException whose text
 * is meant for the user. Each service test builds its own server and service, so no state passes
 * between them.
 */
#include "foundation/app_exception.h"
#include "foundation/strict_json.h"
#include "services/property_files/property_files_api_service.h"
#include "records/property_files/property_file.h"
#include "property_files/models/property_file_groups.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
// Text that is not valid JSON, or not an object, gives an empty object without complaint, so a
// slip in a literal behaves like "{}".
QJsonObject fileJson(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}
}

TEST(PropertyFile, ReadsSnakeCaseThenCamelCaseAndTolerantNumbersAndFlags)
{
    // A null under the snake_case name counts as missing, so fileName supplies the name. The id
    // may be text, the flag "Yes " is trimmed and compared without case, and the size in bytes
    // becomes megabytes: 5242880 / 1048576 = 5.0.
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

    // The camelCase names alone work as well, and a size given as text is converted in the same
    // way: 2097152 bytes are 2.0 MB.
    const PropertyFile g = PropertyFile::fromJson(fileJson(R"({"fileSize": "2097152", "isProfilePhoto": true})"));
    EXPECT_DOUBLE_EQ(g.fileSizeMb.value(), 2.0);
    EXPECT_TRUE(g.isProfilePhoto);
    // A missing size stays empty and does not become 0, so a display can tell unknown from tiny.
    EXPECT_FALSE(PropertyFile::fromJson({}).fileSizeMb.has_value());
    // The tolerance covers numbers and flags; a number where text belongs is an error.
    EXPECT_THROW(PropertyFile::fromJson(fileJson(R"({"file_name": 12})")), JsonTypeError);
}

TEST(PropertyFile, TolerantFlagTable)
{
    // Numbers count as true when they are not zero. Text counts as true when it reads "true",
    // "yes" or "1" after trimming and without regard to case, so "on" is false. Null and arrays
    // are false and raise nothing.
    const QList<QPair<QJsonValue, bool>> cases{
        {true, true},          {false, false},        {1, true},         {0, false},           {2.5, true},
        {QString("true"), true}, {QString(" YES "), true}, {QString("1"), true}, {QString("no"), false},
        {QString("on"), false}, {QString(""), false},  {QJsonValue(QJsonValue::Null), false}, {QJsonArray{}, false},
    };
    // The value is wrapped in an array for the failure text because a QJsonDocument holds an array
    // or an object, not a bare value.
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(PropertyFile::tryParseBool(value), expected) << QJsonDocument(QJsonArray{value}).toJson().constData();
}

TEST(PropertyFile, WritesSnakeCaseWithoutEmptyEntriesButAlwaysTheFlags)
{
    // The view address is read but never written back, and empty entries are left out. The two
    // flags are written even when the input had none, with false as their default.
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
    // The list may be data itself, or sit under files or data inside it. Entries that are not
    // objects are skipped, so [{"id": 1}, "x", 3] gives one file, and data of another kind gives
    // an empty list.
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
    // Leniency ends inside an entry: a bad field in one file fails the whole answer and does not
    // drop that file silently.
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
    // No unit is sent as unit_id=null, while zero or a negative number leaves the parameter out;
    // the two are different questions to the server. An empty category is treated like none.
    const QList<Case> cases{
        {std::nullopt, std::nullopt, "property_id=12&unit_id=null"},
        {-1, std::nullopt, "property_id=12"},
        {0, std::nullopt, "property_id=12"},
        {7, QString("image"), "property_id=12&unit_id=7&file_category=image"},
        {std::nullopt, QString(""), "property_id=12&unit_id=null"},
    };
    for (const Case& c : cases) {
        // Clears the recorded requests but keeps the handler, so each case sees its own single
        // request.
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
    // Written out with a catch because the text matters as well as the type; FAIL covers the case
    // where nothing is thrown.
    try {
        runTask(api.getPropertyFiles(3, std::nullopt));
        FAIL() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.text(), "Property not found");
    }
}

TEST(PropertyFileUploadInfo, AndDownloadLinkReadTheirFallbacks)
{
    struct Case {
        const char* what;
        const char* json;
        std::optional<QString> url;
        std::optional<QString> confirmKey; // "s3_key" of confirmData
        // When set, reading must raise a JsonTypeError, and the expected url and key are not
        // looked at.
        bool fails;
    };
    // The address is taken from signed_url, then presigned_url, then url, and a null is passed
    // over. A nested confirmation object replaces the top-level data entirely: with "s3_key":
    // "top" outside and just an upload_id inside, no key is found.
    const QList<Case> upload{
        {"signed_url wins over url", R"({"signed_url": "https://a", "url": "https://b", "s3_key": "k"})", QString("https://a"),
         QString("k"), false},
        {"presigned_url", R"({"signed_url": null, "presigned_url": "https://p"})", QString("https://p"), std::nullopt, false},
        {"url alone", R"({"url": "https://u"})", QString("https://u"), std::nullopt, false},
        {"nested confirmation is confirmData", R"({"url": "https://u", "s3_key": "top",
            "data_to_send_to_confirm_upload": {"upload_id": "9"}})", QString("https://u"), std::nullopt, false},
        {"nested key", R"({"data_to_send_to_confirm_upload": {"s3_key": "n"}})", std::nullopt, QString("n"), false},
        {"nested not an object", R"({"data_to_send_to_confirm_upload": "x"})", std::nullopt, std::nullopt, true},
        {"key not text", R"({"key": 5})", std::nullopt, std::nullopt, true},
        {"upload id not text", R"({"data_to_send_to_confirm_upload": {"upload_id": 3}})", std::nullopt, std::nullopt, true},
        {"address not text", R"({"signed_url": 4})", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : upload) {
        if (c.fails) {
            EXPECT_THROW(PropertyFileUploadInfo::fromJson(fileJson(c.json)), JsonTypeError) << c.what;
            continue;
        }
        const PropertyFileUploadInfo info = PropertyFileUploadInfo::fromJson(fileJson(c.json));
        EXPECT_EQ(info.uploadUrl, c.url) << c.what;
        // A missing key reads as undefined, which is not a string and so compares as no key.
        const QJsonValue key = info.confirmData.value("s3_key");
        EXPECT_EQ(key.isString() ? std::optional<QString>(key.toString()) : std::nullopt, c.confirmKey) << c.what;
    }

    struct LinkCase {
        const char* what;
        const char* json;
        std::optional<QString> url;
        std::optional<qint64> expires;
        bool fails;
    };
    // The address is looked for at the top level, then inside data, then under url. Reading stops
    // at the first hit, which is why "data": "x" raises an error when nothing stands above it but
    // goes unnoticed next to a download_url. A lifetime given as text, "600", becomes 600.
    const QList<LinkCase> links{
        {"top level", R"({"download_url": "https://d", "expires_in": 3600})", QString("https://d"), 3600, false},
        {"nested with a text lifetime", R"({"data": {"downloadUrl": "https://n", "expiresIn": "600"}})", QString("https://n"),
         600, false},
        {"url alone", R"({"url": "https://u"})", QString("https://u"), std::nullopt, false},
        {"nested beats url", R"({"data": {"download_url": "https://n"}, "url": "https://u"})", QString("https://n"),
         std::nullopt, false},
        {"nested not an object", R"({"data": "x"})", std::nullopt, std::nullopt, true},
        {"nested not reached", R"({"download_url": "https://d", "expires_in": 1, "data": "x"})", QString("https://d"), 1, false},
    };
    for (const LinkCase& c : links) {
        if (c.fails) {
            EXPECT_THROW(PropertyFileDownloadLink::fromJson(fileJson(c.json)), JsonTypeError) << c.what;
            continue;
        }
        const PropertyFileDownloadLink link = PropertyFileDownloadLink::fromJson(fileJson(c.json));
        EXPECT_EQ(link.downloadUrl, c.url) << c.what;
        EXPECT_EQ(link.expiresIn, c.expires) << c.what;
    }
}

TEST(PropertyFilesApiService, RequestTable)
{
    FixtureHttpServer server;
    // Lists answer with an array under data and single-file calls with an object, since the
    // service reads the two differently.
    const QJsonObject listed{{"success", true}, {"data", QJsonArray{QJsonObject{{"id", 9}}}}};
    const QJsonObject done{{"success", true}, {"data", QJsonObject{{"id", 9}}}};
    server.on("GET", "/api/landlord/properties/5/files", FixtureResponse::json(200, listed));
    server.on("GET", "/api/tenant/tenants/get-my/properties/5/files", FixtureResponse::json(200, listed));
    server.on("POST", "/api/agent/properties/files/generate-upload-url",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"signed_url", "https://s"}}}}));
    server.on("POST", "/api/agent/properties/files/confirm-upload", FixtureResponse::json(200, done));
    server.on("DELETE", "/api/agent/properties/files/delete-file/9", FixtureResponse::json(200, done));
    server.on("PUT", "/api/agent/properties/files/toggle/9", FixtureResponse::json(200, done));
    server.on("GET", "/api/agent/properties/files/download-file/9",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"download_url", "https://d"}}}}));
    PropertyFilesApiService api(HttpHelper(server.baseUrl()));

    // Unit, description and the profile flag are left at their defaults. The expected bodies then
    // show that the first two are omitted while the flag is sent as false.
    PropertyFileUploadRequest upload{.propertyId = 12, .fileName = "lease.pdf", .fileType = "application/pdf",
                                     .fileSize = 2048, .isPublic = true};
    // An empty query is compared and means that none may be sent, whereas an empty body means that
    // the body is not checked.
    struct Case {
        const char* what;
        std::function<void()> call;
        QString method;
        QString path;
        QByteArray query;
        QJsonObject body;
    };
    // The unit rule is the same for landlords and tenants: no value sends unit_id=null, 0 asks for
    // every file with no parameter, and 3 sends unit_id=3. A confirmation repeats the file name as
    // original_file_name, a toggle sends just the flag that was given, and a download link is
    // requested for 3600 seconds unless told otherwise.
    const QList<Case> cases{
        {"landlord list without a unit", [&] { runTask(api.getLandlordPropertyFiles(5, std::nullopt)); }, "GET",
         "/api/landlord/properties/5/files", "unit_id=null", {}},
        {"landlord list of every file", [&] { runTask(api.getLandlordPropertyFiles(5, 0)); }, "GET",
         "/api/landlord/properties/5/files", "", {}},
        {"tenant list of a unit", [&] { runTask(api.getTenantPropertyFiles(5, 3)); }, "GET",
         "/api/tenant/tenants/get-my/properties/5/files", "unit_id=3", {}},
        {"upload address without unit or description",
         [&] { runTask(api.generatePropertyFileUploadUrl(upload)); }, "POST", "/api/agent/properties/files/generate-upload-url", "",
         QJsonObject{{"property_id", 12}, {"file_name", "lease.pdf"}, {"file_type", "application/pdf"}, {"file_size", 2048},
                     {"is_public", true}, {"is_profile_photo", false}}},
        {"confirmation", [&] { runTask(api.confirmPropertyFileUpload(upload, "property-files/1")); }, "POST",
         "/api/agent/properties/files/confirm-upload", "",
         QJsonObject{{"property_id", 12}, {"file_name", "lease.pdf"}, {"original_file_name", "lease.pdf"},
                     {"s3_key", "property-files/1"}, {"file_size", 2048}, {"file_type", "application/pdf"},
                     {"is_public", true}, {"is_profile_photo", false}}},
        {"delete", [&] { runTask(api.deletePropertyFile(9)); }, "DELETE", "/api/agent/properties/files/delete-file/9", "", {}},
        {"one flag", [&] { runTask(api.togglePropertyFileFlags(9, std::nullopt, true)); }, "PUT",
         "/api/agent/properties/files/toggle/9", "", QJsonObject{{"is_public", true}}},
        {"download link for an hour", [&] { runTask(api.downloadPropertyFile(9)); }, "GET",
         "/api/agent/properties/files/download-file/9", "expires_in=3600", {}},
    };
    for (const Case& c : cases) {
        server.clear();
        c.call();
        // Exactly one request per call, so the service must not add a follow-up of its own.
        ASSERT_EQ(server.requestCount(), 1) << c.what;
        const RecordedRequest r = server.lastRequest();
        EXPECT_EQ(r.method, c.method) << c.what;
        EXPECT_EQ(r.path, c.path) << c.what;
        EXPECT_EQ(r.rawQuery, c.query) << c.what;
        // QJsonObject compares without regard to the order of keys, so order is checked separately
        // after the loop.
        if (!c.body.isEmpty()) {
            EXPECT_EQ(r.jsonBody(), c.body) << c.what;
            // Integers and flags travel as JSON numbers and booleans.
            EXPECT_TRUE(r.jsonBody().value("file_size").isDouble() || !c.body.contains("file_size")) << c.what;
        }
    }

    // Key order, the description and the unit.
    EXPECT_EQ(FormBody::keysOf(PropertyFilesApiService::uploadUrlBody(upload)),
              QStringList({"property_id", "file_name", "file_type", "file_size", "is_public", "is_profile_photo"}));
    // A copy, so the request used by the table keeps its unit and description unset.
    PropertyFileUploadRequest spaced = upload;
    spaced.unitId = 7;
    spaced.description = "   ";
    const FormBody::Body body = PropertyFilesApiService::uploadUrlBody(spaced);
    // The first six keys are fixed; skipping them leaves the optional ones, which are appended at
    // the end with the unit before the description.
    EXPECT_EQ(FormBody::keysOf(body).mid(6), QStringList({"unit_id", "description"}));
    // A description of blanks is sent as it is, neither trimmed nor dropped.
    EXPECT_EQ(body.at(7).second, QJsonValue("   "));
    EXPECT_EQ(FormBody::keysOf(PropertyFilesApiService::confirmBody(spaced, "k")),
              QStringList({"property_id", "file_name", "original_file_name", "s3_key", "file_size", "file_type", "is_public",
                           "is_profile_photo", "unit_id", "description"}));
    EXPECT_EQ(FormBody::keysOf(PropertyFilesApiService::flagsBody(true, false)), QStringList({"is_public", "is_profile_photo"}));
    // With neither flag given there is nothing to send, and the body is empty.
    EXPECT_TRUE(PropertyFilesApiService::flagsBody(std::nullopt, std::nullopt).isEmpty());
}

TEST(PropertyFilesApiService, SuccessRules)
{
    FixtureHttpServer server;
    PropertyFilesApiService api(HttpHelper(server.baseUrl()));
    // Runs a call and returns the text of its AppException, or a marker when it succeeds, so each
    // rule below fits on one line.
    auto failureOf = [](auto task) -> QString {
        try {
            runTask(std::move(task));
        } catch (const AppException& e) {
            return e.text();
        }
        return QStringLiteral("(no failure)");
    };
    const QString address = "/api/agent/properties/files/generate-upload-url";
    const QString link = "/api/agent/properties/files/download-file/4";
    // Success has to be the boolean true; the text "true" is refused even though a usable address
    // is present. As the answer holds no error text, the service's own message is raised.
    server.on("POST", address, FixtureResponse::json(200, QByteArray(R"({"success": "true", "data": {"url": "https://u"}})")));
    EXPECT_EQ(failureOf(api.generatePropertyFileUploadUrl({})), "Failed to generate upload URL");
    // When the server gives a reason, it takes the place of the service's own text.
    server.on("POST", address, FixtureResponse::json(200, QByteArray(R"({"success": false, "error": "Quota reached"})")));
    EXPECT_EQ(failureOf(api.generatePropertyFileUploadUrl({})), "Quota reached");
    server.on("GET", link, FixtureResponse::json(200, QByteArray(R"({"success": false, "error": "File is gone"})")));
    EXPECT_EQ(failureOf(api.downloadPropertyFile(4)), "File is gone");
    // Data that is null means that there is no link, which is reported to the user; data of a
    // wrong type, as in the next answer, is a JsonTypeError.
    server.on("GET", link, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": null})")));
    EXPECT_EQ(failureOf(api.downloadPropertyFile(4)), "Failed to get download URL");
    server.on("GET", link, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": [1]})")));
    EXPECT_THROW(runTask(api.downloadPropertyFile(4)), JsonTypeError);

    // Confirm, delete and flags hand the envelope on; the controller reads its success.
    server.on("DELETE", "/api/agent/properties/files/delete-file/4",
              FixtureResponse::json(200, QByteArray(R"({"success": false, "message": "File is locked"})")));
    const ApiResponse<QJsonObject> refused = runTask(api.deletePropertyFile(4));
    // A refused delete does not throw, so the caller has to test success itself. An absent value
    // counts as not successful too.
    EXPECT_NE(refused.success, std::optional<bool>(true));
    EXPECT_EQ(refused.message, QString("File is locked"));
}

TEST(PropertyFileGroups, DatesHeadersSizesAndSaveNames)
{
    // Builds a file with just the two fields that matter for grouping.
    auto file = [](qint64 id, std::optional<QString> created) {
        PropertyFile f;
        f.id = id;
        f.createdAt = std::move(created);
        return f;
    };
    // A fixed day, so "Today" and "Yesterday" do not depend on when the test runs.
    const QDate today(2025, 3, 7);
    // A time with an offset is moved to UTC before its day is taken: 23:30 at -02:00 on the 6th is
    // 01:30 on the 7th, and 01:00 at +03:00 on the 7th is 22:00 on the 6th. File 3 has no offset
    // and keeps the day as written.
    const QList<PropertyFile> files{
        file(1, QString("2025-03-07T09:00:00Z")),      file(2, QString("2025-03-06T23:30:00-02:00")), // the 7th in UTC
        file(3, QString("2025-03-06T23:30:00")),       file(4, std::nullopt),
        file(5, QString("2025-03-05T08:00:00.250Z")),  file(6, QString("not a date")),
        file(7, QString("2025-03-07T01:00:00+03:00")), // the 6th in UTC
    };
    const QList<PropertyFileGroups::Group> groups = PropertyFileGroups::byDate(files);
    // Each group is flattened to its header and ids, so one comparison covers grouping, order and
    // wording.
    QStringList seen;
    for (const PropertyFileGroups::Group& g : groups) {
        QStringList ids;
        for (const PropertyFile& f : g.files)
            ids << QString::number(*f.id);
        seen << PropertyFileGroups::header(g.date, today) + ":" + ids.join(',');
    }
    // Dated groups run from the newest day back, and undated ones come last even though file 4
    // precedes file 5 in the input. A missing date and an unreadable one share that group. Older
    // days are written day first, so 05/03/2025 is the 5th of March.
    EXPECT_EQ(seen, QStringList({"Today:1,2", "Yesterday:3,7", "05/03/2025:5", "Undated:4,6"}));

    PropertyFile sized;
    EXPECT_EQ(PropertyFileGroups::sizeText(sized), "N/A");
    // One decimal here, rounded: 1.26 becomes 1.3.
    sized.fileSizeMb = 1.26;
    EXPECT_EQ(PropertyFileGroups::sizeText(sized), "1.3 MB");

    // Characters that file systems reserve are replaced one for one, so <x>|"y".png becomes
    // _x___y_.png. Runs of blanks and tabs shrink to one space, a name with nothing left becomes
    // "download", and a path such as ..\..\evil.sh loses its separators and leading dots.
    const QList<QPair<QString, QString>> names{
        {"Lease: May/June.pdf", "Lease_ May_June.pdf"}, {"?", "_"}, {"   ", "download"}, {"", "download"},
        {"a\t\tb  c.txt", "a b c.txt"}, {"..\\..\\evil.sh", "_._evil.sh"}, {"<x>|\"y\".png", "_x___y_.png"},
    };
    for (const auto& [in, out] : names)
        EXPECT_EQ(PropertyFileGroups::saveName(in), out) << in.toStdString();
}
