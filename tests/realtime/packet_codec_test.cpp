/*
 * Checks the two codecs that put Socket.IO traffic on the wire: the packet codec for events, acks
 * and namespaces, and the engine codec for the frames that carry them. Most checks are tables
 * whose rows are encoded, compared with exact bytes, decoded again and compared with the starting
 * value. Input that must be refused is kept apart, since it has no packet to encode. The helpers
 * build expected packets without calling the codec, so an encoder and a decoder that share a
 * mistake still fail against the written bytes.
 */
#include "realtime/socketio/packet_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

using namespace socketio;

namespace {

// QJsonDocument holds an object or an array at the top, so the text is wrapped in an array and its
// first element taken. That lets a bare string such as "Not authorized" serve as a payload. Text
// that does not parse gives an undefined value, not an error.
QJsonValue js(const char* text)
{
    const QByteArray wrapped = QByteArray("[") + text + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

// The defaults describe a packet on the root namespace with no payload, no ack id and no
// attachments. An absent id differs from id 0: the row "30[]" is an ack whose id is 0.
Packet packet(PacketType type, std::optional<QJsonValue> data = std::nullopt, QString nsp = QStringLiteral("/"),
              std::optional<qint64> id = std::nullopt, int attachments = 0)
{
    Packet p;
    p.type = type;
    p.data = std::move(data);
    p.nsp = std::move(nsp);
    p.id = id;
    p.attachments = attachments;
    return p;
}

struct RoundTrip {
    const char* name;
    Packet packet;
    QByteArray wire;
};

}

TEST(PacketCodec, EveryPacketTypeEncodesAndDecodesBothWays)
{
    // The fields follow a fixed order: type digit, attachment count with a dash, namespace with a
    // comma, ack id, payload. So 61-/admin,4[...] reads as type 6, one attachment, namespace
    // /admin, id 4, and 33[...] as type 3 with id 3. QJsonObject writes its keys sorted, so a new
    // row needs its keys in alphabetical order to match the encoder's bytes.
    const QList<RoundTrip> cases = {
        {"connect without auth", packet(PacketType::Connect), "0"},
        {"connect with auth", packet(PacketType::Connect, js(R"({"token":"abc"})")), R"(0{"token":"abc"})"},
        {"connect on a namespace", packet(PacketType::Connect, js(R"({"token":"t"})"), "/admin"), R"(0/admin,{"token":"t"})"},
        {"disconnect", packet(PacketType::Disconnect), "1"},
        {"disconnect on a namespace", packet(PacketType::Disconnect, std::nullopt, "/admin"), "1/admin,"},
        {"event", packet(PacketType::Event, js(R"(["hello",{"a":1}])")), R"(2["hello",{"a":1}])"},
        {"event with ack id", packet(PacketType::Event, js(R"(["ask"])"), "/", 12), R"(212["ask"])"},
        {"event on namespace with ack id", packet(PacketType::Event, js(R"(["x",1])"), "/chat", 7), R"(2/chat,7["x",1])"},
        {"event with unicode", packet(PacketType::Event, js(R"(["msg","Habari, Wanjikũ 👋"])")), R"(2["msg","Habari, Wanjikũ 👋"])"},
        {"ack", packet(PacketType::Ack, js(R"([{"ok":true}])"), "/", 3), R"(33[{"ok":true}])"},
        {"ack without arguments", packet(PacketType::Ack, js("[]"), "/", 0), "30[]"},
        {"connect error object", packet(PacketType::ConnectError, js(R"({"data":{"code":"AUTH_TOKEN_INVALID"},"message":"Invalid token"})")),
         R"(4{"data":{"code":"AUTH_TOKEN_INVALID"},"message":"Invalid token"})"},
        {"connect error text", packet(PacketType::ConnectError, js(R"("Not authorized")")), R"(4"Not authorized")"},
        {"binary event", packet(PacketType::BinaryEvent, js(R"(["up",{"_placeholder":true,"num":0}])"), "/", std::nullopt, 1),
         R"(51-["up",{"_placeholder":true,"num":0}])"},
        {"binary ack", packet(PacketType::BinaryAck, js(R"([{"_placeholder":true,"num":0}])"), "/admin", 4, 1),
         R"(61-/admin,4[{"_placeholder":true,"num":0}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodePacket(c.packet), c.wire);
        const auto decoded = decodePacket(c.wire);
        // Stops here on a refusal, because the next line dereferences the optional.
        ASSERT_TRUE(decoded.packet.has_value()) << decoded.error.toStdString();
        EXPECT_EQ(*decoded.packet, c.packet);
    }
}

TEST(PacketCodec, MalformedPacketsAreRefusedWithAReason)
{
    // Each row breaks one rule of the format. In the last one the first 2 is the type and the
    // twenty nines after it are the id, which is more than a qint64 holds.
    const QList<QByteArray> bad = {
        "",                       // empty
        "7",                      // unknown type
        "x[]",                    // not a digit
        "2",                      // event without payload
        "2[]",                    // event without a name
        "2{\"a\":1}",             // event payload not an array
        "2[\"connect\"]",         // reserved name
        "2[\"disconnect\",1]",    // reserved name
        "2[\"a\"",                // broken JSON
        "2[\"a\"]trailing",       // junk after the payload
        "0\"text\"",              // connect payload must be an object
        "0[1]",                   // connect payload must be an object
        "1{}",                    // disconnect carries nothing
        "4",                      // connect error needs data
        "4[1]",                   // connect error data object or text
        "3",                      // ack needs arguments
        "3{}",                    // ack arguments are an array
        "5[\"a\"]",               // binary without attachment count
        "5x-[\"a\"]",             // attachment count not a number
        "51[\"a\"]",              // attachment count without dash
        "299999999999999999999[\"a\"]", // ack id overflows
    };
    for (const auto& wire : bad) {
        SCOPED_TRACE(wire.toStdString());
        const auto decoded = decodePacket(wire);
        // A refusal shows in both fields of the result: no packet, and a text that says why.
        EXPECT_FALSE(decoded.packet.has_value());
        EXPECT_FALSE(decoded.error.isEmpty());
    }
}

TEST(PacketCodec, EventNamesMayBeNumbersAndNamespaceMayEndThePacket)
{
    // An event name may be a number, while an empty array, which has no name, is refused.
    auto decoded = decodePacket("2[42,\"x\"]");
    ASSERT_TRUE(decoded.packet);
    EXPECT_EQ(decoded.packet->data->toArray().first().toInt(), 42);

    // Without a comma the namespace runs to the end of the packet. The encoder does write the
    // comma, as "1/admin," shows above, so this form is checked for decoding alone.
    decoded = decodePacket("0/admin");
    ASSERT_TRUE(decoded.packet);
    EXPECT_EQ(decoded.packet->nsp, QStringLiteral("/admin"));
    EXPECT_FALSE(decoded.packet->data);
}

TEST(EngineCodec, PacketTypesAndBinaryMessages)
{
    struct Case {
        EnginePacket packet;
        QByteArray wire;
    };
    // A text frame is a type digit followed by the data, so 42["a"] is engine type 4 around a
    // Socket.IO event of type 2. A binary message has no digit: it is a "b" and base64, and the
    // bytes 01 02 ff become AQL/.
    const QList<Case> cases = {
        {{EngineType::Open, R"({"sid":"abc"})", false}, R"(0{"sid":"abc"})"},
        {{EngineType::Close, "", false}, "1"},
        {{EngineType::Ping, "", false}, "2"},
        {{EngineType::Ping, "probe", false}, "2probe"},
        {{EngineType::Pong, "probe", false}, "3probe"},
        {{EngineType::Message, R"(2["a"])", false}, R"(42["a"])"},
        {{EngineType::Upgrade, "", false}, "5"},
        {{EngineType::Noop, "", false}, "6"},
        {{EngineType::Message, QByteArray("\x01\x02\xff", 3), true}, "bAQL/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire.toStdString());
        EXPECT_EQ(encodeEnginePacket(c.packet), c.wire);
        const auto decoded = decodeEnginePacket(c.wire);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.packet);
    }
    // Refused in turn: no type at all, an unknown digit, a character that is no type, and a binary
    // frame whose rest is not base64.
    for (const QByteArray& bad : {QByteArray(), QByteArray("7"), QByteArray("x"), QByteArray("b$$$")})
        EXPECT_FALSE(decodeEnginePacket(bad)) << bad.toStdString();
}

TEST(EngineCodec, PollingPayloadSplitsOnTheRecordSeparator)
{
    // The last two packets share the body "AQI=". The leading "4" or "b" is what tells that text
    // from the bytes 01 02, so the binary flag has to survive the round trip.
    const QList<EnginePacket> packets = {
        {EngineType::Message, R"(2["a","x\u001ey"])", false}, // an escaped separator inside JSON stays in the packet
        {EngineType::Ping, "", false},
        {EngineType::Message, "AQI=", false},
        {EngineType::Message, QByteArray("\x01\x02", 2), true},
    };
    const QByteArray wire = encodePollingPayload(packets);
    EXPECT_EQ(wire, QByteArray(R"(42["a","x\u001ey"])") + '\x1e' + "2" + '\x1e' + "4AQI=" + '\x1e' + "bAQI=");
    const auto decoded = decodePollingPayload(wire);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, packets);

    EXPECT_EQ(decodePollingPayload("6")->size(), 1);
    EXPECT_FALSE(decodePollingPayload(""));
    EXPECT_FALSE(decodePollingPayload(QByteArray("2") + '\x1e'));       // empty packet after the separator
    // One packet that cannot be read refuses the whole payload, even though the ping before it is
    // valid.
    EXPECT_FALSE(decodePollingPayload(QByteArray("2") + '\x1e' + "9")); // unknown type
}

TEST(EngineCodec, OpenPacketFields)
{
    const auto info = decodeOpenInfo(R"({"sid":"s1","upgrades":["websocket"],"pingInterval":300,"pingTimeout":200,"maxPayload":1000})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sid, QStringLiteral("s1"));
    EXPECT_EQ(info->upgrades, QStringList{QStringLiteral("websocket")});
    EXPECT_EQ(info->pingInterval, 300);
    EXPECT_EQ(info->pingTimeout, 200);
    EXPECT_EQ(info->maxPayload, 1000);

    // The session id is the one required field: missing or empty, the open packet is refused.
    EXPECT_FALSE(decodeOpenInfo(R"({"upgrades":[]})"));
    EXPECT_FALSE(decodeOpenInfo(R"({"sid":""})"));
    EXPECT_FALSE(decodeOpenInfo("not json"));
    // Unusable ping values do not refuse the packet. The negative interval becomes 25000 and the
    // text timeout 20000.
    const auto defaults = decodeOpenInfo(R"({"sid":"s","pingInterval":-5,"pingTimeout":"x"})");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->pingInterval, 25000);
    EXPECT_EQ(defaults->pingTimeout, 20000);
}

TEST(EngineCodec, PingDeadlineStaysWithinATimerInterval)
{
    // The largest fields an open packet may carry must not wrap into a
    // negative interval: the timer would refuse it and a silent server would
    // never be noticed.
    struct Case {
        const char* json;
        int deadline;
    };
    // The deadline is interval plus timeout, held at the largest int: 2147483647 + 1 would pass it
    // by one. An interval that does not fit an int is replaced before the sum, giving 25000 + 1. A
    // timeout of 0 is kept as it is, so the last row gives 25000 + 0.
    const QList<Case> cases = {
        {R"({"sid":"s","pingInterval":25000,"pingTimeout":20000})", 45000},
        {R"({"sid":"s","pingInterval":2147483647,"pingTimeout":2147483647})", std::numeric_limits<int>::max()},
        {R"({"sid":"s","pingInterval":2147483647,"pingTimeout":1})", std::numeric_limits<int>::max()},
        {R"({"sid":"s","pingInterval":2147483648,"pingTimeout":1})", 25001}, // out of range: the default
        {R"({"sid":"s","pingInterval":1e300,"pingTimeout":0})", 25000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto info = decodeOpenInfo(c.json);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->pingDeadlineMs(), c.deadline);
    }
}

TEST(PacketCodec, DeeplyNestedAndOutOfRangePayloadsAreRefusedNotCrashed)
{
    const QByteArray deep = QByteArray("2[\"a\",") + QByteArray(100000, '[') + QByteArray(100000, ']') + "]";
    EXPECT_FALSE(decodePacket(deep).packet);

    // Nesting as such is allowed: 500 levels must decode, and still decode after being encoded
    // again. The limit lies somewhere between this and the 100000 levels above.
    const QByteArray nested = QByteArray("2[\"a\",") + QByteArray(500, '[') + QByteArray(500, ']') + "]";
    const auto decoded = decodePacket(nested);
    ASSERT_TRUE(decoded.packet) << decoded.error.toStdString();
    EXPECT_TRUE(decodePacket(encodePacket(*decoded.packet)).packet);

    // The first number is beyond a double. The other two are one past the largest qint64 (the id
    // after the 2) and one past the largest int (the attachment count after the 5).
    for (const QByteArray& bad : {QByteArray("2[\"a\",1e999]"), QByteArray("29223372036854775808[\"a\"]"),
                                  QByteArray("52147483648-[\"a\"]")}) {
        SCOPED_TRACE(bad.toStdString());
        const auto result = decodePacket(bad);
        EXPECT_FALSE(result.packet);
        EXPECT_FALSE(result.error.isEmpty());
    }
    // The largest id that fits is accepted, which fixes the boundary from the other side.
    const auto largestId = decodePacket("29223372036854775807[\"a\"]");
    ASSERT_TRUE(largestId.packet);
    EXPECT_EQ(largestId.packet->id, std::numeric_limits<qint64>::max());
}
