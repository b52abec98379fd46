#pragma once

#include "foundation/http/envelope.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One row of the agent's paged property list.
struct PropertyListItem {
    std::optional<qint64> id{};
    std::optional<QString> propertyCode{};
    std::optional<QString> propertyName{};
    std::optional<QString> propertyType{};
    std::optional<QString> status{};
    std::optional<qint64> landlordId{};
    std::optional<QString> city{};
    std::optional<QString> county{};
    std::optional<qint64> totalUnits{};
    std::optional<qint64> totalImages{};
    std::optional<qint64> totalFiles{};
    std::optional<QString> profilePhoto{};
    std::optional<QString> createdAt{};
    std::optional<QString> updatedAt{};

    static PropertyListItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// The rows lie under "properties" (not "data"); "success" reads in any form
// of true and false, every other field strictly (JsonTypeError otherwise).
struct PropertyRows {
    static QString key() { return QStringLiteral("properties"); }
};
using PropertyListResponse =
    envelope::Paged<PropertyListItem, envelope::PagedReading{envelope::Reading::Lenient, envelope::Reading::Strict}, PropertyRows>;
using PropertyListData = PropertyListResponse::Data;
using PropertyListPagination = envelope::Pagination;
