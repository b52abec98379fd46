#pragma once

#include "billing/models/billing_records.h"
#include "foundation/list/latest_request.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentBillingApiService;

// A tenant of the light list that a payment can be posted to: only rows
// whose id is a whole number are offered, so no payment goes out with a null
// tenant.
struct PaymentTenant {
    qint64 id = 0;
    QString name{};  // "Tenant" when the row has none
    QString email{}; // empty when the row has none
    static QList<PaymentTenant> fromLightRows(const QList<QJsonObject>& rows);
};

// The unpaid bills of the tenant chosen now, shared by the map and the record
// dialogs. Every page is read (100 bills each) while the server says more
// follow, so a late unpaid bill is not missed. Only the load for the tenant
// chosen last may fill the list. A failed load, or one the server did not
// accept, is not "no unpaid bills": it keeps its text and `hasLoaded` stays
// false, so no payment is posted as credit by mistake.
class UnpaidBills : public QObject {
    Q_OBJECT
public:
    explicit UnpaidBills(AgentBillingApiService* api, QObject* parent = nullptr);

    // "pending", "issued", "partially_paid" or "overdue", in any letter case.
    static bool isUnpaid(const std::optional<QString>& status);

    const QString& tenantId() const { return _tenantId; }
    bool isLoading() const { return _loading; }
    // The latest load for the tenant chosen now succeeded.
    bool hasLoaded() const { return _loaded; }
    const QString& error() const { return _error; }
    // The latest load ended with an answer that was not a success (its text
    // is `error`), rather than with a failure of the request.
    bool wasRefused() const { return _refused; }
    const QList<BillListItem>& bills() const { return _bills; }
    // A tenant is chosen, the bills are read and none is unpaid.
    bool creditOnly() const { return !_tenantId.isEmpty() && _loaded && !_loading && _bills.isEmpty(); }

    // Chooses the tenant and loads; an older load's answer is dropped.
    QCoro::Task<void> load(QString tenantId);
    // Loads the chosen tenant's bills again ("Try Again").
    QCoro::Task<void> retry() { return load(_tenantId); }

Q_SIGNALS:
    void changed();

private:
    AgentBillingApiService* _api;
    LatestRequest _latest;
    QString _tenantId;
    bool _loading = false;
    bool _loaded = false;
    bool _refused = false;
    QString _error;
    QList<BillListItem> _bills;
};
