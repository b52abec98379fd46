// The client against its floor, a bare QMainWindow of the same size (and the
// same window with one line of text in the client's typeface), started
// alternately (offscreen unless QT_QPA_PLATFORM says otherwise, e.g. xcb on
// an Xvfb display): the time from starting the process to its first paint,
// and the resident memory on the login page a while after it. Both programs
// end themselves through QUORVEL_EXIT_AFTER_FIRST_PAINT. Each iteration runs
// both once; the counters are medians and the client's ratio to the floor.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

struct Run {
    double firstPaintMs = -1;
    double rssKb = -1;
};

// One start of `program`, quitting `settleMs` after its first paint.
Run runOnce(const QString& program, int settleMs, const QString& home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORVEL_EXIT_AFTER_FIRST_PAINT"), QString::number(settleMs));
    // A first start: no stored settings, the same empty home for both.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    Run run;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray out;
    while (process.waitForReadyRead(30000)) {
        out += process.readAllStandardOutput();
        if (run.firstPaintMs < 0 && out.contains("first-paint\n"))
            run.firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
        if (out.contains("rss-kb "))
            break;
    }
    process.waitForFinished(30000);
    out += process.readAllStandardOutput();
    const qsizetype at = out.indexOf("rss-kb ");
    if (at >= 0)
        run.rssKb = out.mid(at + 7).split('\n').value(0).trimmed().toDouble();
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// QUORVEL_STARTUP_EARLIER_CLIENT names an earlier build of the client (a
// copy of its program) to start in the same rounds, so a change is measured
// before and after side by side under the same load.
QString earlierClient() { return qEnvironmentVariable("QUORVEL_STARTUP_EARLIER_CLIENT"); }

void compare(benchmark::State& state, int settleMs, bool memory)
{
    QTemporaryDir home;
    const QString earlier = earlierClient();
    std::vector<double> client, bare, text, before;
    for (auto _ : state) {
        const Run c = runOnce(QStringLiteral(QUORVEL_CLIENT_PATH), settleMs, home.path());
        const Run b = runOnce(QStringLiteral(QUORVEL_BARE_WINDOW_PATH), settleMs, home.path());
        const Run t = runOnce(QStringLiteral(QUORVEL_TEXT_WINDOW_PATH), settleMs, home.path());
        const Run e = earlier.isEmpty() ? Run{0, 0} : runOnce(earlier, settleMs, home.path());
        const double cv = memory ? c.rssKb : c.firstPaintMs, bv = memory ? b.rssKb : b.firstPaintMs;
        const double tv = memory ? t.rssKb : t.firstPaintMs, ev = memory ? e.rssKb : e.firstPaintMs;
        if (cv < 0 || bv < 0 || tv < 0 || ev < 0) {
            state.SkipWithError("a program did not paint or did not report");
            return;
        }
        client.push_back(cv);
        bare.push_back(bv);
        text.push_back(tv);
        before.push_back(ev);
    }
    const double mc = median(client), mb = median(bare), mt = median(text);
    const char* unit = memory ? "_mb" : "_ms";
    const double scale = memory ? 1.0 / 1024 : 1.0;
    state.counters[std::string("client") + unit] = mc * scale;
    state.counters[std::string("bare_window") + unit] = mb * scale;
    state.counters["ratio"] = mb > 0 ? mc / mb : 0;
    // The floor with one line of text, against the bare window and the client.
    state.counters[std::string("text_window") + unit] = mt * scale;
    state.counters["text_window_ratio"] = mb > 0 ? mt / mb : 0;
    state.counters["ratio_to_text_window"] = mt > 0 ? mc / mt : 0;
    if (!earlier.isEmpty()) {
        const double me = median(before);
        state.counters[std::string("earlier_client") + unit] = me * scale;
        state.counters["earlier_ratio"] = mb > 0 ? me / mb : 0;
    }
}

void BM_StartToFirstPaint(benchmark::State& state) { compare(state, 0, false); }
// The login page a while after it first painted: what it holds once settled.
void BM_LoginPageResidentMemory(benchmark::State& state) { compare(state, int(state.range(0)), true); }

BENCHMARK(BM_StartToFirstPaint)->Iterations(9)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoginPageResidentMemory)->Arg(3000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
