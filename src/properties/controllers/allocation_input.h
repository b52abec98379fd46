#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// What the allocation flow hands the allocate / relocate dialog: what the
// opening place fixed, and the pick-lists gathered for it.
struct AllocationDialogInput {
    // Unit first: the property and the unit row (id, unit_label, rent_amount, deposit_amount).
    std::optional<QString> propertyId;
    QString propertyName;
    std::optional<QJsonObject> unitData;
    // The light tenant rows (unit first only): id, name, email.
    std::optional<QList<QJsonObject>> tenantOptions;
    // Tenant first and relocation: the tenant, and the properties with unoccupied units.
    std::optional<QString> tenantId;
    std::optional<QString> tenantName;
    std::optional<QList<QJsonObject>> propertyOptions;
    bool isRelocation = false;
    // Relocation: the units the tenant holds now.
    std::optional<QList<qint64>> currentUnitIds;
    std::optional<QString> fromUnitId;
    std::optional<QString> fromUnitLabel;
    // The agency's banks (id, name) for the payment sides.
    QList<QJsonObject> banks;
};
