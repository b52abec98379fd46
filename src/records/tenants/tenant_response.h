#pragma once

#include "foundation/http/envelope.h"
#include "records/tenants/tenant.h"

// The single-tenant reply {success, message, data: {tenant}, items, total,
// page, limit}; "success" must be a JSON boolean (JsonTypeError otherwise).
using TenantResponse = envelope::Single<Tenant>;
