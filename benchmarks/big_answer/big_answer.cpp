// A 5 MB list page (10,000 tenant rows) from a fixture server on 127.0.0.1,
// read through the envelope reader into a paged list and its table, while a
// 5 ms timer on the UI thread records its longest gap: the longest time the
// window could not draw or answer. Read at once on the UI thread, and through
// AnswerReader (parsed on the thread pool). The server runs in a thread of
// its own so that writing the answer is not counted against the client.
#include "foundation/http/answer_reader.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"
#include "foundation/list/list_paging.h"
#include "support/fixture_http_server.h"
#include "records/tenants/tenant_list.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// Builds one large tenants answer, serves it over loopback from a second thread, and measures how
// long the UI thread goes without a timer tick while the answer becomes rows in a shown table.
// Each iteration runs a fetch through ListPaging; the answer is turned into a page either inside
// the coroutine or through AnswerReader, and both ways use the same readPage. The notify step then
// hands the rows to the model, and the event loop runs until the page has arrived. The row count
// here is also the page size, so a single page must bring the whole list.
constexpr int kRows = 10000;
const QString kPath = QStringLiteral("/api/agent/tenants");

QByteArray bigAnswer()
{
    QJsonArray rows;
    for (int i = 0; i < kRows; ++i) {
        TenantListItem t;
        t.id = i + 1;
        // Pads the index to six digits: row 42 becomes TN-000042.
        t.tenantCode = QStringLiteral("TN-%1").arg(i, 6, 10, QLatin1Char('0'));
        t.firstName = QStringLiteral("Wanjiku");
        t.middleName = QStringLiteral("Njeri");
        t.lastName = QStringLiteral("Kamau %1").arg(i);
        t.email = QStringLiteral("wanjiku.kamau.%1@example.co.ke").arg(i);
        // Starting at 10000000 keeps the number at eight digits for every row; the last one, 9999,
        // gives +254710009999.
        t.phone = QStringLiteral("+2547%1").arg(10000000 + i);
        t.alternatePhone = QStringLiteral("+2541%1").arg(20000000 + i);
        t.identificationNumber = QString::number(30000000 + i);
        // A remainder of 0 is the pending case, so rows 0, 5, 10 and so on are pending: 2,000 of
        // the 10,000.
        t.status = i % 5 ? QStringLiteral("active") : QStringLiteral("pending");
        t.occupation = QStringLiteral("Civil engineer");
        t.employer = QStringLiteral("Nairobi Water and Sewerage Company");
        t.propertiesCount = i % 3;
        t.createdAt = QStringLiteral("2025-03-14T09:26:53.000Z");
        t.updatedAt = QStringLiteral("2026-11-02T16:41:07.000Z");
        QJsonObject row = t.toJson();
        // These two keys are put into the JSON object directly, after the item has written its
        // own.
        row.insert(QStringLiteral("property_name"), QStringLiteral("Riverside Gardens, Block %1").arg(i % 40));
        row.insert(QStringLiteral("unit_number"), QStringLiteral("B-%1").arg(i % 400));
        rows.append(row);
    }
    const QJsonObject pagination{{QStringLiteral("page"), 1}, {QStringLiteral("limit"), kRows},
                                 {QStringLiteral("total"), kRows}, {QStringLiteral("totalPages"), 1}};
    // The rows sit two levels deep: the outer "data" is an object holding the inner "data" array
    // and its "pagination". Compact output leaves out indentation, so the byte count is content
    // and not white space.
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), true},
                                     {QStringLiteral("message"), QStringLiteral("Tenants retrieved")},
                                     {QStringLiteral("data"), QJsonObject{{QStringLiteral("data"), rows},
                                                                          {QStringLiteral("pagination"), pagination}}}})
        .toJson(QJsonDocument::Compact);
}

// The fixture server, made and destroyed in its own thread.
class ServerThread {
public:
    // The thread must be running before the blocking call, which waits for its event loop to run
    // the lambda. Because the anchor lives in that thread, the server is created there, and the
    // constructor returns only once the base URL is set.
    explicit ServerThread(const QByteArray& body)
    {
        _thread.start();
        _anchor.moveToThread(&_thread);
        QMetaObject::invokeMethod(&_anchor, [this, body] {
            _server = new FixtureHttpServer();
            _server->on(QStringLiteral("GET"), kPath, FixtureResponse::json(200, body));
            _baseUrl = _server->baseUrl();
        }, Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        // The server is deleted in the thread that made it, and before quit(), since a blocking
        // call to a stopped loop would never return. The wait() matters too: a QThread must not be
        // destroyed while it is still running.
        QMetaObject::invokeMethod(&_anchor, [this] { delete _server; }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    // Needs no lock: the URL is written once, before the constructor returns.
    QString baseUrl() const { return _baseUrl; }

private:
    QThread _thread;
    QObject _anchor;
    FixtureHttpServer* _server = nullptr;
    QString _baseUrl;
};

// Uses only its argument and locals, with no widget or model, so the same function can serve both
// the direct read and the one handed to AnswerReader.
FetchedPage<TenantListItem> readPage(const QJsonObject& answer)
{
    const envelope::Page page = envelope::page(answer);
    FetchedPage<TenantListItem> out;
    out.rows.reserve(page.items.size());
    for (const QJsonObject& row : page.items)
        out.rows.append(TenantListItem::fromJson(row));
    out.totals = PageTotals::of(page);
    return out;
}

using Model = ColumnTableModel<TenantListItem>;

QList<Model::Column> columns()
{
    // Makes a column from a pointer to an optional string member; a field without a value shows as
    // an empty cell. TENANT is built by hand because its text comes from a method, not a field.
    auto plain = [](const char* header, std::optional<QString> TenantListItem::*field) {
        Model::Column c;
        c.headerText = QString::fromLatin1(header);
        c.text = [field](const TenantListItem& r) { return (r.*field).value_or(QString()); };
        return c;
    };
    Model::Column name;
    name.headerText = QStringLiteral("TENANT");
    name.width = 150;
    name.text = [](const TenantListItem& r) { return r.displayName(); };
    return {name, plain("CODE", &TenantListItem::tenantCode), plain("PHONE", &TenantListItem::phone),
            plain("EMAIL", &TenantListItem::email), plain("STATUS", &TenantListItem::status)};
}

// The longest gap between ticks of a 5 ms timer while it lives.
class StallMeter {
public:
    // Each tick takes the time since the previous one and restarts the clock. If the UI thread is
    // held for 180 ms, the tick after it reads about 180, while an undisturbed loop reads about 5.
    StallMeter()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            _longest = std::max(_longest, _since.restart());
        });
        _since.start();
        _timer.start();
    }
    // Counts the gap still open as well, so a stall that ended with no tick after it is not
    // missed.
    qint64 longestMs() { return std::max(_longest, _since.elapsed()); }

private:
    QTimer _timer;
    QElapsedTimer _since;
    qint64 _longest = 0;
};

// The answer, server and window are made once, outside the timed loop; the paging state, rows and
// meter are new for each iteration.
void BM_BigAnswer(benchmark::State& state, bool offThread)
{
    const QByteArray body = bigAnswer();
    ServerThread server(body);
    HttpHelper http(server.baseUrl());
    Model model(columns());
    ListTableView view;
    view.resize(1200, 800);
    view.setModel(&model);
    view.show();
    // Lets the window's first show events run now, so they do not count as a stall in the first
    // iteration.
    QCoreApplication::processEvents();

    qint64 worst = 0, sum = 0;
    for (auto _ : state) {
        PagedListState list(kRows);
        ListPaging paging(&list, QStringLiteral("bench"));
        QList<TenantListItem> rows;
        QObject owner;
        StallMeter meter;
        bool done = false;
        QEventLoop loop;
        // A coroutine lambda reaches its captures through the lambda object, so `fetch`, `run` and
        // the locals they refer to must outlive the task. They do, as the loop below runs until
        // `done` is set.
        auto fetch = [&]() -> QCoro::Task<FetchedPage<TenantListItem>> {
            HttpResponse response = co_await http.get(kPath);
            // Here the envelope handling and the building of all rows happen in one go, with no
            // return to the event loop in between.
            if (!offThread)
                co_return readPage(ApiResponseHandler::handleApiResponse(response));
            co_return co_await AnswerReader::read<FetchedPage<TenantListItem>>(std::move(response), &readPage);
        };
        auto notify = [&] {
            // setRows passes on what the paging put in `rows`; update() only schedules the
            // repaint, which then happens in the event loop while the meter is still ticking.
            model.setRows(rows);
            view.viewport()->update();
        };
        auto run = [&]() -> QCoro::Task<void> {
            co_await paging.apply<TenantListItem>(&owner, {}, {}, list.beginFirstPage(), &rows, notify, fetch);
            // The table's first paint of the new rows is part of the arrival.
            QTimer::singleShot(0, &loop, [&] {
                done = true;
                loop.quit();
            });
        };
        auto task = run();
        // A quit() sent before exec() has no effect, so the loop is entered only if the work has
        // not finished already.
        if (!done)
            loop.exec();
        // Read before the checks below, so that the open gap does not include them.
        const qint64 longest = meter.longestMs();
        if (rows.size() != kRows) {
            state.SkipWithError("the page did not arrive whole");
            return;
        }
        // With longest gaps of 40, 60, 50, 45 and 55 ms, the worst is 60 and the mean 50.
        worst = std::max(worst, longest);
        sum += longest;
    }
    state.counters["longest_stall_ms"] = double(worst);
    state.counters["mean_longest_stall_ms"] = double(sum) / double(state.iterations());
    state.counters["answer_bytes"] = double(body.size());
}

// The floor: the same timer with nothing to do for two seconds, as busy as
// the machine happens to be.
void BM_IdleTimer(benchmark::State& state)
{
    for (auto _ : state) {
        StallMeter meter;
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        // Set anew on each pass, so the last one stands; the benchmark is registered with one
        // iteration.
        state.counters["longest_stall_ms"] = double(meter.longestMs());
    }
}

// Real time is used because a loop waiting for events uses hardly any CPU time.
BENCHMARK(BM_IdleTimer)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigAnswer, on_ui_thread, false)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigAnswer, answer_reader, true)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
