/*
 * Sets up the shared portal desk for tenants: the route prefix, the detail path, the sender type
 * of replies, and the requests made from the registered TenantApiService.
 */
#include "support/controllers/tenant_support_controller.h"

#include "foundation/router/routes.h"
#include "tenant_portal/api/tenant_api_service.h"

TenantSupportController::TenantSupportController()
    : PortalSupportDesk({.tag = portalTag(), .routePrefix = QStringLiteral("/tenant/support/"),
                         .detailPath = &Routes::tenantSupportTicketDetailPath, .senderType = QStringLiteral("tenant"),
                         .emptyThreadWithoutList = false, .requests = Requests::of(&Registry::instance().find<TenantApiService>())})
{
}

TenantSupportController::~TenantSupportController() = default;

QPointer<PortalSupportController>& TenantSupportController::activeSlot()
{
    // One slot for the whole process; QPointer turns null by itself when the controller it points
    // to is destroyed.
    static QPointer<PortalSupportController> slot;
    return slot;
}
