/*
 * Registers what the settlements section needs with the application: controllers, sign-out
 * clean-up, routes and page builders. The hosted routes name their page as a string, and the
 * module.page() calls give the builder for that same string, so the two have to match. Route
 * values travel as text: the tab and the payment run id reach the builders through the page
 * context's params and are turned into numbers there.
 */
#include "foundation/router/financials_routes.h"
#include "foundation/feature_module.h"
#include "foundation/http/api_path.h"
#include "foundation/registry.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/controllers/payment_runs_controller.h"
#include "settlements/screens/payment_run_details_screen.h"
#include "settlements/screens/landlord_settlements_screen.h"

#include <limits>

void settlementsModule(FeatureModule& module)
{
    module.bind({.provides = {"LandlordSettlementsController"},
                 .run = [](Registry& r) { r.lazyPut<LandlordSettlementsController>(); }});
    // The rows, filters, pick-lists and kept names belong to the agency that was signed in.
    module.clearOnSignOut(QStringLiteral("LandlordSettlementsController"), [] {
        // Looked up only if already made, so signing out does not create a controller just to
        // empty it.
        if (Registry::instance().isMade<LandlordSettlementsController>())
            Registry::instance().find<LandlordSettlementsController>().clear();
    });
    // The details page's payment runs; the Downloads tab keeps a list of its own.
    module.bind({.provides = {"PaymentRunsController", "DownloadsPaymentRunsController"}, .run = [](Registry& r) {
                     r.lazyPut<PaymentRunsController>();
                     r.lazyPut<DownloadsPaymentRunsController>();
                 }});
    // One clean-up covers both controllers, each tested by itself because either may have been
    // made without the other.
    module.clearOnSignOut(QStringLiteral("PaymentRunsController"), [] {
        if (Registry::instance().isMade<PaymentRunsController>())
            Registry::instance().find<PaymentRunsController>().clear();
        if (Registry::instance().isMade<DownloadsPaymentRunsController>())
            Registry::instance().find<DownloadsPaymentRunsController>().clear();
    });

    // The settlements section of the financials area: the two tabs and a payment run.
    using namespace FinancialsRoutes;
    const QString host = QLatin1String(kHost);
    module.hostedRoute(host, {.pattern = "/agent/financials/landlord-settlements", .page = "LandlordSettlementsScreen",
                              .section = LandlordSettlements, .arguments = {{"tab", "0"}, {"hosted", "true"}}});
    module.hostedRoute(host, {.pattern = "/agent/financials/landlord-settlements/downloads",
                              .page = "LandlordSettlementDownloadsScreen", .section = LandlordSettlements});
    module.hostedRoute(host, {.pattern = "/agent/financials/landlord-settlements/downloads/:paymentRunId",
                              .page = "PaymentRunDetailsScreen",
                              .section = LandlordSettlements,
                              .refuse = [](const QMap<QString, QString>& params) {
                                  // An empty result lets the route through; other text is the
                                  // reason for refusal. The id must parse and fit an int:
                                  // 2147483647 passes, 2147483648 does not. The optional is tested
                                  // first, so *id is not read when parsing failed.
                                  const auto id = ApiPath::strictInteger(params.value(QStringLiteral("paymentRunId")));
                                  const bool fits = id && *id <= std::numeric_limits<int>::max()
                                                    && *id >= std::numeric_limits<int>::min();
                                  return fits ? QString() : QStringLiteral("Invalid payment run ID");
                              }});
    module.page(QStringLiteral("LandlordSettlementsScreen"), [](const PageContext& c) -> QWidget* {
        // A missing or non-numeric tab becomes tab 0, since toInt() gives 0 on failure.
        return new LandlordSettlementsScreen(c.params.value(QStringLiteral("tab")).toInt());
    });
    module.page(QStringLiteral("PaymentRunDetailsScreen"), [](const PageContext& c) -> QWidget* {
        return new PaymentRunDetailsScreen(c.params.value(QStringLiteral("paymentRunId")).toLongLong());
    });
    module.page(QStringLiteral("LandlordSettlementDownloadsScreen"),
                [](const PageContext&) -> QWidget* { return new LandlordSettlementDownloadsScreen(); });
}
