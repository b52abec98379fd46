/*
 * Checks the controller that lists, uploads, changes and links property files, with one local HTTP
 * server playing both the API and the file storage. An upload runs in three requests: ask the API
 * for a signed address, PUT the bytes there, then confirm to the API, after which the list is
 * loaded again. The cases script the answers, run the controller's coroutines on the event loop,
 * and compare recorded requests and shown messages. Filters given to one load stay in the
 * controller and shape later reloads, so the order of calls within a case matters.
 */
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "services/property_files/property_files_api_service.h"
#include "property_files/controllers/property_files_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kList = "/api/agent/properties/files/get-property-files";
const QString kAddress = "/api/agent/properties/files/generate-upload-url";
const QString kConfirm = "/api/agent/properties/files/confirm-upload";
// The storage path lives on the same server as the API, so its PUT requests are recorded with the
// rest.
const QString kBucket = "/bucket/property-files/12/lease.pdf";

struct FilesFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<PropertyFilesController> controller;

    // The service is registered before the controller is created, so it is there when the
    // controller needs it. The default list holds three files, of which only number 2 has a
    // unit_id. That gives one unit file and two property files.
    FilesFixture()
    {
        Registry::instance().put(new PropertyFilesApiService(HttpHelper(server.baseUrl())));
        server.on("GET", kList, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": [
            {"id": 1, "file_category": "document"}, {"id": 2, "unit_id": 7}, {"id": 3}]})")));
        controller = std::make_unique<PropertyFilesController>();
    }
    // The controller goes first, while the services it works with are still registered. Only then
    // is the registry emptied for the next case.
    ~FilesFixture()
    {
        controller.reset();
        Registry::instance().reset();
    }
    // Compares the path alone, in order of arrival. Method and query are ignored, so a list load
    // is found whatever filters it carries.
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.path == path)
                out.append(r);
        return out;
    }
    // The signature sits in the query, so the PUT is still found under kBucket.
    QString signedAddress() const { return server.baseUrl() + kBucket + "?signature=abc"; }
    void answerAddress(const QJsonObject& data)
    {
        server.on("POST", kAddress, FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}}));
    }
    // A complete answer: the address for the PUT, and the nested object whose s3_key must come
    // back in the confirmation.
    QJsonObject addressWithKey() const
    {
        return QJsonObject{{"signed_url", signedAddress()},
                           {"data_to_send_to_confirm_upload", QJsonObject{{"upload_id", "u1"}, {"s3_key", "property-files/12/k"}}}};
    }
    // Writes a real file, because the controller reads the bytes from the path. The default
    // content is 14 bytes long, the number expected later as file_size. The unit is 7, the same as
    // in the filters set by the upload cases.
    PropertyFilesController::Upload upload(const QByteArray& bytes = "%PDF-1.4 lease", const QString& name = "lease.pdf")
    {
        const QString path = testDataDir() + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        return {.file = {.name = name, .path = path}, .isPublic = true, .propertyId = 12, .unitId = 7};
    }
};

} // namespace

TEST(PropertyFilesController, RemembersTheFiltersItIsGiven)
{
    FilesFixture f;
    struct Step {
        std::optional<qint64> unit;
        std::optional<QString> category;
        QByteArray query;
    };
    // The steps build on each other. No value keeps the remembered filter: the third step still
    // sends unit_id=7. A value replaces it, -1 drops the unit, and an empty string drops the
    // category, so the last step is back to the property alone.
    const QList<Step> steps{
        {std::nullopt, std::nullopt, "property_id=12"},
        {7, std::nullopt, "property_id=12&unit_id=7"},
        {std::nullopt, std::nullopt, "property_id=12&unit_id=7"},
        {std::nullopt, QString("image"), "property_id=12&unit_id=7&file_category=image"},
        {-1, std::nullopt, "property_id=12&file_category=image"},
        {std::nullopt, QString(""), "property_id=12"},
    };
    for (const Step& s : steps) {
        // Forgets the recorded requests but keeps the scripted answers, so each step must show
        // exactly one request.
        f.server.clear();
        runTask(f.controller->loadPropertyFiles(12, s.unit, s.category));
        ASSERT_EQ(f.server.requestCount(), 1);
        EXPECT_EQ(f.server.lastRequest().rawQuery, s.query);
    }
    EXPECT_EQ(f.controller->files()->size(), 3);
    EXPECT_EQ(f.controller->propertyFiles()->size(), 2);
    EXPECT_EQ(f.controller->unitFiles()->size(), 1);
    // Loading files for property 12 does not make it the controller's current property. Only
    // setPropertyId below does that.
    EXPECT_FALSE(f.controller->propertyId().has_value());

    f.server.clear();
    // Setting the property starts a load by itself, so the case waits for both the request and its
    // end.
    f.controller->setPropertyId(12);
    ASSERT_TRUE(spinUntil([&] { return f.server.requestCount() == 1 && !f.controller->isLoading(); }));
    EXPECT_EQ(f.controller->propertyId(), 12);
}

TEST(PropertyFilesController, OnlyTheNewestLoadWritesAndAFailureKeepsItsText)
{
    FilesFixture f;
    // The first answer comes last.
    f.server.on("GET", kList, [](const RecordedRequest& r) {
        // The answer depends on the query: unit 7 gets one file at once, while a load without that
        // unit gets two files after 300 ms.
        FixtureResponse answer = FixtureResponse::json(
            200, r.queryValue("unit_id") == "7" ? QByteArray(R"({"data": [{"id": 70, "unit_id": 7}]})")
                                                : QByteArray(R"({"data": [{"id": 1}, {"id": 2}]})"));
        if (r.queryValue("unit_id") != "7")
            answer.delayMs = 300;
        return answer;
    });
    // A QCoro task starts running when it is called, so the request goes out now. The task is kept
    // in order to be finished further down.
    QCoro::Task<void> first = f.controller->loadPropertyFiles(12);
    // The first request must have reached the server before the second load starts, or the order
    // of the two would be open.
    ASSERT_TRUE(f.server.waitForRequests(1));
    runTask(f.controller->loadPropertyFiles(12, 7, QString()));
    // The newest load decides the loading mark: it is down although the first answer is still on
    // its way.
    EXPECT_FALSE(f.controller->isLoading());
    ASSERT_EQ(f.controller->files()->size(), 1);
    // The late answer to the first load changes nothing.
    QSignalSpy changed(f.controller.get(), &PropertyFilesController::filesChanged);
    // Runs the outdated load to its end. It must neither emit filesChanged nor bring back its own
    // two files.
    runTask(std::move(first));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(f.controller->files()->at(0).id, 70);
    EXPECT_FALSE(f.controller->isLoading());

    // A failed load empties the list and keeps the server's text in loadError(). It does not show
    // an error message through the bridge.
    f.server.on("GET", kList, FixtureResponse::json(500, QJsonObject{{"message", "Database unavailable"}}));
    runTask(f.controller->loadPropertyFiles(12));
    EXPECT_TRUE(f.controller->files()->isEmpty());
    EXPECT_EQ(f.controller->loadError(), "Database unavailable");
    EXPECT_EQ(f.ui.count("error"), 0);
    EXPECT_FALSE(f.controller->isLoading());
}

TEST(PropertyFilesController, UploadTable)
{
    // Each case scripts the answers and then tells how far the upload should get: puts counts
    // requests to the storage, confirms counts confirmations. With 1 and 0 it stopped between the
    // two.
    struct Case {
        const char* what;
        std::function<void(FilesFixture&)> script;
        bool result;
        int puts;
        int confirms;
        QString error;
        QString title;
    };
    const QList<Case> cases{
        {"no address", [](FilesFixture& f) { f.answerAddress({{"data_to_send_to_confirm_upload", QJsonObject{}}}); }, false, 0, 0,
         "Upload URL was not provided by the server.", "Upload Error"},
        {"storage refuses", [](FilesFixture& f) {
             // The storage answers in plain text, so the message carries the status code and not
             // the body "denied".
             f.answerAddress(f.addressWithKey());
             f.server.on("PUT", kBucket, FixtureResponse::text(403, "denied"));
         }, false, 1, 0, "Failed to upload file to storage: 403", "Upload Failed"},
        {"nested confirmation without its key", [](FilesFixture& f) {
             // Once the nested object exists, the key is taken from there alone. The "top" values
             // beside it do not fill the gap, and the upload stops after the PUT and before the
             // confirmation.
             f.answerAddress({{"signed_url", f.signedAddress()}, {"s3_key", "top"}, {"key", "top"},
                              {"data_to_send_to_confirm_upload", QJsonObject{{"upload_id", "u1"}}}});
             f.server.on("PUT", kBucket, FixtureResponse::text(200, ""));
         }, false, 1, 0, "S3 key was not provided by the server.", "Upload Error"},
        {"confirmation refused", [](FilesFixture& f) {
             f.answerAddress(f.addressWithKey());
             f.server.on("PUT", kBucket, FixtureResponse::text(200, ""));
             // The status is 200, yet success is false in the body, and that counts as a refusal.
             // The server's message is passed on behind a fixed opening.
             f.server.on("POST", kConfirm, FixtureResponse::json(200, QByteArray(R"({"success": false, "message": "Upload expired"})")));
         }, false, 1, 1, "An error occurred while uploading: Upload expired", "Upload Error"},
        {"an address that is neither https nor loopback", [](FilesFixture& f) {
             // Plain http to another host is turned down before any bytes leave, so puts is 0. The
             // fixture's own address is also plain http but passes.
             f.answerAddress({{"signed_url", "http://storage.example.com/b/k"}, {"s3_key", "k"}});
         }, false, 0, 0, "An error occurred while uploading: The storage address from the server is not a secure address.",
         "Upload Error"},
        {"stored and confirmed", [](FilesFixture& f) {
             f.answerAddress(f.addressWithKey());
             f.server.on("PUT", kBucket, FixtureResponse::text(200, ""));
             f.server.on("POST", kConfirm, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"id": 40}})")));
         }, true, 1, 1, "", ""},
    };
    for (const Case& c : cases) {
        // Every case gets a new server, bridge and controller, so neither filters nor messages
        // carry over.
        FilesFixture f;
        f.controller->setPropertyId(12);
        ASSERT_TRUE(spinUntil([&] { return !f.controller->isLoading(); }));
        // Sets the filters that the reload after a successful upload must repeat.
        runTask(f.controller->loadPropertyFiles(12, 7, QString("document")));
        c.script(f);
        // Drops the two list loads made so far. From here on, a request to kList can only be a
        // reload caused by the upload.
        f.server.clear();
        EXPECT_EQ(runTask(f.controller->uploadFile(f.upload())), c.result) << c.what;
        EXPECT_EQ(f.requestsTo(kBucket).size(), c.puts) << c.what;
        EXPECT_EQ(f.requestsTo(kConfirm).size(), c.confirms) << c.what;
        // On every way out, including the failures, each loading notice must have been taken down
        // again.
        EXPECT_EQ(f.ui.count("loading"), f.ui.count("hideLoading")) << c.what;
        if (c.result) {
            EXPECT_EQ(f.ui.messages("success"), QStringList{"File uploaded successfully"}) << c.what;
            const auto reloads = f.requestsTo(kList);
            ASSERT_EQ(reloads.size(), 1) << c.what;
            EXPECT_EQ(reloads[0].rawQuery, "property_id=12&unit_id=7&file_category=document");
            const RecordedRequest put = f.requestsTo(kBucket).at(0);
            EXPECT_EQ(put.header("content-type"), "application/pdf");
            // The signed address carries its own permission in the query, so the API's
            // authorization header must not travel to the storage.
            EXPECT_TRUE(put.header("authorization").isEmpty());
            EXPECT_EQ(put.body, "%PDF-1.4 lease");
            EXPECT_EQ(f.requestsTo(kConfirm).at(0).jsonBody().value("s3_key").toString(), "property-files/12/k");
            // "%PDF-1.4 lease" has 14 bytes, and the API is told this size when the address is
            // requested.
            EXPECT_EQ(f.requestsTo(kAddress).at(0).jsonBody().value("file_size").toInt(), 14);
        } else {
            // A failure shows exactly one error and leaves the list alone, as nothing was stored
            // that it could show.
            ASSERT_EQ(f.ui.count("error"), 1) << c.what;
            EXPECT_EQ(f.ui.shown.last().message, c.error) << c.what;
            EXPECT_EQ(f.ui.shown.last().title, c.title) << c.what;
            EXPECT_TRUE(f.requestsTo(kList).isEmpty()) << c.what;
        }
    }
}

TEST(PropertyFilesController, AnUnreadableFileAsksNothingAndTypesFollowTheExtension)
{
    FilesFixture f;
    // This file is never written. The read fails before the address is requested, so the server
    // sees nothing.
    PropertyFilesController::Upload missing{.file = {.name = "gone.pdf", .path = testDataDir() + "/gone.pdf"}, .propertyId = 12};
    EXPECT_FALSE(runTask(f.controller->uploadFile(missing)));
    EXPECT_EQ(f.server.requestCount(), 0);
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Unable to read selected file. Please try again."});
    EXPECT_EQ(f.ui.shown.last().title, "File Error");

    // The extension decides without regard to case. An unknown extension, or a name without one,
    // falls back to application/octet-stream.
    EXPECT_EQ(PropertyFilesController::resolveMimeType("lease.pdf"), "application/pdf");
    EXPECT_EQ(PropertyFilesController::resolveMimeType("photo.PNG"), "image/png");
    EXPECT_EQ(PropertyFilesController::resolveMimeType("notes.qzx9"), "application/octet-stream");
    EXPECT_EQ(PropertyFilesController::resolveMimeType("lease-scan"), "application/octet-stream");
}

TEST(PropertyFilesController, AStorageThatNeverAnswersEndsOnTheShortenedLimit)
{
    FilesFixture f;
    Durations shorter = Durations::current();
    // The limit becomes 200 ms with nothing added for the file's size. The override is declared
    // after the fixture and so ends before it.
    shorter.uploads.base = std::chrono::milliseconds(200);
    shorter.uploads.perStartedMiB = std::chrono::milliseconds(0);
    const auto restore = Durations::overrideForTesting(shorter);
    f.answerAddress(f.addressWithKey());
    // The storage accepts the request and stays silent, so only the controller's own time limit
    // can end the upload.
    f.server.on("PUT", kBucket, FixtureResponse::never());
    EXPECT_FALSE(runTask(f.controller->uploadFile(f.upload())));
    EXPECT_TRUE(f.requestsTo(kConfirm).isEmpty());
    ASSERT_EQ(f.ui.count("error"), 1);
    EXPECT_EQ(f.ui.shown.last().message, "An error occurred while uploading: The upload to storage timed out.");
    // The storage address has a signature in its query, so it must not turn up in a message the
    // user sees.
    EXPECT_FALSE(f.ui.shown.last().message.contains(f.server.baseUrl()));
}

TEST(PropertyFilesController, ChangesRunOneAtATimeAndReadTheirSuccess)
{
    FilesFixture f;
    f.controller->setPropertyId(12);
    ASSERT_TRUE(spinUntil([&] { return !f.controller->isLoading(); }));
    runTask(f.controller->loadPropertyFiles(12, 7, QString("image")));

    FixtureResponse slow = FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"id": 5}})"));
    // The flag change stays open for 300 ms, long enough for the three calls below to meet it.
    slow.delayMs = 300;
    f.server.on("PUT", "/api/agent/properties/files/toggle/5", slow);
    f.server.clear();
    // Only the second flag is given. No value means that the first one is not being changed.
    QCoro::Task<bool> first = f.controller->toggleFileFlags(5, std::nullopt, true);
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_TRUE(f.controller->isBusy());
    // While the flag change runs, every other change sends nothing.
    EXPECT_FALSE(runTask(f.controller->deleteFile(5)));
    EXPECT_FALSE(runTask(f.controller->fetchDownloadLink(5)).has_value());
    EXPECT_FALSE(runTask(f.controller->toggleFileFlags(5, true, std::nullopt)));
    // Still only the flag change itself: the three refused calls sent no request and returned at
    // once with nothing.
    EXPECT_EQ(f.server.requestCount(), 1);
    EXPECT_TRUE(runTask(std::move(first)));
    // A flag change succeeds without a message, unlike a delete. The single reload repeats the
    // filters set above.
    EXPECT_EQ(f.ui.count("success"), 0);
    const auto reloads = f.requestsTo(kList);
    ASSERT_EQ(reloads.size(), 1);
    EXPECT_EQ(reloads[0].rawQuery, "property_id=12&unit_id=7&file_category=image");

    // The call is wrapped in a function because a task starts when it is created. Stored directly,
    // all three would run before their answers were scripted.
    struct Refusal {
        QString method;
        QString path;
        QByteArray body;
        std::function<QCoro::Task<bool>()> call;
        QString shown;
    };
    // Each answer has status 200 with success false. If the server sends a message, it is shown as
    // it stands; otherwise a fixed text for the action takes its place.
    const QList<Refusal> refusals{
        {"DELETE", "/api/agent/properties/files/delete-file/5", R"({"success": false, "message": "File is locked"})",
         [&] { return f.controller->deleteFile(5); }, "File is locked"},
        {"DELETE", "/api/agent/properties/files/delete-file/5", R"({"success": false})",
         [&] { return f.controller->deleteFile(5); }, "Failed to delete file"},
        {"PUT", "/api/agent/properties/files/toggle/5", R"({"success": false})",
         [&] { return f.controller->toggleFileFlags(5, true, std::nullopt); }, "Failed to update file settings"},
    };
    for (const Refusal& r : refusals) {
        f.ui.shown.clear();
        f.server.clear();
        // Scripting the same method and path again replaces the earlier answer, so the slow flag
        // answer from above no longer applies in the third row.
        f.server.on(r.method, r.path, FixtureResponse::json(200, r.body));
        EXPECT_FALSE(runTask(r.call())) << r.shown.toStdString();
        EXPECT_EQ(f.ui.messages("error"), QStringList{r.shown});
        // A refused change leaves the list as it is, with no reload.
        EXPECT_TRUE(f.requestsTo(kList).isEmpty());
    }

    f.ui.shown.clear();
    f.server.clear();
    f.server.on("DELETE", "/api/agent/properties/files/delete-file/5", FixtureResponse::json(200, QByteArray(R"({"success": true})")));
    EXPECT_TRUE(runTask(f.controller->deleteFile(5)));
    EXPECT_EQ(f.ui.messages("success"), QStringList{"File deleted successfully"});
    EXPECT_EQ(f.ui.messages("loading"), QStringList{"Deleting file..."});
    EXPECT_EQ(f.requestsTo(kList).size(), 1);
}

// An upload has its own mark: delete, flags and the download link run beside
// it, a second upload sends nothing.
TEST(PropertyFilesController, OtherChangesRunWhileAnUploadDoes)
{
    FilesFixture f;
    FixtureResponse slowAddress = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", f.addressWithKey()}});
    // Holding back the first of the upload's three steps keeps the upload open while the other
    // calls run to their end.
    slowAddress.delayMs = 400;
    f.server.on("POST", kAddress, slowAddress);
    f.server.on("PUT", kBucket, FixtureResponse::text(200, "", "text/plain"));
    f.server.on("POST", kConfirm, FixtureResponse::json(200, QByteArray(R"({"success": true})")));
    f.server.on("DELETE", "/api/agent/properties/files/delete-file/5", FixtureResponse::json(200, QByteArray(R"({"success": true})")));
    f.server.on("PUT", "/api/agent/properties/files/toggle/5", FixtureResponse::json(200, QByteArray(R"({"success": true})")));
    f.server.on("GET", "/api/agent/properties/files/download-file/5",
                FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"download_url": "https://d/x"}})")));
    QCoro::Task<bool> upload = f.controller->uploadFile(f.upload());
    // Waits until the address has been requested, so the upload is certainly under way before its
    // marks are read.
    ASSERT_TRUE(spinUntil([&] { return f.requestsTo(kAddress).size() == 1; }));
    ASSERT_TRUE(f.controller->isUploading());
    EXPECT_FALSE(f.controller->isBusy());
    // The second upload is refused without a request, which the unchanged count of one address
    // request confirms.
    EXPECT_FALSE(runTask(f.controller->uploadFile(f.upload())));
    EXPECT_EQ(f.requestsTo(kAddress).size(), 1);
    EXPECT_TRUE(runTask(f.controller->deleteFile(5)));
    EXPECT_TRUE(runTask(f.controller->toggleFileFlags(5, std::nullopt, true)));
    EXPECT_EQ(runTask(f.controller->fetchDownloadLink(5))->downloadUrl, QString("https://d/x"));
    // Still uploading after three finished changes, so they ran beside the upload and did not wait
    // for it. This relies on them ending within the 400 ms delay.
    EXPECT_TRUE(f.controller->isUploading());
    EXPECT_TRUE(runTask(std::move(upload)));
    EXPECT_EQ(f.requestsTo(kConfirm).size(), 1);
    EXPECT_FALSE(f.controller->isUploading());
}

TEST(PropertyFilesController, DownloadLinkWithoutAnAddress)
{
    FilesFixture f;
    f.server.on("GET", "/api/agent/properties/files/download-file/8",
                FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"expires_in": 3600}})")));
    // The call returns nothing, yet downloadLink() keeps the parsed answer. A caller must
    // therefore look at downloadUrl itself and not only at whether a link is present.
    EXPECT_FALSE(runTask(f.controller->fetchDownloadLink(8)).has_value());
    ASSERT_TRUE(f.controller->downloadLink().has_value());
    EXPECT_FALSE(f.controller->downloadLink()->downloadUrl.has_value());
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Download URL was not provided by the server."});
    EXPECT_EQ(f.ui.shown.last().title, "Download Error");
    EXPECT_EQ(f.ui.messages("loading"), QStringList{"Preparing download..."});
    // The busy mark must be down after the failure, or the second attempt below would be refused.
    EXPECT_FALSE(f.controller->isBusy());

    f.server.on("GET", "/api/agent/properties/files/download-file/8",
                FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"download_url": "https://d/x"}})")));
    // The same controller succeeds once the answer holds an address, so the earlier failure leaves
    // nothing behind that blocks it.
    EXPECT_EQ(runTask(f.controller->fetchDownloadLink(8))->downloadUrl, QString("https://d/x"));
}
