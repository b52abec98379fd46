// The packet codec's hot paths: a small event, a 1 KB event, a large event
// with a big JSON payload and a binary-free acknowledgement, each decoded and
// encoded, beside a plain QJsonDocument::fromJson / toJson of the same JSON
// (the ratio is the figure: the framing should cost little over the JSON).
#include "realtime/socketio/packet_codec.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <benchmark/benchmark.h>

namespace {

using socketio::Packet;
using socketio::PacketType;

// A notification event whose rows make the compact JSON at least minBytes long.
QByteArray eventJson(qsizetype minBytes)
{
    QJsonArray rows;
    for (int i = 0;; ++i) {
        rows.append(QJsonObject{{QStringLiteral("id"), i},
                                {QStringLiteral("unit"), QStringLiteral("B-%1").arg(i)},
                                {QStringLiteral("title"), QStringLiteral("Rent received for unit B-%1").arg(i)},
                                {QStringLiteral("amount"), 25000.5 + i},
                                {QStringLiteral("read"), i % 2 == 0}});
        const QByteArray text = QJsonDocument(QJsonArray{QStringLiteral("notification:new"), QJsonObject{{QStringLiteral("rows"), rows}}})
                                    .toJson(QJsonDocument::Compact);
        if (text.size() >= minBytes)
            return text;
    }
}

struct Sample {
    QByteArray json; // the payload as the server writes it
    QByteArray wire; // the whole Socket.IO packet
};

Sample sample(const char* kind)
{
    const QByteArray k(kind);
    if (k == "small")
        return {R"(["notification:unread",{"count":3}])", R"(2["notification:unread",{"count":3}])"};
    if (k == "ack")
        return {R"([{"ok":true,"id":"n-1042"}])", R"(31042[{"ok":true,"id":"n-1042"}])"};
    const QByteArray json = eventJson(k == "1kb" ? 1024 : 256 * 1024);
    return {json, QByteArray("2") + json};
}

const Sample& cached(const char* kind)
{
    static const Sample small = sample("small"), oneKb = sample("1kb"), large = sample("large"), ack = sample("ack");
    const QByteArray k(kind);
    return k == "small" ? small : k == "1kb" ? oneKb : k == "large" ? large : ack;
}

void report(benchmark::State& state, qsizetype bytes)
{
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_JsonParseOnly(benchmark::State& state, const char* kind)
{
    const QByteArray& json = cached(kind).json;
    for (auto _ : state) {
        auto doc = QJsonDocument::fromJson(json);
        benchmark::DoNotOptimize(doc);
    }
    report(state, json.size());
}

void BM_DecodePacket(benchmark::State& state, const char* kind)
{
    const QByteArray& wire = cached(kind).wire;
    if (!socketio::decodePacket(wire).packet) {
        state.SkipWithError("sample does not decode");
        return;
    }
    for (auto _ : state) {
        auto decoded = socketio::decodePacket(wire);
        benchmark::DoNotOptimize(decoded);
    }
    report(state, wire.size());
}

void BM_JsonWriteOnly(benchmark::State& state, const char* kind)
{
    const QJsonDocument doc = QJsonDocument::fromJson(cached(kind).json);
    for (auto _ : state) {
        auto text = doc.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text);
    }
    report(state, cached(kind).json.size());
}

void BM_EncodePacket(benchmark::State& state, const char* kind)
{
    const Packet packet = *socketio::decodePacket(cached(kind).wire).packet;
    for (auto _ : state) {
        auto wire = socketio::encodePacket(packet);
        benchmark::DoNotOptimize(wire);
    }
    report(state, cached(kind).wire.size());
}

// Sizes from 1 KB to 1 MB: the encode beside a bare QJsonDocument write of the
// same value, so the ratio of the two rows at each size is the framing's cost.
const Sample& sized(qsizetype bytes)
{
    static QMap<qsizetype, Sample> samples;
    auto it = samples.find(bytes);
    if (it == samples.end()) {
        const QByteArray json = eventJson(bytes);
        it = samples.insert(bytes, Sample{json, QByteArray("2") + json});
    }
    return *it;
}

void BM_JsonWriteBySize(benchmark::State& state)
{
    const Sample& s = sized(state.range(0));
    const QJsonDocument doc = QJsonDocument::fromJson(s.json);
    for (auto _ : state) {
        auto text = doc.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text);
    }
    report(state, s.json.size());
}

void BM_EncodePacketBySize(benchmark::State& state)
{
    const Sample& s = sized(state.range(0));
    const Packet packet = *socketio::decodePacket(s.wire).packet;
    for (auto _ : state) {
        auto wire = socketio::encodePacket(packet);
        benchmark::DoNotOptimize(wire);
    }
    report(state, s.wire.size());
}

// The two side by side in every iteration, so a busy machine slows both
// alike: the counter "ratio" is the encode's time over the bare write's.
void BM_EncodeOverWriteBySize(benchmark::State& state)
{
    const Sample& s = sized(state.range(0));
    const QJsonDocument doc = QJsonDocument::fromJson(s.json);
    const Packet packet = *socketio::decodePacket(s.wire).packet;
    qint64 writeNs = 0, encodeNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        auto text = doc.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text);
        writeNs += clock.nsecsElapsed();
        clock.start();
        auto wire = socketio::encodePacket(packet);
        benchmark::DoNotOptimize(wire);
        encodeNs += clock.nsecsElapsed();
    }
    state.counters["ratio"] = writeNs > 0 ? double(encodeNs) / double(writeNs) : 0;
    report(state, s.wire.size());
}

BENCHMARK(BM_JsonWriteBySize)->RangeMultiplier(4)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_EncodePacketBySize)->RangeMultiplier(4)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_EncodeOverWriteBySize)->RangeMultiplier(4)->Range(1 << 10, 1 << 20);

// The whole road of one polled message: payload split, Engine.IO, Socket.IO.
void BM_PollingPayloadToPacket(benchmark::State& state, const char* kind)
{
    const QByteArray payload = QByteArray("4") + cached(kind).wire;
    for (auto _ : state) {
        auto packets = socketio::decodePollingPayload(payload);
        auto decoded = socketio::decodePacket(packets->first().data);
        benchmark::DoNotOptimize(decoded);
    }
    report(state, payload.size());
}

#define QUORVEL_SAMPLES(fn)                 \
    BENCHMARK_CAPTURE(fn, small, "small");  \
    BENCHMARK_CAPTURE(fn, event_1kb, "1kb"); \
    BENCHMARK_CAPTURE(fn, event_256kb, "large"); \
    BENCHMARK_CAPTURE(fn, ack, "ack")

QUORVEL_SAMPLES(BM_JsonParseOnly);
QUORVEL_SAMPLES(BM_DecodePacket);
QUORVEL_SAMPLES(BM_JsonWriteOnly);
QUORVEL_SAMPLES(BM_EncodePacket);
QUORVEL_SAMPLES(BM_PollingPayloadToPacket);

}

BENCHMARK_MAIN();
