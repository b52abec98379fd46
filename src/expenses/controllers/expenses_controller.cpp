/*
 * Holds the state behind the expense pages: the filtered list, the categories, one opened expense,
 * and the trend with its summary. List answers pass through _list, whose signals republish rows
 * and filters, while the details and trend loads take tickets so that an older answer cannot
 * replace a newer one. Changes run as a ChangeOperation and then reload page 1, except a delete,
 * which edits the held rows. After onClose(), onInit() has to run again, since the list, category
 * and trend loads do nothing while _isClosed is set.
 */
#include "expenses/controllers/expenses_controller.h"

#include "expenses/api/agent_expenses_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/request_scope.h"
#include "foundation/log.h"
#include "foundation/router/router_delegate.h"

#include <QPointer>
#include <QSet>
#include <memory>

namespace {
const QString kExpensesTag = QStringLiteral("ExpensesController");
const QString kExpenseCategoryKey = QStringLiteral("category_id");
const QString kExpensePaidKey = QStringLiteral("paid");
const QString kExpenseStartKey = QStringLiteral("start_date");
const QString kExpenseEndKey = QStringLiteral("end_date");

ExpenseList::Options expenseListOptions()
{
    ExpenseList::Options o;
    o.pageSize = ExpensesController::defaultPageSize;
    o.tag = kExpensesTag;
    // A refresh keeps the filters and starts over at five rows.
    o.refreshStartsOver = [](const ExpenseQuery& q) { return q; };
    o.texts.logText = QStringLiteral("Error loading general expenses: ");
    o.texts.prefix = QStringLiteral("Failed to load expenses: ");
    o.texts.fallback = QStringLiteral("An unexpected error occurred.");
    o.texts.recordShownText = true;
    // A failed page change leaves the rows on show; a failed refresh empties them.
    ListPaging::Texts page = o.texts;
    page.keepRows = true;
    o.pageTexts = page;
    // A page that moved under the list repeats rows: each id shows once.
    o.appendRows = [](QList<GeneralExpense>& held, const QList<GeneralExpense>& arrived) {
        // With ids 1 to 5 held and 5 to 9 arriving, 6 to 9 are added. A row without an id cannot
        // be compared and is added regardless.
        QSet<qint64> shown;
        for (const GeneralExpense& e : held)
            if (e.id)
                shown.insert(*e.id);
        for (const GeneralExpense& e : arrived)
            if (!e.id || !shown.contains(*e.id))
                held.append(e);
    };
    return o;
}

std::optional<int> expenseCount(const std::optional<qint64>& v) { return PageTotals::count(v); }

// A filter entry's value: none for an absent, invalid or null value.
bool expenseFilterIsNone(const QVariant& v) { return !v.isValid() || v.isNull(); }

QString expenseLocationPath(const QString& location)
{
    // "/agent/financials/expenses?x=1" becomes "/agent/financials/expenses"; a location without a
    // question mark is returned whole.
    const qsizetype mark = location.indexOf(QLatin1Char('?'));
    return mark < 0 ? location : location.left(mark);
}
} // namespace

ExpensesController::ExpensesController()
    : _api(Registry::instance().put(new AgentExpensesApiService(HttpHelper(HttpHelper::defaultBaseUrl()))))
{
    AgentExpensesApiService* api = _api;
    QPointer<ExpensesController> self(this);
    // Converts one service answer into the list's page type. The rows go out as received, while
    // the paging figures are normalised, because the pager calculates with them.
    ExpenseList::Fetch fetch = [api, self](ExpenseQuery q, int page, int limit) -> QCoro::Task<FetchedPage<GeneralExpense>> {
        // Nothing is sent once the controller has closed.
        if (!self || self->_isClosed)
            throw RequestAborted();
        const GeneralExpensesResponse answer =
            co_await api->getAllGeneralExpenses(page, limit, q.categoryId, q.paid, q.startDate, q.endDate);
        FetchedPage<GeneralExpense> out;
        out.rows = answer.expenses;
        if (self) {
            const PagedListState* state = self->_list->state();
            // Parked here and copied to _pagination on rowsChanged, so that expensesPagination()
            // does not run ahead of the rows on show.
            self->_arrivedPagination = answer.pagination;
            if (const std::optional<envelope::Pagination>& p = answer.pagination) {
                PageTotals totals;
                // Absent figures become page 1, total 0 and one page; a reported page count of 0
                // is raised to 1 as well. The limit stays none when absent.
                totals.page = expenseCount(p->page).value_or(1);
                totals.total = expenseCount(p->total).value_or(0);
                // The pager counts at least one page and at most 999999.
                totals.totalPages = std::clamp(expenseCount(p->totalPages).value_or(1), 1, 999999);
                totals.limit = expenseCount(p->limit);
                out.totals = totals;
            } else {
                // An answer without figures leaves them as they were.
                out.totals = PageTotals{state->page(), state->total(), state->totalPages()};
            }
        }
        co_return out;
    };
    _list = new ExpenseList(expenseListOptions(), fetch, this);
    connect(_list, &PagedListBase::rowsChanged, this, [this] {
        // Copied before the signal, so a slot that reads expensesPagination() gets the figures
        // belonging to the rows it was told about.
        _pagination = _arrivedPagination;
        Q_EMIT expensesChanged();
    });
    connect(_list, &PagedListBase::queryChanged, this, &ExpensesController::expenseFiltersChanged);
}

void ExpensesController::onInit()
{
    // Must come first: loadInitialData() returns at once on a closed controller. _visitLoaded is
    // set before the load starts, so a page calling openVisit() meanwhile does not load everything
    // a second time.
    _isClosed = false;
    followRouter();
    _visitLoaded = true;
    fireAndForget(loadInitialData(), kExpensesTag);
}

// Requests in flight are not cancelled. The flag keeps later list, category and trend loads from
// starting and silences the trend's error dialog.
void ExpensesController::onClose() { _isClosed = true; }

bool ExpensesController::isTabLocation(const QString& location)
{
    const QString path = expenseLocationPath(location);
    // Exact matches after the query is cut off: "/agent/financials/expenses/general?x=1" belongs
    // to the tabs, "/agent/financials/expenses/12" does not and so ends the visit.
    return path == QLatin1String("/agent/financials/expenses") || path == QLatin1String("/agent/financials/expenses/overview") ||
           path == QLatin1String("/agent/financials/expenses/general");
}

void ExpensesController::followRouter()
{
    RouterDelegate* router = RouterDelegate::root();
    // Connecting twice to one router would run the slot twice per move. Without a root router
    // nothing is kept, and the next openVisit() tries again.
    if (!router || router == _router)
        return;
    // A router that has been replaced must lose its connection, or its moves could still end the
    // visit.
    if (_router)
        disconnect(_router, nullptr, this, nullptr);
    _router = router;
    // Leaving the three tab locations ends the visit: the next page opens a new one.
    connect(router, &RouterDelegate::locationChanged, this, [this](const QString& location) {
        if (!isTabLocation(location))
            _visitLoaded = false;
    });
}

void ExpensesController::openVisit()
{
    followRouter();
    // Going from the overview tab to the general tab finds _visitLoaded true and loads nothing;
    // leaving for another page clears it, so coming back loads afresh.
    if (_visitLoaded || _isClosed)
        return;
    _visitLoaded = true;
    fireAndForget(loadInitialData(), kExpensesTag);
}

QCoro::Task<void> ExpensesController::loadInitialData()
{
    if (_isClosed)
        co_return;
    // Each visit opens on the Monthly overview. All three start now and run side by side.
    if (_chartType != QLatin1String("Monthly")) {
        _chartType = QStringLiteral("Monthly");
        Q_EMIT selectedChartTypeChanged();
    }
    QCoro::Task<void> categories = loadExpenseCategories();
    QCoro::Task<void> rows = loadGeneralExpenses(true);
    QCoro::Task<void> trend = fetchTrendExpenses(_chartType);
    // The order of the three awaits does not matter for speed: all are already running, so the
    // wait lasts as long as the slowest, not the sum.
    co_await std::move(categories);
    co_await std::move(rows);
    co_await std::move(trend);
}

QCoro::Task<void> ExpensesController::loadGeneralExpenses(bool resetPage)
{
    // A plain function that passes on the list's task, hence finishedTask() instead of co_return.
    // True starts over at page 1 with five rows, false loads the page on show again.
    if (_isClosed)
        return finishedTask();
    return resetPage ? _list->refresh() : _list->reload();
}

QJsonObject ExpensesController::expensesPagination() const { return _pagination ? _pagination->toJson() : QJsonObject(); }

QVariantMap ExpensesController::expenseFilters() const
{
    // Filters that are none have no entry, and the search text is not reported. The keys are those
    // updateExpenseFilters() reads.
    const ExpenseQuery& q = _list->query();
    QVariantMap out;
    if (q.categoryId)
        out.insert(kExpenseCategoryKey, *q.categoryId);
    if (q.paid)
        out.insert(kExpensePaidKey, *q.paid);
    if (q.startDate)
        out.insert(kExpenseStartKey, *q.startDate);
    if (q.endDate)
        out.insert(kExpenseEndKey, *q.endDate);
    return out;
}

void ExpensesController::updateExpenseFilters(const QVariantMap& entries)
{
    // Merges into the filters in force: keys not given keep their value, unknown keys are ignored,
    // and a null value clears its filter. {"paid": false, "start_date": ""} sets paid to false,
    // removes the start date and leaves the category alone.
    ExpenseQuery q = _list->query();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QVariant& v = it.value();
        if (it.key() == kExpenseCategoryKey) {
            bool ok = false;
            const qint64 id = v.toLongLong(&ok);
            // A value that is no number, such as "abc", clears the filter; without the ok test it
            // would filter by category 0.
            q.categoryId = expenseFilterIsNone(v) || !ok ? std::nullopt : std::optional<qint64>(id);
        } else if (it.key() == kExpensePaidKey) {
            q.paid = expenseFilterIsNone(v) ? std::nullopt : std::optional<bool>(v.toBool());
        } else if (it.key() == kExpenseStartKey) {
            q.startDate = expenseFilterIsNone(v) || v.toString().isEmpty() ? std::nullopt : std::optional<QString>(v.toString());
        } else if (it.key() == kExpenseEndKey) {
            q.endDate = expenseFilterIsNone(v) || v.toString().isEmpty() ? std::nullopt : std::optional<QString>(v.toString());
        }
    }
    setExpenseFilters(q);
}

void ExpensesController::setExpenseFilters(ExpenseQuery q)
{
    // Whatever search text the caller's query carries is overwritten with the list's own, so these
    // filters cannot change the search.
    q.search = _list->query().search;
    if (_isClosed) {
        // On a closed controller the filters are kept without a request, ready for the load that
        // follows the next onInit().
        _list->storeFilters(q);
        return;
    }
    // Page 1 at five rows, whatever size the pager had.
    fireAndForget(_list->restart(q), kExpensesTag);
}

void ExpensesController::expensesNextPage()
{
    const PagedListState* s = _list->state();
    // On page 3 of 3 nothing is sent. As the page count is held at 1 or more, an empty list stops
    // here too.
    if (s->page() < s->totalPages())
        _list->goToPage(s->page() + 1);
}

void ExpensesController::expensesPreviousPage()
{
    const int page = _list->state()->page();
    if (page > 1)
        _list->goToPage(page - 1);
}

void ExpensesController::expensesGoToPage(int page) { _list->goToPage(page); }

void ExpensesController::expensesChangePageSize(int size) { _list->changePageSize(size); }

QCoro::Task<void> ExpensesController::expensesLoadNextPage() { return _list->loadMore(); }

QList<ExpenseCategory> ExpensesController::activeCategories() const
{
    QList<ExpenseCategory> out;
    for (const ExpenseCategory& c : _categories)
        if (c.isActive == true)
            out.append(c);
    return out;
}

QCoro::Task<void> ExpensesController::loadExpenseCategories()
{
    if (_isClosed)
        co_return;
    QPointer<ExpensesController> self(this);
    AgentExpensesApiService* api = _api;
    // The exception is kept rather than handled in the catch block, so success and failure both
    // pass the check of self before a member is touched.
    std::exception_ptr failure;
    QList<ExpenseCategory> categories;
    try {
        categories = co_await api->getAllExpenseCategories();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        logLine(QStringLiteral("Error loading expense categories: ") + describeFailure(failure));
        // A failed load empties the categories instead of keeping the previous ones, and the user
        // sees no dialog; the log has the reason.
        setCategories({});
        co_return;
    }
    setCategories(std::move(categories));
}

void ExpensesController::setCategories(QList<ExpenseCategory> categories)
{
    _categories = std::move(categories);
    Q_EMIT expenseCategoriesChanged();
}

QVariant ExpensesController::selectedExpenseValue() const
{
    // An invalid QVariant stands for no selection.
    return _selected ? QVariant::fromValue(*_selected) : QVariant();
}

void ExpensesController::setSelectedExpense(std::optional<GeneralExpense> expense)
{
    // Clearing an empty selection is silent. Setting an expense signals even when it equals the
    // selected one, as no comparison is made.
    if (!expense && !_selected)
        return;
    _selected = std::move(expense);
    Q_EMIT selectedExpenseChanged();
}

void ExpensesController::setLoadingDetails(bool loading)
{
    if (_loadingDetails == loading)
        return;
    _loadingDetails = loading;
    Q_EMIT isLoadingExpenseDetailsChanged();
}

QCoro::Task<std::optional<GeneralExpense>> ExpensesController::getGeneralExpenseById(qint64 id)
{
    QPointer<ExpensesController> self(this);
    // Starting a new ticket outdates the one of an earlier details call that is still waiting.
    const LatestRequest::Ticket ticket = _details.begin();
    setLoadingDetails(true);
    AgentExpensesApiService* api = _api;
    std::exception_ptr failure;
    std::optional<GeneralExpense> expense;
    try {
        expense = co_await api->getGeneralExpenseById(id);
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated call still gives its own caller the result but leaves the shared state alone. If
    // 7 and then 8 are requested, the answer for 7 is returned, while the loading flag and the
    // selection wait for 8.
    if (!self || !ticket.isCurrent())
        co_return failure ? std::nullopt : expense;
    setLoadingDetails(false);
    if (failure) {
        // An aborted request ends without a dialog; the caller gets none either way, and the
        // expense selected before stays selected.
        if (!isRequestAborted(failure))
            fireAndForget(DialogBridge::showErrorDialog(
                              QStringLiteral("Failed to load expense: ") + ErrorUtils::getErrorMessage(failure),
                              QStringLiteral("Error")),
                          kExpensesTag);
        co_return std::nullopt;
    }
    setSelectedExpense(expense);
    co_return expense;
}

QVariant ExpensesController::expenseSummaryValue() const
{
    return _summary ? QVariant::fromValue(*_summary) : QVariant();
}

void ExpensesController::setSelectedChartType(const QString& type)
{
    // The choice shows at once, before its figures arrive. Choosing the same type again sends no
    // signal but does fetch again, which serves as a retry.
    if (_chartType != type) {
        _chartType = type;
        Q_EMIT selectedChartTypeChanged();
    }
    fireAndForget(fetchTrendExpenses(type), kExpensesTag);
}

QCoro::Task<void> ExpensesController::fetchTrendExpenses(QString chartType)
{
    if (_isClosed)
        co_return;
    QPointer<ExpensesController> self(this);
    // Only the newest fetch stores its figures: quick presses end on the pill pressed last.
    const LatestRequest::Ticket ticket = _trendRequest.begin();
    AgentExpensesApiService* api = _api;
    const QString type = chartType.toLower();
    std::optional<int> year;
    // The year goes along for "monthly" and "weekly"; every other type, "daily" and "yearly" among
    // them, is requested without one.
    if (type == QLatin1String("monthly") || type == QLatin1String("weekly"))
        year = QDate::currentDate().year();
    std::exception_ptr failure;
    QList<AggregatedExpenseTrend> trend;
    std::optional<ExpenseSummary> summary;
    try {
        // Both requests start now and run side by side.
        QCoro::Task<QList<AggregatedExpenseTrend>> trendCall = api->getTrendExpenses(type, year);
        QCoro::Task<std::optional<ExpenseSummary>> summaryCall = api->getExpensesSummary(chartType);
        // One failure discards both results, so the trend and the summary on show belong to the
        // same chart type.
        trend = co_await std::move(trendCall);
        summary = co_await std::move(summaryCall);
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated fetch ends here even if it failed: no log line, no dialog, and the newer choice
    // of type is not undone.
    if (!self || !ticket.isCurrent())
        co_return;
    if (failure) {
        logLine(QStringLiteral("Error loading ") + chartType + QStringLiteral(" expenses: ") + describeFailure(failure));
        // The figures on screen stay, and so does the type they belong to.
        if (_chartType != _shownChartType) {
            _chartType = _shownChartType;
            Q_EMIT selectedChartTypeChanged();
        }
        if (!_isClosed && !isRequestAborted(failure))
            fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Failed to fetch ") + chartType +
                                                            QStringLiteral(" expenses: ") + ErrorUtils::getErrorMessage(failure),
                                                        QStringLiteral("Error")),
                          kExpensesTag);
        co_return;
    }
    _trend = std::move(trend);
    _summary = std::move(summary);
    // Stored together with the figures, since a later failed fetch goes back to this type: with
    // Monthly on show, a failed switch to Yearly ends on Monthly.
    _shownChartType = chartType;
    Q_EMIT trendChanged();
}

QCoro::Task<bool> ExpensesController::createGeneralExpense(QJsonObject body)
{
    ChangeOperation op(this, kExpensesTag);
    // The four changes share _isSubmitting, so it tells that some change is running, not which
    // one.
    op.guard = ChangeGuard::flag(&_isSubmitting, [this] { Q_EMIT isSubmittingChanged(); });
    AgentExpensesApiService* api = _api;
    op.request = [api, body]() -> QCoro::Task<ChangeReply> {
        // The expense the service may return is not used; the new row comes from the list load
        // below, which also puts it in the server's order.
        co_await api->createGeneralExpense(body);
        co_return ChangeReply{};
    };
    op.loadingText = QStringLiteral("Creating expense...");
    op.successText = QStringLiteral("Expense created successfully");
    // The load is started but not awaited, so the success step does not depend on how long the
    // list takes.
    op.then([this] { fireAndForget(loadGeneralExpenses(true), kExpensesTag); }).thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> ExpensesController::updateGeneralExpense(qint64 id, QJsonObject body)
{
    ChangeOperation op(this, kExpensesTag);
    op.guard = ChangeGuard::flag(&_isSubmitting, [this] { Q_EMIT isSubmittingChanged(); });
    AgentExpensesApiService* api = _api;
    op.request = [api, id, body]() -> QCoro::Task<ChangeReply> {
        co_await api->updateGeneralExpense(id, body);
        co_return ChangeReply{};
    };
    op.loadingText = QStringLiteral("Updating expense...");
    op.successText = QStringLiteral("Expense updated successfully");
    // Unlike create, the reload is awaited, so the list has been fetched again before the success
    // step.
    op.thenAwait([this] { return loadGeneralExpenses(true); }).thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> ExpensesController::deleteGeneralExpense(qint64 id)
{
    ChangeOperation op(this, kExpensesTag);
    op.guard = ChangeGuard::flag(&_isSubmitting, [this] { Q_EMIT isSubmittingChanged(); });
    AgentExpensesApiService* api = _api;
    op.request = [api, id]() -> QCoro::Task<ChangeReply> {
        co_await api->deleteGeneralExpense(id);
        co_return ChangeReply{};
    };
    op.loadingText = QStringLiteral("Deleting expense...");
    op.successText = QStringLiteral("Expense deleted successfully");
    // The row goes; no load, the paging figures stay.
    op.then([this, id] {
        _list->editRows([id](QList<GeneralExpense>& rows) {
            // A row without an id does not equal the number and therefore stays.
            rows.removeIf([id](const GeneralExpense& e) { return e.id == id; });
        });
    }).thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> ExpensesController::markExpenseAsPaid(qint64 id, Money paidAmount, QDate paidDate,
                                                        std::optional<qint64> bankAccountId,
                                                        std::optional<QString> paymentMethod,
                                                        std::optional<QString> paymentReference)
{
    ChangeOperation op(this, kExpensesTag);
    op.guard = ChangeGuard::flag(&_isSubmitting, [this] { Q_EMIT isSubmittingChanged(); });
    AgentExpensesApiService* api = _api;
    // ChangeReply is returned empty, so the paid expense travels through this shared holder: the
    // request fills it and the follow-up step reads it. Both lambdas own a share, which keeps it
    // alive after the request lambda is gone.
    auto paid = std::make_shared<std::optional<GeneralExpense>>();
    op.request = [api, id, paidAmount, paidDate, bankAccountId, paymentMethod, paymentReference,
                  paid]() -> QCoro::Task<ChangeReply> {
        *paid = co_await api->markExpenseAsPaid(id, paidAmount, paidDate, bankAccountId, paymentMethod, paymentReference);
        co_return ChangeReply{};
    };
    op.loadingText = QStringLiteral("Marking expense as paid...");
    op.successText = QStringLiteral("Expense payment processed successfully");
    // The answer's expense takes the row's place, then page 1 loads.
    op.then([this, id, paid] {
        if (*paid) {
            const GeneralExpense after = **paid;
            _list->editRows([id, after](QList<GeneralExpense>& rows) {
                // The first row with this id is replaced and the search stops; if the row is not
                // on the page, nothing changes. Filters are not applied again, so under paid =
                // false the paid row stays visible until the load below answers.
                for (GeneralExpense& e : rows)
                    if (e.id == id) {
                        e = after;
                        break;
                    }
            });
        }
        fireAndForget(loadGeneralExpenses(true), kExpensesTag);
    }).thenSuccess();
    co_return co_await op.run();
}

void ExpensesController::clear()
{
    // The list goes first: its rowsChanged handler copies _arrivedPagination into _pagination, so
    // figures emptied before a reset that raises the signal would be filled again.
    _list->reset();
    _pagination.reset();
    _arrivedPagination.reset();
    // The next openVisit() then loads everything again, even if the user never left the expense
    // tabs.
    _visitLoaded = false;
    setCategories({});
    // A details answer still on its way is outdated by this and cannot fill the selection after
    // the clearing. An outdated call does not lower the loading flag either, which is why the next
    // line has to.
    _details.invalidate();
    setLoadingDetails(false);
    setSelectedExpense(std::nullopt);
    // Outdates a running trend fetch before its figures are emptied; otherwise its answer would
    // put them back.
    _trendRequest.invalidate();
    _trend.clear();
    _summary.reset();
    // Reset along with the figures, so that a failed first fetch afterwards returns to Monthly and
    // not to a type chosen before the clearing.
    _shownChartType = QStringLiteral("Monthly");
    Q_EMIT trendChanged();
    if (_chartType != QLatin1String("Monthly")) {
        _chartType = QStringLiteral("Monthly");
        Q_EMIT selectedChartTypeChanged();
    }
}
