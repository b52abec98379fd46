#pragma once

#include "support/controllers/portal_support_controller.h"

// The landlord's own support tickets, through LandlordSupportApiService.
class LandlordSupportController : public PortalSupportDesk<LandlordSupportController> {
    Q_OBJECT
public:
    LandlordSupportController();
    ~LandlordSupportController() override;

    // The text of the last failed list load or search, none after a good one.
    std::optional<QString> errorMessage() const { return listError(); }

    static QPointer<PortalSupportController>& activeSlot();
    static QString portalTag() { return QStringLiteral("LandlordSupport"); }
};
