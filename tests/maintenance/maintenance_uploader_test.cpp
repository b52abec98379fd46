/*
 * Exercises the attachment uploader against a local HTTP fixture, with the real maintenance API
 * service in between. For each file the flow is a POST for an upload address, a PUT of the bytes
 * to that address, then a POST to confirm, whose answer yields the payload returned to the caller.
 * The fixture constructor registers working answers, and a test overrides single routes before it
 * calls upload or failureOf. Checks then read the server's request log, which starts empty for
 * each test because GoogleTest builds a new fixture object.
 */
#include "foundation/app_exception.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/api/maintenance_attachment_uploader.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

const QByteArray kUpPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
const QByteArray kUpPdf = QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");

// The size comes from the bytes themselves, so the file_size checked in the confirmation can be
// compared with the constant's own size.
MaintenancePickedFile upFile(const QString& name, const QByteArray& bytes) { return {name, bytes.size(), bytes, true}; }

// The back end's two calls, answered by the fixture server through the real service.
class UploaderTest : public ::testing::Test {
protected:
    UploaderTest() : api(HttpHelper(server.baseUrl()))
    {
        server.on("POST", "/api/agent/maintenance/generate-upload-url", [this](const RecordedRequest& r) {
            const QString name = r.jsonBody().value("file_name").toString();
            // The upload address points back at this same server, so the storage PUT lands in the
            // same request log as the API calls.
            QJsonObject data{{"signed_url", server.baseUrl() + "/storage/" + name},
                             {"expires_in", 300},
                             {"data_to_send_to_confirm_upload", QJsonObject{{"upload_id", "u-" + name}, {"file_name", "server"}}}};
            return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}});
        });
        server.on("POST", "/api/agent/maintenance/confirm-upload", [](const RecordedRequest& r) {
            QJsonObject payload{{"file_name", r.jsonBody().value("file_name")}, {"s3_key", "k"}};
            return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"document_payload", payload}}}});
        });
        // Storage PUTs have no route of their own by default and are answered here with 200, which
        // the uploader accepts.
        server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray("{}")); });
    }
    QList<QJsonObject> upload(QList<MaintenancePickedFile> files)
    {
        QStringList visibilities;
        // Visibilities are matched to files by position, so the list gets one entry per file.
        for (int i = 0; i < files.size(); ++i)
            visibilities << "internal";
        AgentMaintenanceApiService* a = &api;
        // The uploader passes name, type, size while the service takes name, size, type, so the
        // lambda has to swap the two middle arguments.
        MaintenanceUploadUrlFn url = [a](QString n, QString t, qint64 s, QJsonValue p, QJsonValue u, QString v) {
            return a->generateMaintenanceUploadUrl(n, s, t, p, u, v);
        };
        MaintenanceConfirmFn confirm = [a](QJsonObject m) { return a->confirmMaintenanceUpload(m); };
        return runTask(MaintenanceAttachmentUploader::uploadFiles(files, visibilities, QJsonValue(4), QJsonValue(), url, confirm));
    }
    QList<RecordedRequest> puts() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "PUT")
                out << r;
        return out;
    }
    void answerGenerate(QJsonObject data)
    {
        server.on("POST", "/api/agent/maintenance/generate-upload-url",
                  FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}}));
    }
    // Returns the AppException text, or the marker "no failure" when the upload succeeds. Another
    // exception type is not caught and fails the test.
    QString failureOf(QList<MaintenancePickedFile> files)
    {
        try {
            upload(files);
        } catch (const AppException& e) {
            return e.text();
        }
        return QString("no failure");
    }

    // Must stay declared before api: members are built in declaration order, and api's initialiser
    // needs the server's base URL.
    FixtureHttpServer server;
    AgentMaintenanceApiService api;
};

TEST_F(UploaderTest, PutsOnlyTheContentTypeAndConfirmsWithTheFilesOwnValues)
{
    // "photo" has no extension, so the image/png expected for it below has to come from its bytes.
    const auto payloads = upload({upFile("quote.pdf", kUpPdf), upFile("photo", kUpPng), upFile("notes", "plain words")});
    ASSERT_EQ(payloads.size(), 3);
    EXPECT_EQ(payloads[0].value("file_name").toString(), QString("quote.pdf"));
    const auto sent = puts();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].header("content-type"), QByteArray("application/pdf"));
    EXPECT_EQ(sent[1].header("content-type"), QByteArray("image/png"));
    EXPECT_EQ(sent[0].body, kUpPdf);
    for (const auto& r : sent) {
        EXPECT_TRUE(r.header("authorization").isEmpty());
        EXPECT_TRUE(r.header("cookie").isEmpty());
    }
    // The first logged request is the address request for quote.pdf. The property is sent as 4,
    // while the null unit is left out of the body instead of being sent as null.
    const auto generate = server.requests().first().jsonBody();
    EXPECT_EQ(generate.value("property_id"), QJsonValue(4));
    EXPECT_FALSE(generate.contains("unit_id"));
    // The confirmation keeps the back end's map and overwrites the file's own keys.
    QList<QJsonObject> confirms;
    for (const auto& r : server.requests())
        if (r.path.endsWith("confirm-upload"))
            confirms << r.jsonBody();
    ASSERT_EQ(confirms.size(), 3);
    // upload_id survives from the back end's map, whereas its file_name "server" is replaced by
    // "quote.pdf".
    EXPECT_EQ(confirms[0].value("upload_id").toString(), QString("u-quote.pdf"));
    EXPECT_EQ(confirms[0].value("file_name").toString(), QString("quote.pdf"));
    EXPECT_EQ(confirms[0].value("file_type").toString(), QString("application/pdf"));
    EXPECT_EQ(confirms[0].value("file_size"), QJsonValue(kUpPdf.size()));
    // With no extension and unrecognised bytes, the type falls back to the generic binary one.
    EXPECT_EQ(MaintenanceAttachmentUploader::mimeTypeOf("blob", QByteArray("\x01\x02\x03", 3)),
              QString("application/octet-stream"));
}

TEST_F(UploaderTest, StorageStatusesOtherThan200And204StopTheBatch)
{
    server.on("PUT", "/storage/a.png", FixtureResponse::json(204, QByteArray()));
    EXPECT_EQ(upload({upFile("a.png", kUpPng)}).size(), 1);
    // 201 is also a success code in HTTP, yet the uploader treats it as a failed upload.
    server.on("PUT", "/storage/b.png", FixtureResponse::json(201, QByteArray("{}")));
    EXPECT_EQ(failureOf({upFile("b.png", kUpPng)}), QString("Failed to upload b.png to storage."));
}

TEST_F(UploaderTest, TheSecondOfThreeFailingLeavesTheFirstConfirmedAndReturnsNothing)
{
    server.on("PUT", "/storage/2.png", FixtureResponse::json(500, QByteArray("{}")));
    EXPECT_EQ(failureOf({upFile("1.png", kUpPng), upFile("2.png", kUpPng), upFile("3.png", kUpPng)}),
              QString("Failed to upload 2.png to storage."));
    int confirms = 0;
    for (const auto& r : server.requests())
        confirms += r.path.endsWith("confirm-upload");
    // Files go one at a time: 1.png is sent and confirmed, 2.png is sent and gets 500, and 3.png
    // is never sent. That leaves one confirmation and two PUTs.
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(puts().size(), 2);
}

TEST_F(UploaderTest, UploadAddressRules)
{
    // Without a signed_url key the uploader uses presigned_url. This answer also lacks the
    // confirmation map, and the upload still completes.
    answerGenerate(QJsonObject{{"presigned_url", server.baseUrl() + "/storage/p.png"}});
    EXPECT_EQ(upload({upFile("p.png", kUpPng)}).size(), 1);
    EXPECT_EQ(puts().last().path, QString("/storage/p.png"));

    // An empty signed_url counts as present, so the usable presigned_url beside it is not tried.
    answerGenerate(QJsonObject{{"signed_url", ""}, {"presigned_url", server.baseUrl() + "/storage/p.png"}});
    EXPECT_EQ(failureOf({upFile("e.png", kUpPng)}), QString("Upload URL was not returned for e.png."));

    // Plain http to another host is refused before anything is sent.
    answerGenerate(QJsonObject{{"signed_url", "http://storage.example.com/x"}});
    // The log already holds the PUT for p.png, so the check compares counts before and after
    // instead of expecting zero.
    const int before = puts().size();
    EXPECT_NE(failureOf({upFile("x.png", kUpPng)}), QString("no failure"));
    EXPECT_EQ(puts().size(), before);
}

TEST_F(UploaderTest, ConfirmationPayloadRules)
{
    // When document_payload is absent, data_to_send_to_create_request is returned in its place.
    server.on("POST", "/api/agent/maintenance/confirm-upload",
              FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"data_to_send_to_create_request", QJsonObject{{"k", 1}}}}}}));
    const auto payloads = upload({upFile("a.png", kUpPng)});
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads[0], QJsonObject({{"k", 1}}));

    // Registering the route again replaces the earlier answer. Here document_payload exists but is
    // empty, which raises an error even though the other key holds data.
    server.on("POST", "/api/agent/maintenance/confirm-upload",
              FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"document_payload", QJsonObject{}},
                                                                          {"data_to_send_to_create_request", QJsonObject{{"k", 1}}}}}}));
    EXPECT_EQ(failureOf({upFile("a.png", kUpPng)}), QString("Upload confirmation did not return a document payload."));
    EXPECT_TRUE(upload({}).isEmpty());
}

} // namespace
