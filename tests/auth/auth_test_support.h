/*
 * Builds the signed tokens, user records and sign-in bodies that auth tests feed to the code under
 * test. Token helpers end in makeJwt, which encodes the claims and signs them, so a caller can
 * choose the expiry and get a well-formed token. Session ties a fixture server, a recording UI
 * bridge and an in-memory secret store to a registered AuthController. Its store is installed
 * process-wide until the destructor clears it, so two Sessions alive at once would disturb each
 * other.
 */
#pragma once

#include "auth/controllers/auth_controller.h"
#include "auth/services/realtime_ports.h"
#include "auth/services/secret_store.h"
#include "foundation/auth_gateway.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <memory>

#include <ostream>

// Stays in the global namespace beside QString, because GoogleTest finds PrintTo by
// argument-dependent lookup; inside authtest it would not be found.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace authtest {

inline QByteArray b64url(const QByteArray& bytes)
{
    // JWT segments use the URL-safe alphabet and carry no '=' padding.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A real HS256 token over the given claims.
inline QString makeJwt(const QJsonObject& claims, const QByteArray& secret = "test-secret")
{
    const QByteArray header = b64url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray payload = b64url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    // The signature covers the encoded text, dot included, not the raw JSON, so neither part may
    // be re-encoded after this point.
    const QByteArray signingInput = header + '.' + payload;
    const QByteArray signature = QMessageAuthenticationCode::hash(signingInput, secret, QCryptographicHash::Sha256);
    return QString::fromLatin1(signingInput + '.' + b64url(signature));
}

// A token that expires this many seconds from now (negative: already expired).
inline QString tokenExpiringIn(qint64 seconds, const QString& subject = QStringLiteral("7"))
{
    QJsonObject claims;
    claims.insert(QStringLiteral("sub"), subject);
    claims.insert(QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() + seconds);
    // Milliseconds keep two tokens apart when subject and exp, which counts whole seconds, are
    // equal; two made within the same millisecond still match.
    claims.insert(QStringLiteral("jti"), QString::number(QDateTime::currentMSecsSinceEpoch()) + subject);
    return makeJwt(claims);
}

inline QJsonObject userJson(const QString& type = QStringLiteral("agent_staff"), qint64 id = 7)
{
    QJsonObject u;
    u.insert(QStringLiteral("id"), id);
    u.insert(QStringLiteral("agent_id"), 3);
    u.insert(QStringLiteral("user_type"), type);
    u.insert(QStringLiteral("email"), QStringLiteral("wanjiru@example.co.ke"));
    u.insert(QStringLiteral("first_name"), QStringLiteral("Wanjiru"));
    u.insert(QStringLiteral("last_name"), QStringLiteral("Kamau"));
    return u;
}

inline QJsonObject signInAnswer(const QString& access, const QString& refresh, const QString& type = QStringLiteral("agent_staff"))
{
    QJsonObject data;
    data.insert(QStringLiteral("user"), userJson(type));
    data.insert(QStringLiteral("accessToken"), access);
    data.insert(QStringLiteral("refreshToken"), refresh);
    // Fixed at 900 whatever exp the access token carries.
    data.insert(QStringLiteral("expiresIn"), 900);
    QJsonObject answer;
    answer.insert(QStringLiteral("success"), true);
    answer.insert(QStringLiteral("data"), data);
    return answer;
}

// Records what the session asked of the real-time channel.
class FakeRealtime : public RealtimeChannel {
public:
    QStringList calls;
    bool failConnect = false;
    QCoro::Task<void> connect(QString token) override
    {
        calls << QStringLiteral("connect");
        // Thrown after the call is logged, so a failed attempt still shows in calls; the exception
        // reaches whoever awaits the task.
        if (failConnect)
            throw std::runtime_error("socket down");
        co_return;
    }
    QCoro::Task<void> disconnect() override
    {
        calls << QStringLiteral("disconnect");
        co_return;
    }
    QCoro::Task<void> reconnectWithNewToken(QString token) override
    {
        calls << QStringLiteral("reconnect");
        co_return;
    }
};

// The session's objects wired to a fixture server, as the binding would.
struct Session {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    AuthController* auth = nullptr;

    // Pass false to prepare secrets or server answers first, then call registerController().
    explicit Session(bool registerNow = true)
    {
        SecretStore::install(secrets);
        if (registerNow)
            registerController();
    }
    ~Session() { SecretStore::install(nullptr); }

    void registerController()
    {
        auto* controller = new AuthController();
        controller->setBaseUrlForTesting(server.baseUrl());
        // The registry takes the controller and auth merely points at it; the alias below then
        // lets AuthGateway lookups reach the same object.
        auth = Registry::instance().put(controller);
        Registry::instance().alias<AuthGateway, AuthController>();
    }
};

} // namespace authtest
