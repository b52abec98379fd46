/*
 * Turns support tickets and their assignment history from the back end's JSON into typed records
 * and back again. Reading goes key by key through the strictjson readers, and a JsonTypeError from
 * one of them ends the whole record. A ticket reads its history through the entry's own reader, so
 * a single bad entry fails the ticket too, and tryFromJson turns that failure into an empty
 * result. The key names are spelled once for reading and once for writing, so a renamed key has to
 * change in both places.
 */
#include "support/models/support_ticket.h"

#include "foundation/strict_json.h"

using namespace strictjson;

namespace {
// QLatin1String takes each byte as one character, so the key literals must stay within Latin-1.
QString key(const char* k) { return QLatin1String(k); }
} // namespace

// The fields go into a local record that is returned only at the end, so an error part way leaves
// the caller with no half-filled entry.
SupportTicketAssignmentHistory SupportTicketAssignmentHistory::fromJson(const QJsonObject& json)
{
    SupportTicketAssignmentHistory h;
    h.id = integer(json, key("id"));
    h.supportRequestId = integer(json, key("support_request_id"));
    h.agentId = integer(json, key("agent_id"));
    h.fromStaffId = integer(json, key("from_staff_id"));
    h.fromStaffName = text(json, key("from_staff_name"));
    h.toStaffId = integer(json, key("to_staff_id"));
    h.toStaffName = text(json, key("to_staff_name"));
    h.assignedByStaffId = integer(json, key("assigned_by_staff_id"));
    h.assignedByStaffName = text(json, key("assigned_by_staff_name"));
    h.notes = text(json, key("notes"));
    h.createdAt = timestamp(json, key("created_at"));
    return h;
}

QJsonObject SupportTicketAssignmentHistory::toJson() const
{
    // An unset field still gets its key: an entry that holds only the id 7 is written as id 7 and
    // ten nulls.
    return QJsonObject{{key("id"), orNull(id)},
                       {key("support_request_id"), orNull(supportRequestId)},
                       {key("agent_id"), orNull(agentId)},
                       {key("from_staff_id"), orNull(fromStaffId)},
                       {key("from_staff_name"), orNull(fromStaffName)},
                       {key("to_staff_id"), orNull(toStaffId)},
                       {key("to_staff_name"), orNull(toStaffName)},
                       {key("assigned_by_staff_id"), orNull(assignedByStaffId)},
                       {key("assigned_by_staff_name"), orNull(assignedByStaffName)},
                       {key("notes"), orNull(notes)},
                       {key("created_at"), orNull(createdAt)}};
}

// Reads the flat fields first and the nested history last. A field added to the struct needs a
// line here and a pair in toJson, or its value is lost on the way through.
SupportTicket SupportTicket::fromJson(const QJsonObject& json)
{
    SupportTicket t;
    t.id = integer(json, key("id"));
    t.tenantId = integer(json, key("tenant_id"));
    t.landlordId = integer(json, key("landlord_id"));
    t.userType = text(json, key("user_type"));
    t.ticketCode = text(json, key("ticket_code"));
    t.subject = text(json, key("subject"));
    t.requestType = text(json, key("request_type"));
    t.category = text(json, key("category"));
    t.priority = text(json, key("priority"));
    t.status = text(json, key("status"));
    t.description = text(json, key("description"));
    t.createdAt = timestamp(json, key("created_at"));
    t.updatedAt = timestamp(json, key("updated_at"));
    t.resolvedAt = timestamp(json, key("resolved_at"));
    t.closedAt = timestamp(json, key("closed_at"));
    t.notes = text(json, key("notes"));
    t.metadata = object(json, key("metadata"));
    // Only the list itself is taken here; the messages inside get no typed record of their own, in
    // contrast to the assignment history below.
    t.messages = array(json, key("messages"));
    t.lastRepliedAt = timestamp(json, key("last_replied_at"));
    t.tenantName = text(json, key("tenant_name"));
    t.landlordName = text(json, key("landlord_name"));
    t.messagesCount = integer(json, key("messages_count"));
    t.lastMessageAt = timestamp(json, key("last_message_at"));
    t.assignedToStaffId = integer(json, key("assigned_to_staff_id"));
    t.assignedToStaffName = text(json, key("assigned_to_staff_name"));
    t.assignedToStaffRole = text(json, key("assigned_to_staff_role"));
    t.assignedByStaffId = integer(json, key("assigned_by_staff_id"));
    t.assignedByStaffName = text(json, key("assigned_by_staff_name"));
    t.assignedAt = timestamp(json, key("assigned_at"));
    t.assignmentNotes = text(json, key("assignment_notes"));
    // An unset result leaves the field unset, while an empty list sets it to a list with no
    // entries. The two mean different things to toJson, which writes null for the first and [] for
    // the second.
    if (const std::optional<QList<QJsonObject>> history = objects(json, key("assignment_history"))) {
        QList<SupportTicketAssignmentHistory> entries;
        entries.reserve(history->size());
        for (const QJsonObject& o : *history)
            entries.append(SupportTicketAssignmentHistory::fromJson(o));
        t.assignmentHistory = entries;
    }
    return t;
}

// Lets SupportTicketRow::of build a row from any object: the row keeps the JSON and simply has no
// ticket when the strict reading fails.
std::optional<SupportTicket> SupportTicket::tryFromJson(const QJsonObject& json)
{
    try {
        return fromJson(json);
    } catch (const JsonTypeError&) {
        // Only the wrong-kind error is swallowed; any other exception still reaches the caller.
        return std::nullopt;
    }
}

QJsonObject SupportTicket::toJson() const
{
    // Starts as null and is replaced only when the field is set, so the entries must be gathered
    // before the object below is built.
    QJsonValue history(QJsonValue::Null);
    if (assignmentHistory) {
        QJsonArray entries;
        for (const SupportTicketAssignmentHistory& h : *assignmentHistory)
            entries.append(h.toJson());
        history = entries;
    }
    // Metadata and messages are wrapped by hand instead of through orNull; both arms of each
    // conditional have to be a QJsonValue for an unset field to come out as null.
    return QJsonObject{{key("id"), orNull(id)},
                       {key("tenant_id"), orNull(tenantId)},
                       {key("landlord_id"), orNull(landlordId)},
                       {key("user_type"), orNull(userType)},
                       {key("ticket_code"), orNull(ticketCode)},
                       {key("subject"), orNull(subject)},
                       {key("request_type"), orNull(requestType)},
                       {key("category"), orNull(category)},
                       {key("priority"), orNull(priority)},
                       {key("status"), orNull(status)},
                       {key("description"), orNull(description)},
                       {key("created_at"), orNull(createdAt)},
                       {key("updated_at"), orNull(updatedAt)},
                       {key("resolved_at"), orNull(resolvedAt)},
                       {key("closed_at"), orNull(closedAt)},
                       {key("notes"), orNull(notes)},
                       {key("metadata"), metadata ? QJsonValue(*metadata) : QJsonValue(QJsonValue::Null)},
                       {key("messages"), messages ? QJsonValue(*messages) : QJsonValue(QJsonValue::Null)},
                       {key("last_replied_at"), orNull(lastRepliedAt)},
                       {key("tenant_name"), orNull(tenantName)},
                       {key("landlord_name"), orNull(landlordName)},
                       {key("messages_count"), orNull(messagesCount)},
                       {key("last_message_at"), orNull(lastMessageAt)},
                       {key("assigned_to_staff_id"), orNull(assignedToStaffId)},
                       {key("assigned_to_staff_name"), orNull(assignedToStaffName)},
                       {key("assigned_to_staff_role"), orNull(assignedToStaffRole)},
                       {key("assigned_by_staff_id"), orNull(assignedByStaffId)},
                       {key("assigned_by_staff_name"), orNull(assignedByStaffName)},
                       {key("assigned_at"), orNull(assignedAt)},
                       {key("assignment_notes"), orNull(assignmentNotes)},
                       {key("assignment_history"), history}};
}
