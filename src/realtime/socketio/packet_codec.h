#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Pure encoders and decoders of the two wire layers of a Socket.IO
// connection: Engine.IO 4 packets (and the long-polling payload that batches
// them) and Socket.IO 5 packets carried inside Engine.IO messages.
namespace socketio {

enum class EngineType : char {
    Open = '0',
    Close = '1',
    Ping = '2',
    Pong = '3',
    Message = '4',
    Upgrade = '5',
    Noop = '6',
};

struct EnginePacket {
    EngineType type = EngineType::Noop;
    QByteArray data;     // UTF-8 text, or raw bytes when binary
    bool binary = false; // a binary message ("b" + base64 in a polling payload)

    bool operator==(const EnginePacket&) const = default;
};

// Polling payloads separate packets with the record separator.
inline constexpr char kRecordSeparator = '\x1e';

QByteArray encodeEnginePacket(const EnginePacket& packet);
// None when the text is not an Engine.IO packet.
std::optional<EnginePacket> decodeEnginePacket(const QByteArray& text);
// A binary WebSocket frame is a binary message as it stands.
EnginePacket binaryEnginePacket(const QByteArray& bytes);

QByteArray encodePollingPayload(const QList<EnginePacket>& packets);
// None when any packet of the payload is malformed (the transport then closes).
std::optional<QList<EnginePacket>> decodePollingPayload(const QByteArray& payload);

// The server's open packet.
struct OpenInfo {
    QString sid;
    QStringList upgrades;
    int pingInterval = 25000;
    int pingTimeout = 20000;
    qint64 maxPayload = 1000000;

    // How long the connection may go without a ping before it counts as lost.
    // Both fields may be as large as an int, so the sum is held within one.
    int pingDeadlineMs() const;
};
std::optional<OpenInfo> decodeOpenInfo(const QByteArray& data);

enum class PacketType : int {
    Connect = 0,
    Disconnect = 1,
    Event = 2,
    Ack = 3,
    ConnectError = 4,
    BinaryEvent = 5,
    BinaryAck = 6,
};

struct Packet {
    PacketType type = PacketType::Event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> id;          // acknowledgement id
    std::optional<QJsonValue> data;    // none when the packet carries no payload
    int attachments = 0;               // binary packets only

    bool operator==(const Packet&) const = default;
};

QByteArray encodePacket(const Packet& packet);

struct DecodeResult {
    std::optional<Packet> packet;
    QString error; // why decoding failed, empty on success
};
DecodeResult decodePacket(const QByteArray& text);

// Event names the protocol reserves for the client itself.
bool isReservedEventName(const QString& name);

}
