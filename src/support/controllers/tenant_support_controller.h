#pragma once

#include "support/controllers/portal_support_controller.h"

class TenantApiService;

// The tenant's own support tickets, through TenantApiService.
class TenantSupportController : public PortalSupportController {
    Q_OBJECT
public:
    TenantSupportController();
    ~TenantSupportController() override;

    void navigateToSupportTicketDetails(const QString& id) override;
    void registerActiveDetailController() override;
    void unregisterActiveDetailController() override;
    // The open ticket page's controller, else the registered one once made.
    static void dispatchRealtimeSupportMessage(const QJsonObject& payload);
    static TenantSupportController* activeDetailController();

    static TenantSupportController& registered() { return Registry::instance().find<TenantSupportController>(); }

protected:
    QCoro::Task<ApiResponse<QJsonObject>> requestTickets(QueryParams query) override;
    QCoro::Task<ApiResponse<QJsonObject>> requestTicket(QString id) override;
    QCoro::Task<ApiResponse<QJsonObject>> requestCreate(QJsonObject body) override;
    QCoro::Task<ApiResponse<QJsonObject>> requestReply(QString id, QJsonObject body) override;

private:
    TenantApiService* _api;
};
