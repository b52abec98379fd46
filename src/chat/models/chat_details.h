#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QDateTime>
#include <optional>

// The record that names the open conversation for the header and the
// contact panel: who it is, the status line and whether someone types.
// Pure, over the controller's values, so both read the same rules.
namespace ChatDetails {

// The controller's values the record is made from.
struct Input {
    QString chatType{};
    QString partnerType{};
    std::optional<qint64> partnerId{};
    std::optional<qint64> groupId{};
    QString activeChatName{};
    QList<QJsonObject> chatList{};
    QJsonObject userPresence{};
    QJsonObject typingStatus{};
    QString groupMembersText{};
    QJsonValue blockInfo{};
};

struct Record {
    QString chatType;
    QString partnerType;
    std::optional<qint64> partnerId;
    std::optional<qint64> groupId;
    QString name;       // the conversation row's name, else the open chat's, else "Loading..."
    QString statusText; // typing, presence or the members; empty while blocked
    bool isTyping = false;
    bool isBlocked = false;
    bool isGroup() const { return chatType == QLatin1String("group"); }
};

Record _resolveChatDetails(const Input& in, const QDateTime& now = QDateTime::currentDateTime());

// "Online", a last-seen text, or "Offline" for the open direct partner.
QString presenceText(const Input& in, const QDateTime& now = QDateTime::currentDateTime());

// A block-state value's flag counts only when it is the boolean true.
bool blockFlag(const QJsonValue& blockInfo, const QString& key);

} // namespace ChatDetails
