#pragma once

#include "foundation/http/http_response.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/paged_list.h"
#include "tenant_portal/api/tenant_api_service.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The four billing sections of the tenant portal, in index order.
enum class TenantBillingSection { leases, bills, payments, account };
// "TenantBillingSection." and the value's name ("TenantBillingSection.bills").
QString toString(TenantBillingSection section);
// The value's name ("bills"), as the routes carry it.
QString sectionName(TenantBillingSection section);
std::optional<TenantBillingSection> sectionNamed(const QString& name);

// A billing list's query: the account statement's applied filters, each
// absent or a trimmed, non-empty text (the search as `search`, empty when
// none); the other three lists leave it empty.
struct TenantBillingQuery {
    QString search;
    std::optional<QString> entryType{};
    std::optional<QString> dateFrom{};
    std::optional<QString> dateTo{};
    bool operator==(const TenantBillingQuery&) const = default;

    // Filters as typed: trimmed, blanks dropped.
    static TenantBillingQuery fromFilters(const TenantStatementFilters& filters);
    TenantStatementFilters filters() const;
};
using TenantBillingList = PagedList<QJsonObject, TenantBillingQuery>;

// How a page asks for a section's rows.
struct TenantBillingFetch {
    bool append = false;        // add the page after the rows held (the narrow cards)
    std::optional<int> limit{}; // a page size to keep (ignored with reset)
    bool reset = false;         // page 1 at five rows, the section emptied at once
};

// Everything the tenant's billing page shows: the leases, bills, payments and
// account-statement entries, each one server-paged list of rows kept as the
// back end sent them, the statement's current balance and the filters last
// applied. It loads nothing until a page asks. A reset (Refresh, a page made
// anew, applying filters) empties its section, names page 1 and goes back to
// five rows a page at once; a page, size or filter asked for while a load
// runs loads once after it (an equal one joins it); a load-more during a load
// does nothing. Failures show "Error" with the server's message or the
// section's own text, and keep what the section held. Pages are read whole
// before anything is stored: page, totalPages, total and current_balance as
// numbers or numeric texts, any other kind counting as missing.
class TenantBillingController : public QObject {
    Q_OBJECT
    // The applied filters; empty: none.
    Q_PROPERTY(QString accountSearch READ accountSearchText NOTIFY accountFiltersChanged)
    Q_PROPERTY(QString accountEntryType READ accountEntryTypeText NOTIFY accountFiltersChanged)
    Q_PROPERTY(QString accountDateFrom READ accountDateFromText NOTIFY accountFiltersChanged)
    Q_PROPERTY(QString accountDateTo READ accountDateToText NOTIFY accountFiltersChanged)
public:
    using Fetch = TenantBillingFetch;

    TenantBillingController();
    ~TenantBillingController() override;

    static TenantBillingController& registered();

    // The section's list: its rows and its paging.
    TenantBillingList* list(TenantBillingSection section) const;

    Money currentBalance() const { return _currentBalance; }
    std::optional<QString> accountSearch() const;
    std::optional<QString> accountEntryType() const { return statement()->query().entryType; }
    std::optional<QString> accountDateFrom() const { return statement()->query().dateFrom; }
    std::optional<QString> accountDateTo() const { return statement()->query().dateTo; }
    QString accountSearchText() const { return accountSearch().value_or(QString()); }
    QString accountEntryTypeText() const { return accountEntryType().value_or(QString()); }
    QString accountDateFromText() const { return accountDateFrom().value_or(QString()); }
    QString accountDateToText() const { return accountDateTo().value_or(QString()); }

    // Page `page` of the section: with reset page 1 of a section emptied at
    // once at five rows (a limit is ignored); else a given limit is kept and
    // page `page` loads at it; with append and a page above 1 the page after
    // the last loaded is added (nothing while the section loads or on its last page).
    QCoro::Task<void> fetch(TenantBillingSection section, int page, Fetch how = {});
    QCoro::Task<void> fetchLeases(int page, Fetch how = {}) { return fetch(TenantBillingSection::leases, page, how); }
    QCoro::Task<void> fetchBills(int page, Fetch how = {}) { return fetch(TenantBillingSection::bills, page, how); }
    QCoro::Task<void> fetchPayments(int page, Fetch how = {}) { return fetch(TenantBillingSection::payments, page, how); }
    // `updateFilters` set: the filters are stored (trimmed, blank as none) before the load.
    QCoro::Task<void> fetchAccountStatement(int page, Fetch how = {},
                                            std::optional<TenantStatementFilters> updateFilters = std::nullopt);
    // Page 1 of the statement with reset and these filters (the page's "Apply").
    QCoro::Task<void> applyAccountFilters(TenantStatementFilters filters);

    // The raw answers; failures reach the caller.
    QCoro::Task<HttpResponse> downloadPaymentReceipt(QString paymentId);
    // With the filters last applied.
    QCoro::Task<HttpResponse> downloadAccountStatement(QString format);

    // The receipt and statement downloads run through it: one at a time.
    ExportFlow* exportFlow() const { return _export; }

    // Sign-out: no rows, paging, filters or balance; answers in flight dropped.
    void clear();

Q_SIGNALS:
    void currentBalanceChanged();
    void accountFiltersChanged();

private:
    TenantBillingList* statement() const { return _lists[3]; }
    TenantBillingList* makeList(TenantBillingSection section);
    void setBalance(Money balance);

    TenantApiService* _api;
    TenantBillingList* _lists[4] = {nullptr, nullptr, nullptr, nullptr};
    Money _currentBalance;
    ExportFlow* _export;
};
