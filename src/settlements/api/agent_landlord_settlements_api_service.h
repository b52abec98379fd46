#pragma once

#include "foundation/http/http_helper.h"
#include "foundation/http/http_response.h"
#include "foundation/http/http_types.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The filters of one settlement list request; a filter that is none stays out of the query.
struct SettlementListQuery {
    std::optional<qint64> landlordId{};
    std::optional<qint64> propertyId{};
    std::optional<qint64> unitId{};
    std::optional<QString> status{};
    std::optional<QString> dateFrom{};
    std::optional<QString> dateTo{};
    bool batchProcess = false;
};

// The settlements desk's endpoints: the landlord settlements
// ("/api/agent/landlord-settlements") and the payment runs
// ("/api/agent/payment-runs"). It knows paths, query keys and bodies only:
// decoded answers come back as the envelope object (a 2xx whose `success`
// is not true included), raw ones as the HTTP response unchecked. Never
// registered: each controller builds its own.
class AgentLandlordSettlementsApiService {
public:
    explicit AgentLandlordSettlementsApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }
    static QString settlementsPath();
    static QString paymentRunsPath();

    // Query in this order: page, limit, batch_process, landlord_id, property_id,
    // unit_id, status, date_from, date_to (texts as given, untrimmed).
    QCoro::Task<QJsonObject> getLandlordSettlements(int page, int limit = 5, SettlementListQuery filters = {});
    // Body {"notes": trimmed} when the notes are not blank, else {}.
    QCoro::Task<QJsonObject> approveSettlement(qint64 id, std::optional<QString> notes = std::nullopt);
    // Body in this order: payment_method, bank_account_id when given, notes when not blank.
    QCoro::Task<QJsonObject> markSettlementPaid(qint64 id, QString paymentMethod, std::optional<qint64> bankAccountId = std::nullopt,
                                                std::optional<QString> notes = std::nullopt);
    QCoro::Task<HttpResponse> processBatchAction(QJsonObject body);
    QCoro::Task<HttpResponse> exportLandlordSettlements(QueryParams query);

    // Query in this order: page, limit, status, date_from, date_to when given,
    // search trimmed when not blank.
    QCoro::Task<QJsonObject> getPaymentRuns(int page, int limit = 5, std::optional<QString> status = std::nullopt,
                                            std::optional<QString> dateFrom = std::nullopt,
                                            std::optional<QString> dateTo = std::nullopt,
                                            std::optional<QString> search = std::nullopt);
    QCoro::Task<QJsonObject> getPaymentRunById(qint64 id);
    QCoro::Task<HttpResponse> downloadPaymentRunById(QString format, qint64 id);

    // The JSON body of a payout, in the order it is sent.
    static QJsonObject payoutBody(const QString& paymentMethod, std::optional<qint64> bankAccountId,
                                  const std::optional<QString>& notes);
    // The trimmed notes, none when blank.
    static std::optional<QString> trimmedNotes(const std::optional<QString>& notes);

private:
    HttpHelper _http;
};
