#pragma once

#include "foundation/http/http_helper.h"
#include "foundation/list/latest_request.h"
#include "foundation/registry.h"
#include "reports/models/report_records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentReportsApiService;

// The Reports page's one controller: the section summaries of the
// consolidated report with their busy flags, the rows of its first three
// sections, the month-to-date range each fetch covered, one tenant's
// statement with its period, and the page's tab. The reports page, both tabs
// and the tenant page's statement download work on the registered instance.
//
// Every fetch works its range out when it starts (the first of the current
// month to now, from the controller's clock). A busy flag stays up while any
// request that uses it runs. A consolidated answer is applied whole or not at
// all. Only the statement asked for last is kept.
class ReportsController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(std::optional<ReportSummary> rentCollectionSummary READ rentCollectionSummary NOTIFY summariesChanged)
    Q_PROPERTY(std::optional<ReportSummary> outstandingRentSummary READ outstandingRentSummary NOTIFY summariesChanged)
    Q_PROPERTY(std::optional<ReportSummary> maintenanceCostSummary READ maintenanceCostSummary NOTIFY summariesChanged)
    Q_PROPERTY(std::optional<ReportSummary> staffSummary READ staffSummary NOTIFY summariesChanged)
    Q_PROPERTY(std::optional<ReportSummary> propertiesSummary READ propertiesSummary NOTIFY summariesChanged)
    Q_PROPERTY(std::optional<ReportSummary> tenantsSummary READ tenantsSummary NOTIFY summariesChanged)
    Q_PROPERTY(std::optional<ReportSummary> landlordsSummary READ landlordsSummary NOTIFY summariesChanged)
    Q_PROPERTY(std::optional<ReportSummary> vendorsSummary READ vendorsSummary NOTIFY summariesChanged)
    Q_PROPERTY(std::optional<ReportSummary> billsSummary READ billsSummary NOTIFY summariesChanged)
    Q_PROPERTY(bool isLoadingRentCollection READ isLoadingRentCollection NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingOutstandingRent READ isLoadingOutstandingRent NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingMaintenanceCost READ isLoadingMaintenanceCost NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingStaff READ isLoadingStaff NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingProperties READ isLoadingProperties NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingTenants READ isLoadingTenants NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingLandlords READ isLoadingLandlords NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingVendors READ isLoadingVendors NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingBills READ isLoadingBills NOTIFY loadingChanged)
    Q_PROPERTY(QList<RentCollectionReport> rentCollectionReports READ rentCollectionReports NOTIFY reportsChanged)
    Q_PROPERTY(QList<OutstandingRentReport> outstandingRentReports READ outstandingRentReports NOTIFY reportsChanged)
    Q_PROPERTY(QList<MaintenanceCostReport> maintenanceCostReports READ maintenanceCostReports NOTIFY reportsChanged)
    Q_PROPERTY(QDateTime consolidatedStartDate READ consolidatedStartDate NOTIFY rangesChanged)
    Q_PROPERTY(QDateTime consolidatedEndDate READ consolidatedEndDate NOTIFY rangesChanged)
    Q_PROPERTY(QDateTime rentCollectionStartDate READ rentCollectionStartDate NOTIFY rangesChanged)
    Q_PROPERTY(QDateTime rentCollectionEndDate READ rentCollectionEndDate NOTIFY rangesChanged)
    Q_PROPERTY(QDateTime outstandingRentStartDate READ outstandingRentStartDate NOTIFY rangesChanged)
    Q_PROPERTY(QDateTime outstandingRentEndDate READ outstandingRentEndDate NOTIFY rangesChanged)
    Q_PROPERTY(QDateTime maintenanceCostStartDate READ maintenanceCostStartDate NOTIFY rangesChanged)
    Q_PROPERTY(QDateTime maintenanceCostEndDate READ maintenanceCostEndDate NOTIFY rangesChanged)
    Q_PROPERTY(QDateTime billsStartDate READ billsStartDate NOTIFY rangesChanged)
    Q_PROPERTY(QDateTime billsEndDate READ billsEndDate NOTIFY rangesChanged)
    Q_PROPERTY(std::optional<TenantStatementReport> tenantStatement READ tenantStatement NOTIFY tenantStatementChanged)
    Q_PROPERTY(bool isLoadingTenantStatement READ isLoadingTenantStatement NOTIFY isLoadingTenantStatementChanged)
    Q_PROPERTY(std::optional<QDate> statementStartDate READ statementStartDate NOTIFY statementPeriodChanged)
    Q_PROPERTY(std::optional<QDate> statementEndDate READ statementEndDate NOTIFY statementPeriodChanged)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
public:
    // The sections of the consolidated answer, in the order it is read.
    enum class Section { RentCollection, OutstandingRent, MaintenanceCost, Staff, Properties, Tenants, Landlords, Vendors, Bills };
    static constexpr int kSections = 9;
    static QString sectionKey(Section section);

    // The ranges the report requests carry.
    enum class Range { Consolidated, RentCollection, OutstandingRent, MaintenanceCost, Bills };
    struct Span {
        QDateTime start;
        QDateTime end;
    };

    // A statement period; an unset day is not sent.
    struct Period {
        std::optional<QDate> start;
        std::optional<QDate> end;
    };

    using Clock = std::function<QDateTime()>;

    ReportsController();
    ~ReportsController() override;

    // The registered controller; registered (with its service) when absent.
    static ReportsController& registered();

    // The local time the month-to-date ranges end at (tests set it).
    void setClock(Clock clock);
    QDateTime now() const;
    // Local midnight of the first of `now`'s month, to `now`.
    static Span monthToDate(const QDateTime& now);
    // The calendar day as held, "yyyy-MM-dd" (no zone conversion); none stays none.
    static std::optional<QString> _dateOnly(const std::optional<QDateTime>& date);
    static std::optional<QString> _dateOnly(const std::optional<QDate>& date);

    const std::optional<ReportSummary>& summary(Section section) const { return _summaries[int(section)]; }
    bool isLoading(Section section) const { return _running[int(section)] > 0; }
    bool isLoadingAny() const;

    std::optional<ReportSummary> rentCollectionSummary() const { return summary(Section::RentCollection); }
    std::optional<ReportSummary> outstandingRentSummary() const { return summary(Section::OutstandingRent); }
    std::optional<ReportSummary> maintenanceCostSummary() const { return summary(Section::MaintenanceCost); }
    std::optional<ReportSummary> staffSummary() const { return summary(Section::Staff); }
    std::optional<ReportSummary> propertiesSummary() const { return summary(Section::Properties); }
    std::optional<ReportSummary> tenantsSummary() const { return summary(Section::Tenants); }
    std::optional<ReportSummary> landlordsSummary() const { return summary(Section::Landlords); }
    std::optional<ReportSummary> vendorsSummary() const { return summary(Section::Vendors); }
    std::optional<ReportSummary> billsSummary() const { return summary(Section::Bills); }
    bool isLoadingRentCollection() const { return isLoading(Section::RentCollection); }
    bool isLoadingOutstandingRent() const { return isLoading(Section::OutstandingRent); }
    bool isLoadingMaintenanceCost() const { return isLoading(Section::MaintenanceCost); }
    bool isLoadingStaff() const { return isLoading(Section::Staff); }
    bool isLoadingProperties() const { return isLoading(Section::Properties); }
    bool isLoadingTenants() const { return isLoading(Section::Tenants); }
    bool isLoadingLandlords() const { return isLoading(Section::Landlords); }
    bool isLoadingVendors() const { return isLoading(Section::Vendors); }
    bool isLoadingBills() const { return isLoading(Section::Bills); }

    const QList<RentCollectionReport>& rentCollectionReports() const { return _rentCollectionReports; }
    const QList<OutstandingRentReport>& outstandingRentReports() const { return _outstandingRentReports; }
    const QList<MaintenanceCostReport>& maintenanceCostReports() const { return _maintenanceCostReports; }

    // The range the last request of that kind covered; invalid before one.
    const Span& range(Range which) const { return _ranges[int(which)]; }
    QDateTime consolidatedStartDate() const { return range(Range::Consolidated).start; }
    QDateTime consolidatedEndDate() const { return range(Range::Consolidated).end; }
    QDateTime rentCollectionStartDate() const { return range(Range::RentCollection).start; }
    QDateTime rentCollectionEndDate() const { return range(Range::RentCollection).end; }
    QDateTime outstandingRentStartDate() const { return range(Range::OutstandingRent).start; }
    QDateTime outstandingRentEndDate() const { return range(Range::OutstandingRent).end; }
    QDateTime maintenanceCostStartDate() const { return range(Range::MaintenanceCost).start; }
    QDateTime maintenanceCostEndDate() const { return range(Range::MaintenanceCost).end; }
    QDateTime billsStartDate() const { return range(Range::Bills).start; }
    QDateTime billsEndDate() const { return range(Range::Bills).end; }

    // No property or landlord scope is set by any view; requests carry neither.
    const std::optional<QString>& selectedPropertyId() const { return _selectedPropertyId; }
    const std::optional<QString>& selectedLandlordId() const { return _selectedLandlordId; }

    const std::optional<TenantStatementReport>& tenantStatement() const { return _tenantStatement; }
    bool isLoadingTenantStatement() const { return _isLoadingTenantStatement; }
    const std::optional<QDate>& statementStartDate() const { return _statementStart; }
    const std::optional<QDate>& statementEndDate() const { return _statementEnd; }
    void setStatementPeriod(std::optional<QDate> start, std::optional<QDate> end);
    void setStatementStartDate(std::optional<QDate> start) { setStatementPeriod(start, _statementEnd); }
    void setStatementEndDate(std::optional<QDate> end) { setStatementPeriod(_statementStart, end); }

    int selectedTab() const { return _selectedTab; }
    void setSelectedTab(int index);

    // The four sections the page asks for, month to date, and every other
    // section the answer carries. Reports its failures in the error dialog;
    // never raises.
    QCoro::Task<void> fetchConsolidatedReports();
    // One section's summary, month to date. Shows nothing; a failure reaches
    // the caller once the section's flag is down.
    QCoro::Task<void> fetchRentCollectionSummary();
    QCoro::Task<void> fetchOutstandingRentSummary();
    QCoro::Task<void> fetchMaintenanceCostSummary();
    QCoro::Task<void> fetchBillsSummary();
    // The statement over the period in force. Reports its failures itself;
    // an answer to an older request is dropped.
    QCoro::Task<void> fetchTenantStatement(QString tenantId);

    // The statement file as the server sent it, whatever its status. The
    // period in force unless `period` is given (an empty one asks for the
    // whole statement).
    QCoro::Task<HttpResponse> downloadTenantStatement(QString tenantId, QString format,
                                                      std::optional<Period> period = std::nullopt);

    // Sign-out: summaries, rows, ranges, statement, period and tab back to
    // their first values; answers still on their way are dropped.
    void clear();

Q_SIGNALS:
    void summariesChanged();
    void loadingChanged();
    void reportsChanged();
    void rangesChanged();
    void tenantStatementChanged();
    void isLoadingTenantStatementChanged(bool loading);
    void statementPeriodChanged();
    void selectedTabChanged(int index);

private:
    QCoro::Task<void> fetchSection(Section section, Range range);
    // Applies every section of the answer's "data", or raises before changing anything.
    void applyConsolidated(const QJsonObject& data);
    Span startRange(Range which);
    void addRunning(const QList<Section>& sections, int delta);
    void setLoadingStatement(bool loading);

    AgentReportsApiService* _api;
    Clock _clock;
    std::array<std::optional<ReportSummary>, kSections> _summaries{};
    std::array<int, kSections> _running{};
    std::array<Span, 5> _ranges{};
    QList<RentCollectionReport> _rentCollectionReports;
    QList<OutstandingRentReport> _outstandingRentReports;
    QList<MaintenanceCostReport> _maintenanceCostReports;
    std::optional<QString> _selectedPropertyId;
    std::optional<QString> _selectedLandlordId;
    std::optional<TenantStatementReport> _tenantStatement;
    bool _isLoadingTenantStatement = false;
    LatestRequest _statementRequests;
    std::optional<QDate> _statementStart;
    std::optional<QDate> _statementEnd;
    int _selectedTab = 0;
    // Bumped by clear(): a request started before it changes nothing when it ends.
    quint64 _session = 0;
};
