#pragma once

#include "foundation/money/money.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class PagedListState;

// One server-paged sub-ledger of a tenant (the statement, the payments or the
// bills). The rows are kept with the id of the tenant they belong to, so a
// page shows them only for its own tenant. A load for the same tenant is
// turned away while one runs; a load for another tenant is never turned
// away: the running one is dropped. An answer is read whole before anything
// is applied, so a malformed one changes nothing.
class TenantLedger : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QJsonObject>(QString tenantId, int page, int limit)>;

    // `errorPrefix` starts the error dialog's text; `withBalance` reads the
    // summary's current balance.
    TenantLedger(Fetch fetch, QString errorPrefix, bool withBalance, QObject* parent = nullptr);
    ~TenantLedger() override;

    const QList<QJsonObject>& rows() const { return _rows; }
    // The tenant whose rows are held (empty before any answer).
    const QString& tenantId() const { return _tenantId; }
    bool holds(const QString& tenantId) const { return !_tenantId.isEmpty() && _tenantId == tenantId; }
    bool isLoading() const;
    bool isLoadingMore() const;
    // A load for this tenant runs.
    bool isLoadingFor(const QString& tenantId) const;
    int page() const;
    int totalPages() const;
    int total() const;
    int pageSize() const;
    Money balance() const { return _balance; }
    PagedListState* state() const { return _state; }

    // `limit` none keeps the page size; `reset` goes back to five rows on page 1.
    QCoro::Task<void> fetch(QString tenantId, int page = 1, std::optional<int> limit = std::nullopt,
                            bool append = false, bool reset = false);
    QCoro::Task<void> changePageSize(QString tenantId, int size);
    QCoro::Task<void> loadNext(QString tenantId);
    QCoro::Task<void> refresh(QString tenantId);
    void clear();

    // Held rows followed by the new ones; a row whose id was seen earlier is
    // dropped, rows without an id are all kept.
    static QList<QJsonObject> merged(const QList<QJsonObject>& held, const QList<QJsonObject>& next);
    // The object elements of a list; anything else is skipped.
    static QList<QJsonObject> objectRows(const QJsonValue& list);

Q_SIGNALS:
    // Rows, their tenant, the balance or the paging changed.
    void changed();

private:
    Fetch _fetch;
    QString _errorPrefix;
    bool _withBalance;
    PagedListState* _state;
    QList<QJsonObject> _rows;
    QString _tenantId;
    QString _loadingId;
    Money _balance;
};
