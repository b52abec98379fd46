/*
 * Plugs the deposits desk into the application through the FeatureModule it is handed. It binds
 * the ledger's service and controller, registers what sign-out must empty, and then ties URL
 * patterns to screens in two steps: a hosted route names a page by text, and a page factory under
 * the same text builds the widget. Nothing is built while this runs, since the controller is put
 * lazily and the screens come from factories called later.
 */
#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposit_refund_requests_controller.h"
#include "deposits/controllers/deposit_transactions_controller.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "deposits/screens/agent_refund_request_details_screen.h"
#include "deposits/screens/agent_transaction_details_screen.h"
#include "deposits/screens/deposit_refund_requests_screen.h"
#include "deposits/screens/deposit_transactions_screen.h"
#include "deposits/screens/deposits_ledger_screen.h"
#include "foundation/router/financials_routes.h"
#include "foundation/feature_module.h"
#include "foundation/http/api_services.h"
#include "foundation/registry.h"

void depositsModule(FeatureModule& module)
{
    // The text in provides is the key that the controller's needs repeats below, so the two
    // spellings must change together.
    module.bind({.provides = {"DepositsLedgerApiService"},
                 .run = &putApiService<DepositsLedgerApiService>});
    module.bind({.provides = {"DepositsLedgerController"},
                 .needs = {"DepositsLedgerApiService"},
                 .run = [](Registry& r) { r.lazyPut<DepositsLedgerController>(); }});
    // Rows, filters (the kept tenant name too), records and refund requests go with the user.
    module.clearOnSignOut(QStringLiteral("DepositsLedgerController"), [] {
        // The lookup happens when sign-out runs, not at registration, so no pointer is held in
        // between. The isMade test leaves a controller that was not made alone, as there is
        // nothing in it to empty.
        if (Registry::instance().isMade<DepositsLedgerController>())
            Registry::instance().find<DepositsLedgerController>().clear();
    });
    // Kept apart from the ledger's clearing because this controller holds state of its own; each
    // of the three has its own guard, so one that was not made does not stop the others.
    module.clearOnSignOut(QStringLiteral("DepositRefundRequestsController"), [] {
        if (Registry::instance().isMade<DepositRefundRequestsController>())
            Registry::instance().find<DepositRefundRequestsController>().clear();
    });
    module.clearOnSignOut(QStringLiteral("DepositTransactionsController"), [] {
        if (Registry::instance().isMade<DepositTransactionsController>())
            Registry::instance().find<DepositTransactionsController>().clear();
    });

    // The ledger's sections inside the financials area. The ledger's own
    // route serves the locations below it ("/transactions/:id",
    // "/refund-requests/:id"); the transaction and refund request pages have
    // routes of their own.
    using namespace FinancialsRoutes;
    // One host name shared by the five routes below, which also share the DepositsLedger section.
    const QString host = QLatin1String(kHost);
    // Route arguments are passed as texts, so the flag is the word "true" and positions are "0",
    // "1" and "2".
    const QString yes = QStringLiteral("true");
    // The three list pages carry a position, here "0" for the ledger, and the hosted flag; the two
    // details routes pass neither.
    module.hostedRoute(host, {.pattern = "/agent/financials/deposits-ledger", .page = "DepositsLedgerScreen",
                              .section = DepositsLedger, .arguments = {{"position", "0"}, {"hosted", yes}}});
    module.hostedRoute(host, {.pattern = "/agent/financials/deposit-transactions", .page = "DepositTransactionsScreen",
                              .section = DepositsLedger, .arguments = {{"position", "1"}, {"hosted", yes}}});
    // The name after the colon is the key the page factory reads: for
    // ".../deposit-transactions/42" the screen is constructed with "42". Renaming it here means
    // renaming it in that factory too.
    module.hostedRoute(host, {.pattern = "/agent/financials/deposit-transactions/:transactionId",
                              .page = "AgentTransactionDetailsScreen", .section = DepositsLedger});
    module.hostedRoute(host, {.pattern = "/agent/financials/deposit-refund-requests",
                              .page = "DepositRefundRequestsScreen", .section = DepositsLedger,
                              .arguments = {{"position", "2"}, {"hosted", yes}}});
    module.hostedRoute(host, {.pattern = "/agent/financials/deposit-refund-requests/:refundRequestId",
                              .page = "AgentRefundRequestDetailsScreen", .section = DepositsLedger});
    // The page name must match the route's page text exactly. Each call returns a new widget built
    // without a parent, so the caller takes it over.
    module.page(QStringLiteral("DepositsLedgerScreen"), [](const PageContext&) -> QWidget* { return new DepositsLedgerScreen(); });
    module.page(QStringLiteral("DepositRefundRequestsScreen"),
                [](const PageContext&) -> QWidget* { return new DepositRefundRequestsScreen(); });
    module.page(QStringLiteral("AgentRefundRequestDetailsScreen"), [](const PageContext& c) -> QWidget* {
        // The id comes from the ":refundRequestId" part of the route and is handed over as it
        // stands.
        return new AgentRefundRequestDetailsScreen(c.params.value(QStringLiteral("refundRequestId")));
    });
    module.page(QStringLiteral("DepositTransactionsScreen"),
                [](const PageContext&) -> QWidget* { return new DepositTransactionsScreen(); });
    module.page(QStringLiteral("AgentTransactionDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new AgentTransactionDetailsScreen(c.params.value(QStringLiteral("transactionId")));
    });
}
