/*
 * Sets up what the chat tests share: a signed-in agent, a local HTTP server with canned answers
 * and a controller working against it. Free functions build the JSON: message() makes a row,
 * page() wraps rows, and okData() or refused() wraps that into a response. SetUp must run before a
 * test touches the session, api or chat pointers, which are null until then. Tests then register
 * routes on the server, drive the controller, and read back either the recorded requests or the
 * controller's history.
 */
#pragma once

#include "chat/api/chat_api_service.h"
#include "chat/controllers/chat_controller.h"
#include "chat/models/chat_rows.h"
#include "foundation/registry.h"
#include "realtime/fake_session.h"
#include "support/fixture_answers.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace chattest {

inline const QString C = QStringLiteral("/api/global/communications/chats");
// The signed-in staff member the rows are read for.
inline const ChatRows::Me kMe{12, QStringLiteral("agent_staff")};

using fixture::obj;

// Entries of top are merged after the defaults, so a "message" key there replaces "OK". With
// page() as data, the rows end up at data.data, beside data.hasMore.
inline FixtureResponse okData(const QJsonValue& data, const QJsonObject& top = {}, int delayMs = 0)
{
    QJsonObject body{{"success", true}, {"message", "OK"}, {"data", data}};
    for (auto it = top.begin(); it != top.end(); ++it)
        body.insert(it.key(), it.value());
    FixtureResponse r = FixtureResponse::json(200, body);
    r.delayMs = delayMs;
    return r;
}

// A refusal still travels as HTTP 200; success being false is what marks it. An undefined message
// leaves the key out, while a null one is sent as JSON null.
inline FixtureResponse refused(const QJsonValue& message, int delayMs = 0)
{
    QJsonObject body{{"success", false}};
    if (!message.isUndefined())
        body.insert("message", message);
    FixtureResponse r = FixtureResponse::json(200, body);
    r.delayMs = delayMs;
    return r;
}

// The id goes through QVariant because QJsonValue::toString() gives an empty string for a number;
// id 1 yields "Message 1". Keys in extra replace the defaults.
inline QJsonObject message(const QJsonValue& id, qint64 senderId, const QString& senderType, const QJsonObject& extra = {})
{
    QJsonObject m{{"id", id},           {"chat_type", "direct"},         {"sender_id", senderId},
                  {"sender_type", senderType}, {"message_text", QStringLiteral("Message %1").arg(id.toVariant().toString())},
                  {"created_at", "2026-03-01T10:00:00Z"}, {"read_by", QJsonObject()}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

inline QJsonObject page(const QJsonArray& rows, bool hasMore) { return {{"data", rows}, {"hasMore", hasMore}}; }

// The signed-in agent (staff member 12), a fixture back end and the one controller.
class ChatFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The identity, the same as kMe, is in place before the service and the controller are
        // built.
        session = &FakeSession::install();
        session->userId = 12;
        session->userType = QStringLiteral("agent_staff");
        api = Registry::instance().put(new ChatApiService(HttpHelper(server.baseUrl())));
        chat = Registry::instance().putPermanent(new ChatController());
        server.setFallback([](const RecordedRequest&) { return okData(page({}, false)); });
    }

    int count(const QString& method, const QString& path) const
    {
        // The comparison is a bool added as 0 or 1; method and path must both match exactly.
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == method && r.path == path;
        return n;
    }
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
    QJsonObject historyRow(qsizetype i) const { return chat->currentChatHistory()->at(i); }
    QStringList historyIds() const
    {
        QStringList ids;
        for (const QJsonObject& r : chat->currentChatHistory()->rows())
            ids << r.value("id").toVariant().toString();
        return ids;
    }

    FixtureHttpServer server;
    RecordingUiBridge ui;
    // Borrowed pointers, filled by SetUp; the fixture itself does not delete them.
    FakeSession* session = nullptr;
    ChatApiService* api = nullptr;
    ChatController* chat = nullptr;
};

} // namespace chattest
