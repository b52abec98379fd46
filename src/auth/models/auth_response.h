#pragma once

#include "auth/models/user.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// What the back end answers to sign-in, code verification and refresh.
struct AuthResponse {
    std::optional<User> user;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> tokenId;
    std::optional<qint64> expiresIn;
    std::optional<bool> mfaRequired;
    std::optional<qint64> userId;
    std::optional<QString> userType;
    std::optional<QString> email;
    std::optional<QString> message;
    std::optional<bool> guestRegistrationRequired;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> profilePicture;
    std::optional<QString> idToken;

    // Throws JsonTypeError when a field holds a value of the wrong kind.
    static AuthResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
