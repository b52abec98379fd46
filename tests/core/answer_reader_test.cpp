/*
 * Checks that answers give the same result whether they are read inline or on a pool thread, and
 * that moving the read to another thread doesn't let an outdated list page through. The helpers
 * build JSON bodies of a chosen size and turn each read into an Outcome, so the reader can be
 * compared with handleApiResponse case by case. The last test drives a paged list against a local
 * HTTP server. Its two requests overlap, and the delays decide which answer arrives first.
 */
#include "foundation/app_exception.h"
#include "foundation/http/answer_reader.h"
#include "foundation/http/http_helper.h"
#include "foundation/list/list_paging.h"
#include "foundation/off_thread.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

HttpResponse answer(int status, QByteArray body, QByteArray type = "application/json; charset=utf-8")
{
    HttpResponse r;
    r.statusCode = status;
    r.body = std::move(body);
    r.headers = {{"Content-Type", type}};
    return r;
}

// A list answer of `ids`, padded to at least `bytes`.
QByteArray rowsBody(const QList<int>& ids, qsizetype bytes = 0)
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(id);
    QJsonObject body{{"success", true}, {"data", rows}};
    // The padding alone is `bytes` characters, one byte each in UTF-8, so the whole body is a
    // little longer than asked and a limit passed here is sure to be reached.
    if (bytes > 0)
        body.insert("padding", QString(bytes, QLatin1Char('x')));
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// What a read gave: the object, or the failure's text.
struct Outcome {
    QJsonObject body;
    QString failure;
    // Compares body and failure together, so two reads match when they give the same object or
    // fail with the same text.
    bool operator==(const Outcome&) const = default;
};

// The reference result, read on the calling thread. An exception outside the AppException family
// isn't caught here and fails the test.
Outcome inlineOutcome(const HttpResponse& r)
{
    try {
        return {ApiResponseHandler::handleApiResponse(r), {}};
    } catch (const AppException& e) {
        return {{}, e.text()};
    }
}

// Writes `readOn` when the conversion runs. A read that fails before that leaves the caller's
// value in place.
Outcome readerOutcome(const HttpResponse& r, QThread** readOn)
{
    try {
        // Hands the object back unchanged, so the outcome stays comparable with inlineOutcome, and
        // notes the thread on the way.
        std::function<QJsonObject(const QJsonObject&)> convert = [readOn](const QJsonObject& body) {
            *readOn = QThread::currentThread();
            return body;
        };
        return {runTask(AnswerReader::read<QJsonObject>(r, convert)), {}};
    } catch (const AppException& e) {
        return {{}, e.text()};
    }
}

} // namespace

TEST(OffThread, RunsOnThePoolAndResumesOnTheCallersThreadWithTheResultOrTheFailure)
{
    QThread* ranOn = nullptr;
    QThread* resumedOn = nullptr;
    // The coroutine reaches its captures through this closure object, so the closure must outlive
    // the co_await. As a named local it lasts until the test ends.
    auto work = [&]() -> QCoro::Task<int> {
        const int v = co_await offThread<int>([&] {
            ranOn = QThread::currentThread();
            return 42;
        });
        resumedOn = QThread::currentThread();
        co_return v;
    };
    EXPECT_EQ(runTask(work()), 42);
    // Checked before the comparison below, which a null pointer would also pass if the work had
    // never run.
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(resumedOn, QThread::currentThread());

    // The work's own exception, with its type and text, on the caller's thread.
    auto failing = []() -> QCoro::Task<int> {
        // The return type is spelled out because a lambda that just throws would otherwise be
        // deduced as returning void.
        co_return co_await offThread<int>([]() -> int { throw TimeoutException(QStringLiteral("too slow")); });
    };
    try {
        runTask(failing());
        // Reached when nothing was thrown. An exception of another type slips past the catch below
        // and fails the test as well.
        ADD_FAILURE() << "no failure";
    } catch (const TimeoutException& e) {
        EXPECT_EQ(e.text(), QStringLiteral("too slow"));
    }
}

// Large successful answers are read on the pool, everything else at once; in
// both cases the object or the failure is the one handleApiResponse gives.
TEST(AnswerReader, ReadsLikeHandleApiResponseLargeSuccessesOnThePool)
{
    const qsizetype big = AnswerReader::kOffThreadBytes;
    struct Case {
        const char* name;
        HttpResponse response;
        bool offThread;
    };
    // Size alone doesn't decide: the large 500 answer is expected inline, while large 200 answers
    // go to the pool even if their body turns out to be cut-off JSON, HTML, a bare number or bad
    // UTF-8.
    const QList<Case> cases{
        {"small success", answer(200, rowsBody({1, 2})), false},
        {"large success", answer(200, rowsBody({1, 2}, big)), true},
        {"large success, no charset", answer(201, rowsBody({3}, big), "application/json"), true},
        {"large invalid JSON", answer(200, "{\"data\":[" + QByteArray(big, '1')), true},
        {"large HTML page", answer(200, "  <html>" + QByteArray(big, 'x'), "text/html; charset=utf-8"), true},
        {"large bare number", answer(200, QByteArray(big, '7')), true},
        {"large invalid UTF-8", answer(200, rowsBody({1}, big) + "\xff"), true},
        {"large failure keeps its server text", answer(500, R"({"message":"Broken","padding":")" + QByteArray(big, 'x') + "\"}"), false},
        {"small failure", answer(404, ""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnswerReader::readsOffThread(c.response), c.offThread);
        QThread* readOn = nullptr;
        const Outcome read = readerOutcome(c.response, &readOn);
        EXPECT_EQ(read, inlineOutcome(c.response)) << read.failure.toStdString();
        // A failed read may never reach the conversion and so has no thread to compare. For those
        // cases the readsOffThread check above covers the choice.
        if (read.failure.isEmpty()) {
            EXPECT_EQ(readOn != QThread::currentThread(), c.offThread);
        }
    }
}

namespace {

// A paged list of ids whose page 1 is a large answer (read on the pool) and
// whose page 2 is small; every applied set of rows is recorded.
class HopOwner : public QObject {
public:
    // `paging` is built from `state`, so `state` has to stay declared before it. The state is a
    // child of this object and is deleted with it.
    explicit HopOwner(HttpHelper* http) : http(*http), state(new PagedListState(5, this)), paging(state, "test")
    {
        paging.setLoader([this](bool append, int limit, int page) { return load(append, limit, page); });
    }
    HttpHelper& http;
    PagedListState* state;
    ListPaging paging;
    QList<int> rows;
    QList<QList<int>> applied;
    // Guards `readOn`, which the conversion appends to from a pool thread for the large answer and
    // from the test's thread for the small one.
    QMutex mutex;
    QList<QThread*> readOn;

    QCoro::Task<void> load(bool append, int limit, int page)
    {
        // Taken before the first wait and handed to apply with the fetched rows, so each load
        // carries the result of its own begin.
        auto current = state->begin(page, limit, append ? PagedListState::Mode::Append : PagedListState::Mode::Replace);
        HopOwner* self = this;
        std::function<QCoro::Task<FetchedPage<int>>()> fetch = [self, page, limit]() -> QCoro::Task<FetchedPage<int>> {
            const QueryParams query{{"page", page}, {"limit", limit}};
            HttpResponse r = co_await self->http.get(QStringLiteral("/rows"), query);
            std::function<FetchedPage<int>(const QJsonObject&)> convert = [self](const QJsonObject& json) {
                {
                    // The inner block drops the lock before the rows are converted, so it is held
                    // just for the append.
                    QMutexLocker lock(&self->mutex);
                    self->readOn << QThread::currentThread();
                }
                FetchedPage<int> out;
                // A missing or non-array "data" gives no rows rather than an error.
                for (const QJsonValue& v : json.value("data").toArray())
                    out.rows.append(v.toInt());
                return out;
            };
            co_return co_await AnswerReader::read<FetchedPage<int>>(std::move(r), convert);
        };
        // Stores a copy of the rows at each call, so an outdated page that was applied and later
        // overwritten would still show up as an extra entry.
        std::function<void()> notify = [this] { applied << rows; };
        co_await paging.apply<int>(QPointer<QObject>(this), {}, {}, current, &rows, notify, fetch);
    }
};

} // namespace

// The newest request wins although the older one's answer is read on another
// thread: whichever arrives first, the large page-1 answer is never applied
// once page 2 was asked for.
TEST(AnswerReader, TheNewestRequestWinsAcrossTheThreadHop)
{
    for (const bool largeFirst : {true, false}) {
        SCOPED_TRACE(largeFirst ? "the large answer arrives first" : "the small answer arrives first");
        FixtureHttpServer server;
        HttpHelper http(server.baseUrl());
        RecordingUiBridge ui;
        // Declared after the server, the helper and the bridge, so it is destroyed before them.
        HopOwner owner(&http);
        server.setFallback([largeFirst](const RecordedRequest& q) {
            const bool first = q.queryValue("page") == "1";
            FixtureResponse r = FixtureResponse::json(200, first ? rowsBody({1, 2, 3, 4, 5}, AnswerReader::kOffThreadBytes)
                                                                 : rowsBody({6, 7, 8, 9, 10}));
            // With largeFirst true, page 1 gets 0 ms and page 2 gets 200 ms. With it false, page 1
            // waits 200 ms and page 2 answers at once.
            r.delayMs = first == largeFirst ? 0 : 200;
            return r;
        });
        // Both asked for before either can answer.
        auto older = owner.paging.first();
        owner.paging.goTo(2);
        ASSERT_TRUE(spinUntil([&] { return owner.rows == QList<int>{6, 7, 8, 9, 10}; }));
        // Lets the outdated load run to its end, so the checks below also cover what it does after
        // its answer was read.
        runTask(std::move(older));
        // Both answers must have been converted. Otherwise the large page might be absent from
        // `applied` merely because it hadn't been read yet.
        ASSERT_TRUE(spinUntil([&] {
            QMutexLocker lock(&owner.mutex);
            return owner.readOn.size() == 2;
        }));
        // The result is ignored here because the isLoading check below reports a timeout.
        spinUntil([&] { return !owner.state->isLoading(); });
        EXPECT_EQ(owner.applied, (QList<QList<int>>{{6, 7, 8, 9, 10}}));
        EXPECT_EQ(owner.rows, (QList<int>{6, 7, 8, 9, 10}));
        EXPECT_EQ(owner.state->page(), 2);
        EXPECT_FALSE(owner.state->isLoading());
        // The large answer really was read on the pool, the small one here.
        QMutexLocker lock(&owner.mutex);
        // There are two entries in total, so exactly one on this thread means the other was read
        // elsewhere.
        EXPECT_EQ(owner.readOn.count(QThread::currentThread()), 1);
        EXPECT_TRUE(ui.messages("error").isEmpty());
    }
}
