#include "deposits/controllers/deposit_transactions_controller.h"

#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/list/export_flow.h"
#include "foundation/strict_json.h"

#include <algorithm>

namespace {
const QString kTransactionsTag = QStringLiteral("deposit-transactions");
}

DepositTransactionsController::DepositTransactionsController()
{
    DepositsLedgerApiService* api = &Registry::instance().find<DepositsLedgerApiService>();
    DepositTransactionList::Fetch fetch = [api](DepositTransactionQuery q, int page,
                                                int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
        QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
        query.append(filterQuery(q));
        ApiResponse<QJsonValue> answer;
        try {
            answer = co_await api->getTransactions(query);
        } catch (const ApiEnvelopeError& e) {
            const QString message = e.message().value_or(QString());
            throw AppException(message.isEmpty() ? QStringLiteral("Failed to fetch transactions") : message);
        }
        // Rows come as a list or inside an object: any other "data" fails the
        // page, as does a row that is no object; counts left out are worked
        // out at the size asked for.
        if (answer.data && !answer.data->isNull() && !answer.data->isArray() && !answer.data->isObject())
            throw JsonTypeError("\"data\" is neither a list nor an object");
        envelope::PageRules rules = depositPageRules(limit);
        rules.otherRows = envelope::PageRules::OtherRows::Fail;
        const envelope::Page read = envelope::page(DepositsLedgerApiService::envelopeObject(answer), rules);
        co_return FetchedPage<QJsonObject>{read.items, PageTotals::of(read)};
    };
    DepositTransactionList::Options options;
    options.tag = kTransactionsTag;
    options.pageSize = kPageSize;
    options.texts.logText = QStringLiteral("Loading deposit transactions failed: ");
    options.texts.fallback = QStringLiteral("An unexpected error occurred.");
    options.texts.prefix = QStringLiteral("An error occurred while fetching transactions: ");
    options.texts.keepRows = true;
    _list = new DepositTransactionList(options, fetch, this);
    _export = new ExportFlow(&api->http(), this);
    connect(_list, &PagedListBase::rowsChanged, this, &DepositTransactionsController::transactionsChanged);
    connect(_list->state(), &PagedListState::changed, this, &DepositTransactionsController::pagingChanged);
    connect(_list, &PagedListBase::queryChanged, this, &DepositTransactionsController::filtersChanged);
}

DepositTransactionsController::~DepositTransactionsController() = default;

void DepositTransactionsController::onInit() { fireAndForget(_list->refresh(), kTransactionsTag); }

bool DepositTransactionsController::isLoading() const { return _list->state()->isLoading(); }
int DepositTransactionsController::currentPage() const { return _list->state()->page(); }
int DepositTransactionsController::totalPages() const { return _list->state()->totalPages(); }
int DepositTransactionsController::totalRecords() const { return _list->state()->total(); }
int DepositTransactionsController::pageSize() const { return _list->state()->pageSize(); }

const QList<ChoiceOption>& DepositTransactionsController::typeOptions()
{
    static const QList<ChoiceOption> options{{QStringLiteral("charge"), QStringLiteral("Charge")},
                                             {QStringLiteral("credit"), QStringLiteral("Credit")},
                                             {QStringLiteral("refund"), QStringLiteral("Refund")},
                                             {QStringLiteral("adjustment"), QStringLiteral("Adjustment")}};
    return options;
}

QCoro::Task<void> DepositTransactionsController::fetchTransactions() { return _list->refresh(); }

QCoro::Task<void> DepositTransactionsController::loadMoreTransactions() { return _list->loadMore(); }

void DepositTransactionsController::goToPage(int page) { _list->goToPage(page); }

void DepositTransactionsController::changePageSize(int size) { _list->changePageSize(size); }

void DepositTransactionsController::setSearchQuery(QString text) { _list->storeSearch(std::move(text)); }

QCoro::Task<void> DepositTransactionsController::selectTransactionType(std::optional<QString> type)
{
    DepositTransactionQuery q = _list->query();
    q.transactionType = std::move(type);
    return _list->applyFilters(q);
}

QCoro::Task<void> DepositTransactionsController::applyFilters() { return _list->applyFilters(_list->query()); }

QCoro::Task<void> DepositTransactionsController::clearFilters() { return _list->clearQuery(); }

QCoro::Task<void> DepositTransactionsController::reenter()
{
    if (!_list->state()->hasRequested())
        return _list->refresh();
    return _list->reload();
}

QueryParams DepositTransactionsController::filterQuery(const DepositTransactionQuery& q)
{
    QueryParams query;
    if (q.transactionType)
        query.append({QStringLiteral("transaction_type"), *q.transactionType});
    if (!q.search.isEmpty())
        query.append({QStringLiteral("search"), q.search});
    return query;
}

ExportSpec DepositTransactionsController::exportSpec()
{
    ExportSpec spec;
    spec.path = QString::fromLatin1(DepositsLedgerApiService::kBase) + QStringLiteral("/transactions");
    // Every matching row whatever the pager shows.
    spec.fixedQuery = {{QStringLiteral("page"), QStringLiteral("1")},
                       {QStringLiteral("limit"), QLatin1String(kExportLimit)},
                       {QStringLiteral("download"), QStringLiteral("true")}};
    spec.pagingKeys = {};
    spec.fileStem = QStringLiteral("Deposit_Transactions_");
    spec.loadingText = QStringLiteral("Preparing download...");
    spec.successText = QStringLiteral("Export downloaded successfully.");
    spec.errorPrefix = QStringLiteral("Failed to export deposit transactions: ");
    spec.statusErrorPrefix = QStringLiteral("Failed to download file (");
    spec.statusErrorSuffix = QStringLiteral(")");
    spec.statusErrorAlone = true;
    spec.logText = QStringLiteral("[DepositTransactions] Export failed: ");
    return spec;
}

QCoro::Task<bool> DepositTransactionsController::exportTransactions(QString format)
{
    const ExportSpec spec = exportSpec();
    const QList<ExportFormat>& formats = ExportFormats::standard();
    const auto it = std::find_if(formats.begin(), formats.end(), [&format](const ExportFormat& f) { return f.value == format; });
    if (it == formats.end())
        co_return false;
    const ExportFormat chosen = *it;
    const QueryParams filters = filterQuery(_list->query());
    co_return co_await _export->run(spec, chosen, filters);
}

void DepositTransactionsController::clear() { _list->reset(); }
