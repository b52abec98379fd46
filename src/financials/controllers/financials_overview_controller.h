#pragma once

#include "financials/models/financial_overview.h"
#include "foundation/http/back_end_writes.h"
#include "foundation/list/latest_request.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class AgentDashboardApiService;

// The financial overview's chosen period and figures. The registered
// AgentDashboardApiService serves it (registered here when none is).
// Overlapping fetches keep the figures of the period chosen last: older
// answers are dropped, and the busy flag follows the newest fetch.
class FinancialsOverviewController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString selectedPeriod READ selectedPeriod NOTIFY selectedPeriodChanged)
    Q_PROPERTY(Money totalCash READ totalCash NOTIFY figuresChanged)
    Q_PROPERTY(Money physicalCash READ physicalCash NOTIFY figuresChanged)
    Q_PROPERTY(Money bankBalance READ bankBalance NOTIFY figuresChanged)
    Q_PROPERTY(int bankAccountsCount READ bankAccountsCount NOTIFY figuresChanged)
    Q_PROPERTY(Money pendingSettlements READ pendingSettlements NOTIFY figuresChanged)
    Q_PROPERTY(Money periodExpenses READ periodExpenses NOTIFY figuresChanged)
public:
    static constexpr const char* kErrorTitle = "Error Fetching Data";

    FinancialsOverviewController();
    ~FinancialsOverviewController() override;

    // Start-up: the first fetch, not awaited.
    void onInit() override;

    bool isLoading() const { return _isLoading; }
    QString errorMessage() const { return _errorMessage; }
    QString selectedPeriod() const { return _selectedPeriod; }
    Money totalCash() const { return _figures.totalCash; }
    Money physicalCash() const { return _figures.physicalCash; }
    Money bankBalance() const { return _figures.bankBalance; }
    int bankAccountsCount() const { return _figures.bankAccountsCount; }
    Money pendingSettlements() const { return _figures.pendingSettlements; }
    Money periodExpenses() const { return _figures.periodExpenses; }
    QList<QJsonObject> trendData() const { return _figures.trendData; }
    const FinancialOverview& figures() const { return _figures; }

    // Fetches for the selected period; never fails towards the caller.
    QCoro::Task<void> fetchFinancialOverview();
    // A page shows the figures: a write they have not seen reloads them.
    void loadIfStale();
    // Chooses a period and fetches, also for the period already chosen.
    QCoro::Task<void> setSelectedPeriod(QString period);

Q_SIGNALS:
    void isLoadingChanged(bool);
    void errorMessageChanged(const QString&);
    void selectedPeriodChanged(const QString&);
    void figuresChanged();

private:
    AgentDashboardApiService* api();
    void setLoading(bool v);
    void setErrorMessage(const QString& text);

    bool _isLoading = false;
    QString _errorMessage;
    QString _selectedPeriod = QStringLiteral("Monthly");
    FinancialOverview _figures;
    LatestRequest _latest;
    WritesSeen _seen;
};
