#include "support/controllers/tenant_support_controller.h"

#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "tenant_portal/api/tenant_api_service.h"

namespace {
QPointer<PortalSupportController>& tenantSupportActiveSlot()
{
    static QPointer<PortalSupportController> slot;
    return slot;
}
} // namespace

TenantSupportController::TenantSupportController()
    : PortalSupportController({.tag = QStringLiteral("TenantSupport"), .routePrefix = QStringLiteral("/tenant/support/"),
                               .senderType = QStringLiteral("tenant"), .emptyThreadWithoutList = false}),
      _api(&Registry::instance().find<TenantApiService>())
{
}

TenantSupportController::~TenantSupportController() = default;

void TenantSupportController::navigateToSupportTicketDetails(const QString& id)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(Routes::tenantSupportTicketDetailPath(id));
}

void TenantSupportController::registerActiveDetailController() { registerIn(tenantSupportActiveSlot(), this); }

void TenantSupportController::unregisterActiveDetailController() { unregisterFrom(tenantSupportActiveSlot(), this); }

TenantSupportController* TenantSupportController::activeDetailController() { return static_cast<TenantSupportController*>(tenantSupportActiveSlot().data()); }

void TenantSupportController::dispatchRealtimeSupportMessage(const QJsonObject& payload)
{
    dispatchTo<TenantSupportController>(tenantSupportActiveSlot(), QStringLiteral("TenantSupport"), payload);
}

QCoro::Task<ApiResponse<QJsonObject>> TenantSupportController::requestTickets(QueryParams query) { return _api->getSupportTickets(std::move(query)); }

QCoro::Task<ApiResponse<QJsonObject>> TenantSupportController::requestTicket(QString id) { return _api->getSupportTicketById(std::move(id)); }

QCoro::Task<ApiResponse<QJsonObject>> TenantSupportController::requestCreate(QJsonObject body) { return _api->createSupportTicket(std::move(body)); }

QCoro::Task<ApiResponse<QJsonObject>> TenantSupportController::requestReply(QString id, QJsonObject body)
{
    return _api->replyToSupportTicket(std::move(id), std::move(body));
}
