/*
 * Sets up a list page of expenses with table columns, row actions, cards, four filters and the
 * dialogs they lead to. The filters keep no values here: _target reads the query from the
 * controller's list and writes a changed one through setExpenseFilters, and the list's
 * queryChanged signal then runs syncFilters to bring the controls in line. Dialogs run as
 * coroutines started with fireAndForget, and code that resumes after a wait has to check that the
 * page still exists.
 */
#include "expenses/screens/general_expenses_tab.h"

#include "expenses/models/expense_format.h"
#include "expenses/screens/create_expense_dialog.h"
#include "expenses/screens/expense_payment_dialog.h"
#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "ui/forms/date_range_picker.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {
const QString kGeneralExpensesTag = QStringLiteral("GeneralExpensesTab");


// isPaid is asked first, so it wins if both tests hold. paidText uses the same order, which keeps
// the badge's colour and word in agreement.
QColor paidColor(const GeneralExpense& e)
{
    return e.isPaid() ? Material::green600 : e.isPartlyPaid() ? Material::blue : Material::red600;
}
QString paidText(const GeneralExpense& e)
{
    return e.isPaid() ? QStringLiteral("Paid") : e.isPartlyPaid() ? QStringLiteral("Partially Paid") : QStringLiteral("Unpaid");
}

ListPageScaffold::Options expenseListOptions()
{
    ListPageScaffold::Options o;
    o.filters = true;
    o.narrowFiltersSheet = true;
    o.primaryText = QStringLiteral("Add Expense");
    o.floatingPrimary = true;
    o.titleFromTablet = true;
    // The filters, "Reset" and "Add Expense" stay on screen in every state.
    o.tableKeepsHeader = true;
    o.nextWithinTotal = true;
    // Rows on show stay after a failed page change; the error panel only without rows.
    o.keepRowsOnError = true;
    o.emptyIcon = QStringLiteral("receipt");
    o.emptyTitle = QStringLiteral("No expenses found");
    return o;
}
} // namespace

QList<ExpenseTableModel::Column> GeneralExpensesTab::columns()
{
    using Column = ExpenseTableModel::Column;
    // Turns a member and a fallback text into a cell function. The fallback differs by place: a
    // missing category reads "N/A" in the table, gives an empty tooltip and reads "Category" on a
    // card.
    const auto textOf = &ExpenseTableModel::textOf<GeneralExpense>;
    Column category{.headerKey = QStringLiteral("category"), .text = textOf(&GeneralExpense::categoryName, QStringLiteral("N/A")),
                    .tooltip = textOf(&GeneralExpense::categoryName, QString()), .weight = QFont::DemiBold,
                    .cardText = textOf(&GeneralExpense::categoryName, QStringLiteral("Category"))};
    Column amount{.headerKey = QStringLiteral("amount"), .alignment = Qt::AlignRight | Qt::AlignVCenter,
                  .weight = QFont::DemiBold};
    // A missing amount is shown as zero money, not as a gap.
    amount.text = [](const GeneralExpense& e) { return ExpenseFormat::money(e.amount.value_or(Money())); };
    Column date{.headerKey = QStringLiteral("date")};
    date.text = [](const GeneralExpense& e) { return ExpenseFormat::day(e.expenseDate); };
    Column status{.headerKey = QStringLiteral("status"), .text = paidText, .color = paidColor, .badge = true};
    Column description{.headerKey = QStringLiteral("description"),
                       .tooltip = textOf(&GeneralExpense::description, QString())};
    // A missing and an empty description both show "-", while the tooltip of a missing one is
    // empty, so the dash is not repeated there.
    description.text = [](const GeneralExpense& e) {
        return e.description && !e.description->isEmpty() ? *e.description : QStringLiteral("-");
    };
    Column actions = ExpenseTableModel::keyedActionsCell(QStringLiteral("actions"));
    // The order of this list is the order of the table's columns.
    return {category, amount, date, status, description, actions};
}

QList<RowAction> GeneralExpensesTab::rowActions(const GeneralExpense& e)
{
    // A row without an id opens nothing.
    if (!e.id)
        return {};
    QList<RowAction> actions{{.key = QStringLiteral("view"), .text = QStringLiteral("View Details"), .color = Material::blue,
                              .icon = QStringLiteral("eye")}};
    // The keys given out here are the strings rowAction compares, so a renamed key has to change
    // in both places or the action does nothing.
    if (!e.isPaid())
        actions.append({.key = QStringLiteral("pay"), .text = QStringLiteral("Process Payment"), .color = Material::green600,
                        .icon = QStringLiteral("cash")});
    return actions;
}

AccentCard GeneralExpensesTab::card(const GeneralExpense& e)
{
    AccentCard c;
    // The accent knows two states and the badge three: an expense that is partly but not fully
    // paid has an orange accent and a blue badge.
    c.accent = e.isPaid() ? Material::green600 : Material::orange;
    c.title = e.categoryName.value_or(QStringLiteral("Category"));
    if (e.description && !e.description->isEmpty())
        c.subtitle = *e.description;
    c.badge = paidText(e);
    c.badgeColour = paidColor(e);
    c.rows = {{QStringLiteral("Amount"), ExpenseFormat::money(e.amount.value_or(Money()))},
              {QStringLiteral("Date"), ExpenseFormat::day(e.expenseDate)}};
    return c;
}

GeneralExpensesTab::GeneralExpensesTab(ExpensesController* controller, QWidget* parent)
    : ColumnListPage(QStringLiteral("GeneralExpensesTab"), columns(), &GeneralExpensesTab::rowActions, parent),
      _c(Registry::instance().hold<ExpensesController>())
{
    ExpenseList* list = controller->list();
    // Has to come before the lines below, which reach the buttons and the card view through _page.
    place(new ListPageScaffold(expenseListOptions(), _model, list));
    _page->floatingButton()->setObjectName(QStringLiteral("addExpenseFab"));
    _page->primaryButton()->setObjectName(QStringLiteral("addExpenseButton"));
    // A row number outside the model's rows gets an empty card instead of reading past the list.
    // The delegate is a child of the card view, so it goes when the view does.
    _page->cards()->setItemDelegate(new AccentCardDelegate([this](int row) {
        return row >= 0 && row < _model->rows().size() ? card(_model->row(row)) : AccentCard{};
    }, _page->cards()));

    // One declaration of the four filters for the header row and the sheet.
    _target = {[this] { return _c ? _c->list()->query() : ExpenseQuery{}; },
               [this](const ExpenseQuery& q, bool) {
                   // The second argument is ignored: whether a caller passes true or false, the
                   // query goes to the controller at once.
                   if (_c)
                       _c->setExpenseFilters(q);
               }};
    FilterSet::Choice category{.key = QStringLiteral("expenseCategory"), .label = QStringLiteral("Category"),
                               .barName = QStringLiteral("Category"), .allText = QStringLiteral("Select"),
                               .sheetAllText = QStringLiteral("All Categories")};
    // Read from the controller on each call, so categories that load later appear once
    // expenseCategoriesChanged runs syncFilters. The id is the filter's value, 7 becoming "7", so
    // a category without one cannot be offered.
    category.options = [this] {
        QList<QPair<QString, QString>> out;
        if (_c)
            for (const ExpenseCategory& c : _c->activeCategories())
                if (c.id)
                    out.append({QString::number(*c.id), c.name.value_or(QStringLiteral("Category"))});
        return out;
    };
    category.shown = [](const QString&) { return QStringLiteral("Category"); };
    _filters.add(_target.choice(&ExpenseQuery::categoryId, category));
    FilterSet::Choice status{.key = QStringLiteral("expenseStatus"), .label = QStringLiteral("Payment Status"),
                             .barName = QStringLiteral("Status"), .allText = QStringLiteral("Select"),
                             .sheetAllText = QStringLiteral("All")};
    // The query's flag has two sides, written as text because choices are keyed by strings. There
    // is no entry for partly paid, although the badges show it as a state of its own.
    status.options = [] {
        return QList<QPair<QString, QString>>{{QStringLiteral("true"), QStringLiteral("Paid")},
                                              {QStringLiteral("false"), QStringLiteral("Unpaid")}};
    };
    _filters.add(_target.choice(&ExpenseQuery::paid, status));
    // Builds the start and the end filter from one body. start is captured by value, so each
    // opener keeps its own side after the loop has moved on.
    for (const bool start : {true, false}) {
        FilterSet::Opener day;
        day.key = start ? QStringLiteral("expenseStartDate") : QStringLiteral("expenseEndDate");
        day.label = day.accessibleName = start ? QStringLiteral("Start Date") : QStringLiteral("End Date");
        day.barText = QStringLiteral("Date");
        day.sheetText = QStringLiteral("Select date");
        day.icon = QStringLiteral("calendar");
        // Reads the query when asked, so the text follows every change; no date gives an empty
        // string.
        day.chosenText = [this, start] {
            const ExpenseQuery q = _target.read();
            return (start ? q.startDate : q.endDate).value_or(QString());
        };
        day.open = [this, start] { return pickDate(start, false); };
        day.openInSheet = [this, start] { return pickDate(start, true); };
        _filters.add(day);
    }

    // The header row: the four labelled filters and "Reset".
    const QList<QPair<QString, QWidget*>> fields = _filters.barFields(this);
    // Only the combo boxes are fitted to this width; the date controls keep their own.
    for (const auto& [label, control] : fields)
        if (qobject_cast<QComboBox*>(control))
            FilterWidgets::fitBarField(control, 170);
    QHBoxLayout* row = nullptr;
    _toolbar = FilterWidgets::labelledRow(QStringLiteral("expenseFilterRow"), fields, &row);
    _reset = new QPushButton(trKey(QStringLiteral("reset")));
    _reset->setObjectName(QStringLiteral("expenseResetButton"));
    _reset->setFlat(true);
    connect(_reset, &QPushButton::clicked, this, &GeneralExpensesTab::clearFilters);
    row->addWidget(_reset, 0, Qt::AlignBottom);
    row->addStretch();
    _page->setToolbar(_toolbar);

    followRows(list);
    connect(list, &PagedListBase::queryChanged, this, &GeneralExpensesTab::syncFilters);
    connect(controller, &ExpensesController::expenseCategoriesChanged, this, &GeneralExpensesTab::syncFilters);
    // Brings the controls in line with a query that was already set before the page connected to
    // the signals.
    syncFilters();
    connect(_page, &ListPageScaffold::primaryRequested, this,
            [this] { fireAndForget(showCreateExpenseDialog(), kGeneralExpensesTag); });
    connect(_page, &ListPageScaffold::filtersRequested, this,
            [this] { fireAndForget(showFiltersSheet(), kGeneralExpensesTag); });
    // Wide: the first filter; narrow: the Filters button.
    PageFocus::setFirst(this, [this]() -> QWidget* {
        // Decided when the focus is asked for, not at construction, because the page can change
        // between wide and narrow in the meantime.
        if (_page->isWide())
            return _toolbar->findChild<QComboBox*>(QStringLiteral("expenseCategoryBox"));
        return _page->headerButton(QStringLiteral("filtersButton"));
    });
}

// Reads the query and never writes it, so running it from queryChanged cannot start a loop of
// changes from here. With an empty hold the active mark goes off.
void GeneralExpensesTab::syncFilters()
{
    _filters.refresh(_toolbar);
    _page->setFiltersActive(_c && _c->hasExpenseFilters());
}

void GeneralExpensesTab::rowAction(const GeneralExpense& e, const QString& key)
{
    // Tested again although rowActions offers nothing for such a row, because *e.id below is
    // undefined on an empty optional.
    if (!e.id)
        return;
    if (key == QLatin1String("pay"))
        fireAndForget(ExpensePaymentDialog::openReloading(_c, e, false, this), kGeneralExpensesTag);
    else if (key == QLatin1String("view"))
        RouterDelegate::go(Routes::financialsExpenseDetailPath(QString::number(*e.id)));
}

// A default-built query drops all filters in one write, so the list does not pass through
// half-cleared states.
void GeneralExpensesTab::clearFilters() { _target.write(ExpenseQuery{}, true); }

QCoro::Task<void> GeneralExpensesTab::pickDate(bool start, bool inSheet)
{
    if (!_c)
        co_return;
    // Becomes null if the page is destroyed while the picker is open; after the wait, nothing of
    // the page may be touched until this has been tested.
    QPointer<GeneralExpensesTab> self(this);
    const ExpenseQuery q = _c->list()->query();
    const std::optional<QDate> current = DateUtils::isoDay(start ? q.startDate : q.endDate);
    // The two entry points differ only in the latest day offered: today from the sheet,
    // lastBarDate() from the header row.
    const QDate last = inSheet ? QDate::currentDate() : lastBarDate();
    const QString title = start ? QStringLiteral("Start Date") : QStringLiteral("End Date");
    const std::optional<QDate> chosen = co_await DateRangePicker::pickDate(this, QDate(2000, 1, 1), last, current, title);
    // self is tested first because reading _c already touches the page. A picker closed without a
    // choice leaves the query as it was.
    if (!self || !chosen || !_c)
        co_return;
    // Both dates go together: the other one as it stands.
    ExpenseQuery now = _target.read();
    (start ? now.startDate : now.endDate) = chosen->toString(QStringLiteral("yyyy-MM-dd"));
    // The query was read again after the wait, so a filter changed while the picker was open is
    // kept; writing back the earlier copy q would undo it.
    _target.write(now, true);
}

QCoro::Task<void> GeneralExpensesTab::showFiltersSheet()
{
    FilterSet::SheetOptions sheet;
    sheet.objectName = QStringLiteral("expenseFiltersSheet");
    sheet.applyInPlace = true;
    sheet.clearText = QStringLiteral("Clear All");
    QPointer<GeneralExpensesTab> self(this);
    // The sheet's callbacks capture the guarded pointer instead of this, so a call after the page
    // has gone answers false or does nothing.
    sheet.activeNow = [self] { return self && self->_c && self->_c->hasExpenseFilters(); };
    const std::function<void()> clearAll = [self] {
        if (self)
            self->clearFilters();
    };
    // activeNow is called once for the sheet's opening state and also passed along in the options
    // for later questions. The locals live in the coroutine's frame and so last through the wait.
    co_await _filters.openSheet(this, sheet, sheet.activeNow(), clearAll);
}

// Opens nothing when the hold is empty, since the dialog is given the controller itself as a plain
// pointer.
QCoro::Task<void> GeneralExpensesTab::showCreateExpenseDialog()
{
    if (!_c)
        co_return;
    co_await CreateExpenseDialog::open(_c.get(), this);
}
