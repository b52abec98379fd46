#pragma once

#include "support/controllers/portal_support_controller.h"

class LandlordSupportApiService;

// The landlord's own support tickets, through LandlordSupportApiService.
class LandlordSupportController : public PortalSupportController {
    Q_OBJECT
public:
    LandlordSupportController();
    ~LandlordSupportController() override;

    void navigateToSupportTicketDetails(const QString& id) override;
    void registerActiveDetailController() override;
    void unregisterActiveDetailController() override;
    // The open ticket page's controller, else the registered one once made.
    static void dispatchRealtimeSupportMessage(const QJsonObject& payload);
    static LandlordSupportController* activeDetailController();
    // The text of the last failed list load or search, none after a good one.
    std::optional<QString> errorMessage() const { return listError(); }

    static LandlordSupportController& registered() { return Registry::instance().find<LandlordSupportController>(); }

protected:
    QCoro::Task<ApiResponse<QJsonObject>> requestTickets(QueryParams query) override;
    QCoro::Task<ApiResponse<QJsonObject>> requestTicket(QString id) override;
    QCoro::Task<ApiResponse<QJsonObject>> requestCreate(QJsonObject body) override;
    QCoro::Task<ApiResponse<QJsonObject>> requestReply(QString id, QJsonObject body) override;

private:
    LandlordSupportApiService* _api;
};
