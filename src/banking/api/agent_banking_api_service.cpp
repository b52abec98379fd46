/*
 * Wraps the agent banking endpoints for banks, accounts, balances and reconciliations as
 * coroutines that return typed models. Most calls take the same way: build the path and query,
 * await the HttpHelper, pass the response through bankingAnswer() and parse its "data" with the
 * model's fromJson(). The balance and reconciliation lists hand the whole answer to their model
 * instead, and downloadBalances() returns the raw response. Failures reach the caller as
 * exceptions from the awaited task. The two dropdown calls are passed on to LookupsApiService.
 */
#include "banking/api/agent_banking_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/strict_json.h"
#include "lookups/api/lookups_api_service.h"

#include <QJsonArray>

namespace {
const QString kBankingBase = QStringLiteral("/api/agent/banking");

// Page and limit are sent as given, without a range check.
QueryParams bankingPageQuery(int page, int limit)
{
    return {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
}

// Adds the collection, the id and, if not empty, the action to the base: "banks", 7 and
// "deactivate" name the deactivate action of bank 7.
QString bankingPath(const QString& collection, qint64 id, const QString& action = {})
{
    ApiPath p(kBankingBase);
    p.lit(collection).id(id);
    if (!action.isEmpty())
        p.lit(action);
    return *p.path();
}

// `data` as an object; any other kind (absent and null included) is a type error.
QJsonObject bankingData(const QJsonObject& answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    return data.toObject();
}

QJsonObject bankingAnswer(const HttpResponse& response) { return ApiResponseHandler::handleApiResponse(response); }

// Keeps the order of the rows. If R::fromJson() throws for one row, the exception ends the whole
// call and no partial list is returned.
template <class R>
QList<R> bankingRows(const QJsonObject& answer)
{
    QList<R> out;
    for (const QJsonObject& row : envelope::listRows(answer.value(QStringLiteral("data"))))
        out.append(R::fromJson(row));
    return out;
}

// Deactivate and reactivate answer the bank in part: the id and the new state
// are the ones asked for.
Bank bankingToggled(const QJsonObject& answer, qint64 id, bool active)
{
    // insert() replaces what the answer may hold under these two names. For id 7 and a
    // deactivation, {"name":"X"} becomes {"name":"X","id":7,"is_active":false} before it is
    // parsed. The "data" object itself is still required.
    QJsonObject data = bankingData(answer);
    data.insert(QStringLiteral("id"), id);
    data.insert(QStringLiteral("is_active"), active);
    return Bank::fromJson(data);
}
} // namespace

// A filter that is not set is left out of the query. One that is set to an empty text is still
// sent, since the test is for presence and not for content. Dates go out as the text the caller
// gave.
QueryParams BalanceFilters::query() const
{
    QueryParams q;
    if (bankId)
        q.append({QStringLiteral("bank_id"), QString::number(*bankId)});
    if (accountId)
        q.append({QStringLiteral("account_id"), QString::number(*accountId)});
    if (transactionType)
        q.append({QStringLiteral("transaction_type"), *transactionType});
    if (startDate)
        q.append({QStringLiteral("start_date"), *startDate});
    if (endDate)
        q.append({QStringLiteral("end_date"), *endDate});
    if (referenceType)
        q.append({QStringLiteral("reference_type"), *referenceType});
    return q;
}

AgentBankingApiService::AgentBankingApiService(HttpHelper http) : _http(std::move(http)) {}

QString AgentBankingApiService::basePath() { return kBankingBase; }

QCoro::Task<CompanyBalanceOverview> AgentBankingApiService::getCompanyBalanceOverview()
{
    const HttpResponse response = co_await _http.get(kBankingBase + QStringLiteral("/overview"));
    co_return CompanyBalanceOverview::fromJson(bankingData(bankingAnswer(response)));
}

QCoro::Task<QList<Bank>> AgentBankingApiService::getAllBanks(int page, int limit)
{
    // The caller gets the rows alone; anything else in the answer, such as totals, is dropped.
    const HttpResponse response = co_await _http.get(kBankingBase + QStringLiteral("/banks"), bankingPageQuery(page, limit));
    co_return bankingRows<Bank>(bankingAnswer(response));
}

QCoro::Task<Bank> AgentBankingApiService::createBank(QJsonObject body)
{
    const HttpResponse response = co_await _http.post(kBankingBase + QStringLiteral("/banks"), QJsonValue(body));
    // Two shapes are accepted: {"data":{"bank":{"id":7}}} and {"data":{"id":7}} both give bank 7.
    // Missing data raises an AppException with a readable text here, not the type error of
    // bankingData().
    const QJsonValue data = bankingAnswer(response).value(QStringLiteral("data"));
    if (!data.isObject())
        throw AppException(QStringLiteral("Invalid response format"));
    const QJsonObject o = data.toObject();
    const QJsonValue bank = o.value(QStringLiteral("bank"));
    // Undefined means the key is absent. A "bank" that is null is present, so it goes on to the
    // type error below.
    if (bank.isUndefined())
        co_return Bank::fromJson(o);
    if (!bank.isObject())
        throw JsonTypeError("type error: \"bank\" is not an object");
    co_return Bank::fromJson(bank.toObject());
}

QCoro::Task<Bank> AgentBankingApiService::updateBank(qint64 id, QJsonObject body)
{
    const HttpResponse response = co_await _http.put(bankingPath(QStringLiteral("banks"), id), QJsonValue(body));
    // The bank has to be "data" itself; the nested "bank" shape that createBank() accepts is not
    // looked for.
    co_return Bank::fromJson(bankingData(bankingAnswer(response)));
}

QCoro::Task<void> AgentBankingApiService::deleteBank(qint64 id)
{
    const HttpResponse response = co_await _http.deleteRequest(bankingPath(QStringLiteral("banks"), id));
    // An answer without content has no body to parse, so it is taken as success; any other
    // response goes through the usual handling.
    if (!ApiResponseHandler::isNoContent(response))
        bankingAnswer(response);
}

QCoro::Task<Bank> AgentBankingApiService::deactivateBank(qint64 id)
{
    // Sent without a body, as the path says it all.
    const HttpResponse response = co_await _http.put(bankingPath(QStringLiteral("banks"), id, QStringLiteral("deactivate")));
    co_return bankingToggled(bankingAnswer(response), id, false);
}

QCoro::Task<Bank> AgentBankingApiService::reactivateBank(qint64 id)
{
    const HttpResponse response = co_await _http.put(bankingPath(QStringLiteral("banks"), id, QStringLiteral("reactivate")));
    co_return bankingToggled(bankingAnswer(response), id, true);
}

// The limit comes before the page here and in getBankAccountsByBankId(), but after it in
// getAllBanks(). All are plain ints, so the compiler does not notice swapped arguments.
QCoro::Task<QList<BankAccount>> AgentBankingApiService::getAllBankAccounts(int limit, bool includeInactive, int page)
{
    QueryParams query = bankingPageQuery(page, limit);
    // The parameter is sent only to leave inactive accounts out. When they are wanted it is
    // omitted and the server's default applies.
    if (!includeInactive)
        query.append({QStringLiteral("include_inactive"), QStringLiteral("false")});
    const HttpResponse response = co_await _http.get(kBankingBase + QStringLiteral("/accounts"), query);
    co_return bankingRows<BankAccount>(bankingAnswer(response));
}

QCoro::Task<QList<BankAccount>> AgentBankingApiService::getBankAccountsByBankId(qint64 bankId, int limit, int page)
{
    // Uses the bank's own sub-path, so the bank id is part of the path and not a query parameter.
    const HttpResponse response = co_await _http.get(bankingPath(QStringLiteral("banks"), bankId, QStringLiteral("accounts")),
                                                     bankingPageQuery(page, limit));
    co_return bankingRows<BankAccount>(bankingAnswer(response));
}

QCoro::Task<BankAccount> AgentBankingApiService::createBankAccount(QJsonObject body)
{
    const HttpResponse response = co_await _http.post(kBankingBase + QStringLiteral("/accounts"), QJsonValue(body));
    co_return BankAccount::fromJson(bankingData(bankingAnswer(response)));
}

QCoro::Task<BankAccount> AgentBankingApiService::updateBankAccount(qint64 id, QJsonObject body)
{
    const HttpResponse response = co_await _http.put(bankingPath(QStringLiteral("accounts"), id), QJsonValue(body));
    co_return BankAccount::fromJson(bankingData(bankingAnswer(response)));
}

QCoro::Task<void> AgentBankingApiService::deactivateBankAccount(qint64 id)
{
    const HttpResponse response = co_await _http.put(bankingPath(QStringLiteral("accounts"), id, QStringLiteral("deactivate")));
    // Run for the response handling alone. The result is dropped and "data" is not examined, so an
    // answer without it is no type error here, unlike in deactivateBank().
    bankingAnswer(response);
}

QCoro::Task<void> AgentBankingApiService::reactivateBankAccount(qint64 id)
{
    const HttpResponse response = co_await _http.put(bankingPath(QStringLiteral("accounts"), id, QStringLiteral("reactivate")));
    bankingAnswer(response);
}

QCoro::Task<BankBalancesResponse> AgentBankingApiService::getAllBalances(int page, int limit, BalanceFilters filters)
{
    QueryParams query = bankingPageQuery(page, limit);
    query.append(filters.query());
    const HttpResponse response = co_await _http.get(kBankingBase + QStringLiteral("/balances"), query);
    // Gets the whole answer and not just "data", so the model can also read what stands beside the
    // rows.
    co_return BankBalancesResponse::fromJson(bankingAnswer(response));
}

QCoro::Task<BankTransactionRecord> AgentBankingApiService::createBalanceAdjustment(QJsonObject body)
{
    const HttpResponse response =
        co_await _http.post(kBankingBase + QStringLiteral("/balances/adjustment"), QJsonValue(body));
    co_return BankTransactionRecord::fromJson(bankingData(bankingAnswer(response)));
}

QCoro::Task<HttpResponse> AgentBankingApiService::downloadBalances(QString format, BalanceFilters filters)
{
    // Asks the same address as getAllBalances(), with download=true and a format in place of page
    // and limit. The filters are added the same way, so equal filters send equal parameters in
    // both calls.
    QueryParams query{{QStringLiteral("download"), QStringLiteral("true")}, {QStringLiteral("format"), format}};
    query.append(filters.query());
    HttpResponse response = co_await _http.get(kBankingBase + QStringLiteral("/balances"), query);
    // The body is a file and not a JSON answer, so bankingAnswer() is bypassed and the status has
    // to be checked here. 200 to 299 pass; a 404 raises "Failed to download balances: 404".
    if (response.statusCode < 200 || response.statusCode > 299)
        throw AppException(QStringLiteral("Failed to download balances: ") + QString::number(response.statusCode));
    co_return response;
}

QCoro::Task<ReconciliationsResponse> AgentBankingApiService::getReconciliations(int page, int limit)
{
    const HttpResponse response =
        co_await _http.get(kBankingBase + QStringLiteral("/reconciliation"), bankingPageQuery(page, limit));
    // As with the balances, the model is given the whole answer.
    co_return ReconciliationsResponse::fromJson(bankingAnswer(response));
}

QCoro::Task<ReconciliationRecord> AgentBankingApiService::createReconciliation(QJsonObject body)
{
    const HttpResponse response = co_await _http.post(kBankingBase + QStringLiteral("/reconciliation"), QJsonValue(body));
    co_return ReconciliationRecord::fromJson(bankingData(bankingAnswer(response)));
}

QCoro::Task<ReconciliationRecord> AgentBankingApiService::completeReconciliation(
    qint64 id, std::optional<Money> adjustmentAmount, std::optional<QString> adjustmentDescription)
{
    // Stays empty when neither adjustment is given, so the request then has no body instead of an
    // empty object. The tests ask whether a value was passed, so an amount of zero or an empty
    // description is still sent.
    std::optional<QJsonValue> body;
    if (adjustmentAmount || adjustmentDescription) {
        QJsonObject o;
        if (adjustmentAmount)
            o.insert(QStringLiteral("adjustment_amount"), adjustmentAmount->toJson());
        if (adjustmentDescription)
            o.insert(QStringLiteral("adjustment_description"), *adjustmentDescription);
        body = QJsonValue(o);
    }
    const HttpResponse response =
        co_await _http.put(bankingPath(QStringLiteral("reconciliation"), id, QStringLiteral("complete")), body);
    co_return ReconciliationRecord::fromJson(bankingData(bankingAnswer(response)));
}

QCoro::Task<QList<QJsonObject>> AgentBankingApiService::getBanksForDropdown()
{
    LookupsApiService lookups(_http);
    // Awaited here instead of handing the task on: lookups lives in this coroutine's frame and has
    // to outlast the request that uses it.
    co_return co_await lookups.banks();
}

QCoro::Task<QList<QJsonObject>> AgentBankingApiService::getBankAccountsForDropdownByBankId(qint64 bankId)
{
    LookupsApiService lookups(_http);
    co_return co_await lookups.bankAccounts(bankId);
}
