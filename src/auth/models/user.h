#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>
#include "foundation/strict_json.h"

// The agency details nested in an agent-staff account.
struct AgentInfo {
    std::optional<QString> name;
    std::optional<QString> tradingName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> physicalAddress;

    static AgentInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const AgentInfo&) const = default;
};

// The signed-in account. Immutable value: a change is a new record.
struct User {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<QString> userType;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> status;
    std::optional<QString> profilePicture;
    std::optional<QString> firstName;
    std::optional<QString> middleName;
    std::optional<QString> lastName;
    std::optional<QString> jobTitle;
    std::optional<QString> department;
    std::optional<bool> isPrimaryContact;
    std::optional<QString> agentName;
    std::optional<AgentInfo> agentInfo;
    std::optional<QString> landlordCode;
    std::optional<QString> companyName;
    std::optional<QString> contactName;
    std::optional<QString> tenantCode;
    std::optional<QString> identificationNumber;
    std::optional<QString> role;

    // Throws JsonTypeError when a field holds a value of the wrong kind.
    static User fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    QString fullName() const;
    QString displayName() const;
    bool isAgentStaff() const { return userType == QStringLiteral("agent_staff"); }
    bool isGuest() const { return userType == QStringLiteral("guest"); }

    // Only the picture can change; nullopt clears it.
    User copyWith(std::optional<QString> newProfilePicture) const;

    bool operator==(const User&) const = default;
};

// The flag reader of "is_primary_contact": texts are trimmed before comparing.
std::optional<bool> _boolFromJson(const QJsonValue& value);

