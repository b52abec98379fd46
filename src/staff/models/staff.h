#pragma once

#include "foundation/http/envelope.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Staff records as the back end sends them. Text fields are strict (another
// kind fails the read with JsonTypeError); integers are lenient.

// One staff member in full (details page, edit dialog).
struct Staff {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<QString> firstName;
    std::optional<QString> middleName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> profilePicture;
    std::optional<QString> identificationNumber;
    std::optional<QString> jobTitle;
    std::optional<QString> department;
    std::optional<QString> status;
    bool isPrimaryContact = false;
    bool isActive = false;
    bool emailVerified = false;
    std::optional<QDateTime> lastLoginAt;
    std::optional<QDateTime> invitedAt;
    std::optional<qint64> invitedBy;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<QStringList> roles;
    std::optional<QList<qint64>> roleIds;
    std::optional<QJsonObject> permissionsJson;

    static Staff fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // The writer's keys in the order it writes them.
    static const QStringList& jsonKeys();
    QString displayName() const;
    QStringList rolesList() const { return roles.value_or(QStringList()); }
    QList<qint64> roleIdsList() const { return roleIds.value_or(QList<qint64>()); }
};

// One row of the paged list and of the pick-list form; ids and dates stay text.
struct StaffListItem {
    std::optional<qint64> id;
    std::optional<QString> firstName;
    std::optional<QString> middleName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> profilePicture;
    std::optional<QString> jobTitle;
    std::optional<QString> department;
    std::optional<QString> status;
    std::optional<bool> isPrimaryContact;
    std::optional<bool> isActive;
    std::optional<QString> roles;
    std::optional<QString> roleIds;
    std::optional<QString> lastLoginAt;
    std::optional<QString> createdAt;
    std::optional<QString> invitedAt;
    std::optional<QString> identificationNumber;

    static StaffListItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    static const QStringList& jsonKeys();
    QString displayName() const;
    QList<qint64> roleIdsList() const;
};

// The paged list answer: {success, message, data: {data: [rows], pagination}}.
using StaffListResponse = envelope::Paged<StaffListItem>;
using StaffListData = StaffListResponse::Data;
using StaffPaginationInfo = envelope::Pagination;

struct StaffResponse {
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<Staff> data;

    static StaffResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// What the edit dialog reads of either record, under the same names.
struct StaffFormSource {
    std::optional<qint64> id;
    std::optional<QString> firstName;
    std::optional<QString> middleName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> profilePicture;
    std::optional<QString> identificationNumber;
    std::optional<QString> jobTitle;
    std::optional<QString> department;
    std::optional<QString> status;
    // The role names as one text: a list record's text as sent, a full
    // record's names joined with ", ".
    std::optional<QString> roles;
    QList<qint64> roleIdsList;
    QString displayName;
    // The record's own active flag, when it has one.
    std::optional<bool> isActive;

    static StaffFormSource of(const Staff& staff);
    static StaffFormSource of(const StaffListItem& item);
};

namespace StaffNames {
// First, middle and last names that are present and not empty, joined by one
// space; else the e-mail; else "".
QString display(const std::optional<QString>& first, const std::optional<QString>& middle,
                const std::optional<QString>& last, const std::optional<QString>& email);
}
