#pragma once

#include "foundation/money/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One payment that reached the agency through a payment channel and was not
// attached to a tenant and a bill automatically.
struct UnmappedPayment {
    std::optional<qint64> inboxPaymentId;
    std::optional<QString> reasonDetails;
    std::optional<QString> providerTransactionCode;
    std::optional<Money> transactionAmount;
    std::optional<QString> customerName;
    std::optional<QString> customerMobileNumber;
    std::optional<QString> narration;
    std::optional<QString> providerName;
    std::optional<QString> transactionTimestamp;
    std::optional<QString> bankName;
    std::optional<QString> bankAccountName;
    std::optional<QString> bankAccountNumber;

    // Texts are strict (another kind fails the read); numbers lenient.
    static UnmappedPayment fromJson(const QJsonObject& json);
};

struct UnmappedPaymentPagination {
    qint64 total = 0;
    qint64 pageCount = 0; // total / limit rounded up; limit 10 when not sent

    // A limit of 0 or below is read as absent (10).
    static UnmappedPaymentPagination fromJson(const QJsonObject& json);
};

struct UnmappedPaymentListResponse {
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<QList<UnmappedPayment>> data;
    std::optional<UnmappedPaymentPagination> pagination;

    static UnmappedPaymentListResponse fromJson(const QJsonObject& json);
};
