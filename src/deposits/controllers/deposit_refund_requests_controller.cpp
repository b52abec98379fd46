/*
 * Feeds the agent's refund requests to the ChoiceRegister base, which is given the "status" filter
 * key, the page size, the message texts and a fetch lambda. For each page the lambda awaits the
 * service, turns a refusal into a readable error and returns rows with totals.
 */
#include "deposits/controllers/deposit_refund_requests_controller.h"

#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposits_ledger_controller.h"

// The service is looked up while the base is being built and its address stays in the lambda, so
// it must be registered first and outlive this controller.
DepositRefundRequestsController::DepositRefundRequestsController()
    : ChoiceRegister(
          {.tag = QStringLiteral("refund-requests"), .choiceKey = QStringLiteral("status"),
           .texts = depositListTexts(QStringLiteral("refund requests"), QStringLiteral("refund requests")), .pageSize = kPageSize},
          [api = &Registry::instance().find<DepositsLedgerApiService>()](QueryParams query,
                                                                          int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
              const ApiResponse<QJsonValue> answer = co_await depositListAnswer(api->getRefundRequests(query),
                                                                                QStringLiteral("refund requests"));
              // Counts left out are worked out at the size asked for.
              const envelope::Page read = depositPage(answer, limit);
              co_return FetchedPage<QJsonObject>{read.items, PageTotals::of(read)};
          })
{
}

const QList<ChoiceOption>& DepositRefundRequestsController::statusOptions()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<ChoiceOption> options{{QStringLiteral("pending"), QStringLiteral("Pending")},
                                             {QStringLiteral("approved"), QStringLiteral("Approved")},
                                             {QStringLiteral("rejected"), QStringLiteral("Rejected")},
                                             {QStringLiteral("paid"), QStringLiteral("Paid")}};
    return options;
}
