/*
 * Lists deposit transactions page by page and exports the filtered list as a file. The constructor
 * gives the ChoiceRegister base a fetch lambda that awaits the service, checks the kind of the
 * data and returns rows with totals. exportTransactions reads its filters from that same list and
 * joins them with the request parts and texts of exportSpec, so the file follows the filters in
 * force when the export starts. The service must be registered before this controller is built.
 */
#include "deposits/controllers/deposit_transactions_controller.h"

#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/list/export_flow.h"
#include "foundation/strict_json.h"

#include <algorithm>

// The export flow borrows the service's own HttpHelper, so the service has to outlive it; the flow
// itself has this controller as its parent.
DepositTransactionsController::DepositTransactionsController()
    : ChoiceRegister(
          {.tag = QStringLiteral("deposit-transactions"), .choiceKey = QStringLiteral("transaction_type"),
           .texts = depositListTexts(QStringLiteral("deposit transactions"), QStringLiteral("transactions")),
           .pageSize = kPageSize},
          [api = &Registry::instance().find<DepositsLedgerApiService>()](QueryParams query,
                                                                          int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
              const ApiResponse<QJsonValue> answer = co_await depositListAnswer(api->getTransactions(query),
                                                                                QStringLiteral("transactions"));
              // Rows come as a list or inside an object: any other "data" fails the
              // page, as does a row that is no object; counts left out are worked
              // out at the size asked for.
              if (answer.data && !answer.data->isNull() && !answer.data->isArray() && !answer.data->isObject())
                  throw JsonTypeError("\"data\" is neither a list nor an object");
              // Starts from the rules shared by the deposit lists and changes one of them.
              // depositPage cannot be used here, because it builds the shared rules itself and
              // would treat odd rows the lenient way.
              envelope::PageRules rules = depositPageRules(limit);
              rules.otherRows = envelope::PageRules::OtherRows::Fail;
              const envelope::Page read = envelope::page(DepositsLedgerApiService::envelopeObject(answer), rules);
              co_return FetchedPage<QJsonObject>{read.items, PageTotals::of(read)};
          }),
      _export(new ExportFlow(&Registry::instance().find<DepositsLedgerApiService>().http(), this))
{
}

const QList<ChoiceOption>& DepositTransactionsController::typeOptions()
{
    static const QList<ChoiceOption> options{{QStringLiteral("charge"), QStringLiteral("Charge")},
                                             {QStringLiteral("credit"), QStringLiteral("Credit")},
                                             {QStringLiteral("refund"), QStringLiteral("Refund")},
                                             {QStringLiteral("adjustment"), QStringLiteral("Adjustment")}};
    return options;
}

ExportSpec DepositTransactionsController::exportSpec()
{
    ExportSpec spec;
    // The same path getTransactions uses; the "download" entry in the query below is what asks for
    // a file.
    spec.path = QString::fromLatin1(DepositsLedgerApiService::kBase) + QStringLiteral("/transactions");
    // Every matching row whatever the pager shows.
    spec.fixedQuery = {{QStringLiteral("page"), QStringLiteral("1")},
                       {QStringLiteral("limit"), QLatin1String(kExportLimit)},
                       {QStringLiteral("download"), QStringLiteral("true")}};
    spec.pagingKeys = {};
    spec.fileStem = QStringLiteral("Deposit_Transactions_");
    // Always the stamped stem: the answer's headers never name this file.
    spec.nameFromResponse = false;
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
    // The format is matched by its exact value. An unknown one ends with false before any request
    // is made and without starting the export flow.
    const auto it = std::find_if(formats.begin(), formats.end(), [&format](const ExportFormat& f) { return f.value == format; });
    if (it == formats.end())
        co_return false;
    // Copied, like the filters below, into this coroutine's frame, so both stay alive and
    // unchanged while the export is awaited, even if the user changes the list's filters
    // meanwhile.
    const ExportFormat chosen = *it;
    const QueryParams filters = filterQuery(list()->query());
    co_return co_await _export->run(spec, chosen, filters);
}

