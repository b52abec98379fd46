#include "expenses/screens/general_expenses_tab.h"

#include "expenses/models/expense_format.h"
#include "expenses/screens/create_expense_dialog.h"
#include "expenses/screens/expense_payment_dialog.h"
#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "ui/forms/date_range_picker.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kGeneralExpensesTag = QStringLiteral("GeneralExpensesTab");

QString expenseDayText(const std::optional<QString>& day) { return day.value_or(QString()); }

std::optional<QDate> expenseDayOf(const std::optional<QString>& day)
{
    if (!day)
        return std::nullopt;
    const QDate d = QDate::fromString(*day, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QColor paidColor(const GeneralExpense& e) { return e.isPaid() ? Material::green600 : Material::red600; }
QString paidText(const GeneralExpense& e) { return e.isPaid() ? QStringLiteral("Paid") : QStringLiteral("Unpaid"); }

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
    Column category{.headerKey = QStringLiteral("category"), .weight = QFont::DemiBold, .width = 180};
    category.text = [](const GeneralExpense& e) { return e.categoryName.value_or(QStringLiteral("N/A")); };
    category.tooltip = [](const GeneralExpense& e) { return e.categoryName.value_or(QString()); };
    category.cardText = [](const GeneralExpense& e) { return e.categoryName.value_or(QStringLiteral("Category")); };
    Column amount{.headerKey = QStringLiteral("amount"), .alignment = Qt::AlignRight | Qt::AlignVCenter,
                  .weight = QFont::DemiBold};
    amount.text = [](const GeneralExpense& e) { return ExpenseFormat::money(e.amount.value_or(0)); };
    Column date{.headerKey = QStringLiteral("date")};
    date.text = [](const GeneralExpense& e) { return ExpenseFormat::day(e.expenseDate); };
    Column status{.headerKey = QStringLiteral("status"), .badge = true};
    status.text = paidText;
    status.color = paidColor;
    Column description{.headerKey = QStringLiteral("description"), .width = 260};
    description.text = [](const GeneralExpense& e) {
        return e.description && !e.description->isEmpty() ? *e.description : QStringLiteral("-");
    };
    description.tooltip = [](const GeneralExpense& e) { return e.description.value_or(QString()); };
    Column actions = ExpenseTableModel::actionsCell(trKey(QStringLiteral("actions")).toUpper());
    actions.width = 130;
    return {category, amount, date, status, description, actions};
}

QList<RowAction> GeneralExpensesTab::rowActions(const GeneralExpense& e)
{
    // A row without an id opens nothing.
    if (!e.id)
        return {};
    QList<RowAction> actions{{.key = QStringLiteral("view"), .text = QStringLiteral("View Details"), .color = Material::blue,
                              .icon = QStringLiteral("eye")}};
    if (!e.isPaid())
        actions.append({.key = QStringLiteral("pay"), .text = QStringLiteral("Process Payment"), .color = Material::green600,
                        .icon = QStringLiteral("cash")});
    return actions;
}

AccentCard GeneralExpensesTab::card(const GeneralExpense& e)
{
    AccentCard c;
    c.accent = e.isPaid() ? Material::green600 : Material::orange;
    c.title = e.categoryName.value_or(QStringLiteral("Category"));
    if (e.description && !e.description->isEmpty())
        c.subtitle = *e.description;
    c.badge = paidText(e);
    c.badgeColour = paidColor(e);
    c.rows = {{QStringLiteral("Amount"), ExpenseFormat::money(e.amount.value_or(0))},
              {QStringLiteral("Date"), ExpenseFormat::day(e.expenseDate)}};
    return c;
}

GeneralExpensesTab::GeneralExpensesTab(ExpensesController* controller, QWidget* parent)
    : QWidget(parent), _c(Registry::instance().hold<ExpensesController>())
{
    setObjectName(QStringLiteral("GeneralExpensesTab"));
    followTheme(this);
    ExpenseList* list = controller->list();
    _model = new ExpenseTableModel(columns(), &GeneralExpensesTab::rowActions, this);
    _page = new ListPageScaffold(expenseListOptions(), _model, list, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    _page->floatingButton()->setObjectName(QStringLiteral("addExpenseFab"));
    _page->primaryButton()->setObjectName(QStringLiteral("addExpenseButton"));
    _page->cards()->setItemDelegate(new AccentCardDelegate([this](int row) {
        return row >= 0 && row < _model->rows().size() ? card(_model->row(row)) : AccentCard{};
    }, _page->cards()));

    // One declaration of the four filters for the header row and the sheet.
    FilterSet::Choice category{.key = QStringLiteral("expenseCategory"), .label = QStringLiteral("Category"),
                               .barName = QStringLiteral("Category"), .allText = QStringLiteral("Select"),
                               .sheetAllText = QStringLiteral("All Categories")};
    category.options = [this] {
        QList<QPair<QString, QString>> out;
        if (_c)
            for (const ExpenseCategory& c : _c->activeCategories())
                if (c.id)
                    out.append({QString::number(*c.id), c.name.value_or(QStringLiteral("Category"))});
        return out;
    };
    category.current = [this]() -> std::optional<QString> {
        if (!_c || !_c->list()->query().categoryId)
            return std::nullopt;
        return QString::number(*_c->list()->query().categoryId);
    };
    category.choose = [this](std::optional<QString> id) {
        if (_c)
            _c->updateExpenseFilters({{QStringLiteral("category_id"), id ? QVariant(id->toLongLong()) : QVariant()}});
    };
    category.shown = [](const QString&) { return QStringLiteral("Category"); };
    _filters.add(category);
    FilterSet::Choice status{.key = QStringLiteral("expenseStatus"), .label = QStringLiteral("Payment Status"),
                             .barName = QStringLiteral("Status"), .allText = QStringLiteral("Select"),
                             .sheetAllText = QStringLiteral("All")};
    status.options = [] {
        return QList<QPair<QString, QString>>{{QStringLiteral("true"), QStringLiteral("Paid")},
                                              {QStringLiteral("false"), QStringLiteral("Unpaid")}};
    };
    status.current = [this]() -> std::optional<QString> {
        if (!_c || !_c->list()->query().paid)
            return std::nullopt;
        return *_c->list()->query().paid ? QStringLiteral("true") : QStringLiteral("false");
    };
    status.choose = [this](std::optional<QString> paid) {
        if (_c)
            _c->updateExpenseFilters(
                {{QStringLiteral("paid"), paid ? QVariant(*paid == QLatin1String("true")) : QVariant()}});
    };
    _filters.add(status);
    for (const bool start : {true, false}) {
        FilterSet::Opener day;
        day.key = start ? QStringLiteral("expenseStartDate") : QStringLiteral("expenseEndDate");
        day.label = day.accessibleName = start ? QStringLiteral("Start Date") : QStringLiteral("End Date");
        day.barText = QStringLiteral("Date");
        day.sheetText = QStringLiteral("Select date");
        day.icon = QStringLiteral("calendar");
        day.chosenText = [this, start] {
            if (!_c)
                return QString();
            const ExpenseQuery& q = _c->list()->query();
            return expenseDayText(start ? q.startDate : q.endDate);
        };
        day.open = [this, start] { return pickDate(start, false); };
        day.openInSheet = [this, start] { return pickDate(start, true); };
        _filters.add(day);
    }

    // The header row: the four labelled filters and "Reset".
    _toolbar = new QWidget();
    _toolbar->setObjectName(QStringLiteral("expenseFilterRow"));
    auto* row = new QHBoxLayout(_toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QStringList labels{QStringLiteral("Category"), QStringLiteral("Status"), QStringLiteral("Start Date"),
                             QStringLiteral("End Date")};
    const QList<QWidget*> controls = _filters.barControls(this);
    for (int i = 0; i < controls.size(); ++i) {
        if (qobject_cast<QComboBox*>(controls.at(i)))
            FilterWidgets::fitBarField(controls.at(i), 170);
        row->addWidget(FilterWidgets::labelledField(labels.value(i), controls.at(i)), 0, Qt::AlignBottom);
    }
    _reset = new QPushButton(QStringLiteral("Reset"));
    _reset->setObjectName(QStringLiteral("expenseResetButton"));
    _reset->setFlat(true);
    connect(_reset, &QPushButton::clicked, this, &GeneralExpensesTab::clearFilters);
    row->addWidget(_reset, 0, Qt::AlignBottom);
    row->addStretch();
    _page->setToolbar(_toolbar);

    connect(list, &PagedListBase::rowsChanged, _model, [this, list] { _model->setRows(list->rows()); });
    _model->setRows(list->rows());
    connect(list, &PagedListBase::queryChanged, this, &GeneralExpensesTab::syncFilters);
    connect(controller, &ExpensesController::expenseCategoriesChanged, this, &GeneralExpensesTab::syncFilters);
    syncFilters();
    connect(_model, &ColumnModelBase::rowActionRequested, this, &GeneralExpensesTab::openRow);
    connect(_page, &ListPageScaffold::primaryRequested, this,
            [this] { fireAndForget(showCreateExpenseDialog(), kGeneralExpensesTag); });
    connect(_page, &ListPageScaffold::filtersRequested, this,
            [this] { fireAndForget(showFiltersSheet(), kGeneralExpensesTag); });
    // Wide: the first filter; narrow: the Filters button.
    PageFocus::setFirst(this, [this]() -> QWidget* {
        if (_page->isWide())
            return _toolbar->findChild<QComboBox*>(QStringLiteral("expenseCategoryBox"));
        return _page->headerButton(QStringLiteral("filtersButton"));
    });
}

void GeneralExpensesTab::syncFilters()
{
    _filters.refresh(_toolbar);
    _page->setFiltersActive(_c && _c->hasExpenseFilters());
}

void GeneralExpensesTab::openRow(int row, const QString& key)
{
    if (row < 0 || row >= _model->rows().size())
        return;
    const GeneralExpense e = _model->row(row);
    if (!e.id)
        return;
    if (key == QLatin1String("pay")) {
        fireAndForget(_showProcessPaymentDialog(e), kGeneralExpensesTag);
        return;
    }
    RouterDelegate* router = RouterDelegate::root();
    if (key == QLatin1String("view") && router)
        router->toNamed(Routes::financialsExpenseDetailPath(QString::number(*e.id)));
}

QCoro::Task<void> GeneralExpensesTab::_showProcessPaymentDialog(GeneralExpense expense)
{
    Held<ExpensesController> c = _c;
    if (!c || !expense.id)
        co_return;
    // The list again, before the dialog closes.
    ExpensePaymentDialog::After after = [c]() -> QCoro::Task<void> {
        if (c)
            co_await c->loadGeneralExpenses(true);
    };
    co_await ExpensePaymentDialog::open(c.get(), expense, after, this);
}

void GeneralExpensesTab::setDates(std::optional<QString> start, std::optional<QString> end)
{
    if (!_c)
        return;
    const auto value = [](const std::optional<QString>& d) { return d ? QVariant(*d) : QVariant(); };
    _c->updateExpenseFilters({{QStringLiteral("start_date"), value(start)}, {QStringLiteral("end_date"), value(end)}});
}

void GeneralExpensesTab::clearFilters()
{
    if (!_c)
        return;
    _c->updateExpenseFilters({{QStringLiteral("category_id"), QVariant()},
                              {QStringLiteral("paid"), QVariant()},
                              {QStringLiteral("start_date"), QVariant()},
                              {QStringLiteral("end_date"), QVariant()}});
}

QCoro::Task<void> GeneralExpensesTab::pickDate(bool start, bool inSheet)
{
    if (!_c)
        co_return;
    QPointer<GeneralExpensesTab> self(this);
    const ExpenseQuery q = _c->list()->query();
    const std::optional<QDate> current = expenseDayOf(start ? q.startDate : q.endDate);
    const QDate last = inSheet ? QDate::currentDate() : lastBarDate();
    const QString title = start ? QStringLiteral("Start Date") : QStringLiteral("End Date");
    const std::optional<QDate> chosen = co_await DateRangePicker::pickDate(this, QDate(2000, 1, 1), last, current, title);
    if (!self || !chosen || !_c)
        co_return;
    // Both dates go together: the other one as it stands.
    const ExpenseQuery now = _c->list()->query();
    const QString text = chosen->toString(QStringLiteral("yyyy-MM-dd"));
    if (start)
        setDates(text, now.endDate);
    else
        setDates(now.startDate, text);
}

QCoro::Task<void> GeneralExpensesTab::showFiltersSheet()
{
    FilterSet::SheetOptions sheet;
    sheet.objectName = QStringLiteral("expenseFiltersSheet");
    sheet.applyInPlace = true;
    sheet.clearText = QStringLiteral("Clear All");
    QPointer<GeneralExpensesTab> self(this);
    sheet.activeNow = [self] { return self && self->_c && self->_c->hasExpenseFilters(); };
    const std::function<void()> clearAll = [self] {
        if (self)
            self->clearFilters();
    };
    co_await _filters.openSheet(this, sheet, sheet.activeNow(), clearAll);
}

QCoro::Task<void> GeneralExpensesTab::showCreateExpenseDialog()
{
    if (!_c)
        co_return;
    co_await CreateExpenseDialog::open(_c.get(), this);
}
