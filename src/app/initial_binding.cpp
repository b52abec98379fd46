#include "app/initial_binding.h"

#include "agent/api/agent_api_service.h"
#include "banking/api/agent_banking_api_service.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"
#include "staff/api/agent_staff_profile_picture_api_service.h"
#include "staff/controllers/agent_staff_profile_picture_controller.h"
#include "support/api/support_api_service.h"
#include "support/controllers/support_controller.h"

void InitialBinding::dependencies()
{
    auto& r = Registry::instance();
    // Registered at once, in this order: later constructors look up earlier rows.
    r.put(new NavigationController());
    r.put(new AgentApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    r.put(new AgentStaffProfilePictureApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    r.put(new AgentBankingApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    r.put(new SupportApiService(HttpHelper(HttpHelper::defaultBaseUrl())));

    // Re-creatable factories: made on first lookup, again after disposal.
    r.lazyPut<AgentStaffProfilePictureController>();
    r.lazyPut<SupportController>();
}
