/*
 * Runs the profile picture controller and its service through picking, uploading and deleting,
 * with one fixture server playing both the back end and the storage. An upload is a chain: ask for
 * a signed address, PUT the bytes there, confirm with the ids received, then change the signed-in
 * user; a failing step ends the chain with one error and leaves the user as it was. The registry
 * and the image picker are shared by the whole process, so the fixture registers its own objects
 * and the picker is cleared when it goes. Loops that build several fixtures also reset the
 * registry between rounds.
 */
#include "auth/auth_test_support.h"
#include "foundation/config/durations.h"
#include "foundation/http/http_helper.h"
#include "staff/api/agent_staff_profile_picture_api_service.h"
#include "staff/controllers/agent_staff_profile_picture_controller.h"
#include "support/test_app.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <gtest/gtest.h>

namespace {

using Picker = AgentStaffProfilePictureController;

QJsonObject parse(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// Builds a file of exactly size bytes that starts with the eight-byte PNG signature, so that
// content detection sees an image; the rest is filler. For a size below 8 the result is still the
// 8 signature bytes.
QByteArray pngBytes(int size)
{
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.append(QByteArray(size - bytes.size(), 'a'));
    return bytes;
}

// The file is closed when f goes out of scope, so the bytes are written out by the time the caller
// uses the path. Opening for writing truncates, so a name such as me.png can be reused.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testDataDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Sets up a session, the picture service and the controller, with or without a signed-in user. The
// service is registered before the controller is looked up, so that it is in place when the
// controller needs it.
struct PictureFixture {
    authtest::Session session;
    AgentStaffProfilePictureController* controller = nullptr;

    explicit PictureFixture(bool signedIn = true)
    {
        Registry::instance().put(new AgentStaffProfilePictureApiService(HttpHelper(session.server.baseUrl())));
        if (signedIn) {
            // The user starts with an old picture, so the tests can tell a picture that was kept
            // from one that was replaced or removed.
            QJsonObject user = authtest::userJson();
            user.insert(QStringLiteral("profile_picture"), QStringLiteral("https://cdn.example.com/old.png"));
            session.auth->setCurrentUser(User::fromJson(user));
        }
        Registry::instance().lazyPut<AgentStaffProfilePictureController>();
        controller = &Registry::instance().find<AgentStaffProfilePictureController>();
    }
    // The picker is static and would outlive the fixture, so it is emptied here to keep one test's
    // file out of the next.
    ~PictureFixture() { Picker::setImagePicker({}); }

    void pick(const QString& name, const QByteArray& bytes)
    {
        const QString path = writeFile(name, bytes);
        // Captures belong to the lambda, not to the coroutine frame. An await added before the
        // co_return would need the stored picker to stay alive until the names are read.
        Picker::setImagePicker([name, path]() -> QCoro::Task<std::optional<Picker::PickedFile>> {
            co_return Picker::PickedFile{name, path};
        });
    }

    // Scripts the three answers of a full upload; putStatus makes the storage step fail and
    // confirmAnswer decides how the last step ends. The signed address points back to the same
    // server, so all three requests land in one ordered list.
    void scriptUpload(const QByteArray& confirmAnswer, int putStatus = 200)
    {
        auto& s = session.server;
        const QString signedUrl = s.baseUrl() + QStringLiteral("/storage/pic-1?X-Signature=abc");
        s.on("POST", "/api/agent/staff/profile-picture/generate-upload-url",
             FixtureResponse::json(200, parse(QStringLiteral(R"({"success":true,"data":{"signed_url":"%1",
                 "data_to_send_to_confirm_upload":{"upload_id":55,"s3_key":"staff/7/pic.png"}}})")
                                                  .arg(signedUrl)
                                                  .toUtf8())));
        // The address handed out has a query, but the answer is scripted for the path alone.
        s.on("PUT", "/storage/pic-1", FixtureResponse::text(putStatus, ""));
        s.on("POST", "/api/agent/staff/profile-picture/confirm-upload", FixtureResponse::json(200, confirmAnswer));
    }
};

TEST(ProfilePicture, UploadGoesThroughAllStepsAndUpdatesTheUser)
{
    PictureFixture f;
    // A cookie of the back end's manager must not travel to storage.
    QNetworkCookie cookie("sid", "secret");
    cookie.setDomain(QStringLiteral("127.0.0.1"));
    // Path / makes the cookie match the storage path as well as the API paths, so the empty cookie
    // header checked below means something.
    cookie.setPath(QStringLiteral("/"));
    HttpHelper::network().cookieJar()->insertCookie(cookie);

    // Exactly the maximum size is still accepted; one byte more is refused in the next test.
    f.pick(QStringLiteral("me.png"), pngBytes(Picker::maxPictureBytes));
    f.scriptUpload(R"({"success":true,"data":{"profile_picture":"https://cdn.example.com/new.png"}})");
    runTask(f.controller->pickAndUploadProfilePicture());

    const auto requests = f.session.server.requests();
    ASSERT_EQ(requests.size(), 3);
    const QJsonObject generate = requests.at(0).jsonBody();
    EXPECT_EQ(generate.value("staff_id").toInt(), 7);
    EXPECT_EQ(generate.value("file_name").toString(), "me.png");
    EXPECT_EQ(generate.value("file_type").toString(), "image/png");
    EXPECT_EQ(generate.value("file_size").toInteger(), Picker::maxPictureBytes);
    const RecordedRequest& put = requests.at(1);
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.header("content-type"), "image/png");
    // The signed address carries its own signature, so neither the session's authorization nor its
    // cookies go along.
    EXPECT_TRUE(put.header("authorization").isEmpty());
    EXPECT_TRUE(put.header("cookie").isEmpty());
    EXPECT_EQ(put.body.size(), Picker::maxPictureBytes);
    const QJsonObject confirm = requests.at(2).jsonBody();
    // The id was received as the number 55 and is sent back as a string; toString on a number
    // would give an empty text here.
    EXPECT_EQ(confirm.value("upload_id").toString(), "55");
    EXPECT_EQ(confirm.value("s3_key").toString(), "staff/7/pic.png");
    // QJsonObject returns its keys sorted, so the comparison does not depend on the order of
    // insertion.
    EXPECT_EQ(confirm.keys(), QStringList({"s3_key", "staff_id", "upload_id"}));

    EXPECT_EQ(f.session.auth->currentUser()->profilePicture, "https://cdn.example.com/new.png");
    EXPECT_EQ(f.session.ui.messages("success"), QStringList{"Profile picture updated successfully."});
    // There are four texts but only three requests: refreshing the profile uses the picture from
    // the confirm answer and does not ask the server again.
    EXPECT_EQ(f.session.ui.messages("loadingText"),
              QStringList({"Requesting secure upload...", "Uploading image to storage...", "Finalizing profile picture...",
                           "Refreshing your profile..."}));
    EXPECT_TRUE(f.controller->progressText().isEmpty());
}

TEST(ProfilePicture, FilesRefusedBeforeAnyRequest)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* title;
        const char* message;
    };
    // One case for each refusal: nothing to read, one byte over the limit, and content that is not
    // an image. None of them may ask for an upload address.
    const Case cases[] = {
        {"empty.png", QByteArray(), "File Error", "Unable to read the selected image. Please try again."},
        {"big.png", pngBytes(Picker::maxPictureBytes + 1), "File Too Large", "Profile picture must be less than 10MB."},
        {"notes.txt", QByteArray("just some words\n"), "Invalid File", "Please select an image file."},
    };
    for (const Case& c : cases) {
        PictureFixture f;
        f.pick(QString::fromLatin1(c.name), c.bytes);
        runTask(f.controller->pickAndUploadProfilePicture());
        EXPECT_EQ(f.session.server.requestCount(), 0) << c.name;
        ASSERT_EQ(f.session.ui.shown.size(), 1) << c.name;
        EXPECT_EQ(f.session.ui.shown.first().title, c.title);
        EXPECT_EQ(f.session.ui.shown.first().message, c.message);
        // Emptied so that the next round's fixture works with its own service and controller,
        // bound to its own server.
        Registry::instance().reset();
    }
    // When neither the name nor the bytes reveal a type, the answer is image/jpeg. Files
    // recognised as something else, like the text file above, are still refused.
    EXPECT_EQ(Picker::mimeTypeFor(QStringLiteral("blob"), QByteArray("\x01\x02\x03", 3)), "image/jpeg");
}

TEST(ProfilePicture, FailedStepsShowUploadFailedAndKeepTheUser)
{
    // The requests field is the number of requests sent before the chain stops: 2 if storage
    // refuses, since no confirm follows, and 3 if the confirm answer is the problem.
    struct Case {
        const char* what;
        QByteArray confirm;
        int putStatus;
        int requests;
        const char* message;
    };
    const Case cases[] = {
        {"storage refuses", R"({"success":true,"data":{"profile_picture":"https://x/y.png"}})", 403, 2,
         "Failed to upload file to storage: 403"},
        {"confirm success false", R"({"success":false,"message":"Upload expired"})", 200, 3, "Upload expired"},
        {"confirm without picture", R"({"success":true,"data":{}})", 200, 3,
         "The server did not return the new profile picture."},
    };
    for (const Case& c : cases) {
        PictureFixture f;
        f.pick(QStringLiteral("me.png"), pngBytes(64));
        f.scriptUpload(c.confirm, c.putStatus);
        runTask(f.controller->pickAndUploadProfilePicture());
        EXPECT_EQ(f.session.server.requestCount(), c.requests) << c.what;
        // The user changes only after a good confirm answer, so even bytes that reached storage
        // leave the old picture in place.
        EXPECT_EQ(f.session.auth->currentUser()->profilePicture, "https://cdn.example.com/old.png") << c.what;
        ASSERT_EQ(f.session.ui.count("error"), 1) << c.what;
        EXPECT_EQ(f.session.ui.messages("error").first(), c.message) << c.what;
        EXPECT_EQ(f.session.ui.shown.last().title, "Upload Failed") << c.what;
        EXPECT_EQ(f.session.ui.count("success"), 0) << c.what;
        Registry::instance().reset();
    }
}

TEST(ProfilePicture, IncompleteUploadDataStopsBeforeThePut)
{
    PictureFixture f;
    f.pick(QStringLiteral("me.png"), pngBytes(64));
    // The signed address is there but s3_key is missing. That alone stops the upload, because the
    // confirm step could not be completed later.
    f.session.server.on("POST", "/api/agent/staff/profile-picture/generate-upload-url",
                        FixtureResponse::json(200, parse(R"({"success":true,"data":{"signed_url":"https://s3/x",
                            "data_to_send_to_confirm_upload":{"upload_id":1}}})")));
    runTask(f.controller->pickAndUploadProfilePicture());
    EXPECT_EQ(f.session.server.requestCount(), 1);
    EXPECT_EQ(f.session.ui.messages("error"), QStringList{"Upload data from server was incomplete."});
}

TEST(ProfilePicture, StorageAddressesAndTimeouts)
{
    using Api = AgentStaffProfilePictureApiService;
    struct Case {
        const char* url;
        bool allowed;
    };
    // Any host will do over https, while plain http is accepted only for the loopback names. Other
    // schemes are refused even on loopback, and so is text that is no address.
    for (const Case& c : {Case{"https://bucket.s3.amazonaws.com/a?sig=1", true}, Case{"http://127.0.0.1:9000/a", true},
                          Case{"http://localhost/a", true}, Case{"http://[::1]/a", true},
                          Case{"http://bucket.s3.amazonaws.com/a", false}, Case{"ftp://127.0.0.1/a", false},
                          Case{"file:///etc/passwd", false}, Case{"not a url", false}})
        EXPECT_EQ(Api::isAllowedUploadUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
    // The limit is 30000 ms plus 10000 ms for each started MiB. One byte already starts a MiB and
    // gives 40000; ten full MiB give 30000 + 10 * 10000 = 130000.
    EXPECT_EQ(Api::uploadTimeout(0).count(), 30000);
    EXPECT_EQ(Api::uploadTimeout(1).count(), 40000);
    EXPECT_EQ(Api::uploadTimeout(10 * 1024 * 1024).count(), 130000);

    FixtureHttpServer server;
    Api api{HttpHelper(server.baseUrl())};
    EXPECT_THROW(runTask(api.uploadToS3("image/png", "x", QStringLiteral("http://example.com/a"))), AppException);
    EXPECT_EQ(server.requestCount(), 0);
    server.on("PUT", "/slow", FixtureResponse::never());
    {
        // With the normal values this one-byte upload would wait 40 seconds. The override lasts as
        // long as guard, so the inner scope gives the later uploads their usual limits back.
        Durations shortUpload = Durations::current();
        shortUpload.uploads = {.base = std::chrono::milliseconds(200), .perStartedMiB = std::chrono::milliseconds(0)};
        const auto guard = Durations::overrideForTesting(shortUpload);
        EXPECT_THROW(runTask(api.uploadToS3("image/png", "x", server.baseUrl() + QStringLiteral("/slow"))), TimeoutException);
    }
    // A redirect is not followed with the bytes.
    FixtureResponse moved = FixtureResponse::text(307, "");
    // Status 307 asks for the same method and body to be repeated at the new address. The total of
    // 2 requests, /slow and /moved, shows that /elsewhere was not contacted.
    moved.headers.append({"Location", (server.baseUrl() + QStringLiteral("/elsewhere")).toUtf8()});
    server.on("PUT", "/moved", moved);
    EXPECT_THROW(runTask(api.uploadToS3("image/png", "x", server.baseUrl() + QStringLiteral("/moved"))), AppException);
    EXPECT_EQ(server.requestCount(), 2);
}

TEST(ProfilePicture, SignedOutAndCancelledPick)
{
    {
        // The inner scope ends this fixture before the registry is reset and the signed-in one is
        // built.
        PictureFixture f(false);
        runTask(f.controller->pickAndUploadProfilePicture());
        runTask(f.controller->deleteProfilePicture());
        EXPECT_EQ(f.session.ui.messages("error"),
                  QStringList({"You must be logged in to update your profile picture.",
                               "You must be logged in to delete your profile picture."}));
    }
    Registry::instance().reset();
    PictureFixture f;
    // An empty result stands for a cancelled choice, which ends quietly without a message or a
    // request.
    Picker::setImagePicker([]() -> QCoro::Task<std::optional<Picker::PickedFile>> { co_return std::nullopt; });
    runTask(f.controller->pickAndUploadProfilePicture());
    EXPECT_TRUE(f.session.ui.shown.isEmpty());
    EXPECT_EQ(f.session.server.requestCount(), 0);
}

TEST(ProfilePicture, DeleteConfirmsAndClearsThePicture)
{
    PictureFixture f;
    f.session.ui.confirmAnswer = false;
    runTask(f.controller->deleteProfilePicture());
    EXPECT_EQ(f.session.server.requestCount(), 0);

    f.session.ui.confirmAnswer = true;
    // The path ends in the staff id, 7, the same value the upload sends as staff_id.
    f.session.server.on("DELETE", "/api/agent/staff/profile-picture/7",
                        FixtureResponse::json(200, parse(R"({"success":false,"message":"Not allowed"})")));
    runTask(f.controller->deleteProfilePicture());
    EXPECT_EQ(f.session.ui.messages("error"), QStringList{"Not allowed"});
    EXPECT_EQ(f.session.ui.shown.last().title, "Delete Failed");
    // A refused delete keeps the picture; the optional is emptied only after the server reports
    // success.
    EXPECT_TRUE(f.session.auth->currentUser()->profilePicture.has_value());

    f.session.server.on("DELETE", "/api/agent/staff/profile-picture/7",
                        FixtureResponse::json(200, parse(R"({"success":true,"data":{}})")));
    runTask(f.controller->deleteProfilePicture());
    EXPECT_FALSE(f.session.auth->currentUser()->profilePicture.has_value());
    EXPECT_EQ(f.session.ui.messages("success"), QStringList{"Profile picture deleted successfully."});
    EXPECT_EQ(f.session.ui.messages("loading"), QStringList({"Deleting profile picture...", "Deleting profile picture..."}));
}

} // namespace
