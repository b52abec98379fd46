/*
 * Translates between bytes and packet structs for both wire layers, keeping no state between
 * calls. Incoming polling text goes through decodePollingPayload, which splits it and hands each
 * part to decodeEnginePacket; the data of a text message packet is then what decodePacket takes
 * apart. Outgoing packets take the reverse path, through encodePacket first and an engine encoder
 * after it. Malformed input is reported through an empty optional or a DecodeResult carrying a
 * reason, so callers must test the result before using it.
 */
#include "realtime/socketio/packet_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <limits>

namespace socketio {

namespace {

// The values of EngineType are the digit characters themselves, so a byte that passes here can be
// cast straight to the enum.
bool isEngineType(char c) { return c >= '0' && c <= '6'; }

// Any JSON value, also a bare string, number or literal at the top level.
std::optional<QJsonValue> parseJsonValue(QByteArrayView text)
{
    QJsonParseError error{};
    if (!text.isEmpty() && (text.front() == '[' || text.front() == '{')) {
        // fromRawData wraps the caller's bytes without copying them, so the view has to stay valid
        // until the parse returns.
        const auto doc = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        if (doc.isArray())
            return QJsonValue(doc.array());
        return QJsonValue(doc.object());
    }
    // QJsonDocument holds an array or an object at the top, so a scalar is parsed as the single
    // element of an array: true becomes [true] and element 0 is the result. The size check turns
    // away 1,2 (two elements) and empty text (none).
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text.data(), text.size()).append(']');
    const auto doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

QByteArray jsonText(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // The reverse of the wrapping in parseJsonValue: 5 is written as [5], then the first and last
    // bytes are cut off.
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Checks the shape each packet type needs. SocketIoClient::handlePacket relies on this when it
// dereferences the data of an event or ack without testing it.
bool payloadFits(PacketType type, const std::optional<QJsonValue>& data)
{
    switch (type) {
    case PacketType::Connect:
        return !data || data->isObject();
    case PacketType::Disconnect:
        return !data;
    case PacketType::ConnectError:
        return data && (data->isObject() || data->isString());
    case PacketType::Event:
    case PacketType::BinaryEvent: {
        if (!data || !data->isArray() || data->toArray().isEmpty())
            return false;
        const QJsonValue first = data->toArray().first();
        // The first element is the event name, which may also be a number: [7,"x"] passes, while
        // ["disconnect"] fails as a reserved name.
        return first.isDouble() || (first.isString() && !isReservedEventName(first.toString()));
    }
    case PacketType::Ack:
    case PacketType::BinaryAck:
        return data && data->isArray();
    }
    return false;
}

}

QByteArray encodeEnginePacket(const EnginePacket& packet)
{
    // The marker b takes the place of the type digit, so packet.type is not written; the decoder
    // sets Message for such a packet.
    if (packet.binary)
        return QByteArray("b") + packet.data.toBase64();
    QByteArray out;
    out.reserve(packet.data.size() + 1);
    out.append(static_cast<char>(packet.type));
    out.append(packet.data);
    return out;
}

std::optional<EnginePacket> decodeEnginePacket(const QByteArray& text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.front() == 'b') {
        // The abort option makes an invalid character fail the packet. The default mode would skip
        // it and return different bytes.
        auto decoded = QByteArray::fromBase64Encoding(text.mid(1), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return EnginePacket{EngineType::Message, *decoded, true};
    }
    if (!isEngineType(text.front()))
        return std::nullopt;
    return EnginePacket{static_cast<EngineType>(text.front()), text.mid(1), false};
}

EnginePacket binaryEnginePacket(const QByteArray& bytes)
{
    return EnginePacket{EngineType::Message, bytes, true};
}

QByteArray encodePollingPayload(const QList<EnginePacket>& packets)
{
    QByteArray out;
    for (qsizetype i = 0; i < packets.size(); ++i) {
        // Separators go between packets only. One after the last packet would give the decoder an
        // empty part, and it would then refuse the whole payload.
        if (i)
            out.append(kRecordSeparator);
        out.append(encodeEnginePacket(packets[i]));
    }
    return out;
}

std::optional<QList<EnginePacket>> decodePollingPayload(const QByteArray& payload)
{
    QList<EnginePacket> packets;
    if (payload.isEmpty())
        return std::nullopt;
    for (const QByteArray& part : payload.split(kRecordSeparator)) {
        auto packet = decodeEnginePacket(part);
        if (!packet)
            return std::nullopt;
        packets.append(std::move(*packet));
    }
    return packets;
}

std::optional<OpenInfo> decodeOpenInfo(const QByteArray& data)
{
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value(QStringLiteral("sid")).isString() || o.value(QStringLiteral("sid")).toString().isEmpty())
        return std::nullopt;
    OpenInfo info;
    info.sid = o.value(QStringLiteral("sid")).toString();
    for (const auto& u : o.value(QStringLiteral("upgrades")).toArray())
        if (u.isString())
            info.upgrades.append(u.toString());
    // The fallback is the struct's default, passed in as the field's present value. It is kept
    // when the entry is missing, not a number, negative or above the int limit; a fraction is cut
    // off, so 25000.9 gives 25000.
    const auto readInt = [&](const char* key, qint64 fallback) -> qint64 {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() > std::numeric_limits<int>::max())
            return fallback;
        return static_cast<qint64>(v.toDouble());
    };
    info.pingInterval = static_cast<int>(readInt("pingInterval", info.pingInterval));
    info.pingTimeout = static_cast<int>(readInt("pingTimeout", info.pingTimeout));
    info.maxPayload = readInt("maxPayload", info.maxPayload);
    return info;
}

int OpenInfo::pingDeadlineMs() const
{
    // Added in 64 bits, since two large ints would overflow before the limit could be applied. The
    // defaults give 25000 + 20000 = 45000.
    const qint64 sum = qint64(pingInterval) + qint64(pingTimeout);
    return static_cast<int>(std::min<qint64>(sum, std::numeric_limits<int>::max()));
}

bool isReservedEventName(const QString& name)
{
    static const QStringList reserved{QStringLiteral("connect"), QStringLiteral("connect_error"),
                                      QStringLiteral("disconnect"), QStringLiteral("disconnecting"),
                                      QStringLiteral("newListener"), QStringLiteral("removeListener")};
    return reserved.contains(name);
}

// Writes the parts in the order decodePacket reads them: type, attachment count, namespace, ack
// id, JSON. An event on /chat with id 12 and data ["hi"] becomes 2/chat,12["hi"].
QByteArray encodePacket(const Packet& packet)
{
    QByteArray header;
    header.append(static_cast<char>('0' + static_cast<int>(packet.type)));
    if (packet.type == PacketType::BinaryEvent || packet.type == PacketType::BinaryAck)
        header.append(QByteArray::number(packet.attachments)).append('-');
    // The root namespace is left out, and the decoder gets it back from the default of
    // Packet::nsp.
    if (!packet.nsp.isEmpty() && packet.nsp != QLatin1String("/"))
        header.append(packet.nsp.toUtf8()).append(',');
    if (packet.id)
        header.append(QByteArray::number(*packet.id));
    if (!packet.data)
        return header;
    // The few header bytes go in front of the JSON the writer made, in its
    // own buffer: a large payload is neither copied nor allocated twice.
    QByteArray out = jsonText(*packet.data);
    out.prepend(header);
    return out;
}

DecodeResult decodePacket(const QByteArray& text)
{
    const auto fail = [](const char* why) { return DecodeResult{std::nullopt, QString::fromLatin1(why)}; };
    if (text.isEmpty())
        return fail("empty packet");
    const char t = text.front();
    if (t < '0' || t > '6')
        return fail("unknown packet type");
    Packet packet;
    packet.type = static_cast<PacketType>(t - '0');
    qsizetype i = 1;
    const qsizetype n = text.size();

    if (packet.type == PacketType::BinaryEvent || packet.type == PacketType::BinaryAck) {
        // The count runs up to the dash, so 51-["f"] is type 5 with one attachment. A missing dash
        // or an empty count is an error.
        const qsizetype start = i;
        while (i < n && text[i] != '-')
            ++i;
        if (i >= n || i == start)
            return fail("illegal attachments");
        bool ok = false;
        const int count = text.mid(start, i - start).toInt(&ok);
        if (!ok || count < 0)
            return fail("illegal attachments");
        packet.attachments = count;
        ++i;
    }

    if (i < n && text[i] == '/') {
        const qsizetype start = i;
        // Without a comma the namespace runs to the end of the text, so 0/chat is a complete
        // connect packet with no payload.
        while (i < n && text[i] != ',')
            ++i;
        packet.nsp = QString::fromUtf8(text.mid(start, i - start));
        if (i < n)
            ++i; // the comma
    }

    // payloadFits accepts no bare number as a payload, so digits at this point can only be an ack
    // id: 312["ok"] is an ack for id 12.
    if (i < n && text[i] >= '0' && text[i] <= '9') {
        const qsizetype start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        bool ok = false;
        const qint64 id = text.mid(start, i - start).toLongLong(&ok);
        if (!ok)
            return fail("illegal ack id");
        packet.id = id;
    }

    if (i < n) {
        auto value = parseJsonValue(QByteArrayView(text.constData() + i, n - i));
        if (!value)
            return fail("invalid payload");
        packet.data = std::move(*value);
    }

    // Data is still empty if the text ended early. Connect and Disconnect allow that; the other
    // types do not.
    if (!payloadFits(packet.type, packet.data))
        return fail("invalid payload");
    return DecodeResult{std::move(packet), {}};
}

}
