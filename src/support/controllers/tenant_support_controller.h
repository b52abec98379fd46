/*
 * Binds the shared desk template to the tenant portal by supplying the tag and the active slot as
 * static members.
 */
#pragma once

#include "support/controllers/portal_support_controller.h"

// The tenant's own support tickets, through TenantApiService.
class TenantSupportController : public PortalSupportDesk<TenantSupportController> {
    Q_OBJECT
public:
    TenantSupportController();
    ~TenantSupportController() override;

    static QPointer<PortalSupportController>& activeSlot();
    static QString portalTag() { return QStringLiteral("TenantSupport"); }
};
