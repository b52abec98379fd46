// Packets decoded per second for a 1 KB event payload, beside a plain
// QJsonDocument::fromJson of the same JSON: the ratio is the framing's cost.
#include "realtime/socketio/packet_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

QByteArray eventJson()
{
    QJsonArray rows;
    for (int i = 0; rows.size() < 64; ++i) {
        QJsonObject row{{QStringLiteral("id"), i}, {QStringLiteral("unit"), QStringLiteral("B-%1").arg(i)}};
        rows.append(row);
        const QByteArray probe = QJsonDocument(QJsonArray{QStringLiteral("notification:new"), QJsonObject{{QStringLiteral("rows"), rows}}})
                                     .toJson(QJsonDocument::Compact);
        if (probe.size() >= 1024)
            return probe;
    }
    return {};
}

const QByteArray& json()
{
    static const QByteArray j = eventJson();
    return j;
}

void BM_JsonOnly(benchmark::State& state)
{
    const QByteArray& j = json();
    for (auto _ : state) {
        auto doc = QJsonDocument::fromJson(j);
        benchmark::DoNotOptimize(doc);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * j.size());
}
BENCHMARK(BM_JsonOnly);

void BM_SocketIoPacket(benchmark::State& state)
{
    const QByteArray wire = QByteArray("2") + json();
    for (auto _ : state) {
        auto decoded = socketio::decodePacket(wire);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * wire.size());
}
BENCHMARK(BM_SocketIoPacket);

// The whole road of one polled message: payload split, Engine.IO, Socket.IO.
void BM_PollingPayloadToPacket(benchmark::State& state)
{
    const QByteArray payload = QByteArray("42") + json();
    for (auto _ : state) {
        auto packets = socketio::decodePollingPayload(payload);
        auto decoded = socketio::decodePacket(packets->first().data);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_PollingPayloadToPacket);

}

BENCHMARK_MAIN();
