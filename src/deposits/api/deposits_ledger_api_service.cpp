#include "deposits/api/deposits_ledger_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"

DepositsLedgerApiService::DepositsLedgerApiService(HttpHelper helper) : _http(std::move(helper)) {}

QCoro::Task<ApiResponse<QJsonValue>> DepositsLedgerApiService::markRefundPaid(std::optional<QString> refundRequestId,
                                                                              QJsonObject body)
{
    QString path;
    if (refundRequestId && !refundRequestId->isEmpty()) {
        ApiPath p(QString::fromLatin1(kBase));
        p.lit(QStringLiteral("refund-requests")).id(*refundRequestId).lit(QStringLiteral("mark-paid"));
        const auto text = p.path();
        if (!text)
            throw AppException(QStringLiteral("Invalid refund request ID"));
        path = *text;
    } else {
        path = QString::fromLatin1(kBase) + QStringLiteral("/refund-process");
    }
    const std::optional<QJsonValue> json = QJsonValue(body);
    const HttpResponse response = co_await _http.post(path, json);
    co_return ApiResponse<QJsonValue>::fromJson(ApiResponseHandler::handleApiResponse(response),
                                                [](const QJsonValue& v) { return v; });
}
