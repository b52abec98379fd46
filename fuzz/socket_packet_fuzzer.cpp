// Feeds arbitrary bytes to every decoder of the Socket.IO wire; whatever
// decodes must encode again into something that decodes to the same packet.
#include "realtime/socketio/packet_codec.h"

#include <cstdint>
#include <cstdlib>

using namespace socketio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (auto packet = decodeEnginePacket(input)) {
        // Packets are compared rather than bytes, so an input with more than one valid spelling
        // passes as long as its meaning survives.
        const auto again = decodeEnginePacket(encodeEnginePacket(*packet));
        if (!again || !(*again == *packet))
            std::abort();
    }
    // Here the encoded results are dropped, so the loop only proves that encoding each decoded
    // packet returns.
    if (auto packets = decodePollingPayload(input)) {
        for (const auto& p : *packets)
            (void)encodeEnginePacket(p);
    }
    // The deadline is tested beside its two fields, so a derived value that turns negative aborts
    // too.
    if (auto info = decodeOpenInfo(input)) {
        if (info->pingInterval < 0 || info->pingTimeout < 0 || info->pingDeadlineMs() < 0)
            std::abort();
    }

    const DecodeResult decoded = decodePacket(input);
    if (decoded.packet) {
        const DecodeResult again = decodePacket(encodePacket(*decoded.packet));
        if (!again.packet)
            std::abort();
        if (!(*again.packet == *decoded.packet))
            std::abort();
    } else if (decoded.error.isEmpty()) {
        std::abort();
    }
    return 0;
}
