/*
 * Converts the back end's sign-in answer between JSON and a record of optional fields. Reading
 * takes the nested account first, through User::fromJson, then the flat fields through the
 * strictjson helpers. A value of the wrong kind ends the read with an exception, so the caller
 * never gets a half-filled record. Writing mirrors the reading key for key.
 */
#include "auth/models/auth_response.h"

using namespace strictjson;

AuthResponse AuthResponse::fromJson(const QJsonObject& json)
{
    AuthResponse r;
    const QJsonValue u = json.value(QStringLiteral("user"));
    // A missing user and an explicit null both leave the field empty, so an answer without an
    // account still parses; a text or an array under this key throws.
    if (!u.isUndefined() && !u.isNull()) {
        if (!u.isObject())
            throw JsonTypeError("type error: \"user\" is not an object");
        r.user = User::fromJson(u.toObject());
    }
    // Keys at this level are camelCase, while the nested account uses snake_case: userType here,
    // user_type there.
    r.accessToken = text(json, QStringLiteral("accessToken"));
    r.refreshToken = text(json, QStringLiteral("refreshToken"));
    r.tokenId = text(json, QStringLiteral("tokenId"));
    r.expiresIn = integer(json, QStringLiteral("expiresIn"));
    r.mfaRequired = flag(json, QStringLiteral("mfaRequired"));
    r.userId = integer(json, QStringLiteral("userId"));
    r.userType = text(json, QStringLiteral("userType"));
    r.email = text(json, QStringLiteral("email"));
    r.message = text(json, QStringLiteral("message"));
    r.guestRegistrationRequired = flag(json, QStringLiteral("guestRegistrationRequired"));
    r.firstName = text(json, QStringLiteral("firstName"));
    r.lastName = text(json, QStringLiteral("lastName"));
    r.profilePicture = text(json, QStringLiteral("profilePicture"));
    r.idToken = text(json, QStringLiteral("idToken"));
    return r;
}

QJsonObject AuthResponse::toJson() const
{
    QJsonObject o;
    // Without a user the key is still written, as an explicit null, which fromJson reads back as
    // no user.
    o.insert(QStringLiteral("user"), user ? QJsonValue(user->toJson()) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("accessToken"), orNull(accessToken));
    o.insert(QStringLiteral("refreshToken"), orNull(refreshToken));
    o.insert(QStringLiteral("tokenId"), orNull(tokenId));
    o.insert(QStringLiteral("expiresIn"), orNull(expiresIn));
    o.insert(QStringLiteral("mfaRequired"), orNull(mfaRequired));
    o.insert(QStringLiteral("userId"), orNull(userId));
    o.insert(QStringLiteral("userType"), orNull(userType));
    o.insert(QStringLiteral("email"), orNull(email));
    o.insert(QStringLiteral("message"), orNull(message));
    o.insert(QStringLiteral("guestRegistrationRequired"), orNull(guestRegistrationRequired));
    o.insert(QStringLiteral("firstName"), orNull(firstName));
    o.insert(QStringLiteral("lastName"), orNull(lastName));
    o.insert(QStringLiteral("profilePicture"), orNull(profilePicture));
    o.insert(QStringLiteral("idToken"), orNull(idToken));
    return o;
}
