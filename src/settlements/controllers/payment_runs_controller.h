#pragma once

#include "foundation/http/http_response.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "settlements/api/agent_landlord_settlements_api_service.h"

#include <QDate>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The payment-run list's filters. The reference search is one of them, not
// the list's free-text search: typing stores it and only Enter, a filter or
// the pager sends it.
struct PaymentRunFilters {
    QString search{};
    QString reference{};
    QString status = QStringLiteral("All");
    QString dateRange = QStringLiteral("All Time");
    std::optional<QString> dateFrom{}, dateTo{};
    bool operator==(const PaymentRunFilters&) const = default;
};
using PaymentRunList = PagedList<QJsonObject, PaymentRunFilters>;

// The payment runs: the list (five a page; only the newest answer lands, a
// failed load keeps the rows and reports itself in a dialog), its status,
// date-range and reference filters, and one run for its details page (held
// with the id it belongs to, so a failed load of another run never shows it).
class PaymentRunsController : public QObject, public Lifecycle {
    Q_OBJECT
public:
    static constexpr int defaultPageSize = 5;

    // Builds its own settlements service over the default base URL.
    PaymentRunsController();
    ~PaymentRunsController() override;
    // The registered controller (the details page's); its factory is registered when none is.
    static PaymentRunsController& registered();

    // Page 1 with no filter, not awaited.
    void onInit() override;

    PaymentRunList* list() const { return _list; }
    const QList<QJsonObject>& paymentRuns() const { return _list->rows(); }
    const PaymentRunFilters& filters() const { return _list->query(); }
    bool isLoading() const;
    bool isLoadingRun() const { return _runLoading; }
    // A filter other than the reference is in force (the narrow filters button's dot).
    bool hasActiveFilters() const;

    QCoro::Task<void> fetchPaymentRuns(bool resetPage = false);
    // A preset's days worked out from today (the clock's); page 1.
    QCoro::Task<void> onDateRangeChanged(QString range);
    // "Custom": the days chosen in the picker, page 1.
    QCoro::Task<void> onCustomRange(QDate from, QDate to);
    QCoro::Task<void> onStatusChanged(QString status);
    // Stores the reference text; nothing is sent.
    void onSearchChanged(QString text);
    QCoro::Task<void> onSearchSubmitted();
    // Status and range back to "All" and "All Time" with one request; the reference stays.
    QCoro::Task<void> clearAll();
    void changeItemsPerPage(int size);
    // Pages outside 1 ... the page count are ignored.
    void goToPage(int page);
    void nextPage();
    void previousPage();

    // ---- one run
    // The run is cleared when the load starts and kept with its id.
    QCoro::Task<void> fetchPaymentRunById(qint64 id);
    // The run loaded for `id`; none while it loads, after a failure, or for another id.
    std::optional<QJsonObject> selectedPaymentRun(qint64 id) const;
    QCoro::Task<HttpResponse> downloadPaymentRunById(QString format, qint64 id);
    // The schedule download: "Preparing download...", the header's file name or
    // "payment_run_schedule_<id>" (or `fallbackStem`), the server's message or
    // "Failed to download file (<code>)", "Failed to download payment schedule: " for a lost request.
    static ExportSpec scheduleSpec(qint64 id, const QString& fallbackStem = {});
    // True when the file was saved; one download at a time.
    QCoro::Task<bool> downloadSchedule(qint64 id, ExportFormat format, QString fallbackStem = {});
    bool isDownloading() const;

    // ---- formatting, shared with the details page
    // The first and last day of a preset ("Today", "This Week", "This Month",
    // "Last Month", "This Year"); none for any other name.
    static std::optional<std::pair<QDate, QDate>> presetRange(const QString& range, const QDate& today);
    // "KES " and two decimals, no grouping; none or not a number gives "KES 0.00".
    static QString formatAmount(const QJsonValue& value);
    // d/M/yyyy of an ISO date or date-time (a zone's day as written, no
    // conversion); "N/A" for none; a text that does not parse as it came.
    static QString formatDate(const std::optional<QString>& text);
    // "green", "orange", "red" or "grey".
    static QString getStatusColor(const QString& status);

    // Tests fix "today".
    void setClock(std::function<QDate()> today) { _today = std::move(today); }

    // Sign-out: rows, filters, paging and the run; answers in flight dropped.
    void clear();

Q_SIGNALS:
    void listChanged();
    void rowsChanged();
    void filtersChanged();
    void runChanged();
    void downloadingChanged();

private:
    int currentPage() const;
    AgentLandlordSettlementsApiService* _api;
    PaymentRunList* _list;
    ExportFlow* _export;
    std::function<QDate()> _today = [] { return QDate::currentDate(); };
    std::optional<QJsonObject> _run;
    std::optional<qint64> _runId;
    bool _runLoading = false;
    // Only the newest run load lands.
    LatestRequest _runLoads;
};

// The Downloads tab's own controller: the registry keeps one object per type,
// and the tab's list must not share its loading flag and run with the details page.
class DownloadsPaymentRunsController : public PaymentRunsController {
    Q_OBJECT
public:
    static DownloadsPaymentRunsController& registered();
};
