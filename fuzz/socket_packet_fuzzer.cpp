// Feeds arbitrary bytes to every decoder of the Socket.IO wire; whatever
// decodes must encode again into something that decodes to the same fields.
#include "realtime/socketio/packet_codec.h"

#include <cstdint>
#include <cstdlib>

using namespace socketio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (auto packet = decodeEnginePacket(input)) {
        const auto again = decodeEnginePacket(encodeEnginePacket(*packet));
        if (!again || !(*again == *packet))
            std::abort();
    }
    if (auto packets = decodePollingPayload(input)) {
        for (const auto& p : *packets)
            (void)encodeEnginePacket(p);
    }
    (void)decodeOpenInfo(input);

    const DecodeResult decoded = decodePacket(input);
    if (decoded.packet) {
        const DecodeResult again = decodePacket(encodePacket(*decoded.packet));
        if (!again.packet)
            std::abort();
        const Packet& a = *decoded.packet;
        const Packet& b = *again.packet;
        if (a.type != b.type || a.nsp != b.nsp || a.id != b.id || a.attachments != b.attachments
            || a.data.has_value() != b.data.has_value())
            std::abort();
    } else if (decoded.error.isEmpty()) {
        std::abort();
    }
    return 0;
}
