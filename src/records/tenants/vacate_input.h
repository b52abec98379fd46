#pragma once

#include <QString>
#include <optional>

// What the vacate dialog is opened with: the tenant, the allocation to end
// (fixed when `lockAllocation`), and for a refund request its id and the
// approved amount.
struct VacateInput {
    QString tenantId;
    QString tenantName;
    std::optional<qint64> propertyId;
    std::optional<QString> propertyName;
    std::optional<qint64> unitId;
    std::optional<QString> unitLabel;
    std::optional<qint64> leaseId;
    std::optional<QString> refundRequestId;
    std::optional<QString> approvedAmount;
    bool lockAllocation = false;
};
