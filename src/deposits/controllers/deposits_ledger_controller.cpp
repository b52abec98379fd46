#include "deposits/controllers/deposits_ledger_controller.h"

#include "deposits/api/deposits_ledger_api_service.h"
#include "foundation/controller/change_operation.h"

DepositsLedgerController::DepositsLedgerController() : _api(&Registry::instance().find<DepositsLedgerApiService>()) {}

DepositsLedgerController::~DepositsLedgerController() = default;

DepositsLedgerController& DepositsLedgerController::registered()
{
    Registry& r = Registry::instance();
    if (!r.isRegistered<DepositsLedgerApiService>())
        r.put(new DepositsLedgerApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    if (!r.isRegistered<DepositsLedgerController>())
        r.lazyPut<DepositsLedgerController>();
    return r.find<DepositsLedgerController>();
}

QCoro::Task<bool> DepositsLedgerController::markRefundPaid(std::optional<QString> refundRequestId, QJsonObject body)
{
    ChangeOperation op(this, QStringLiteral("deposits"));
    op.guard = ChangeGuard::flag(&_isMarkingPaid, [this] { Q_EMIT isMarkingPaidChanged(_isMarkingPaid); });
    DepositsLedgerApiService* api = _api;
    op.request = [api, refundRequestId, body]() -> QCoro::Task<ChangeReply> {
        const auto answer = co_await api->markRefundPaid(refundRequestId, body);
        co_return ChangeReply::of(answer);
    };
    op.failurePrefix = QStringLiteral("An error occurred while marking refund as paid: ");
    op.refusedText = QStringLiteral("Failed to mark refund as paid");
    // The dialog is awaited, so a second press stays refused until it closes.
    op.awaitFailureDialog = true;
    co_return co_await op.run();
}
