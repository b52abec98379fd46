#pragma once

#include "chat/controllers/chat_people.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// The user search of the chat dialogs: one SearchablePickList configured
// per use. The selection uses (new chat, new group) open it over rows their
// dialog loaded and report a failed search; the membership use (add member)
// loads in it, marks the group's members of the role and never reports.
namespace ChatPeoplePicker {

enum class Use { NewChat, NewGroup, AddMember };

struct Request {
    Use use = Use::NewChat;
    QString role;                     // "tenant", "landlord", "agent_staff"
    QList<ChatPeople::Candidate> rows; // selection uses: the rows shown at first
    // New group: the members chosen so far, as (id, role).
    QList<QPair<qint64, QString>> selected;
    // Add member: the group's member rows as far as they are loaded.
    QList<QJsonObject> groupMembers;
};

QString title(Use use, const QString& role);
QString hint(Use use, const QString& role);

// The tapped person, or none when the search was dismissed.
QCoro::Task<std::optional<ChatPeople::Candidate>> pick(QWidget* context, Request request);

// A selection use's load: the candidates, or none after the error dialog
// ("Failed to load users." when the failure has no text of its own).
QCoro::Task<std::optional<QList<ChatPeople::Candidate>>> loadOrReport(QString role, QString search);

} // namespace ChatPeoplePicker
