/*
 * Runs the approval and processing validators over hand-written settlement rows and compares what
 * they return with a table of expectations. An empty optional means the selection passes.
 * Otherwise the result carries either a message for the whole selection or a list of refused ids
 * with a reason for each. The parameterised test body serves both validators, and a flag in the
 * case picks which one runs.
 */
#include "settlements/models/batch_checks.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

struct BatchCheckCase {
    const char* name;
    bool processing;
    QList<QJsonObject> rows;
    QSet<qint64> selection;
    // none: the selection passes
    std::optional<QString> message;
    // Runs parallel to reasons: the id at position n was refused for the reason at position n.
    QList<qint64> invalidIds;
    QStringList reasons;
};

class BatchCheck : public ::testing::TestWithParam<BatchCheckCase> {};

TEST_P(BatchCheck, RefusesWhatTheActionCannotTake)
{
    const BatchCheckCase& p = GetParam();
    const std::optional<BatchChecks::Result> result = p.processing ? BatchChecks::validateForProcessing(p.rows, p.selection)
                                                                   : BatchChecks::validateForApproval(p.rows, p.selection);
    // A case expects a refusal when it names a message or at least one id, so a passing case
    // leaves both empty.
    const bool refused = p.message || !p.invalidIds.isEmpty();
    ASSERT_EQ(result.has_value(), refused);
    if (!result)
        return;
    EXPECT_EQ(result->message, p.message);
    EXPECT_EQ(result->invalidIds, p.invalidIds);
    QStringList reasons;
    for (const BatchChecks::Refusal& r : result->invalidSettlements) {
        reasons << r.reason;
        // The reason was just appended, so size() - 1 is this refusal's index. Going through
        // QVariant lets a text id such as "12" compare as the number 12.
        EXPECT_EQ(r.settlement.value("id").toVariant().toLongLong(), result->invalidIds.at(reasons.size() - 1));
    }
    EXPECT_EQ(reasons, p.reasons);
}

QJsonObject row(const QJsonValue& id, const QJsonValue& status)
{
    QJsonObject r{{"id", id}, {"net_payable", 100}};
    // An undefined status leaves the key out altogether, which is how row 6 comes to be reported
    // as "unknown".
    if (!status.isUndefined())
        r.insert("status", status);
    return r;
}

// The selection is an unordered set, so expected ids follow this list's order: choosing {3, 1, 2,
// 8} for approval yields 2, 3, 8.
const QList<QJsonObject> kMixed{row(1, "pending"), row(2, "approved"), row(3, "paid"), row(4, "draft"),
                                row(5, "processed"), row(6, QJsonValue::Undefined), row(7, "Pending"),
                                row(8, "APPROVED"), row("abc", "paid")};

INSTANTIATE_TEST_SUITE_P(
    All, BatchCheck,
    ::testing::Values(
        BatchCheckCase{"approvalNothingSelected", false, kMixed, {}, QString("No settlements selected for approval."), {}, {}},
        BatchCheckCase{"processingNothingSelected", true, kMixed, {}, QString("No settlements selected for processing."), {}, {}},
        BatchCheckCase{"approvalPassesDraftPendingProcessedAndNone", false, kMixed, {1, 4, 5, 6, 7}, std::nullopt, {}, {}},
        BatchCheckCase{"approvalRefusesApprovedAndPaidInRowOrder", false, kMixed, {3, 1, 2, 8}, std::nullopt, {2, 3, 8},
                       {"Already approved", "Already paid", "Already approved"}},
        BatchCheckCase{"processingPassesApprovedInAnyCase", true, kMixed, {2, 8}, std::nullopt, {}, {}},
        BatchCheckCase{"processingRefusesTheRestWithTheStatusAsReceived", true, kMixed, {1, 3, 5, 6, 7}, std::nullopt,
                       {1, 3, 5, 6, 7},
                       {"Not approved (status: pending)", "Already paid", "Not approved (status: processed)",
                        "Not approved (status: unknown)", "Not approved (status: Pending)"}},
        // Ids that match no row, and rows without a whole-number id, are not looked at.
        BatchCheckCase{"unknownIdsAndIdlessRowsSkipped", true, kMixed, {2, 99}, std::nullopt, {}, {}},
        BatchCheckCase{"idTextCounts", false, {row("12", "paid")}, {12}, std::nullopt, {12}, {"Already paid"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
