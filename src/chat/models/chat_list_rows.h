#pragma once

#include "chat/models/chat_rows.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// What one row of the conversation lists shows, from the row and the
// controller's maps. Pure, so the rules read without painting.
namespace ChatListRows {

// "HH:mm" today, "Yesterday", else "dd/MM/yyyy" (local time); none without
// a value or for a text that is no ISO-8601 time.
QString timeLabel(const QJsonValue& lastMessageAt, const QDateTime& now = QDateTime::currentDateTime());

// The delivery mark of the row's last message, shown only when it is the user's own.
enum class Mark { None, Failed, Sending, Read, Sent };
Mark markOf(const QJsonObject& row, const ChatRows::Me& me);

// The open conversation, as the rows compare themselves with it.
struct Open {
    QString chatType{};
    QString partnerType{};
    std::optional<qint64> partnerId{};
    std::optional<qint64> groupId{};
};

struct Line {
    QString name;
    QString letter;
    bool online = false;     // direct rows: the green dot
    QString presence;        // direct rows: "online", "offline" or a last-seen text
    QString besideName;      // group rows: "<online> of <members> online"
    QString typing;          // the typing text; empty while nobody types
    QString lastMessage;     // the last message, or a group's member line without one
    int unread = 0;
    QString time;
    Mark mark = Mark::None;
    bool selected = false;
    // Name, state and last message, for assistive technology.
    QString accessibleText() const;
};

Line directLine(const QJsonObject& row, const QJsonObject& presence, const QJsonObject& typing, const ChatRows::Me& me,
                const Open& open, const QDateTime& now = QDateTime::currentDateTime());
Line groupLine(const QJsonObject& row, const QJsonObject& typing, const ChatRows::Me& me, const Open& open,
               const QDateTime& now = QDateTime::currentDateTime());

} // namespace ChatListRows
