#pragma once

#include "foundation/http/http_helper.h"
#include "support/fixture_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Answers several screens ask for whatever the test is about, and the default
// base URL pointed at the test's own server while a page builds its services
// from it.

// While it lives, code that builds its client from the default base URL
// talks to this server.
class DefaultBaseUrlAt {
public:
    explicit DefaultBaseUrlAt(const FixtureHttpServer& server) { HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl()); }
    ~DefaultBaseUrlAt() { HttpHelper::setDefaultBaseUrlForTesting(QString()); }
    DefaultBaseUrlAt(const DefaultBaseUrlAt&) = delete;
    DefaultBaseUrlAt& operator=(const DefaultBaseUrlAt&) = delete;
};

namespace fixture {

// An object written as JSON text in the test.
inline QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }

inline FixtureResponse success(const QJsonValue& data)
{
    return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}});
}

// The app-version check: a policy that neither blocks nor shows a notice.
inline void answerAppVersion(FixtureHttpServer& server, const QJsonObject& policy = QJsonObject{{"status", "ok"}})
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/public/app-version"), success(QJsonObject{{"policy", policy}}));
}

// The agency's portal settings the settings page reads on opening.
inline void answerPortalSettings(FixtureHttpServer& server, bool paymentIntegration = false)
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/agent/agent-settings/portal"),
              success(QJsonObject{{"payment_integration_enabled", paymentIntegration}}));
}

// The landlord pick-list (forDropdowns), answered with these rows.
inline void answerLandlordPickList(FixtureHttpServer& server, const QJsonArray& rows = {})
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/agent/landlords"), success(QJsonObject{{"data", rows}}));
}

} // namespace fixture
