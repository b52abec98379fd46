/*
 * Reads one page of unmapped payments from a JSON answer, working from the outside in. The
 * response takes its flag and message from the top level, then steps into "data", whose own "data"
 * holds the rows and whose "pagination" holds the counts. Nothing here catches a strict reader's
 * error, so one bad text in one row ends the read of the whole response.
 */
#include "billing/models/unmapped_payment.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

#include <QJsonArray>

#include <cmath>

namespace {
// Kept keys and the ones only type-checked.
void unmappedCheckText(const QJsonObject& json, const char* key) { (void)strictjson::text(json, QLatin1String(key)); }
}

UnmappedPayment UnmappedPayment::fromJson(const QJsonObject& j)
{
    UnmappedPayment p;
    p.inboxPaymentId = JsonReaders::_toInt(j.value(QStringLiteral("inbox_payment_id")));
    p.reasonDetails = strictjson::text(j, QStringLiteral("reason_details"));
    p.providerTransactionCode = strictjson::text(j, QStringLiteral("provider_transaction_code"));
    p.transactionAmount = Money::read(j.value(QStringLiteral("transaction_amount")));
    p.customerName = strictjson::text(j, QStringLiteral("customer_name"));
    p.customerMobileNumber = strictjson::text(j, QStringLiteral("customer_mobile_number"));
    p.narration = strictjson::text(j, QStringLiteral("narration"));
    p.providerName = strictjson::text(j, QStringLiteral("provider_name"));
    p.transactionTimestamp = strictjson::text(j, QStringLiteral("transaction_timestamp"));
    p.bankName = strictjson::text(j, QStringLiteral("bank_name"));
    p.bankAccountName = strictjson::text(j, QStringLiteral("bank_account_name"));
    p.bankAccountNumber = strictjson::text(j, QStringLiteral("bank_account_number"));
    // These four are read for their kind alone and the values dropped: a number under
    // "queue_status" fails the row just as it would under a kept text.
    for (const char* key : {"reason_code", "queue_status", "customer_reference", "created_at"})
        unmappedCheckText(j, key);
    return p;
}

UnmappedPaymentPagination UnmappedPaymentPagination::fromJson(const QJsonObject& j)
{
    // A limit of 0 or below counts as absent: it cannot divide the total.
    qint64 limit = JsonReaders::_toInt(j.value(QStringLiteral("limit"))).value_or(10);
    if (limit <= 0)
        limit = 10;
    UnmappedPaymentPagination p;
    p.total = JsonReaders::_toInt(j.value(QStringLiteral("total"))).value_or(0);
    (void)JsonReaders::_toInt(j.value(QStringLiteral("page")));
    // Divided as doubles so that ceil can round up: a total of 21 with a limit of 10 gives 2.1, so
    // 3 pages, and a total of 0 gives 0 pages.
    p.pageCount = qint64(std::ceil(double(p.total) / double(limit)));
    return p;
}

UnmappedPaymentListResponse UnmappedPaymentListResponse::fromJson(const QJsonObject& j)
{
    UnmappedPaymentListResponse r;
    r.success = strictjson::flag(j, QStringLiteral("success"));
    r.message = strictjson::text(j, QStringLiteral("message"));
    const std::optional<QJsonObject> data = strictjson::object(j, QStringLiteral("data"));
    // With no data object the answer keeps its flag and message, while rows and pagination stay
    // unset.
    if (!data)
        return r;
    if (const auto rows = strictjson::objects(*data, QStringLiteral("data"))) {
        QList<UnmappedPayment> list;
        for (const QJsonObject& row : *rows)
            list.append(UnmappedPayment::fromJson(row));
        // Set even when the list has no rows, so an empty page differs from an absent one.
        r.data = list;
    }
    if (const auto pagination = strictjson::object(*data, QStringLiteral("pagination")))
        r.pagination = UnmappedPaymentPagination::fromJson(*pagination);
    return r;
}
