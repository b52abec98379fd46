#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One entry of a ticket's assignment history. Read strictly: a value of the
// wrong kind, or a date that is not ISO-8601, fails the whole record.
struct SupportTicketAssignmentHistory {
    std::optional<qint64> id;
    std::optional<qint64> supportRequestId;
    std::optional<qint64> agentId;
    std::optional<qint64> fromStaffId;
    std::optional<QString> fromStaffName;
    std::optional<qint64> toStaffId;
    std::optional<QString> toStaffName;
    std::optional<qint64> assignedByStaffId;
    std::optional<QString> assignedByStaffName;
    std::optional<QString> notes;
    std::optional<QDateTime> createdAt;

    // Raises JsonTypeError for a value of the wrong kind.
    static SupportTicketAssignmentHistory fromJson(const QJsonObject& json);
    // Every key, none written as null.
    QJsonObject toJson() const;
};

// A support request as the agent's pages read it. Timestamps keep the zone
// their text states (a date alone is midnight); `metadata` and `messages`
// are held as sent.
struct SupportTicket {
    std::optional<qint64> id;
    std::optional<qint64> tenantId;
    std::optional<qint64> landlordId;
    std::optional<QString> userType;
    std::optional<QString> ticketCode;
    std::optional<QString> subject;
    std::optional<QString> requestType;
    std::optional<QString> category;
    std::optional<QString> priority;
    std::optional<QString> status;
    std::optional<QString> description;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> resolvedAt;
    std::optional<QDateTime> closedAt;
    std::optional<QString> notes;
    std::optional<QJsonObject> metadata;
    std::optional<QJsonArray> messages;
    std::optional<QDateTime> lastRepliedAt;
    std::optional<QString> tenantName;
    std::optional<QString> landlordName;
    std::optional<qint64> messagesCount;
    std::optional<QDateTime> lastMessageAt;
    std::optional<qint64> assignedToStaffId;
    std::optional<QString> assignedToStaffName;
    std::optional<QString> assignedToStaffRole;
    std::optional<qint64> assignedByStaffId;
    std::optional<QString> assignedByStaffName;
    std::optional<QDateTime> assignedAt;
    std::optional<QString> assignmentNotes;
    std::optional<QList<SupportTicketAssignmentHistory>> assignmentHistory;

    // Raises JsonTypeError for a value of the wrong kind.
    static SupportTicket fromJson(const QJsonObject& json);
    // The record, or none when the object does not read (a screen then falls back to the raw keys).
    static std::optional<SupportTicket> tryFromJson(const QJsonObject& json);
    // All 31 keys in their order, none written as null.
    QJsonObject toJson() const;
};

// A queue row: the back end's object as sent, with its record read once when the answer arrived.
struct SupportTicketRow {
    QJsonObject json;
    std::optional<SupportTicket> ticket;

    static SupportTicketRow of(const QJsonObject& json) { return {json, SupportTicket::tryFromJson(json)}; }
    // The record is made from the object: the object alone tells rows apart.
    bool operator==(const SupportTicketRow& other) const { return json == other.json; }
};
