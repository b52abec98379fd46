/*
 * Runs the batch side of LandlordSettlementsController against a local HTTP server: gathering
 * candidates page by page, posting the chosen action and turning the answer into a BatchResult.
 * Each test that needs the server first calls settled(), so the start-up loads are over before it
 * swaps answers or looks at requests. It then replaces the fixture's fallback or registers an
 * answer for the batch path, runs the controller task to its end and compares what was sent or
 * returned. The parameterised suites keep their inputs and expected values in one case struct per
 * suite.
 */
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/settlement_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using SettleBatchQ = QList<QPair<QString, QString>>;
// Used both to register the answer and to pick out the recorded requests. The fixture's own
// fallback answers 404 for this path, so a test that posts a batch has to register a POST answer
// first.
const QString kBatchPath = QStringLiteral("/api/agent/landlord-settlements/batch-action");

// The batch holds every matching settlement: 50 a page, and the further pages while
// the answer's page count says so, with the filters in force.
TEST(SettlementBatch, CandidatesComeFromEveryPage)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    SettlementFilters filters;
    filters.landlordId = 3;
    filters.status = QStringLiteral("approved");
    filters.dateFrom = QStringLiteral("2026-01-01");
    c.storeFilters(filters);
    // The start-up loads have already asked for the list at least once. Those requests must be
    // dropped here, or the count of two below would be too high.
    f.server.clear();
    // Two pages whatever the limit: five rows, then two (one of them a single object).
    f.server.setFallback([](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        // Both pages are shorter than the limit of 50, so a short page can't serve as the sign of
        // the last one. It is totalPages, 2 here, that leads to the second request.
        QJsonValue rows = page == 1 ? QJsonValue(QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}, QJsonObject{{"id", 3}},
                                                            QJsonObject{{"id", 4}}, QJsonObject{{"id", 5}}})
                                    : QJsonValue(QJsonArray{QJsonObject{{"id", 6}}, QJsonObject{{"id", 7}}});
        return FixtureResponse::json(
            200, QJsonObject{{"success", true},
                             {"data", QJsonObject{{"data", rows}, {"pagination", QJsonObject{{"page", page}, {"totalPages", 2}}}}}});
    });
    const QList<QJsonObject> rows = runTask(c.fetchBatchSettlements());
    EXPECT_EQ(rowIds(rows), QStringList({"1", "2", "3", "4", "5", "6", "7"}));
    const QList<RecordedRequest> asked = f.listRequests();
    ASSERT_EQ(asked.size(), 2);
    // The query is compared as a list of pairs, so the order of the parameters counts too. Paging
    // comes first, then batch_process, then the filters that were set; no end date was set, so no
    // pair for it may appear.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(asked.at(i).query, (SettleBatchQ{{"page", QString::number(i + 1)},
                                                   {"limit", "50"},
                                                   {"batch_process", "true"},
                                                   {"landlord_id", "3"},
                                                   {"status", "approved"},
                                                   {"date_from", "2026-01-01"}}));
}

// One object as data gives one row; a refusal without data raises with its message or the fallback.
TEST(SettlementBatch, CandidateAnswerShapes)
{
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    // There is no pagination in this answer, and a further page would bring id 9 again. The single
    // row therefore also shows that the fetch ends after one page when no page count is given.
    f.server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", QJsonObject{{"id", 9}}}}}});
    });
    EXPECT_EQ(rowIds(runTask(c.fetchBatchSettlements())), QStringList({"9"}));

    // Both refusals come with status 200, so the error has to be raised from the body and not from
    // the HTTP status.
    for (const auto& [body, text] : {std::pair{QByteArray(R"({"success":false,"message":"Not allowed"})"), QString("Not allowed")},
                                     std::pair{QByteArray(R"({"success":false})"), QString("Failed to fetch batch settlements")}}) {
        // The body is captured by copy because the handler stays installed after the loop, when
        // the pairs it iterates over are gone.
        f.server.setFallback([body](const RecordedRequest&) { return FixtureResponse::json(200, body); });
        // Stays empty if nothing is raised, and the check below then fails, since neither expected
        // text is empty.
        QString failure;
        try {
            runTask(c.fetchBatchSettlements());
        } catch (...) {
            failure = describeFailure(std::current_exception());
        }
        EXPECT_TRUE(failure.endsWith(text)) << failure.toStdString();
    }
}

// One call of processBatchAction, given by its arguments, and the JSON body it must post.
struct BatchBodyCase {
    const char* name;
    QString action;
    QList<qint64> ids;
    std::optional<QString> method;
    // All the cases pass account 7, also where it must not be sent: it may appear as
    // bank_account_id only when the method is bank.
    std::optional<qint64> account;
    // Parsed before it is compared, so the order of the keys is free, but the ids in the array
    // must keep the order in which they were chosen.
    const char* body;
};

class SettlementBatchBody : public ::testing::TestWithParam<BatchBodyCase> {};

TEST_P(SettlementBatchBody, SendsTheBatchAsChosen)
{
    const BatchBodyCase& p = GetParam();
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    f.server.on("POST", kBatchPath, FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    runTask(c.processBatchAction(p.action, p.ids, p.method, p.account));
    const QList<RecordedRequest> sent = f.requestsTo(kBatchPath);
    // Stops the test here if nothing was sent, because first() on an empty list is not allowed.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().method, QString("POST"));
    EXPECT_EQ(sent.first().jsonBody(), QJsonDocument::fromJson(QByteArray(p.body)).object()) << sent.first().body.toStdString();
}

// The case name becomes the last part of the test's name, so it must be unique in the suite and
// made of letters, digits or underscores. Without a method, as in approve, both payment_method and
// bank_account_id are left out.
INSTANTIATE_TEST_SUITE_P(
    All, SettlementBatchBody,
    ::testing::Values(
        BatchBodyCase{"approve", "approve", {5, 2, 9}, std::nullopt, 7,
                      R"({"action":"approve","include_all":false,"settlement_ids":[5,2,9]})"},
        BatchBodyCase{"cashWithoutAccount", "process", {3}, QString("cash"), 7,
                      R"({"action":"process","include_all":false,"payment_method":"cash","settlement_ids":[3]})"},
        BatchBodyCase{"bankWithItsAccount", "process", {4, 1}, QString("bank"), 7,
                      R"({"action":"process","include_all":false,"payment_method":"bank","bank_account_id":7,"settlement_ids":[4,1]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// One server answer to a batch of three settlements and the BatchResult expected from it.
struct BatchOutcomeCase {
    const char* name;
    FixtureResponse answer;
    bool success;
    const char* message; // starts the message; nullptr for none
    QList<qint64> succeeded;
    QList<LandlordSettlementsController::BatchFailure> failed;
    // Without a list of successes a successful batch counts all the ids sent, so 3. With the list
    // [1,"3"] it counts those, so 2. A failed batch counts 0.
    int done;
};

class SettlementBatchOutcome : public ::testing::TestWithParam<BatchOutcomeCase> {};

// A batch is reported as the server carried it out: its success flag, and what it
// lists as done and failed.
TEST_P(SettlementBatchOutcome, ReadsTheAnswer)
{
    const BatchOutcomeCase& p = GetParam();
    SettleFixture f;
    LandlordSettlementsController& c = f.settled();
    f.server.on("POST", kBatchPath, p.answer);
    // Keeps the noAnswer case short, as its server never replies. It is set after settled(), so
    // the start-up loads are not held to 300 ms.
    c.api().http().setTimeoutForTesting(std::chrono::milliseconds(300));
    const LandlordSettlementsController::BatchResult r =
        runTask(c.processBatchAction(QStringLiteral("process"), {1, 2, 3}, QStringLiteral("cash"), std::nullopt));
    EXPECT_EQ(r.success, p.success);
    // Only the start is compared, because a failed connection adds its own text after "Batch
    // action failed: ". A null message means that the result must carry none, even where the
    // server sent one such as "Done".
    if (p.message) {
        ASSERT_TRUE(r.message.has_value());
        EXPECT_TRUE(r.message->startsWith(QString(p.message))) << r.message->toStdString();
    } else {
        // The streamed text is evaluated only when the check fails, which means a message is
        // there, so an empty optional is not dereferenced.
        EXPECT_FALSE(r.message.has_value()) << r.message->toStdString();
    }
    EXPECT_EQ(r.succeeded, p.succeeded);
    EXPECT_EQ(r.failed, p.failed);
    EXPECT_EQ(r.done, p.done);
}

// Refusals, server errors and a timeout all come back as a result with success false, not as an
// exception. In someFailed the batch still counts as a success though id 2 failed, and the id "3"
// sent as text is read as the number 3.
INSTANTIATE_TEST_SUITE_P(
    All, SettlementBatchOutcome,
    ::testing::Values(
        BatchOutcomeCase{"successWithoutLists", FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"Done"})")), true,
                         nullptr, {}, {}, 3},
        BatchOutcomeCase{"successFalseIsAFailure",
                         FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Nothing to process"})")), false,
                         "Nothing to process", {}, {}, 0},
        BatchOutcomeCase{"successFalseWithoutMessage", FixtureResponse::json(200, QByteArray(R"({"success":false})")), false,
                         "Batch action failed", {}, {}, 0},
        BatchOutcomeCase{"someFailed",
                         FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"succeeded":[1,"3"],)"
                                                               R"("failed":[{"id":2,"reason":"Not approved"}]}})")),
                         true, nullptr, {1, 3}, {{2, "Not approved"}}, 2},
        BatchOutcomeCase{"refusedWithJsonMessage",
                         FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Insufficient cash balance for this batch"})")),
                         false, "Insufficient cash balance for this batch", {}, {}, 0},
        BatchOutcomeCase{"serverErrorInHtml", FixtureResponse::text(500, "<html>oops</html>", "text/html"), false,
                         "Batch action failed", {}, {}, 0},
        BatchOutcomeCase{"noAnswer", FixtureResponse::never(), false, "Batch action failed: ", {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The singular is for exactly one settlement; zero takes the plural.
TEST(SettlementBatch, SuccessTextCountsTheSettlementsDone)
{
    EXPECT_EQ(LandlordSettlementsController::batchSuccessText("approve", 1), QString("Successfully approved 1 settlement"));
    EXPECT_EQ(LandlordSettlementsController::batchSuccessText("process", 3), QString("Successfully processed 3 settlements"));
    EXPECT_EQ(LandlordSettlementsController::batchSuccessText("process", 0), QString("Successfully processed 0 settlements"));
}

} // namespace
