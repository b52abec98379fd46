#include "support/controllers/landlord_support_controller.h"

#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "support/api/landlord_support_api_service.h"

namespace {
QPointer<PortalSupportController>& landlordSupportActiveSlot()
{
    static QPointer<PortalSupportController> slot;
    return slot;
}
} // namespace

LandlordSupportController::LandlordSupportController()
    : PortalSupportController({.tag = QStringLiteral("LandlordSupport"), .routePrefix = QStringLiteral("/landlord/support/"),
                               .senderType = QStringLiteral("landlord"), .emptyThreadWithoutList = true}),
      _api(&Registry::instance().find<LandlordSupportApiService>())
{
}

LandlordSupportController::~LandlordSupportController() = default;

void LandlordSupportController::navigateToSupportTicketDetails(const QString& id)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(Routes::landlordSupportTicketDetailPath(id));
}

void LandlordSupportController::registerActiveDetailController() { registerIn(landlordSupportActiveSlot(), this); }

void LandlordSupportController::unregisterActiveDetailController() { unregisterFrom(landlordSupportActiveSlot(), this); }

LandlordSupportController* LandlordSupportController::activeDetailController() { return static_cast<LandlordSupportController*>(landlordSupportActiveSlot().data()); }

void LandlordSupportController::dispatchRealtimeSupportMessage(const QJsonObject& payload)
{
    dispatchTo<LandlordSupportController>(landlordSupportActiveSlot(), QStringLiteral("LandlordSupport"), payload);
}

QCoro::Task<ApiResponse<QJsonObject>> LandlordSupportController::requestTickets(QueryParams query) { return _api->getSupportTickets(std::move(query)); }

QCoro::Task<ApiResponse<QJsonObject>> LandlordSupportController::requestTicket(QString id) { return _api->getSupportTicketById(std::move(id)); }

QCoro::Task<ApiResponse<QJsonObject>> LandlordSupportController::requestCreate(QJsonObject body) { return _api->createSupportTicket(std::move(body)); }

QCoro::Task<ApiResponse<QJsonObject>> LandlordSupportController::requestReply(QString id, QJsonObject body)
{
    return _api->replyToSupportTicket(std::move(id), std::move(body));
}
