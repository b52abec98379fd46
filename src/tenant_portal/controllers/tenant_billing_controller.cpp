/*
 * Keeps four separately paged lists of a tenant's billing rows, plus the account statement's
 * balance. The lists share one fetch coroutine, which picks the API call by section and turns the
 * answer into rows and totals. The balance travels with a statement page as a callback, so it
 * changes when that page is applied and not when the answer arrives. The filters live in the
 * statement list's query, where statement loads and the statement download both read them back.
 */
#include "tenant_portal/controllers/tenant_billing_controller.h"

#include "foundation/http/envelope.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "foundation/strict_json.h"

#include <QPointer>

namespace {

// Indexed by the enum's value, so the order must match TenantBillingSection: "leases" is 0 and
// "account" is 3. The lookup by name casts the index straight back to the enum.
const char* const kSectionNames[] = {"leases", "bills", "payments", "account"};

std::optional<QString> billingTrimmed(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // A text of blanks only trims to empty and counts as absent, so "   " and no text at all give
    // equal queries.
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// The page's figures, read whole before anything is stored: page, total and
// totalPages as numbers (fractions truncated) or integer texts; any other
// kind counts as missing.
PageTotals billingTotalsOf(const QJsonObject& pagination)
{
    return PageTotals::of(envelope::Pagination::fromJson(pagination, envelope::Reading::Lenient));
}

// The statement's current balance: a number or a numeric text, else 0.
Money billingBalanceOf(const QJsonObject& summary) { return Money::of(lenientjson::real(summary, QStringLiteral("current_balance"))); }

} // namespace

QString sectionName(TenantBillingSection section) { return QString::fromLatin1(kSectionNames[int(section)]); }

QString toString(TenantBillingSection section)
{
    return QStringLiteral("TenantBillingSection.") + sectionName(section);
}

// The match is exact and case-sensitive: "bills" is found at index 1 and gives the bills section,
// while "Bills" gives nothing.
std::optional<TenantBillingSection> sectionNamed(const QString& name)
{
    for (int i = 0; i < 4; ++i)
        if (name == QLatin1String(kSectionNames[i]))
            return TenantBillingSection(i);
    return std::nullopt;
}

TenantBillingQuery TenantBillingQuery::fromFilters(const TenantStatementFilters& filters)
{
    TenantBillingQuery q;
    // The search uses an empty string for "none", where the other three fields stay optional;
    // filters() turns it back. So " rent " becomes "rent" in both forms, and a blank search ends
    // as no value.
    q.search = billingTrimmed(filters.search).value_or(QString());
    q.entryType = billingTrimmed(filters.entryType);
    q.dateFrom = billingTrimmed(filters.dateFrom);
    q.dateTo = billingTrimmed(filters.dateTo);
    return q;
}

TenantStatementFilters TenantBillingQuery::filters() const
{
    TenantStatementFilters f;
    f.search = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
    f.entryType = entryType;
    f.dateFrom = dateFrom;
    f.dateTo = dateTo;
    return f;
}

// The export flow takes its HTTP client from _api, so _api must stay declared before _export:
// members are initialised in declaration order.
TenantBillingController::TenantBillingController()
    : _api(&TenantApiService::registered()), _export(new ExportFlow(&_api->http(), this))
{
    for (int i = 0; i < 4; ++i)
        _lists[i] = makeList(TenantBillingSection(i));
    // Has to follow the loop, because statement() reads _lists[3], which is null until the lists
    // are made.
    connect(statement(), &PagedListBase::queryChanged, this, &TenantBillingController::accountFiltersChanged);
}

TenantBillingController::~TenantBillingController() = default;

TenantBillingController& TenantBillingController::registered()
{
    Registry& r = Registry::instance();
    if (auto* found = r.tryFind<TenantBillingController>())
        return *found;
    return *r.put(new TenantBillingController());
}

TenantBillingList* TenantBillingController::makeList(TenantBillingSection section)
{
    TenantApiService* api = _api;
    // The coroutine and the callback it leaves behind can outlast the controller, so they hold
    // this guarded pointer and never the bare one.
    const QPointer<TenantBillingController> self(this);
    TenantBillingList::Fetch fetch = [api, section, self](TenantBillingQuery q, int page,
                                                          int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        TenantBillingPage answer;
        // Only the account section reads the query; the other three calls take just the page and
        // the limit.
        switch (section) {
        case TenantBillingSection::leases: answer = co_await api->getMyLeases(page, limit); break;
        case TenantBillingSection::bills: answer = co_await api->getMyBills(page, limit); break;
        case TenantBillingSection::payments: answer = co_await api->getMyPayments(page, limit); break;
        case TenantBillingSection::account: {
            const TenantStatementFilters filters = q.filters();
            answer = co_await api->getMyAccountStatement(page, limit, filters);
            break;
        }
        }
        FetchedPage<QJsonObject> out;
        out.totals = billingTotalsOf(answer.pagination);
        // The balance comes with its page: taken only when the page itself is.
        if (section == TenantBillingSection::account) {
            const Money balance = billingBalanceOf(answer.summary);
            // Holds the balance by value, since the answer is gone once the coroutine ends, and
            // checks the controller again because the list calls it later.
            out.applied = [self, balance] {
                if (self)
                    self->setBalance(balance);
            };
        }
        out.rows = std::move(answer.entries);
        co_return out;
    };
    TenantBillingList::Options o;
    o.pageSize = 5;
    o.tag = QStringLiteral("TenantBilling");
    o.texts.logText = QStringLiteral("[TenantBilling] Loading %1 failed: ").arg(sectionName(section));
    o.texts.fallback = QStringLiteral("An unexpected error occurred.");
    o.texts.keepRows = true;
    o.restartAtOnce = true;
    o.joinsSameLoad = true;
    // Hands back the query it was given, so the filters pass through unchanged.
    o.refreshStartsOver = [](const TenantBillingQuery& q) { return q; };
    return new TenantBillingList(std::move(o), fetch, this);
}

TenantBillingList* TenantBillingController::list(TenantBillingSection section) const { return _lists[int(section)]; }

std::optional<QString> TenantBillingController::accountSearch() const
{
    const QString& s = statement()->query().search;
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

// Stores the value before the signal goes out, so a listener that reads currentBalance() sees the
// new one. An equal balance raises no signal.
void TenantBillingController::setBalance(Money balance)
{
    if (balance == _currentBalance)
        return;
    _currentBalance = balance;
    Q_EMIT currentBalanceChanged();
}

// Tries the choices in order: reset, then append, then a plain page. Page 3 with a limit of 10
// sets the size to 10 and shows page 3; an append for page 1 is treated as a plain load, and page
// 0 or below becomes page 1.
QCoro::Task<void> TenantBillingController::fetch(TenantBillingSection section, int page, Fetch how)
{
    TenantBillingList* l = list(section);
    if (how.reset) {
        // The list's own query is passed back in, so a reset alone keeps the filters in force.
        const TenantBillingQuery query = l->query();
        co_await l->restart(query, true);
        co_return;
    }
    // An absent, zero or negative limit leaves the current page size as it is.
    if (how.limit && *how.limit > 0)
        l->state()->setPageSize(*how.limit);
    if (how.append && page > 1) {
        co_await l->loadMore();
        co_return;
    }
    co_await l->showPage(std::max(1, page));
}

QCoro::Task<void> TenantBillingController::fetchAccountStatement(int page, Fetch how,
                                                                 std::optional<TenantStatementFilters> updateFilters)
{
    // Must happen before the fetch, whose reset branch reads the query back from the list. Without
    // an update the stored filters stay.
    if (updateFilters)
        statement()->storeQuery(TenantBillingQuery::fromFilters(*updateFilters));
    co_await fetch(TenantBillingSection::account, page, how);
}

QCoro::Task<void> TenantBillingController::applyAccountFilters(TenantStatementFilters filters)
{
    Fetch how;
    how.reset = true;
    // Always holds a value, even when every filter is blank. That is what clears old filters; an
    // empty optional would leave them in place.
    const std::optional<TenantStatementFilters> update = std::move(filters);
    co_await fetchAccountStatement(1, how, update);
}

QCoro::Task<HttpResponse> TenantBillingController::downloadPaymentReceipt(QString paymentId)
{
    co_return co_await _api->downloadMyPaymentReceipt(paymentId);
}

QCoro::Task<HttpResponse> TenantBillingController::downloadAccountStatement(QString format)
{
    // Read from the stored query before the request starts, so a filter changed during the
    // download does not affect it.
    const TenantStatementFilters filters = statement()->query().filters();
    co_return co_await _api->downloadMyAccountStatement(format, filters);
}

void TenantBillingController::clear()
{
    for (TenantBillingList* l : _lists)
        l->reset();
    // The balance belongs to no list, so resetting the lists does not touch it.
    setBalance(Money());
}
