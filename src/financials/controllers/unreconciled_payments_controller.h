#pragma once

#include "billing/models/unmapped_payment.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentBillingApiService;
class ExportFlow;
class PagedListState;

// One server page of the payments that a payment channel could not attach to
// a tenant and a bill, with the list, map and export operations.
// Page and size move only with a successful answer, so after a failed page
// change the pager still matches the rows; the failure's text stays in the
// list state until the next load. Only the newest fetch may fill the rows.
class UnreconciledPaymentsController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY stateChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY stateChanged)
    Q_PROPERTY(int total READ total NOTIFY stateChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
public:
    UnreconciledPaymentsController();
    ~UnreconciledPaymentsController() override;

    // Start-up: page 1 at size 5, not awaited.
    void onInit() override;

    const QList<UnmappedPayment>& payments() const { return _payments; }
    PagedListState* listState() const { return _state; }
    bool isLoading() const;
    int currentPage() const;
    int pageCount() const;
    int total() const;
    int pageSize() const;
    QString errorText() const;

    // The given page and size (else the current ones); never fails towards the caller.
    QCoro::Task<void> fetchUnmappedPayments(std::optional<int> page = std::nullopt,
                                            std::optional<int> limit = std::nullopt);
    // True when the back end accepted the mapping; the current page then reloads.
    QCoro::Task<bool> mapPayment(qint64 inboxPaymentId, QJsonObject body);
    // Every unmapped payment in one file; true only when it was saved.
    QCoro::Task<bool> exportUnmappedPayments(QString format);

    // Sign-out: no rows, page 1 at size 5, answers in flight dropped.
    void clear();

Q_SIGNALS:
    void paymentsChanged();
    void stateChanged();

private:
    AgentBillingApiService* _api;
    PagedListState* _state;
    ExportFlow* _export;
    QList<UnmappedPayment> _payments;
};
