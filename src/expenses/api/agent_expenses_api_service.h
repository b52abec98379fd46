#pragma once

#include "expenses/models/expense_models.h"
#include "foundation/http/http_helper.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The agent expense endpoints: the general list and one expense's changes,
// its payment, the categories and the overview's summary and trend. Ids go
// into the paths as one encoded segment. Failures reach the caller as the
// HTTP layer and the readers raise them.
class AgentExpensesApiService {
public:
    static QString basePath() { return QStringLiteral("/api/agent/expenses"); }
    // The summary's period of a chart type: "Daily" -> "today", "Weekly" ->
    // "week", "Monthly" -> "month", "Yearly" -> "year", anything else "all".
    static QString periodFor(const QString& chartType);

    explicit AgentExpensesApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // Query in this order: page, limit, then each filter that is given.
    QCoro::Task<GeneralExpensesResponse> getAllGeneralExpenses(int page, int limit, std::optional<qint64> categoryId = {},
                                                               std::optional<bool> paid = {},
                                                               std::optional<QString> startDate = {},
                                                               std::optional<QString> endDate = {});
    // "data" must be an expense object.
    QCoro::Task<GeneralExpense> getGeneralExpenseById(qint64 id);
    // Create, update and delete succeed on any 2xx answer: the change was
    // made, whatever the body holds. The expense when the answer carries
    // one (an unreadable body is logged, without the body).
    QCoro::Task<std::optional<GeneralExpense>> createGeneralExpense(QJsonObject body);
    QCoro::Task<std::optional<GeneralExpense>> updateGeneralExpense(qint64 id, QJsonObject body);
    QCoro::Task<void> deleteGeneralExpense(qint64 id);
    // One payment: body paid_amount, paid_date ("yyyy-MM-dd"), then each
    // optional value given. The answer's "data" must be the expense after it.
    QCoro::Task<GeneralExpense> markExpenseAsPaid(qint64 id, Money paidAmount, QDate paidDate,
                                                  std::optional<qint64> bankAccountId = {},
                                                  std::optional<QString> paymentMethod = {},
                                                  std::optional<QString> paymentReference = {});
    // Active ones only ("include_inactive" "false"). A list whose every
    // element is an object; "data" of any other kind: none.
    QCoro::Task<QList<ExpenseCategory>> getAllExpenseCategories();
    // None when "data" is absent or null.
    QCoro::Task<std::optional<ExpenseSummary>> getExpensesSummary(QString chartType);
    // "type" as given, "year" when given; the list read as the categories are.
    QCoro::Task<QList<AggregatedExpenseTrend>> getTrendExpenses(QString type, std::optional<int> year = {});

    HttpHelper& http() { return _http; }

private:
    HttpHelper _http;
};
