/*
 * Tests reading expiry claims from JWTs, parsing and copying user records, and storing a login
 * session. The token tests build their own payloads and check that a claim that can't be read
 * makes the token count as expired. The storage tests share a fixture that installs an in-memory
 * secret store, so they can see that tokens land there while the user record, expiry and activity
 * times go to LocalStore. Both stores are reached through static calls, so a test that swaps one
 * puts a replacement back when it ends. Storage calls are coroutines and take effect through
 * runTask.
 */
#include "auth/models/auth_response.h"
#include "auth/models/user.h"
#include "auth/services/auth_storage_service.h"
#include "auth/services/jwt_utils.h"
#include "auth/services/secret_store.h"
#include "foundation/app_exception.h"
#include "foundation/storage/local_store.h"
#include "auth_test_support.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

using namespace authtest;

namespace {
// Wraps any bytes, valid JSON or not, as the middle part of a three-part token. The last part is
// plain text rather than a signature, so a case that expects an expiry also shows that the expiry
// is read without checking the signature.
QString tokenWithPayload(const QByteArray& payloadJson)
{
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(b64url(payloadJson)) + QStringLiteral(".sig");
}
}

// hasExpiry says whether the token should yield an expiry at all; name only labels a failure in
// the loop.
struct TokenCase {
    const char* name;
    QString token;
    bool hasExpiry;
};

// An expiry counts only if the token has exactly three parts, its payload is a JSON object, and
// exp is a whole number or text holding one. Fractions, flags and null give no expiry instead of
// being rounded or converted.
TEST(JwtUtilsTest, ReadsOnlyWellFormedExpiryClaims)
{
    // Read once, so the number, text and fraction cases are all built from the same digits and
    // differ only in how the claim is written.
    const qint64 exp = QDateTime::currentSecsSinceEpoch() + 3600;
    const QString expText = QString::number(exp);
    const QList<TokenCase> cases = {
        {"integer exp", tokenWithPayload("{\"exp\":" + expText.toLatin1() + "}"), true},
        {"text exp", tokenWithPayload("{\"exp\":\"" + expText.toLatin1() + "\"}"), true},
        {"fractional exp", tokenWithPayload("{\"exp\":" + expText.toLatin1() + ".5}"), false},
        {"text not an integer", tokenWithPayload("{\"exp\":\"soon\"}"), false},
        {"flag exp", tokenWithPayload("{\"exp\":true}"), false},
        {"no exp", tokenWithPayload("{\"sub\":\"1\"}"), false},
        {"null exp", tokenWithPayload("{\"exp\":null}"), false},
        {"two parts", QStringLiteral("a.b"), false},
        {"four parts", tokenWithPayload("{\"exp\":" + expText.toLatin1() + "}") + QStringLiteral(".x"), false},
        {"payload not base64", QStringLiteral("a.%%%.c"), false},
        {"payload not an object", tokenWithPayload("[1,2]"), false},
        {"real HS256 token", tokenExpiringIn(3600), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expiry = JwtUtils::getTokenExpiry(c.token);
        EXPECT_EQ(expiry.has_value(), c.hasExpiry);
        // Without a readable expiry the token must be treated as expired and have no time left. A
        // caller therefore can't mistake a malformed token for one that never runs out.
        if (!c.hasExpiry) {
            EXPECT_TRUE(JwtUtils::isTokenExpired(c.token));
            EXPECT_FALSE(JwtUtils::getTimeUntilExpiry(c.token).has_value());
        }
    }
    // Integer and text of the same digits give the same instant.
    EXPECT_EQ(JwtUtils::getTokenExpiry(cases[0].token), JwtUtils::getTokenExpiry(cases[1].token));
    // Cases 0 and 1 are picked by position, so new cases belong after them. Comparing with the
    // original seconds catches an error both forms could share, such as a wrong time unit.
    EXPECT_EQ(JwtUtils::getTokenExpiry(cases[0].token)->toSecsSinceEpoch(), exp);
}

// Covers claims that are valid numbers but unusable as dates. For example, 4000000000000000000
// fits in a qint64 as seconds, but multiplied by 1000 for milliseconds it would overflow and could
// wrap to a plausible date.
TEST(JwtUtilsTest, ExtremeExpiryClaimsAreRefusedNotWrapped)
{
    struct Extreme {
        const char* payload;
        std::optional<qint64> seconds; // none: no expiry, the token counts as expired
    };
    // The upper limit is tested on both sides: 253402300799 is accepted and 253402300800, one
    // second later, is refused. Numbers and text share that limit, and text must be plain decimal,
    // so "1e30" and "0x7fffffff" are refused.
    const QList<Extreme> cases = {
        {"{\"exp\":1e30}", std::nullopt},
        {"{\"exp\":-1e30}", std::nullopt},
        {"{\"exp\":4000000000000000000}", std::nullopt},
        {"{\"exp\":9223372036854775807}", std::nullopt},
        {"{\"exp\":-9223372036854775808}", std::nullopt},
        {"{\"exp\":1e400}", std::nullopt},
        {"{\"exp\":\"9223372036854775807\"}", std::nullopt},
        {"{\"exp\":\"-9223372036854775808\"}", std::nullopt},
        {"{\"exp\":\"4000000000000000000\"}", std::nullopt},
        {"{\"exp\":\"99999999999999999999\"}", std::nullopt},
        {"{\"exp\":\"NaN\"}", std::nullopt},
        {"{\"exp\":\"Infinity\"}", std::nullopt},
        {"{\"exp\":\"1e30\"}", std::nullopt},
        {"{\"exp\":\"0x7fffffff\"}", std::nullopt},
        // The last second of year 9999 is still an expiry, as is one before 1970.
        {"{\"exp\":253402300799}", 253402300799},
        {"{\"exp\":\"253402300799\"}", 253402300799},
        {"{\"exp\":253402300800}", std::nullopt},
        {"{\"exp\":-1}", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const QString token = tokenWithPayload(c.payload);
        const auto expiry = JwtUtils::getTokenExpiry(token);
        // Fatal on purpose: the next check dereferences expiry and must not run when it is empty.
        ASSERT_EQ(expiry.has_value(), c.seconds.has_value());
        if (c.seconds) {
            EXPECT_EQ(expiry->toSecsSinceEpoch(), *c.seconds);
        }
        // A readable expiry isn't enough, it must also lie ahead. The claim -1 has an expiry but
        // counts as expired, just like a refused claim; 253402300799 is readable and still has
        // time left.
        const bool farFuture = c.seconds && *c.seconds > QDateTime::currentSecsSinceEpoch();
        EXPECT_EQ(JwtUtils::isTokenExpired(token), !farFuture);
        EXPECT_EQ(JwtUtils::getTimeUntilExpiry(token).has_value(), farFuture);
    }
}

TEST(JwtUtilsTest, PadsPayloadsOfLengthFourNPlusTwo)
{
    // {"exp":1} is 9 bytes -> 12 base64 chars; find a payload whose encoding is 4n+2 long.
    QByteArray payload = "{\"exp\":2000000000,\"a\":\"x\"}";
    // The starting payload is 26 bytes, which encodes to 35 characters, remainder 3. Each x goes
    // in just before the closing quote, so the JSON stays valid: 27 bytes give 36 characters,
    // remainder 0, and 28 give 38, remainder 2, which ends the loop. That remainder is the case
    // where two padding characters have to be restored before decoding.
    while (b64url(payload).size() % 4 != 2)
        payload.insert(payload.size() - 2, 'x');
    ASSERT_EQ(b64url(payload).size() % 4, 2);
    const auto decoded = JwtUtils::decodeToken(tokenWithPayload(payload));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->value(QStringLiteral("exp")).toInteger(), 2000000000);
}

TEST(JwtUtilsTest, TimeLeftAroundTheExpiry)
{
    const QString soon = tokenExpiringIn(60);
    EXPECT_FALSE(JwtUtils::isTokenExpired(soon));
    const auto left = JwtUtils::getTimeUntilExpiry(soon);
    ASSERT_TRUE(left.has_value());
    // The count is in milliseconds. Whole-second claims can lose up to a second, so a fresh token
    // may show little more than 59000; the bound of 58000 leaves about one more second for a slow
    // run.
    EXPECT_GT(left->count(), 58000);
    EXPECT_LE(left->count(), 60000);

    const QString gone = tokenExpiringIn(-1);
    EXPECT_TRUE(JwtUtils::isTokenExpired(gone));
    EXPECT_FALSE(JwtUtils::getTimeUntilExpiry(gone).has_value());
}

TEST(UserRecordTest, NamesByUserType)
{
    // The empty last name must not leave a trailing space after the first name.
    User staff = User::fromJson(QJsonObject{{"user_type", "agent_staff"}, {"first_name", "Otieno"}, {"last_name", ""}});
    EXPECT_EQ(staff.fullName(), QStringLiteral("Otieno"));
    EXPECT_EQ(staff.displayName(), QStringLiteral("Otieno"));

    // For a landlord the two names differ: the display name is the company, the full name is the
    // contact person.
    User landlord = User::fromJson(
        QJsonObject{{"user_type", "landlord"}, {"company_name", "Baraka Homes"}, {"contact_name", "Achieng"}});
    EXPECT_EQ(landlord.displayName(), QStringLiteral("Baraka Homes"));
    EXPECT_EQ(landlord.fullName(), QStringLiteral("Achieng"));

    // With no type and no names, the display name falls back to the email, and with no email
    // either it is empty.
    User untyped = User::fromJson(QJsonObject{{"email", "x@y.ke"}});
    EXPECT_EQ(untyped.displayName(), QStringLiteral("x@y.ke"));
    EXPECT_EQ(User().displayName(), QString());
}

TEST(UserRecordTest, PrimaryContactFlagTable)
{
    // Numbers count as true unless zero, so 2.5 is true. Text is trimmed and compared without
    // regard to case, so " TRUE " is true. Anything unrecognised gives no value rather than false,
    // which keeps "unknown" apart from "no".
    const QList<QPair<QJsonValue, std::optional<bool>>> cases = {
        {true, true}, {1, true}, {2.5, true}, {QStringLiteral(" TRUE "), true}, {QStringLiteral("1"), true},
        {false, false}, {0, false}, {QStringLiteral("0"), false}, {QStringLiteral("False"), false},
        {QStringLiteral("yes"), std::nullopt}, {QJsonObject{}, std::nullopt}, {QJsonValue::Null, std::nullopt},
    };
    // A QJsonDocument holds only an array or an object, so the value is wrapped in an array to
    // print it on failure.
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(_boolFromJson(value), expected) << QJsonDocument(QJsonArray{value}).toJson().constData();
}

TEST(UserRecordTest, CopyWithAndRoundTrip)
{
    QJsonObject json = userJson();
    json.insert(QStringLiteral("profile_picture"), QStringLiteral("https://cdn.example/p.png"));
    json.insert(QStringLiteral("agent_info"), QJsonObject{{"name", "Savanna Lettings"}, {"trading_name", "SL"}});
    const User user = User::fromJson(json);
    // copyWith takes the new picture as its whole argument: passing the current one changes
    // nothing, and passing nullopt clears it rather than meaning "keep". Restoring the picture
    // gives an equal user again, so no other compared field was lost on the way.
    EXPECT_EQ(user.copyWith(user.profilePicture), user);
    const User cleared = user.copyWith(std::nullopt);
    EXPECT_FALSE(cleared.profilePicture.has_value());
    EXPECT_EQ(cleared.copyWith(user.profilePicture), user);

    // Goes through real JSON text rather than comparing objects in memory, so values must survive
    // being written and parsed.
    const QByteArray text = QJsonDocument(user.toJson()).toJson();
    EXPECT_EQ(User::fromJson(QJsonDocument::fromJson(text).object()), user);
    // Pins the number of keys written. Adding or dropping a key in toJson changes it, and this
    // figure has to change with it.
    EXPECT_EQ(user.toJson().size(), 21);

    // A phone sent as a number is refused, not turned into text.
    EXPECT_THROW(User::fromJson(QJsonObject{{"phone", 712345678}}), JsonTypeError);
    // A reply that still waits for the second factor carries only a user id, and that alone must
    // not produce a user.
    const AuthResponse pending = AuthResponse::fromJson(QJsonObject{{"mfaRequired", true}, {"userId", 7}});
    EXPECT_FALSE(pending.user.has_value());
    EXPECT_TRUE(*pending.mfaRequired);
}

// The fixture keeps its own pointer to the store it installs, so tests can look at the saved
// secrets directly or make writes fail.
class AuthStorageTest : public ::testing::Test {
protected:
    void SetUp() override { SecretStore::install(secrets); }
    void TearDown() override { SecretStore::install(nullptr); }
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    // Constructed before SetUp runs, so its calls have to look up the installed secret store when
    // they are made, not when the object is built.
    AuthStorageService storage;
};

TEST_F(AuthStorageTest, TokensGoToTheSecretStoreNotTheSettingsFile)
{
    const QString access = tokenExpiringIn(600);
    runTask(storage.saveLoginData(access, QStringLiteral("refresh-1"), QDateTime::currentDateTime(),
                                  User::fromJson(userJson())));
    EXPECT_EQ(secrets->values.value(QStringLiteral("access_token")), access);
    EXPECT_EQ(secrets->values.value(QStringLiteral("refresh_token")), QStringLiteral("refresh-1"));
    auto& store = LocalStore::instance();
    EXPECT_FALSE(store.contains(QStringLiteral("access_token")));
    EXPECT_FALSE(store.contains(QStringLiteral("refresh_token")));
    // Flushes pending settings before the raw file is read. Otherwise the file might not hold the
    // new values yet, and the checks that the tokens are absent would pass without proving
    // anything.
    store.sync();
    QFile file(store.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ini = file.readAll();
    EXPECT_FALSE(ini.contains(access.toLatin1()));
    EXPECT_FALSE(ini.contains("refresh-1"));
    EXPECT_TRUE(store.contains(QStringLiteral("user_data")));
    EXPECT_TRUE(runTask(storage.isLoggedIn()));
    EXPECT_EQ(runTask(storage.getAccessToken()), access);
    EXPECT_EQ(runTask(storage.getUser())->id, 7);
}

TEST_F(AuthStorageTest, SaveWithoutRefreshOrExpiryKeepsTheStoredOnes)
{
    runTask(storage.saveRefreshToken(QStringLiteral("old-refresh")));
    // The odd 123 milliseconds show that the stored expiry isn't cut to whole seconds.
    const QDateTime expiry = QDateTime::fromMSecsSinceEpoch(1700000000123);
    runTask(storage.saveTokenExpiry(expiry));
    // Here nullopt means "not supplied": the refresh token and expiry saved above must survive, so
    // a login reply without them doesn't erase them.
    runTask(storage.saveLoginData(QStringLiteral("a.b.c"), std::nullopt, std::nullopt, User::fromJson(userJson())));
    EXPECT_EQ(runTask(storage.getRefreshToken()), QStringLiteral("old-refresh"));
    EXPECT_EQ(LocalStore::instance().value(QStringLiteral("token_expiry")).toLongLong(), 1700000000123);
}

TEST_F(AuthStorageTest, ClearRemovesTheSessionButKeepsPreferences)
{
    auto& store = LocalStore::instance();
    // Preferences live in the same settings store as the session, so clearing has to remove the
    // session's keys and can't simply empty the store.
    store.setValue(QStringLiteral("selected_language"), QStringLiteral("sw_KE"));
    store.setValue(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    runTask(storage.saveLoginData(QStringLiteral("a.b.c"), QStringLiteral("r"), QDateTime::currentDateTime(),
                                  User::fromJson(userJson())));
    runTask(storage.saveLastActivity(QDateTime::currentDateTime()));
    runTask(storage.clearAuthData());
    EXPECT_FALSE(runTask(storage.isLoggedIn()));
    EXPECT_FALSE(runTask(storage.getUser()).has_value());
    EXPECT_FALSE(runTask(storage.getAccessToken()).has_value());
    EXPECT_FALSE(runTask(storage.getRefreshToken()).has_value());
    EXPECT_FALSE(runTask(storage.getLastActivity()).has_value());
    EXPECT_EQ(store.string(QStringLiteral("selected_language")), QStringLiteral("sw_KE"));
    EXPECT_EQ(store.string(QStringLiteral("theme_mode")), QStringLiteral("dark"));
}

TEST_F(AuthStorageTest, BadUserDataReadsAsNoUser)
{
    // Four ways for stored data to be bad: a field of the wrong type, text that isn't JSON, JSON
    // that isn't an object, and an id too large for an integer. Each reads as no user instead of
    // throwing.
    for (const QString& text : {QStringLiteral("{\"id\":1,\"first_name\":42}"), QStringLiteral("not json"),
                                QStringLiteral("[1]"), QStringLiteral("{\"id\":1e30}")}) {
        LocalStore::instance().setValue(QStringLiteral("user_data"), text);
        EXPECT_FALSE(runTask(storage.getUser()).has_value()) << text.toStdString();
        // Reading must have no side effect: the bad text is still there afterwards, neither
        // deleted nor rewritten.
        EXPECT_EQ(LocalStore::instance().string(QStringLiteral("user_data")), text);
    }
}

TEST_F(AuthStorageTest, LastActivityRoundTripsInMilliseconds)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1765000000456);
    runTask(storage.saveLastActivity(t));
    EXPECT_EQ(LocalStore::instance().value(QStringLiteral("last_activity")).toLongLong(), 1765000000456);
    EXPECT_EQ(runTask(storage.getLastActivity())->toMSecsSinceEpoch(), 1765000000456);
}

TEST_F(AuthStorageTest, AFailingSecretWriteFailsTheWholeSave)
{
    // A token that can't be stored must surface as an error, or the caller would believe the
    // session was saved.
    secrets->failWritesWith = QStringLiteral("store locked");
    EXPECT_ANY_THROW(runTask(storage.saveLoginData(QStringLiteral("a.b.c"), std::nullopt, std::nullopt,
                                                   User::fromJson(userJson()))));
}

TEST(KeychainSecretStoreTest, WithoutAKeychainTheSessionLivesInMemoryAndSaysSoOnce)
{
    // No session bus in this process: the keychain cannot be reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus");
    // Capturing starts before the store exists, so a message logged while it is being created is
    // counted too.
    LogCapture log;
    KeychainSecretStore store(QStringLiteral("QuorvelTest"));
    runTask(store.write(QStringLiteral("access_token"), QStringLiteral("secret-token-value")));
    runTask(store.write(QStringLiteral("refresh_token"), QStringLiteral("secret-refresh-value")));
    EXPECT_TRUE(store.isMemoryOnly());
    EXPECT_EQ(runTask(store.read(QStringLiteral("access_token"))), QStringLiteral("secret-token-value"));
    runTask(store.remove(QStringLiteral("access_token")));
    EXPECT_FALSE(runTask(store.read(QStringLiteral("access_token"))).has_value());
    // Two writes, two reads and a removal still produce a single notice. Both test values begin
    // with "secret-", so the search below covers either one leaking into any line.
    EXPECT_EQ(log.count(QStringLiteral("kept in memory only")), 1);
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("secret-"))) << line.toStdString();
}

TEST_F(AuthStorageTest, SessionKeysTheSettingsFileRefusesRaiseAndStayInMemory)
{
    // A session stored while the file could be written; then its folder
    // turns into a regular file, which stops writes even for root.
    const QString folder = testDataDir() + QStringLiteral("/session-folder");
    QDir().mkpath(folder);
    LocalStore::useFileForTesting(folder + QStringLiteral("/settings.ini"));
    const User user = User::fromJson(userJson());
    // This save has to succeed before the folder is replaced, so that the final checks have a real
    // session to see cleared.
    runTask(storage.saveLoginData(tokenExpiringIn(600), QStringLiteral("r"), QDateTime::currentDateTime(), user));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Holds each write as a function, so it starts inside the try block below and not while the
    // list is built.
    struct Write {
        const char* name;
        std::function<QCoro::Task<void>()> run;
    };
    // clearAuthData comes last because the checks after the loop look at the state it leaves; a
    // later save would put the session back in memory.
    const QList<Write> writes = {
        {"saveUser", [&] { return storage.saveUser(user.copyWith(QStringLiteral("https://example.com/p.png"))); }},
        {"setLoggedIn", [&] { return storage.setLoggedIn(); }},
        {"saveTokenExpiry", [&] { return storage.saveTokenExpiry(QDateTime::currentDateTime().addSecs(60)); }},
        {"saveLastActivity", [&] { return storage.saveLastActivity(QDateTime::currentDateTime()); }},
        {"saveLoginData", [&] { return storage.saveLoginData(tokenExpiringIn(600), QStringLiteral("r"), std::nullopt, user); }},
        {"clearAuthData", [&] { return storage.clearAuthData(); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        // Stays empty when nothing is thrown, so a write that fails silently doesn't match the
        // expected failure text.
        QString failure;
        try {
            runTask(w.run());
        } catch (const AppException& e) {
            failure = e.text();
        }
        EXPECT_EQ(failure, LocalStore::writeFailureText());
    }
    // The clear still took effect for this run.
    EXPECT_FALSE(runTask(storage.isLoggedIn()));
    EXPECT_FALSE(runTask(storage.getUser()).has_value());
    // Points the shared store back at the usual file, since later tests would otherwise keep using
    // the blocked path.
    LocalStore::useFileForTesting(testDataDir() + QStringLiteral("/settings.ini"));
}
