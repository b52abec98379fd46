#pragma once

#include "expenses/controllers/expenses_controller.h"
#include "foundation/registry.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/column_list_page.h"
#include "ui/list/filter_target.h"

#include <QDate>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

using ExpenseTableModel = ColumnTableModel<GeneralExpense>;

// The general expense list: a table with the filter row on wide windows, the
// pager below it; cards that load the next page at their end on narrow ones,
// where the same filters live in a sheet. Every control reads and writes the
// controller's filters, so a page made anew shows the filters in force.
class GeneralExpensesTab : public ColumnListPage<GeneralExpense> {
    Q_OBJECT
public:
    explicit GeneralExpensesTab(ExpensesController* controller, QWidget* parent = nullptr);

    static QList<ExpenseTableModel::Column> columns();
    static QList<RowAction> rowActions(const GeneralExpense& expense);
    // The card of one expense: green stripe when paid, orange otherwise.
    static AccentCard card(const GeneralExpense& expense);
    // The header row's date bounds: 2000-01-01 to ten years ahead; the sheet's end today.
    static QDate lastBarDate() { return QDate::currentDate().addDays(3650); }

    QWidget* toolbar() const { return _toolbar; }
    QPushButton* resetButton() const { return _reset; }

    // The create dialog over the page.
    QCoro::Task<void> showCreateExpenseDialog();
    // The narrow filter sheet; done once it has closed.
    QCoro::Task<void> showFiltersSheet();
    // The date filter picker (the bar's or the sheet's bounds).
    QCoro::Task<void> pickDate(bool start, bool inSheet);

private:
    void rowAction(const GeneralExpense& expense, const QString& key) override;
    void syncFilters();
    void clearFilters();

    Held<ExpensesController> _c;
    // The filters in force: the controller's list, each change through the controller.
    FilterTarget<ExpenseQuery> _target;
    FilterSet _filters;
    QWidget* _toolbar;
    QPushButton* _reset;
};
