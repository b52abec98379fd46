#pragma once

#include "foundation/registry.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class DepositsLedgerApiService;

// The agent's deposits controller. For now it carries the refund payout
// the vacate dialog runs; the ledger itself is still to come.
class DepositsLedgerController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isMarkingPaid READ isMarkingPaid NOTIFY isMarkingPaidChanged)
public:
    DepositsLedgerController();
    ~DepositsLedgerController() override;

    // The registered controller; registered (with its service) when absent.
    static DepositsLedgerController& registered();

    bool isMarkingPaid() const { return _isMarkingPaid; }

    // Pays a refund out; true when the back end accepted. A refusal or a
    // failure shows its own error dialog. A second call while one runs
    // answers false and sends nothing.
    QCoro::Task<bool> markRefundPaid(std::optional<QString> refundRequestId, QJsonObject body);

Q_SIGNALS:
    void isMarkingPaidChanged(bool busy);

private:
    DepositsLedgerApiService* _api;
    bool _isMarkingPaid = false;
};
