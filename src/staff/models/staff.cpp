/*
 * Converts staff records between the service's JSON and typed values, and prepares either record
 * type for the form. The fromJson methods read each field through the small helpers at the top,
 * which accept several shapes for flags, roles and ids; the toJson methods write absent optionals
 * as null, so keys are not dropped. Staff parses dates, roles, ids and permissions into real
 * types, while StaffListItem keeps them as text and parses ids only on request. Both record types
 * build their display name by the same rule and end in the same StaffFormSource.
 */
#include "staff/models/staff.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace {

std::optional<qint64> staffInt(const QJsonObject& json, const char* key)
{
    return intFromJson(json.value(QLatin1String(key)));
}

std::optional<QString> staffText(const QJsonObject& json, const char* key)
{
    return strictjson::text(json, QLatin1String(key));
}

// True only for the number 1 or the boolean true.
bool staffTwoState(const QJsonObject& json, const char* key)
{
    // Missing, null, 2 and the text "1" all give false; staffThreeState differs, as it reads "1"
    // as true and a missing value as none.
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isBool())
        return v.toBool();
    return v.isDouble() && v.toDouble() == 1.0;
}

// None, a boolean, an integer (1 true, others false), or "1"/"0"/"true"/"false".
std::optional<bool> staffThreeState(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isBool())
        return v.toBool();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Only whole numbers count as flags: 1 gives true, 0 and 2 give false, and 0.5 gives none.
        if (std::trunc(d) != d)
            return std::nullopt;
        return d == 1.0;
    }
    if (v.isString()) {
        const QString s = v.toString();
        // The words match in any letter case, but the text is not trimmed, so "TRUE" is true while
        // " true" gives none.
        if (s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s == QLatin1String("0") || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

// A date-time text; text that is no date gives none, another kind fails.
std::optional<QDateTime> staffDate(const QJsonObject& json, const char* key)
{
    const std::optional<QString> text = staffText(json, key);
    if (!text)
        return std::nullopt;
    // Parsed with milliseconds first and then as plain ISO, so times with and without a fraction
    // are both read. Spaces around the text are ignored.
    QDateTime at = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text->trimmed(), Qt::ISODate);
    // Returns none and not an invalid QDateTime, so a value that is present can be used without a
    // further check.
    if (!at.isValid())
        return std::nullopt;
    return at;
}

// The text form of any JSON value; a list's elements joined with ",".
QString staffTextForm(const QJsonValue& v)
{
    // Inner lists are joined with the same comma, so nesting disappears and the result cannot
    // always be split back into the original elements. An empty list gives empty text.
    if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue& e : v.toArray())
            parts << staffTextForm(e);
        return parts.join(QLatin1Char(','));
    }
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    return json::str(v);
}

std::optional<QString> staffTextFormOf(const QJsonValue& v)
{
    // Only a missing or null value gives none; an empty list still gives a value, the empty text.
    // StaffListItem::fromJson relies on this difference when it looks for a second key.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return staffTextForm(v);
}

std::optional<qint64> staffParseDecimal(const QString& text)
{
    bool ok = false;
    // The whole trimmed text must be a base-10 number within 64 bits: " 7 " gives 7, while "",
    // "1.5", "12a" and a number too large give none.
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QList<qint64> staffIdsOfText(const QString& text)
{
    QList<qint64> out;
    // Pieces that are not numbers are dropped without failing the rest, and order and duplicates
    // stay: "3, x,,5,3" gives 3, 5, 3.
    for (const QString& piece : text.split(QLatin1Char(',')))
        if (const auto n = staffParseDecimal(piece))
            out << *n;
    return out;
}

std::optional<QStringList> staffRoles(const QJsonValue& v)
{
    // List elements are taken over as they are, including empty ones; only the comma-separated
    // text below is trimmed and filtered.
    if (v.isArray()) {
        QStringList out;
        for (const QJsonValue& e : v.toArray())
            out << staffTextForm(e);
        return out;
    }
    if (v.isString()) {
        QStringList out;
        // "Admin, ,Agent" gives "Admin" and "Agent". Empty text gives an empty list, which is not
        // the same as none.
        for (const QString& piece : v.toString().split(QLatin1Char(','))) {
            const QString t = piece.trimmed();
            if (!t.isEmpty())
                out << t;
        }
        return out;
    }
    return std::nullopt;
}

std::optional<QList<qint64>> staffRoleIds(const QJsonValue& v)
{
    if (v.isString())
        return staffIdsOfText(v.toString());
    if (v.isArray()) {
        QList<qint64> out;
        // Each element passes through its text form, so the number 4 and the text "4" are both
        // accepted. An inner list such as [1,2] becomes "1,2", which is no single number, and is
        // dropped.
        for (const QJsonValue& e : v.toArray())
            if (const auto n = staffParseDecimal(staffTextForm(e)))
                out << *n;
        return out;
    }
    // A bare number is neither text nor a list, so it gives none and not a list of one id.
    return std::nullopt;
}

std::optional<QJsonObject> staffPermissions(const QJsonValue& v)
{
    // Accepts a nested object or the same object as JSON text, which is the form Staff::toJson
    // writes. Broken text, or text holding a list, gives none.
    if (v.isObject())
        return v.toObject();
    if (v.isString()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            return doc.object();
    }
    return std::nullopt;
}

// "success" must be a boolean or null.
std::optional<bool> staffSuccess(const QJsonObject& json)
{
    return strictjson::flag(json, QStringLiteral("success"));
}

// One overload per field type lets the toJson methods treat all optionals alike, with none written
// as null.
QJsonValue staffOut(const std::optional<QString>& v) { return strictjson::orNull(v); }
QJsonValue staffOut(const std::optional<qint64>& v) { return strictjson::orNull(v); }
QJsonValue staffOut(const std::optional<bool>& v) { return strictjson::orNull(v); }
QJsonValue staffOut(const std::optional<QDateTime>& v) { return strictjson::orNull(v); }

} // namespace

namespace StaffNames {
QString display(const std::optional<QString>& first, const std::optional<QString>& middle,
                const std::optional<QString>& last, const std::optional<QString>& email)
{
    QStringList parts;
    // Loops over pointers so that the optionals are not copied, hence the double dereference for
    // the text itself.
    for (const auto* part : {&first, &middle, &last})
        if (*part && !(*part)->isEmpty())
            parts << **part;
    // The email stands in only when no name part has text: "Ann", none and "Lee" give "Ann Lee".
    // With no email either, the result is empty.
    if (!parts.isEmpty())
        return parts.join(QLatin1Char(' '));
    return email.value_or(QString());
}
} // namespace StaffNames

// ---------------------------------------------------------------- Staff

Staff Staff::fromJson(const QJsonObject& json)
{
    Staff s;
    s.id = staffInt(json, "id");
    s.agentId = staffInt(json, "agent_id");
    s.firstName = staffText(json, "first_name");
    s.middleName = staffText(json, "middle_name");
    s.lastName = staffText(json, "last_name");
    s.email = staffText(json, "email");
    s.phone = staffText(json, "phone");
    s.profilePicture = staffText(json, "profile_picture");
    s.identificationNumber = staffText(json, "identification_number");
    s.jobTitle = staffText(json, "job_title");
    s.department = staffText(json, "department");
    s.status = staffText(json, "status");
    // These three flags are plain booleans here, so a missing key reads as false; the list item
    // can tell missing from false.
    s.isPrimaryContact = staffTwoState(json, "is_primary_contact");
    s.isActive = staffTwoState(json, "is_active");
    s.emailVerified = staffTwoState(json, "email_verified");
    s.lastLoginAt = staffDate(json, "last_login_at");
    s.invitedAt = staffDate(json, "invited_at");
    s.invitedBy = staffInt(json, "invited_by");
    s.createdAt = staffDate(json, "created_at");
    s.updatedAt = staffDate(json, "updated_at");
    s.deletedAt = staffDate(json, "deleted_at");
    // The raw value is handed over because roles, ids and permissions may each arrive in more than
    // one JSON kind.
    s.roles = staffRoles(json.value(QStringLiteral("roles")));
    s.roleIds = staffRoleIds(json.value(QStringLiteral("role_ids")));
    s.permissionsJson = staffPermissions(json.value(QStringLiteral("permissions_json")));
    return s;
}

const QStringList& Staff::jsonKeys()
{
    // The same names that fromJson reads and toJson writes, so a new field has to be added in all
    // three places.
    static const QStringList keys{"id", "agent_id", "first_name", "middle_name", "last_name", "email", "phone",
                                  "profile_picture", "identification_number", "job_title", "department", "status",
                                  "is_primary_contact", "is_active", "email_verified", "last_login_at", "invited_at",
                                  "invited_by", "created_at", "updated_at", "deleted_at", "roles", "role_ids",
                                  "permissions_json"};
    return keys;
}

QJsonObject Staff::toJson() const
{
    QJsonObject o;
    o.insert("id", staffOut(id));
    o.insert("agent_id", staffOut(agentId));
    o.insert("first_name", staffOut(firstName));
    o.insert("middle_name", staffOut(middleName));
    o.insert("last_name", staffOut(lastName));
    o.insert("email", staffOut(email));
    o.insert("phone", staffOut(phone));
    o.insert("profile_picture", staffOut(profilePicture));
    o.insert("identification_number", staffOut(identificationNumber));
    o.insert("job_title", staffOut(jobTitle));
    o.insert("department", staffOut(department));
    o.insert("status", staffOut(status));
    o.insert("is_primary_contact", isPrimaryContact);
    o.insert("is_active", isActive);
    o.insert("email_verified", emailVerified);
    o.insert("last_login_at", staffOut(lastLoginAt));
    o.insert("invited_at", staffOut(invitedAt));
    o.insert("invited_by", staffOut(invitedBy));
    o.insert("created_at", staffOut(createdAt));
    o.insert("updated_at", staffOut(updatedAt));
    o.insert("deleted_at", staffOut(deletedAt));
    // The roles go out as one text, "Admin,Agent", which staffRoles splits again on reading. An
    // empty list goes out as "" and none as null, so the two stay apart.
    o.insert("roles", roles ? QJsonValue(roles->join(QLatin1Char(','))) : QJsonValue(QJsonValue::Null));
    if (roleIds) {
        QStringList ids;
        for (qint64 n : *roleIds)
            ids << QString::number(n);
        // Ids 3 and 5 become the text "3,5", not a JSON list.
        o.insert("role_ids", ids.join(QLatin1Char(',')));
    } else {
        o.insert("role_ids", QJsonValue::Null);
    }
    // The permissions are written as compact JSON text inside a string, not as a nested object.
    o.insert("permissions_json",
             permissionsJson ? QJsonValue(QString::fromUtf8(QJsonDocument(*permissionsJson).toJson(QJsonDocument::Compact)))
                             : QJsonValue(QJsonValue::Null));
    return o;
}

QString Staff::displayName() const { return StaffNames::display(firstName, middleName, lastName, email); }

// ---------------------------------------------------------------- StaffListItem

StaffListItem StaffListItem::fromJson(const QJsonObject& json)
{
    StaffListItem s;
    s.id = staffInt(json, "id");
    s.firstName = staffText(json, "first_name");
    s.middleName = staffText(json, "middle_name");
    s.lastName = staffText(json, "last_name");
    s.email = staffText(json, "email");
    s.phone = staffText(json, "phone");
    s.profilePicture = staffText(json, "profile_picture");
    s.jobTitle = staffText(json, "job_title");
    s.department = staffText(json, "department");
    s.status = staffText(json, "status");
    // Three-state here: an unknown or missing flag stays none and does not turn into false.
    s.isPrimaryContact = staffThreeState(json, "is_primary_contact");
    s.isActive = staffThreeState(json, "is_active");
    s.roles = staffTextFormOf(json.value(QStringLiteral("roles")));
    // "role" is read only when "roles" is missing or null. An empty "roles" list has already given
    // empty text, so it does not fall through.
    if (!s.roles)
        s.roles = staffTextFormOf(json.value(QStringLiteral("role")));
    s.roleIds = staffTextFormOf(json.value(QStringLiteral("role_ids")));
    // The times are kept as sent, so text that is no valid date survives here, whereas Staff would
    // drop it.
    s.lastLoginAt = staffText(json, "last_login_at");
    s.createdAt = staffText(json, "created_at");
    s.invitedAt = staffText(json, "invited_at");
    s.identificationNumber = staffText(json, "identification_number");
    return s;
}

const QStringList& StaffListItem::jsonKeys()
{
    // Matches the keys toJson writes. The alternative "role" is left out because it is only read;
    // its value is written back under "roles".
    static const QStringList keys{"id", "first_name", "middle_name", "last_name", "email", "phone",
                                  "profile_picture", "job_title", "department", "status", "is_primary_contact",
                                  "is_active", "roles", "role_ids", "last_login_at", "created_at", "invited_at",
                                  "identification_number"};
    return keys;
}

QJsonObject StaffListItem::toJson() const
{
    QJsonObject o;
    o.insert("id", staffOut(id));
    o.insert("first_name", staffOut(firstName));
    o.insert("middle_name", staffOut(middleName));
    o.insert("last_name", staffOut(lastName));
    o.insert("email", staffOut(email));
    o.insert("phone", staffOut(phone));
    o.insert("profile_picture", staffOut(profilePicture));
    o.insert("job_title", staffOut(jobTitle));
    o.insert("department", staffOut(department));
    o.insert("status", staffOut(status));
    o.insert("is_primary_contact", staffOut(isPrimaryContact));
    o.insert("is_active", staffOut(isActive));
    o.insert("roles", staffOut(roles));
    o.insert("role_ids", staffOut(roleIds));
    o.insert("last_login_at", staffOut(lastLoginAt));
    o.insert("created_at", staffOut(createdAt));
    o.insert("invited_at", staffOut(invitedAt));
    o.insert("identification_number", staffOut(identificationNumber));
    return o;
}

QString StaffListItem::displayName() const { return StaffNames::display(firstName, middleName, lastName, email); }

QList<qint64> StaffListItem::roleIdsList() const
{
    // None has to be caught before the dereference below. None and empty text give the same empty
    // list, and "4, 9" gives 4 and 9.
    if (!roleIds || roleIds->isEmpty())
        return {};
    return staffIdsOfText(*roleIds);
}

// ---------------------------------------------------------------- envelopes

StaffResponse StaffResponse::fromJson(const QJsonObject& json)
{
    StaffResponse r;
    r.success = staffSuccess(json);
    r.message = staffText(json, "message");
    // Without a data object the field stays none, which StaffController::fetchStaffDetails treats
    // as a refusal even when success is true.
    if (const auto data = strictjson::object(json, QStringLiteral("data")))
        r.data = Staff::fromJson(*data);
    return r;
}

QJsonObject StaffResponse::toJson() const
{
    // The member is written by Staff::toJson, so its roles, ids and permissions go out as text
    // here too.
    return {{"success", staffOut(success)}, {"message", staffOut(message)},
            {"data", data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null)}};
}

// ---------------------------------------------------------------- form source

StaffFormSource StaffFormSource::of(const Staff& s)
{
    // The values are matched to the fields by position. Many neighbours share a type, so a swapped
    // pair would compile and fill the wrong fields. The none after the status holds the place of
    // the roles, which are filled in below.
    StaffFormSource f{s.id, s.firstName, s.middleName, s.lastName, s.email, s.phone, s.profilePicture,
                      s.identificationNumber, s.jobTitle, s.department, s.status, std::nullopt, s.roleIdsList(),
                      s.displayName(), s.isActive};
    // Joined with a comma and a space for reading, "Admin, Agent", unlike the bare comma in
    // toJson.
    if (s.roles)
        f.roles = s.roles->join(QStringLiteral(", "));
    return f;
}

StaffFormSource StaffFormSource::of(const StaffListItem& s)
{
    // The roles are already text and pass through unchanged, so a list sent by the service shows
    // as "Admin,Agent" without the space. The active flag can be none here, while a Staff source
    // always gives true or false.
    return {s.id, s.firstName, s.middleName, s.lastName, s.email, s.phone, s.profilePicture,
            s.identificationNumber, s.jobTitle, s.department, s.status, s.roles, s.roleIdsList(),
            s.displayName(), s.isActive};
}
