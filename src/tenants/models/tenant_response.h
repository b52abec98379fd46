/*
 * Holds a tenant reply whose fields may each be missing, with room for one tenant in data or a
 * list of tenants in items beside its page counters.
 */
#pragma once

#include "tenants/models/tenant.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The single-tenant reply {success, message, data: {tenant}}.
struct TenantResponse {
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<Tenant> data;
    std::optional<QList<Tenant>> items;
    std::optional<qint64> total;
    std::optional<qint64> page;
    std::optional<qint64> limit;

    // Throws JsonTypeError.
    static TenantResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
