#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"

void depositsModule(FeatureModule& module)
{
    module.bind(22, [](Registry& r) { r.put(new DepositsLedgerApiService(HttpHelper(HttpHelper::defaultBaseUrl()))); });
    module.bind(48, [](Registry& r) { r.lazyPut<DepositsLedgerController>(); });
}
