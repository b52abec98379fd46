/*
 * Holds one paged sub-ledger of a single tenant: its rows, page counters and, where asked for, a
 * balance. The loading methods all end in fetch(), which calls the function given at construction,
 * checks that the answer is still current and then replaces or extends the rows. The rows carry
 * the id of their tenant, while a separate id names the tenant being loaded, so old rows can stay
 * until the new answer arrives. Page, size and loading flags live in a PagedListState whose
 * changes are passed on as this object's own signal.
 */
#include "services/tenants/tenant_ledger.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/json_readers.h"
#include "foundation/list/paged_list_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>

namespace tenant_ledger_detail {

void showLedgerError(QString text)
{
    if (isSessionEndText(text))
        return;
    fireAndForget(DialogBridge::showErrorDialog(std::move(text), QStringLiteral("Error")), QStringLiteral("tenants"));
}

// Narrows the number to int. A value that cannot be read gives nullopt, which leaves the fallback
// to the caller.
std::optional<int> ledgerCount(const QJsonValue& v)
{
    const auto n = JsonReaders::_toInt(v);
    return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

} // namespace tenant_ledger_detail

// The state starts with five rows a page and is a child of this object, so both are destroyed
// together.
TenantLedger::TenantLedger(Fetch fetch, QString errorPrefix, bool withBalance, QObject* parent)
    : QObject(parent), _fetch(std::move(fetch)), _errorPrefix(std::move(errorPrefix)), _withBalance(withBalance),
      _state(new PagedListState(5, this))
{
    connect(_state, &PagedListState::changed, this, &TenantLedger::changed);
}

TenantLedger::~TenantLedger() = default;

bool TenantLedger::isLoading() const { return _state->isLoading(); }
bool TenantLedger::isLoadingMore() const { return _state->isLoadingMore(); }
bool TenantLedger::isLoadingFor(const QString& tenantId) const
{
    // The loading id stays set after a load ends, so it means something only while one of the
    // flags is up.
    return (isLoading() || isLoadingMore()) && _loadingId == tenantId;
}
int TenantLedger::page() const { return _state->page(); }
int TenantLedger::totalPages() const { return _state->totalPages(); }
int TenantLedger::total() const { return _state->total(); }
int TenantLedger::pageSize() const { return _state->pageSize(); }

// A value that is not an array gives an empty list, and elements that are not objects are left
// out.
QList<QJsonObject> TenantLedger::objectRows(const QJsonValue& list)
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : list.toArray())
        if (v.isObject())
            out.append(v.toObject());
    return out;
}

// Joins two pages without repeating an id, as happens when rows shift between requests. Held ids
// 1, 2, 3 and next ids 3, 4 give 1, 2, 3, 4. Rows without an id cannot be compared and are all
// kept.
QList<QJsonObject> TenantLedger::merged(const QList<QJsonObject>& held, const QList<QJsonObject>& next)
{
    QList<QJsonObject> out;
    out.reserve(held.size() + next.size());
    QSet<QByteArray> seen;
    auto take = [&](const QJsonObject& row) {
        const QJsonValue id = row.value(QStringLiteral("id"));
        if (id.isUndefined() || id.isNull()) {
            out.append(row);
            return;
        }
        // The id's JSON form: 5 and "5" are different ids.
        const QByteArray key = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
        // The first row with an id wins. Held rows are taken first, so they keep their content and
        // position.
        if (seen.contains(key))
            return;
        seen.insert(key);
        out.append(row);
    };
    for (const auto& row : held)
        take(row);
    for (const auto& row : next)
        take(row);
    return out;
}

QCoro::Task<void> TenantLedger::fetch(QString tenantId, int page, std::optional<int> limit, bool append, bool reset)
{
    using namespace tenant_ledger_detail;
    if (!ApiPath::isIntegerId(tenantId))
        co_return;
    // Any load of the same tenant holds this one back, whatever page or reset was asked for.
    if (isLoadingFor(tenantId))
        co_return;
    if (isLoading() || isLoadingMore()) {
        // Another tenant's load: dropped, its flags with it.
        const int size = _state->pageSize();
        // Resetting makes the running load outdated, so its answer is dropped on arrival. The page
        // size is saved and put back around it.
        _state->reset();
        _state->setPageSize(size);
    }
    // A reset empties the rows before the request goes out. Otherwise the old rows, still labelled
    // with their own tenant, stay until the answer is in.
    if (reset) {
        _state->reset();
        _rows.clear();
        _tenantId = tenantId;
        _balance = Money();
        Q_EMIT changed();
    } else if (limit && *limit > 0) {
        _state->setPageSize(*limit);
    }
    // Extending makes sense only for rows of the same tenant; in other cases the answer replaces
    // them.
    const bool appending = append && page > 1 && holds(tenantId);
    _loadingId = tenantId;
    QPointer<TenantLedger> self(this);
    auto load = _state->begin(page, _state->pageSize(),
                              appending ? PagedListState::Mode::Append : PagedListState::Mode::Replace);
    std::exception_ptr failure;
    try {
        const QJsonObject answer = co_await _fetch(tenantId, page, load.limit());
        if (!self || !load.isCurrent())
            co_return;
        // Read whole first: nothing is applied from a reply that cannot be read.
        QList<QJsonObject> rows = objectRows(answer.value(QStringLiteral("entries")));
        const QJsonObject pagination = answer.value(QStringLiteral("pagination")).toObject();
        PageTotals totals;
        // A missing page number falls back to the page asked for, and a missing page count to 1,
        // which keeps loadNext() from asking for more.
        totals.page = ledgerCount(pagination.value(QStringLiteral("page"))).value_or(page);
        totals.totalPages = ledgerCount(pagination.value(QStringLiteral("totalPages"))).value_or(1);
        totals.total = ledgerCount(pagination.value(QStringLiteral("total"))).value_or(0);
        Money balance;
        if (_withBalance)
            balance = Money::read(answer.value(QStringLiteral("summary")).toObject().value(QStringLiteral("current_balance")))
                          .value_or(Money());
        // Rows, tenant and balance are stored before the state is told of the success, because its
        // change signal is forwarded and listeners then read all of them.
        _rows = appending && holds(tenantId) ? merged(_rows, rows) : std::move(rows);
        _tenantId = tenantId;
        _balance = balance;
        _state->succeedWithTotals(load, totals);
        Q_EMIT changed();
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated or aborted load ends without a message. A reported failure keeps the rows held.
    if (!self || !failure || !load.isCurrent() || isRequestAborted(failure))
        co_return;
    const QString text = _errorPrefix + ErrorUtils::getErrorMessage(failure);
    _state->fail(load, text);
    showLedgerError(text);
}

QCoro::Task<void> TenantLedger::changePageSize(QString tenantId, int size)
{
    // A size of zero or less leaves the page size as it is, but page 1 is still loaded.
    co_await fetch(std::move(tenantId), 1, size);
}

QCoro::Task<void> TenantLedger::loadNext(QString tenantId)
{
    // With page 2 of 3 held, page 3 is loaded and appended; with page 3 of 3 nothing is sent.
    if (isLoading() || isLoadingMore() || !holds(tenantId) || page() >= totalPages())
        co_return;
    co_await fetch(std::move(tenantId), page() + 1, std::nullopt, true);
}

QCoro::Task<void> TenantLedger::refresh(QString tenantId)
{
    // The final true empties the rows and balance before page 1 is asked for.
    co_await fetch(std::move(tenantId), 1, std::nullopt, false, true);
}

void TenantLedger::clear()
{
    // Comes first so that a load still running is outdated and cannot refill the rows.
    _state->reset();
    _rows.clear();
    _tenantId.clear();
    _loadingId.clear();
    _balance = Money();
    Q_EMIT changed();
}
