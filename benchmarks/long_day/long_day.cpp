// A long day in the client: the primary administrator signed in against the
// sandbox, every side-bar page opened in turn, 20 rounds, offscreen. After
// each round the resident memory and the heap in use are read; the figure is
// the growth from round 2 to round 20 (round 1 fills the caches that are
// meant to stay). Each page's time from its click to being in the outlet is
// reported too (median of rounds 2 on), so a change can show that no page
// opens slower.
#include "e2e/e2e_app.h"
#include "app/first_paint_exit.h"
#include "app/my_app.h"
#include "foundation/freed_memory.h"
#include "foundation/storage/local_store.h"
#include "shell/screens/side_bar.h"
#include "shell/sidebar_menu.h"
#include "support/test_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QPixmapCache>
#include <QFile>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <malloc.h>

namespace {

double residentMb() { return double(FirstPaintExit::residentKb()) / 1024; }

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double heapInUseMb() { return double(mallinfo2().uordblks) / (1024 * 1024); }

// Every QObject under `root`, itself included.
qsizetype objectsUnder(const QObject* root)
{
    qsizetype n = 1;
    for (const QObject* child : root->children())
        n += objectsUnder(child);
    return n;
}

// What the application holds as objects: the widgets, and the objects
// under the application object and under each top-level widget.
struct ObjectCounts {
    qsizetype widgets = 0;
    qsizetype objects = 0;
};

ObjectCounts objectCounts()
{
    ObjectCounts out;
    out.widgets = QApplication::allWidgets().size();
    out.objects = objectsUnder(QCoreApplication::instance());
    for (const QWidget* top : QApplication::topLevelWidgets())
        out.objects += objectsUnder(top);
    return out;
}

void leaves(const QList<SideBarEntry>& entries, QStringList& out)
{
    for (const SideBarEntry& e : entries) {
        if (e.hasChildren())
            leaves(e.children, out);
        else if (!e.route.isEmpty() && !e.isModal())
            out << e.route;
    }
}

void BM_SideBarWalk(benchmark::State& state)
{
    // QUORVEL_LONG_DAY_ROUNDS shortens the walk while hunting a growth.
    bool given = false;
    const int asked = qEnvironmentVariableIntValue("QUORVEL_LONG_DAY_ROUNDS", &given);
    const int rounds = given && asked > 1 ? asked : int(state.range(0));
    for (auto _ : state) {
        e2e::E2eApp app;
        if (!app.startError().isEmpty() || !app.openShell(e2e::primaryAdmin()).isEmpty()) {
            state.SkipWithError("the sandbox or the shell did not come up");
            return;
        }
        QWidget* window = app.app().window();
        auto* bar = window->findChild<SideBar*>();
        QStringList routes;
        leaves(SideBarMenu::menuItems(bar->role()), routes);
        std::vector<double> rss, heap;
        // Per page, from the click to the page in the outlet, rounds 2 on.
        QMap<QString, std::vector<double>> openMs;
        int handedBackBefore = FreedMemory::handedBack();
        for (int round = 1; round <= rounds; ++round) {
            for (const QString& route : routes) {
                QElapsedTimer opening;
                opening.start();
                if (!e2e::clickSideBar(window, route))
                    continue;
                spinUntil([&] { return app.showsRoute(route); }, 8000);
                if (round > 1 || rounds == 1)
                    openMs[route].push_back(double(opening.nsecsElapsed()) / 1e6);
                // Its first loads answered and drawn.
                spinFor(300);
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            spinFor(200);
            // Read once the client, idle, has handed back what the round freed.
            spinUntil([&] { return FreedMemory::handedBack() > handedBackBefore; }, 5000);
            handedBackBefore = FreedMemory::handedBack();
            rss.push_back(residentMb());
            heap.push_back(heapInUseMb());
            // QUORVEL_LONG_DAY_RESET_QT_CACHES: after each reading, empty Qt's
            // pixmap cache and set the application's style sheet again (which
            // drops the style sheet style's caches), and print what each held:
            // growth that stops then is Qt's caches', not ours.
            if (qEnvironmentVariableIsSet("QUORVEL_LONG_DAY_RESET_QT_CACHES")) {
                const double held = heapInUseMb();
                QPixmapCache::clear();
                const double withoutPixmaps = heapInUseMb();
                const QString sheet = qApp->styleSheet();
                qApp->setStyleSheet(QString());
                qApp->setStyleSheet(sheet);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                std::fprintf(stderr, "  reset: pixmap cache %.2f MB, style sheet caches %.2f MB\n", held - withoutPixmaps,
                             withoutPixmaps - heapInUseMb());
            }
            // QUORVEL_LONG_DAY_TRIM: after each reading, hand the allocator's
            // free pages back and read the resident memory again: what that
            // takes off was free memory kept for reuse, not memory in use.
            if (qEnvironmentVariableIsSet("QUORVEL_LONG_DAY_TRIM")) {
                QElapsedTimer trimming;
                trimming.start();
                malloc_trim(0);
                const double ms = double(trimming.nsecsElapsed()) / 1e6;
                std::fprintf(stderr, "  trimmed in %.1f ms: resident %.1f MB\n", ms, residentMb());
            }
            const ObjectCounts counts = objectCounts();
            const struct mallinfo2 info = mallinfo2();
            std::fprintf(stderr,
                         "round %2d: resident %.1f MB, heap in use %.1f MB (free in the heap %.1f MB, mapped apart %.1f MB),"
                         " %lld widgets, %lld objects (%lld pages)\n",
                         round, rss.back(), heap.back(), double(info.fordblks) / (1024 * 1024),
                         double(info.hblkhd) / (1024 * 1024), static_cast<long long>(counts.widgets),
                         static_cast<long long>(counts.objects), static_cast<long long>(routes.size()));
        }
        std::vector<double> medians;
        for (auto it = openMs.begin(); it != openMs.end(); ++it) {
            medians.push_back(median(it.value()));
            std::fprintf(stderr, "open %-48s median %6.1f ms, longest %6.1f ms\n", qPrintable(it.key()), medians.back(),
                         *std::max_element(it.value().begin(), it.value().end()));
        }
        state.counters["page_open_median_ms"] = median(medians);
        state.counters["pages"] = double(routes.size());
        state.counters["round1_mb"] = rss.front();
        state.counters["round2_mb"] = rss.size() > 1 ? rss[1] : 0;
        state.counters["last_round_mb"] = rss.back();
        state.counters["growth_from_round2_mb"] = rss.size() > 1 ? rss.back() - rss[1] : 0;
        state.counters["heap_growth_from_round2_mb"] = heap.size() > 1 ? heap.back() - heap[1] : 0;
    }
}

BENCHMARK(BM_SideBarWalk)->Arg(20)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    LocalStore::useFileForTesting(testDataDir() + QStringLiteral("/settings.ini"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
