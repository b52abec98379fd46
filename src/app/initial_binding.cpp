#include "app/initial_binding.h"

#include "agent/api/agent_api_service.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"

void InitialBinding::dependencies()
{
    auto& r = Registry::instance();
    // Registered at once, in this order: later constructors look up earlier rows.
    r.put(new NavigationController());
    r.put(new AgentApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
}
