#pragma once

#include "expenses/models/expense_models.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentExpensesApiService;
class RouterDelegate;

// The general list's filters (none: not sent). The list has no free-text search.
struct ExpenseQuery {
    QString search{};
    std::optional<qint64> categoryId{};
    std::optional<bool> paid{};
    std::optional<QString> startDate{}, endDate{};
    bool operator==(const ExpenseQuery&) const = default;
};
using ExpenseList = PagedList<GeneralExpense, ExpenseQuery>;

// The expense area's state: the general list (one PagedList, five a page;
// a new filter or a refresh goes back to five rows, the answer's own page
// size is taken, a failed refresh empties the rows while a failed page
// change keeps them, appended pages add only rows not shown yet), the
// categories, the expense of the details page, the overview's chart type,
// trend and summary, and the four changes behind one busy flag, which holds
// until their success dialog has been closed.
//
// The expenses page is made anew on every location change: the controller
// keeps the visit instead, so its opening loads run once while the
// location stays among the page's three tab locations.
class ExpensesController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(QJsonObject expensesPagination READ expensesPagination NOTIFY expensesChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(QVariant selectedExpense READ selectedExpenseValue NOTIFY selectedExpenseChanged)
    Q_PROPERTY(bool isLoadingExpenseDetails READ isLoadingExpenseDetails NOTIFY isLoadingExpenseDetailsChanged)
    Q_PROPERTY(QList<ExpenseCategory> expenseCategories READ expenseCategories NOTIFY expenseCategoriesChanged)
    Q_PROPERTY(QList<AggregatedExpenseTrend> trendExpenses READ trendExpenses NOTIFY trendChanged)
    Q_PROPERTY(QString selectedChartType READ selectedChartType NOTIFY selectedChartTypeChanged)
    Q_PROPERTY(QVariant expenseSummary READ expenseSummaryValue NOTIFY trendChanged)
    Q_PROPERTY(QVariantMap expenseFilters READ expenseFilters NOTIFY expenseFiltersChanged)
public:
    static constexpr int defaultPageSize = 5;

    // Finds (or registers) the expense service on the build's base URL.
    ExpensesController();

    // The visit's opening loads (categories, page 1 and the Monthly overview), not awaited.
    void onInit() override;
    // From now on list, category and trend loads send nothing.
    void onClose() override;
    bool isClosed() const { return _isClosed; }

    // --- the list ---
    // The rows and their paging (pages read them there).
    ExpenseList* list() const { return _list; }
    // The last applied answer's pagination ("page", "limit", "total",
    // "totalPages"); empty when that answer had none.
    QJsonObject expensesPagination() const;

    // A page made for the expenses locations: runs the opening loads unless
    // this visit had them (the location stayed among the three tab locations).
    void openVisit();
    // Categories, page 1 and the Monthly overview side by side; done when all are.
    QCoro::Task<void> loadInitialData();
    // `resetPage`: page 1 at five rows with the filters in force; else the page shown again.
    QCoro::Task<void> loadGeneralExpenses(bool resetPage = false);
    // The filters as "category_id", "paid", "start_date", "end_date" (absent: none).
    QVariantMap expenseFilters() const;
    bool hasExpenseFilters() const { return _list->hasFilters(); }
    // Writes the given entries over the filters (an invalid or null value
    // clears its filter), then loads page 1 at five rows, not awaited.
    void updateExpenseFilters(const QVariantMap& entries);
    // The filters of `query` (its search stays the list's) in force the same way.
    void setExpenseFilters(ExpenseQuery query);
    void expensesNextPage();
    void expensesPreviousPage();
    void expensesGoToPage(int page);
    void expensesChangePageSize(int size);
    QCoro::Task<void> expensesLoadNextPage();

    // --- categories ---
    const QList<ExpenseCategory>& expenseCategories() const { return _categories; }
    // The active ones, in the order sent.
    QList<ExpenseCategory> activeCategories() const;
    // A failure is logged and empties the list; no dialog.
    QCoro::Task<void> loadExpenseCategories();

    // --- one expense ---
    const std::optional<GeneralExpense>& selectedExpense() const { return _selected; }
    QVariant selectedExpenseValue() const;
    void setSelectedExpense(std::optional<GeneralExpense> expense);
    bool isLoadingExpenseDetails() const { return _loadingDetails; }
    // The expense, or none after a failure (its dialog shown, not awaited).
    // Only the newest request's answer becomes selectedExpense.
    QCoro::Task<std::optional<GeneralExpense>> getGeneralExpenseById(qint64 id);

    // --- the overview ---
    const QList<AggregatedExpenseTrend>& trendExpenses() const { return _trend; }
    const std::optional<ExpenseSummary>& expenseSummary() const { return _summary; }
    QVariant expenseSummaryValue() const;
    const QString& selectedChartType() const { return _chartType; }
    // The type the stored trend and summary belong to (the one selected, once its fetch has answered).
    const QString& shownChartType() const { return _shownChartType; }
    void setSelectedChartType(const QString& type);
    // The trend and summary of `chartType`, side by side; both or neither stored, and only by the newest
    // fetch. A failure keeps the figures and puts the chart type back to theirs.
    QCoro::Task<void> fetchTrendExpenses(QString chartType);

    // --- changes: false at once while one runs; true once the success dialog has closed ---
    bool isSubmitting() const { return _isSubmitting; }
    QCoro::Task<bool> createGeneralExpense(QJsonObject body);
    QCoro::Task<bool> updateGeneralExpense(qint64 id, QJsonObject body);
    QCoro::Task<bool> deleteGeneralExpense(qint64 id);
    QCoro::Task<bool> markExpenseAsPaid(qint64 id, Money paidAmount, QDate paidDate,
                                        std::optional<qint64> bankAccountId = {},
                                        std::optional<QString> paymentMethod = {},
                                        std::optional<QString> paymentReference = {});

    // Sign-out: rows, filters, paging, categories, the selected expense,
    // trend and summary; answers in flight are dropped.
    void clear();

    // The three locations of the expenses page (its tabs).
    static bool isTabLocation(const QString& location);

Q_SIGNALS:
    // The rows changed, and with them expensesPagination.
    void expensesChanged();
    void isSubmittingChanged();
    void selectedExpenseChanged();
    void isLoadingExpenseDetailsChanged();
    void expenseCategoriesChanged();
    void trendChanged();
    void selectedChartTypeChanged();
    void expenseFiltersChanged();

private:
    void followRouter();
    void setCategories(QList<ExpenseCategory> categories);
    void setLoadingDetails(bool loading);

    AgentExpensesApiService* _api;
    ExpenseList* _list;
    bool _isClosed = false;
    bool _isSubmitting = false;
    bool _visitLoaded = false;
    QPointer<RouterDelegate> _router;
    std::optional<envelope::Pagination> _pagination;
    std::optional<envelope::Pagination> _arrivedPagination;
    QList<ExpenseCategory> _categories;
    std::optional<GeneralExpense> _selected;
    bool _loadingDetails = false;
    LatestRequest _details;
    QList<AggregatedExpenseTrend> _trend;
    std::optional<ExpenseSummary> _summary;
    QString _chartType = QStringLiteral("Monthly");
    // The type the stored trend and summary belong to.
    QString _shownChartType = QStringLiteral("Monthly");
    LatestRequest _trendRequest;
};
