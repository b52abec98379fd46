#pragma once

// The financials area: the route that hosts the money pages of several
// features, and its sections (the bottom bar's order). A feature declares its
// hosted routes under `kHost` with the section they belong to.
namespace FinancialsRoutes {
inline constexpr const char* kHost = "/agent/financials";

enum Section : int {
    Overview = 0,
    Banking = 1,
    Cash = 2,
    TenantPayments = 3,
    LandlordSettlements = 4,
    AgentCommissions = 5,
    Expenses = 6,
    DepositsLedger = 7,
};
}
