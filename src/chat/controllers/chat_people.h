#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Who the chat pickers offer: the roles, the light list of each role
// (LookupsApiService), the name shown and the id chat knows the person by.
// Chat names people by their sign-in account (users.id): a staff row's `id`
// is that account, a landlord or tenant row carries it as `user_id` (its own
// `id` is the record's), and a row without one cannot be chatted with.
namespace ChatPeople {

struct Role {
    QString label;
    QString value;
};
// "Tenant" tenant, "Landlord" landlord, "Staff" agent_staff, in this order.
const QList<Role>& roles();

// A source row's name: `name` when present (even empty), else "first last"
// trimmed; "Unknown" when that is empty; a landlord's non-empty
// `business_name` wins over all of it.
QString displayName(const QJsonObject& row, const QString& role);

struct Candidate {
    qint64 id = 0; // the person's users.id
    QString name;
    QString email;
    bool alreadyMember = false;
};
// The candidate of a source row of `role`; none without an account id.
std::optional<Candidate> candidateOf(const QJsonObject& row, const QString& role);

// The user ids of the loaded members of `role`.
QSet<qint64> memberIds(const QList<QJsonObject>& members, const QString& role);
// Marks members and puts them after everybody else (each class keeps its order).
QList<Candidate> markMembers(QList<Candidate> candidates, const QSet<qint64>& members);

// The candidates of `role` for a search (trimmed; none when blank), from the
// registered light lists. Raises when the list cannot be read; a staff answer
// without success gives nobody.
QCoro::Task<QList<Candidate>> load(QString role, QString search);

} // namespace ChatPeople
