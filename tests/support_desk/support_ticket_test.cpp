/*
 * Checks how a support ticket is read from JSON and written back. Literal JSON goes through
 * parsed() into fromJson(), which throws on a wrong type, or tryFromJson(), which gives an empty
 * optional instead. The cases pin down the difference between a missing and an empty list, the
 * zone of timestamps, and a row that keeps its raw JSON when the record cannot be read.
 */
#include "foundation/strict_json.h"
#include "support/models/support_ticket.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
// Text that is not a JSON object gives an empty object, which reads as a ticket without fields, so
// a typo in a literal does not fail here.
QJsonObject parsed(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }
} // namespace

TEST(SupportTicket, AnEmptyObjectGivesEveryFieldNoneAndWritesEveryKeyAsNull)
{
    const SupportTicket t = SupportTicket::fromJson({});
    EXPECT_FALSE(t.id);
    EXPECT_FALSE(t.assignmentHistory);
    const QJsonObject back = t.toJson();
    // The counts are those of the keys written, so a field added to or taken from toJson() must
    // change them too.
    EXPECT_EQ(back.size(), 31);
    for (auto it = back.begin(); it != back.end(); ++it)
        EXPECT_TRUE(it.value().isNull()) << it.key().toStdString();
    EXPECT_EQ(SupportTicketAssignmentHistory::fromJson({}).toJson().size(), 11);
}

TEST(SupportTicket, ReadsStrictly)
{
    struct Case {
        const char* json;
        bool reads;
    };
    // A number with a fraction is accepted for an id, while text holding a number is not. One bad
    // history entry makes the whole ticket unreadable, as the last two cases show.
    const Case cases[] = {
        {R"({"id":7.9})", true},
        {R"({"id":"7"})", false},
        {R"({"subject":12})", false},
        {R"({"metadata":[]})", false},
        {R"({"messages":{}})", false},
        {R"({"created_at":"2026-03-04"})", true},
        {R"({"created_at":"04/03/2026"})", false},
        {R"({"assignment_history":[{"id":1,"to_staff_name":"Amina"}]})", true},
        {R"({"assignment_history":[1]})", false},
        {R"({"assignment_history":[{"created_at":"yesterday"}]})", false},
    };
    for (const Case& c : cases) {
        const std::optional<SupportTicket> t = SupportTicket::tryFromJson(parsed(c.json));
        EXPECT_EQ(t.has_value(), c.reads) << c.json;
    }
    EXPECT_THROW(SupportTicket::fromJson(parsed(R"({"id":"7"})")), JsonTypeError);
    // The fraction is cut off, not rounded: 7.9 reads as 7.
    EXPECT_EQ(SupportTicket::fromJson(parsed(R"({"id":7.9})")).id, 7);
}

TEST(SupportTicket, HistoryEmptyAndMissingDiffer)
{
    const SupportTicket empty = SupportTicket::fromJson(parsed(R"({"assignment_history":[]})"));
    // ASSERT stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(empty.assignmentHistory);
    EXPECT_TRUE(empty.assignmentHistory->isEmpty());
    EXPECT_TRUE(empty.toJson().value("assignment_history").isArray());
    const SupportTicket full = SupportTicket::fromJson(
        parsed(R"({"assignment_history":[{"id":3,"from_staff_id":null,"to_staff_id":5,"to_staff_name":"Brian Otieno"}]})"));
    ASSERT_EQ(full.assignmentHistory->size(), 1);
    EXPECT_EQ(full.assignmentHistory->at(0).toStaffName, "Brian Otieno");
    EXPECT_FALSE(full.assignmentHistory->at(0).fromStaffId);
}

TEST(SupportTicket, TimestampsKeepTheirZone)
{
    const SupportTicket day = SupportTicket::fromJson(parsed(R"({"created_at":"2026-03-04"})"));
    ASSERT_TRUE(day.createdAt);
    // A date without a time reads as midnight of that day.
    EXPECT_EQ(day.createdAt->time(), QTime(0, 0));
    EXPECT_EQ(day.createdAt->date(), QDate(2026, 3, 4));

    const SupportTicket utc = SupportTicket::fromJson(parsed(R"({"updated_at":"2026-03-04T09:15:00Z"})"));
    ASSERT_TRUE(utc.updatedAt);
    EXPECT_EQ(utc.updatedAt->timeSpec(), Qt::UTC);
    EXPECT_EQ(utc.updatedAt->time(), QTime(9, 15));
    const QString written = utc.toJson().value("updated_at").toString();
    EXPECT_TRUE(written.endsWith('Z')) << written.toStdString();
    // Writing and reading again must give the same moment.
    EXPECT_EQ(SupportTicket::fromJson(utc.toJson()).updatedAt, utc.updatedAt);

    // An offset stays the offset stated: the clock time is not moved.
    const SupportTicket nairobi = SupportTicket::fromJson(parsed(R"({"assigned_at":"2026-03-04T18:30:00+03:00"})"));
    EXPECT_EQ(nairobi.assignedAt->time(), QTime(18, 30));
    // The offset is in seconds, so +03:00 is 10800.
    EXPECT_EQ(nairobi.assignedAt->offsetFromUtc(), 3 * 3600);
}

TEST(SupportTicket, ARowKeepsItsJsonBesideTheRecord)
{
    const SupportTicketRow good = SupportTicketRow::of(parsed(R"({"id":4,"subject":"Leak"})"));
    ASSERT_TRUE(good.ticket);
    EXPECT_EQ(good.ticket->subject, "Leak");
    const SupportTicketRow bad = SupportTicketRow::of(parsed(R"({"id":"4","subject":"Leak"})"));
    EXPECT_FALSE(bad.ticket);
    // The text id makes the record unreadable, yet the subject can still be shown from the JSON.
    EXPECT_EQ(bad.json.value("subject").toString(), "Leak");
}
