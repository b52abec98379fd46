/*
 * Builds the requests of the agent expense endpoints and turns their answers into expense records.
 * A call assembles its query or body, awaits the HTTP helper, and passes the response through one
 * of three readers: a strict one that demands an expense, a tolerant one for changes the server
 * has already made, and one for lists. The helper is the sole state, so calls depend on no order
 * among themselves.
 */
#include "expenses/api/agent_expenses_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/log.h"
#include "foundation/strict_json.h"

#include <QJsonArray>

namespace {
const QString kExpensesApiTag = QStringLiteral("[AgentExpensesApiService] ");

QString expenseGeneralPath() { return AgentExpensesApiService::basePath() + QStringLiteral("/general"); }

// For id 42 this gives "/api/agent/expenses/general/42"; reading, updating and deleting use it as
// it is, and paying adds "/mark-paid".
QString expenseItemPath(qint64 id) { return *ApiPath(expenseGeneralPath()).id(id).path(); }

// "data" as an expense; any other kind fails the call.
GeneralExpense expenseInData(const QJsonObject& answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an expense");
    return GeneralExpense::fromJson(data.toObject());
}

// A change the server made: a status outside 2xx fails with the usual
// text; a 2xx succeeds even when its body says nothing readable.
std::optional<GeneralExpense> expenseChangeAnswer(const HttpResponse& response, const QString& what)
{
    if (response.statusCode < 200 || response.statusCode > 299) {
        // Called for the exception it raises on a failing status; the line below is reached when
        // it returns instead.
        ApiResponseHandler::handleApiResponse(response);
        // A 401 while signed in returns (the sign-out has started): still no success.
        throw AppException(QStringLiteral("Authentication required. Please log in again."));
    }
    // The change is already made at this point, so neither the envelope check nor the record's
    // reader may fail the call: a user told of a failure would repeat it and could create the
    // expense twice.
    try {
        const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
        const QJsonValue data = answer.value(QStringLiteral("data"));
        if (data.isObject())
            return GeneralExpense::fromJson(data.toObject());
    } catch (...) {
        logLine(kExpensesApiTag + what + QStringLiteral(" succeeded; its answer was not read: ") +
                describeFailure(std::current_exception()));
    }
    // Also reached without a log line when "data" is missing, null or not an object. To the
    // caller, none means the change succeeded but brought no expense back.
    return std::nullopt;
}

// A list under "data" whose every element is an object; anything else: empty.
template <class Record>
QList<Record> expenseRecordsOf(const QJsonObject& answer, const char* what)
{
    QList<Record> out;
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // A missing or null "data" counts as an empty list, but one element that is no object throws,
    // and the records read before it are lost with it.
    if (!data.isArray())
        return out;
    for (const QJsonValue& v : data.toArray()) {
        if (!v.isObject())
            throw JsonTypeError(std::string("type error: an element of the ") + what + " is not an object");
        out.append(Record::fromJson(v.toObject()));
    }
    return out;
}
} // namespace

QString AgentExpensesApiService::periodFor(const QString& chartType)
{
    // Lower case makes "Monthly" and "monthly" equal; a word that matches none of the four, such
    // as "Quarterly", ends at "all".
    const QString type = chartType.toLower();
    if (type == QLatin1String("daily"))
        return QStringLiteral("today");
    if (type == QLatin1String("weekly"))
        return QStringLiteral("week");
    if (type == QLatin1String("monthly"))
        return QStringLiteral("month");
    if (type == QLatin1String("yearly"))
        return QStringLiteral("year");
    return QStringLiteral("all");
}

AgentExpensesApiService::AgentExpensesApiService(HttpHelper helper) : _http(std::move(helper)) {}

// The texts are taken by value because a coroutine keeps its parameters across the suspension,
// where a reference to a caller's temporary would dangle.
QCoro::Task<GeneralExpensesResponse> AgentExpensesApiService::getAllGeneralExpenses(int page, int limit,
                                                                                    std::optional<qint64> categoryId,
                                                                                    std::optional<bool> paid,
                                                                                    std::optional<QString> startDate,
                                                                                    std::optional<QString> endDate)
{
    QueryParams query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
    if (categoryId)
        query.append({QStringLiteral("category_id"), QString::number(*categoryId)});
    // Three states matter here: none sends nothing, while false still sends "paid=false". Testing
    // the value instead of the optional would lose the filter for false.
    if (paid)
        query.append({QStringLiteral("paid"), *paid ? QStringLiteral("true") : QStringLiteral("false")});
    if (startDate)
        query.append({QStringLiteral("start_date"), *startDate});
    if (endDate)
        query.append({QStringLiteral("end_date"), *endDate});
    const HttpResponse response = co_await _http.get(expenseGeneralPath(), query);
    co_return GeneralExpensesResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<GeneralExpense> AgentExpensesApiService::getGeneralExpenseById(qint64 id)
{
    const HttpResponse response = co_await _http.get(expenseItemPath(id));
    co_return expenseInData(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<std::optional<GeneralExpense>> AgentExpensesApiService::createGeneralExpense(QJsonObject body)
{
    const HttpResponse response = co_await _http.post(expenseGeneralPath(), QJsonValue(body));
    // The second argument goes into the log line of an unreadable answer; it does not change the
    // result.
    co_return expenseChangeAnswer(response, QStringLiteral("Creating an expense"));
}

QCoro::Task<std::optional<GeneralExpense>> AgentExpensesApiService::updateGeneralExpense(qint64 id, QJsonObject body)
{
    const HttpResponse response = co_await _http.put(expenseItemPath(id), QJsonValue(body));
    co_return expenseChangeAnswer(response, QStringLiteral("Updating an expense"));
}

QCoro::Task<void> AgentExpensesApiService::deleteGeneralExpense(qint64 id)
{
    const HttpResponse response = co_await _http.deleteRequest(expenseItemPath(id));
    // The returned expense is dropped; the call is made for its exception outside 2xx. An answer
    // with no readable body, such as a 204, still counts as deleted.
    expenseChangeAnswer(response, QStringLiteral("Deleting an expense"));
}

QCoro::Task<GeneralExpense> AgentExpensesApiService::markExpenseAsPaid(qint64 id, Money paidAmount, QDate paidDate,
                                                                       std::optional<qint64> bankAccountId,
                                                                       std::optional<QString> paymentMethod,
                                                                       std::optional<QString> paymentReference)
{
    // 5 March 2024 is sent as "2024-03-05". An invalid QDate would turn into an empty text, so the
    // caller must pass a valid day.
    QJsonObject body{{QStringLiteral("paid_amount"), paidAmount.toJson()},
                     {QStringLiteral("paid_date"), paidDate.toString(QStringLiteral("yyyy-MM-dd"))}};
    // An optional value that is none leaves its key out of the body altogether; it is not sent as
    // null.
    if (bankAccountId)
        body.insert(QStringLiteral("bank_account_id"), *bankAccountId);
    if (paymentMethod)
        body.insert(QStringLiteral("payment_method"), *paymentMethod);
    if (paymentReference)
        body.insert(QStringLiteral("payment_reference"), *paymentReference);
    const HttpResponse response = co_await _http.put(expenseItemPath(id) + QStringLiteral("/mark-paid"), QJsonValue(body));
    // Stricter than create and update: a 2xx answer whose "data" is no expense throws, so a normal
    // return carries the expense as it stands after the payment.
    co_return expenseInData(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<QList<ExpenseCategory>> AgentExpensesApiService::getAllExpenseCategories()
{
    QueryParams query;
    query.append({QStringLiteral("include_inactive"), QStringLiteral("false")});
    const HttpResponse response = co_await _http.get(basePath() + QStringLiteral("/categories"), query);
    co_return expenseRecordsOf<ExpenseCategory>(ApiResponseHandler::handleApiResponse(response), "categories");
}

QCoro::Task<std::optional<ExpenseSummary>> AgentExpensesApiService::getExpensesSummary(QString chartType)
{
    QueryParams query;
    // The chart type is translated here, whereas getTrendExpenses sends its type unchanged;
    // "Monthly" therefore goes out as "month" in this call.
    query.append({QStringLiteral("period"), periodFor(chartType)});
    const HttpResponse response = co_await _http.get(basePath() + QStringLiteral("/reports/summary"), query);
    const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // Absent and null mean there is no summary, which is no error; a text, number or list under
    // "data" throws instead.
    if (data.isUndefined() || data.isNull())
        co_return std::nullopt;
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not a summary");
    co_return ExpenseSummary::fromJson(data.toObject());
}

QCoro::Task<QList<AggregatedExpenseTrend>> AgentExpensesApiService::getTrendExpenses(QString type, std::optional<int> year)
{
    QueryParams query;
    query.append({QStringLiteral("type"), type});
    if (year)
        query.append({QStringLiteral("year"), QString::number(*year)});
    const HttpResponse response = co_await _http.get(basePath() + QStringLiteral("/reports/trends"), query);
    // The word "trend" appears in the error text for an element that is no object; it selects
    // nothing.
    co_return expenseRecordsOf<AggregatedExpenseTrend>(ApiResponseHandler::handleApiResponse(response), "trend");
}
