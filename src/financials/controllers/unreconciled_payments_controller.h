#pragma once

#include "billing/models/unmapped_payment.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentBillingApiService;
class ExportFlow;

// The unmapped payments are paged and neither searched nor filtered.
using UnmappedPaymentList = PagedList<UnmappedPayment, SearchOnlyQuery>;

// One server page of the payments that a payment channel could not attach to
// a tenant and a bill, with the map and export operations. Page and size
// move only with a successful answer, so after a failed page or size change
// the pager still matches the rows; the failure's text stays in the list's
// state until the next load, and no dialog reports it.
class UnreconciledPaymentsController : public QObject, public Lifecycle {
    Q_OBJECT
public:
    static constexpr int firstPageSize = 5;

    UnreconciledPaymentsController();
    ~UnreconciledPaymentsController() override;

    // Start-up: page 1 at size 5, not awaited.
    void onInit() override;

    UnmappedPaymentList* payments() const { return _payments; }
    // One page at `limit` (the size shown when none; page 1 when no page);
    // the list does the work.
    QCoro::Task<void> fetchUnmappedPayments(std::optional<int> page = std::nullopt, std::optional<int> limit = std::nullopt);
    // True when the back end accepted the mapping; the page shown then reloads.
    QCoro::Task<bool> mapPayment(qint64 inboxPaymentId, QJsonObject body);
    // Every unmapped payment in one file; true only when it was saved.
    QCoro::Task<bool> exportUnmappedPayments(QString format);

    // Sign-out: no rows, page 1 at size 5, answers in flight dropped.
    void clear() { _payments->reset(); }

private:
    AgentBillingApiService* _api;
    UnmappedPaymentList* _payments;
    ExportFlow* _export;
};
