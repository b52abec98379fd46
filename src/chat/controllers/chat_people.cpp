/*
 * Turns lookup rows of tenants, landlords and staff into candidates for a chat. load() asks the
 * lookup service for one role's rows, brings the different answer shapes to plain JSON objects and
 * passes each row to candidateOf(), which takes its name from displayName(). memberIds() and
 * markMembers() are a separate step that load() does not run: the first collects account ids from
 * member rows, the second flags and reorders candidates by them. Nothing is kept between calls
 * except the fixed role list.
 */
#include "chat/controllers/chat_people.h"

#include "chat/models/chat_rows.h"
#include "lookups/api/lookups_api_service.h"

#include <QJsonArray>
#include <algorithm>

namespace ChatPeople {

const QList<Role>& roles()
{
    // Built once on the first call, so the returned reference stays valid. The values are the
    // exact strings the other functions here compare `role` with.
    static const QList<Role> list{{QStringLiteral("Tenant"), QStringLiteral("tenant")},
                                  {QStringLiteral("Landlord"), QStringLiteral("landlord")},
                                  {QStringLiteral("Staff"), QStringLiteral("agent_staff")}};
    return list;
}

QString displayName(const QJsonObject& row, const QString& role)
{
    QString name;
    const QJsonValue given = row.value(QStringLiteral("name"));
    // A `name` that is present but empty does not fall back to the name parts: an empty `name`
    // beside first_name "Ann" ends as "Unknown".
    if (!given.isNull() && !given.isUndefined()) {
        name = ChatRows::textOf(given);
    } else {
        const QString first = ChatRows::textOf(row.value(QStringLiteral("first_name")));
        const QString last = ChatRows::textOf(row.value(QStringLiteral("last_name")));
        // With only one part given the joining space is left over; "Ann " is trimmed to "Ann", and
        // two empty parts become empty.
        name = (first + QLatin1Char(' ') + last).trimmed();
    }
    if (name.isEmpty())
        name = QStringLiteral("Unknown");
    if (role == QLatin1String("landlord")) {
        const QString business = ChatRows::textOf(row.value(QStringLiteral("business_name")));
        if (!business.isEmpty())
            name = business;
    }
    return name;
}

std::optional<Candidate> candidateOf(const QJsonObject& row, const QString& role)
{
    const bool staff = role == QLatin1String("agent_staff");
    const std::optional<qint64> id = ChatRows::intOf(row.value(staff ? QStringLiteral("id") : QStringLiteral("user_id")));
    if (!id)
        return std::nullopt;
    Candidate c;
    c.id = *id;
    c.name = displayName(row, role);
    c.email = ChatRows::textOf(row.value(QStringLiteral("email")));
    return c;
}

QSet<qint64> memberIds(const QList<QJsonObject>& members, const QString& role)
{
    QSet<qint64> ids;
    for (const QJsonObject& m : members)
        if (m.value(QStringLiteral("user_type")).toString() == role)
            if (const auto id = ChatRows::intOf(m.value(QStringLiteral("user_id"))))
                ids.insert(*id);
    return ids;
}

// Works on its own copy. Candidates 1, 2, 3, 4 with members {1, 3} come back as 2, 4, 1, 3; a
// plain partition would not promise that order.
QList<Candidate> markMembers(QList<Candidate> candidates, const QSet<qint64>& members)
{
    for (Candidate& c : candidates)
        c.alreadyMember = members.contains(c.id);
    std::stable_partition(candidates.begin(), candidates.end(), [](const Candidate& c) { return !c.alreadyMember; });
    return candidates;
}

// Both texts are taken by value because the coroutine still reads `role` after it resumes, when a
// caller's temporary could be gone. An unknown role asks nothing and gives an empty list.
QCoro::Task<QList<Candidate>> load(QString role, QString search)
{
    LookupsApiService& lookups = LookupsApiService::registered();
    const QString trimmed = search.trimmed();
    const std::optional<QString> query = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    QList<QJsonObject> rows;
    if (role == QLatin1String("tenant")) {
        rows = co_await lookups.tenants(query);
    } else if (role == QLatin1String("landlord")) {
        const QList<QVariantMap> maps = co_await lookups.landlords(query);
        for (const QVariantMap& m : maps)
            rows.append(QJsonObject::fromVariantMap(m));
    } else if (role == QLatin1String("agent_staff")) {
        const ApiResponse<QJsonArray> answer = co_await lookups.staff(query);
        if (answer.success == true && answer.data)
            for (const QJsonValue& v : *answer.data)
                if (v.isObject())
                    rows.append(v.toObject());
    }
    QList<Candidate> out;
    for (const QJsonObject& row : rows)
        if (std::optional<Candidate> c = candidateOf(row, role))
            out.append(*c);
    co_return out;
}

} // namespace ChatPeople
