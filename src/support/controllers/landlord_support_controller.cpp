/*
 * Sets up the landlord portal's support desk by giving the shared PortalSupportDesk base its
 * routes, sender type and API requests.
 */
#include "support/controllers/landlord_support_controller.h"

#include "foundation/router/routes.h"
#include "support/api/landlord_support_api_service.h"

LandlordSupportController::LandlordSupportController()
    : PortalSupportDesk({.tag = portalTag(), .routePrefix = QStringLiteral("/landlord/support/"),
                         .detailPath = &Routes::landlordSupportTicketDetailPath, .senderType = QStringLiteral("landlord"),
                         .emptyThreadWithoutList = true,
                         .requests = Requests::of(&Registry::instance().find<LandlordSupportApiService>())})
{
}

LandlordSupportController::~LandlordSupportController() = default;

QPointer<PortalSupportController>& LandlordSupportController::activeSlot()
{
    // One slot for the whole class, made on first use; it turns null by itself when the controller
    // in it is destroyed.
    static QPointer<PortalSupportController> slot;
    return slot;
}
