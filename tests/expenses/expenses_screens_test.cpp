/*
 * Drives the expenses list page and the create-expense dialog as live widgets against a fixture
 * HTTP server, then checks the drawn text, the requests recorded and the dialogs on top. Two
 * harnesses carry the tests: one puts the list page in a window of a given width, the other opens
 * the dialog through its coroutine and keeps the answer. Both hold a Fixture, whose constructor
 * fills the global Registry, so a test that builds several harnesses resets the Registry between
 * them. The usual order is to register replies, open the page, spin the event loop until a request
 * count or an idle list is seen, and only then check.
 */
#include "expenses_test_support.h"

#include "expenses/screens/create_expense_dialog.h"
#include "expenses/screens/expense_form_parts.h"
#include "expenses/screens/expense_payment_dialog.h"
#include "expenses/screens/expenses_screen.h"
#include "expenses/screens/general_expenses_tab.h"
#include "foundation/router/router_delegate.h"
#include "ui/forms/bank_account_pickers.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace expensetest;

namespace {

// Serves both as the default start route of the test windows and as the location the section
// drawer must lead to.
const QString kGeneral = QStringLiteral("/agent/financials/expenses/general");

// The expenses page at `width`, over the fixture's answers.
struct Screen {
    // Declared before the window on purpose: the services are registered before any page exists,
    // and destruction in reverse order takes the window down while the server still runs.
    Fixture f;
    PageWindow w;
    // Null until open() runs, so tab() and list() may be called only after it. A test may delete
    // the page and call open() again to get a new one over the same controller.
    ExpensesScreen* page = nullptr;

    explicit Screen(int width, int tab = 1, const QString& route = kGeneral) : w(route, width, 900, true) {}
    // Kept apart from the constructor so that a test can register its own server replies before
    // the page asks for its first load.
    ExpensesScreen* open(int tab = 1)
    {
        page = w.put(new ExpensesScreen(tab));
        return page;
    }
    GeneralExpensesTab* tab() const { return page->generalTab(); }
    ListPageScaffold* list() const { return tab()->scaffold(); }
    // Goes straight to the Registry, unlike Fixture::controller(), which first waits for the
    // opening loads. That makes it usable while a reply is still outstanding.
    ExpensesController& controller() { return Registry::instance().find<ExpensesController>(); }
    // Watches the list's busy flag alone; the categories and the other lookups may still be
    // loading when it returns true.
    bool settled() { return spinUntil([&] { return !controller().list()->state()->isBusy(); }); }
};

// Reads the display text from the model, so the result does not depend on the row being painted or
// scrolled into view.
QString cell(ListPageScaffold* list, int row, int column)
{
    return list->table()->model()->index(row, column).data().toString();
}

} // namespace

// Loading, empty, failed and shown, on both sides of the desktop width; the
// filter row stays on screen in every state from 1025 px.
TEST(ExpensesScreen, ShowsItsFourStatesWithTheFilterRowOnWideWindows)
{
    // One window width and server state, with the body the list scaffold must then show.
    struct Case {
        int width;
        const char* state;
        ListPageScaffold::Body body;
    };
    // The widths 1025 and 1024 sit on either side of the desktop limit. They differ only while
    // loading: the wide list keeps its Rows body, the narrow one switches to Loading.
    const Case cases[] = {
        {1025, "loading", ListPageScaffold::Body::Rows},  {1024, "loading", ListPageScaffold::Body::Loading},
        {1025, "empty", ListPageScaffold::Body::Empty},   {1024, "empty", ListPageScaffold::Body::Empty},
        {1025, "failed", ListPageScaffold::Body::Error},  {1024, "failed", ListPageScaffold::Body::Error},
        {1025, "rows", ListPageScaffold::Body::Rows},     {1024, "rows", ListPageScaffold::Body::Rows},
    };
    for (const Case& c : cases) {
        // Drops the controller of the round before; its list state would otherwise carry over into
        // the next case.
        Registry::instance().reset();
        Screen s(c.width);
        const QString state = QLatin1String(c.state);
        // "empty" has no branch because the fixture's default reply is already one empty page. The
        // replies must be in place before open(), which starts the load.
        if (state == "loading")
            s.f.server.on("GET", "/api/agent/expenses/general", FixtureResponse::never());
        else if (state == "failed")
            s.f.server.on("GET", "/api/agent/expenses/general", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
        else if (state == "rows")
            s.f.server.on("GET", "/api/agent/expenses/general", page(rows(1, 3)));
        s.open();
        // Makes sure the load has begun. A list that has not asked yet is idle too, and settled()
        // would accept it at once.
        ASSERT_TRUE(spinUntil([&] { return s.f.listRequests().size() == 1; })) << c.width << state.toStdString();
        // A reply that does not come leaves the list busy, so waiting for it to settle here could
        // only time out.
        if (state != "loading") {
            ASSERT_TRUE(s.settled());
        }
        spinFor(20);
        EXPECT_EQ(s.list()->body(), c.body) << c.width << " " << c.state;
        const bool wide = c.width >= 1025;
        // isVisibleTo() tells whether the widget would show if the window did, so hidden parents
        // inside the window count but the window's own state does not.
        EXPECT_EQ(s.tab()->toolbar()->isVisibleTo(s.w.window.get()), wide) << c.width << " " << c.state;
        EXPECT_EQ(s.page->appBar()->isVisibleTo(s.w.window.get()), !wide) << c.width;
        // Adding an expense moves with the width: a primary button in the wide layout, a floating
        // one in the narrow. The cast gives both branches of the conditional one pointer type.
        QWidget* add = wide ? static_cast<QWidget*>(s.list()->primaryButton()) : s.list()->floatingButton();
        EXPECT_TRUE(add->isVisibleTo(s.w.window.get())) << c.state;
        if (state == "empty") {
            EXPECT_TRUE(s.list()->emptyPanel()->isVisibleTo(s.w.window.get()));
        }
    }
}

TEST(ExpensesScreen, WritesEachCellAsTheListShowsIt)
{
    Screen s(1280);
    // Four rows with different gaps: a complete one, one with an amount that is no number and no
    // category, one without an id whose "paid" is the string "0", and one paid in part.
    s.f.server.on("GET", "/api/agent/expenses/general", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{
        "expenses":[{"id":1,"category_name":"Legal Fees","amount":12500,"expense_date":"2025-03-07","paid":true,"description":"Lease"},
                    {"id":2,"amount":"n/a","description":""},
                    {"description":"no id","paid":"0","amount":-50},
                    {"id":4,"amount":8000,"paid":false,"paid_amount":3000,"pending_amount":5000,"description":"Part"}],
        "pagination":{"current_page":1,"total_pages":1,"total_items":4,"items_per_page":5}}})")));
    s.open();
    ASSERT_TRUE(s.settled());
    ListPageScaffold* list = s.list();
    const QStringList headers{"CATEGORY", "AMOUNT", "DATE", "STATUS", "DESCRIPTION", "ACTIONS"};
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(list->table()->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    // The amount "n/a" counts as zero and an empty description becomes a dash. The string "0"
    // reads as unpaid, a negative amount has its sign before the currency, and 2025-03-07 is
    // written day first.
    const QList<QStringList> expected{
        {"Legal Fees", "KSh 12,500.00", "07/03/2025", "Paid", "Lease"},
        {"N/A", "KSh 0.00", "N/A", "Unpaid", "-"},
        {"N/A", "-KSh 50.00", "N/A", "Unpaid", "no id"},
        // 3,000 of 8,000 paid: partly paid, and still payable.
        {"N/A", "KSh 8,000.00", "N/A", "Partially Paid", "Part"},
    };
    for (int r = 0; r < expected.size(); ++r)
        for (int c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(cell(list, r, c), expected[r][c]) << r << "," << c;
    // The role may carry vertical flags as well, so the right-align bit is masked out before
    // comparing.
    EXPECT_EQ(list->table()->model()->index(1, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    // The chip is drawn whole: its 12 px semi-bold text, 10 inside the pill on each side, 4 around it.
    EXPECT_GE(list->table()->columnWidth(3),
              QFontMetrics(AppFonts::font(12, QFont::DemiBold)).horizontalAdvance("Partially Paid") + 28);
    // Only a row with an id opens its details.
    EXPECT_EQ(s.tab()->model()->rowActions(0).size(), 1);
    // Row 2 is the one without an id: there is nothing to open or pay, so it offers no action at
    // all.
    EXPECT_TRUE(s.tab()->model()->rowActions(2).isEmpty());
    // "Process Payment" only while the expense is not paid; it opens the payment dialog on the row.
    QStringList unpaidActions;
    // Row 1 has an id and is unpaid, so both actions are expected, in this order.
    for (const RowAction& a : s.tab()->model()->rowActions(1))
        unpaidActions << a.text;
    EXPECT_EQ(unpaidActions, (QStringList{"View Details", "Process Payment"}));
    EXPECT_EQ(s.tab()->model()->rowActions(3).size(), 2);
    EXPECT_EQ(GeneralExpensesTab::card(s.tab()->model()->row(3)).badge, "Partially Paid");
    EXPECT_EQ(s.tab()->model()->rowActions(0).first().text, "View Details");
    // Emits the model's signal in place of a click on the row's button. The dialog opens
    // asynchronously, hence the wait, and the object name tells the payment dialog from other form
    // dialogs.
    Q_EMIT s.tab()->model()->rowActionRequested(1, QStringLiteral("pay"));
    ASSERT_TRUE(spinUntil([&] { return s.w.top<FormDialog>() && s.w.top<FormDialog>()->objectName() == "ExpensePaymentDialog"; }));
    s.w.top<FormDialog>()->cancelButton()->click();
    // The card falls back differently from the table for the same row: its title reads "Category"
    // where the cell reads "N/A".
    const AccentCard noCategory = GeneralExpensesTab::card(s.tab()->model()->row(1));
    EXPECT_EQ(noCategory.title, "Category");
    EXPECT_TRUE(noCategory.subtitle.isEmpty());
    // The accent follows the payment state: row 0 is paid and green, row 1 is unpaid and orange.
    EXPECT_EQ(GeneralExpensesTab::card(s.tab()->model()->row(0)).accent, Material::green600);
    EXPECT_EQ(noCategory.accent, Material::orange);

    // The details route ends in the expense's id, not its row number: row 0 holds id 1.
    s.tab()->model()->requestRowAction(0, "view");
    EXPECT_EQ(s.w.router.currentLocation(), "/agent/financials/expenses/general/1");
}

TEST(ExpensesScreen, GivesThePagerTheListFigures)
{
    Screen s(1280);
    // Answers whichever page is asked for with five rows whose ids start at ten times the page
    // number, so pages do not share ids. It claims 4 pages, but 12 items at 5 a page fill only 3.
    s.f.server.on("GET", "/api/agent/expenses/general", [](const RecordedRequest& r) {
        const int p = r.queryValue("page").toInt();
        // The server's page count says more than its total allows.
        return page(rows(p * 10, 5), p, 4, 12);
    });
    s.open();
    ASSERT_TRUE(s.settled());
    s.controller().expensesGoToPage(3);
    // Both conditions are needed: the list is also idle before the new request starts, and the
    // page number alone does not show that the load has ended.
    ASSERT_TRUE(spinUntil([&] { return s.controller().list()->state()->page() == 3 && !s.controller().list()->state()->isBusy(); }));
    UnifiedTablePagination* pager = s.list()->pager();
    EXPECT_TRUE(pager->isVisibleTo(s.w.window.get()));
    // Page 3 is the last by the total (12 / 5 rounded up), so "next" is off even though the server
    // spoke of a fourth page.
    EXPECT_FALSE(pager->nextEnabled());
    EXPECT_TRUE(pager->previousEnabled());

    // No pages at all: the pager counts one and hides.
    s.f.server.on("GET", "/api/agent/expenses/general", page({}, 1, 0, 0));
    // Runs the reload to its end before going on, so the empty answer is already in the list state
    // when it is checked.
    runTask(s.controller().loadGeneralExpenses(true));
    spinFor(20);
    // The server sent total_pages 0; the state raises it to 1. The pager hides by shrinking to no
    // height, which is why the height is checked.
    EXPECT_EQ(s.controller().list()->state()->totalPages(), 1);
    EXPECT_EQ(pager->height(), 0);
}

TEST(ExpensesScreen, TheNarrowListAppendsThePageAfterOnce)
{
    Screen s(800, 1, kGeneral);
    // Page 2 is held back for 200 ms. During that time the end of the list stays in view, so a
    // second trigger would show up as a third request.
    s.f.server.on("GET", "/api/agent/expenses/general", [](const RecordedRequest& r) {
        const int p = r.queryValue("page").toInt();
        return page(rows(p * 10, 5), p, 2, 10, 5, p == 2 ? 200 : 0);
    });
    s.open();
    ASSERT_TRUE(s.settled());
    ASSERT_EQ(s.list()->body(), ListPageScaffold::Body::Rows);
    ASSERT_TRUE(spinUntil([&] { return s.f.listRequests().size() == 2; }, 5000)); // the short list reached its end
    EXPECT_EQ(s.f.listRequests().last().queryValue("page"), "2");
    // Ten rows mean the five of page 2 were added to the five of page 1; a replaced list would
    // still have five.
    ASSERT_TRUE(spinUntil([&] { return s.controller().list()->rows().size() == 10; }));
    // Leaves time for a surplus request to appear. Both pages are loaded by now, so the count must
    // stay at 2.
    spinFor(100);
    EXPECT_EQ(s.f.listRequests().size(), 2);
    EXPECT_FALSE(s.list()->loadMoreRow()->isVisibleTo(s.w.window.get()));
}

TEST(ExpensesScreen, TheFilterControlsGoIntoTheRequest)
{
    Screen s(1280);
    s.open();
    ASSERT_TRUE(s.settled());
    // The boxes are looked up by object name inside the toolbar, so renaming them in the page
    // breaks this test.
    QWidget* bar = s.tab()->toolbar();
    auto* category = bar->findChild<QComboBox*>("expenseCategoryBox");
    auto* status = bar->findChild<QComboBox*>("expenseStatusBox");
    ASSERT_TRUE(category && status);
    // "Select", then the active categories ("Category" for one without a name).
    QStringList shown;
    for (int i = 0; i < category->count(); ++i)
        shown << category->itemText(i);
    // The fourth category of the fixture is inactive and must be absent; the one without a name
    // still gets an entry.
    EXPECT_EQ(shown, (QStringList{"Select", "Security Guards", "Painting", "Category"}));
    const auto last = [&] { return s.f.listRequests().last(); };
    // Counts list requests from the start of the test, the opening load being the first. Each
    // filter change must add exactly one, as a surplus request would make the equality fail.
    const auto waitFor = [&](int n) { return spinUntil([&] { return int(s.f.listRequests().size()) == n && !s.controller().list()->state()->isBusy(); }); };
    // Emits the signal a user's choice would send. Entry 1 is "Security Guards", id 3, because
    // "Select" takes index 0.
    category->activated(1);
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(last().queryValue("category_id"), "3");
    // Entry 2 asks for unpaid expenses. The category chosen before must stay in the query beside
    // it.
    status->activated(2);
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(last().queryValue("paid"), "false");
    EXPECT_EQ(last().queryValue("category_id"), "3");
    EXPECT_TRUE(s.list()->filtersActive());
    // Each box sends its own request when cleared, so the count goes from 3 to 5. A cleared filter
    // leaves the query altogether instead of going out empty.
    category->activated(0);
    status->activated(0);
    ASSERT_TRUE(waitFor(5));
    EXPECT_FALSE(last().hasQueryKey("category_id"));
    EXPECT_FALSE(last().hasQueryKey("paid"));

    // Both dates go together.
    s.controller().updateExpenseFilters({{"start_date", "2025-01-01"}});
    ASSERT_TRUE(waitFor(6));
    // The button of a date that is set shows the value itself; the one still open keeps its "Date"
    // caption.
    EXPECT_EQ(bar->findChild<QPushButton*>("expenseStartDateButton")->text(), "2025-01-01");
    EXPECT_EQ(bar->findChild<QPushButton*>("expenseEndDateButton")->text(), "Date");
    // The coroutine ends only after the picker closes, so it is started without waiting and the
    // test then works the picker itself.
    fireAndForget(s.tab()->pickDate(false, false), "test");
    DateRangePicker* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (picker = s.w.top<DateRangePicker>()) != nullptr; }));
    EXPECT_EQ(picker->startCalendar()->maximumDate(), GeneralExpensesTab::lastBarDate());
    // The picker's start calendar is used here for the end of the range: the chosen day arrives as
    // end_date, and the start date set earlier stays as it was.
    picker->startCalendar()->setSelectedDate(QDate(2025, 2, 1));
    picker->applyButton()->click();
    ASSERT_TRUE(waitFor(7));
    EXPECT_EQ(last().queryValue("start_date"), "2025-01-01");
    EXPECT_EQ(last().queryValue("end_date"), "2025-02-01");

    // "Reset" reloads page 1 even with nothing left to clear.
    s.tab()->resetButton()->click();
    ASSERT_TRUE(waitFor(8));
    // Compares the whole query, order included, so any filter key left behind fails the test.
    EXPECT_EQ(last().query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    s.tab()->resetButton()->click();
    ASSERT_TRUE(waitFor(9));
    EXPECT_FALSE(s.list()->filtersActive());
}

// The page is made anew on every tab switch: it shows the filters in force.
TEST(ExpensesScreen, ANewPageShowsTheControllersFilters)
{
    Screen s(800);
    s.open();
    ASSERT_TRUE(s.settled());
    // Sets the filters on the controller, not through the page, so they outlive the page deleted
    // below.
    s.controller().updateExpenseFilters({{"category_id", 4}, {"paid", true}});
    ASSERT_TRUE(s.settled());
    // Only the page goes. The controller stays in the Registry with its filters and rows, which
    // the new page has to pick up.
    delete s.page;
    s.open();
    spinFor(20);
    EXPECT_TRUE(s.list()->filtersActive());
    QWidget* dot = s.list()->findChild<QWidget*>("filtersDot");
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->isVisibleTo(s.w.window.get()));
    // The two requests are the opening load and the filter change.
    EXPECT_EQ(s.f.listRequests().size(), 2); // the page made again loaded nothing

    // The sheet shows them, applies each change at once and stays open.
    fireAndForget(s.tab()->showFiltersSheet(), "test");
    // Filled in by the wait below, and kept to prove later that the same sheet is still on top.
    SlideUpPanel* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = s.w.top<SlideUpPanel>()) != nullptr; }));
    auto* category = sheet->findChild<QComboBox*>("sheetExpenseCategoryBox");
    auto* status = sheet->findChild<QComboBox*>("sheetExpenseStatusBox");
    ASSERT_TRUE(category && status);
    EXPECT_EQ(category->currentText(), "Painting");
    EXPECT_EQ(status->currentText(), "Paid");
    // The sheet words its "no filter" entries differently from the toolbar, whose category box
    // starts with "Select".
    EXPECT_EQ(category->itemText(0), "All Categories");
    EXPECT_EQ(status->itemText(0), "All");
    auto* clear = sheet->findChild<QPushButton*>("clearAllButton");
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isEnabled());
    status->activated(0);
    ASSERT_TRUE(spinUntil([&] { return s.f.listRequests().size() == 3; }));
    EXPECT_FALSE(s.f.listRequests().last().hasQueryKey("paid"));
    // The same pointer shows that the sheet was neither closed nor opened anew by the change.
    EXPECT_EQ(s.w.top<SlideUpPanel>(), sheet);
    // Clearing closes the sheet and reloads once for all filters together, which makes the fourth
    // request.
    clear->click();
    ASSERT_TRUE(spinUntil([&] { return s.w.top<SlideUpPanel>() == nullptr && s.f.listRequests().size() == 4; }));
    EXPECT_FALSE(s.list()->filtersActive());
    EXPECT_FALSE(dot->isVisibleTo(s.w.window.get()));
}

TEST(ExpensesScreen, NarrowWindowsHaveTheSectionDrawerAndTitles)
{
    // Starts on the overview section, tab 0. There is no general tab then, so the harness's tab()
    // and list() cannot be used until the page is reopened on tab 1.
    Screen s(800, 0, QStringLiteral("/agent/financials/expenses"));
    s.open(0);
    EXPECT_EQ(s.page->titleLabel()->text(), "Expenses Overview");
    EXPECT_EQ(s.page->generalTab(), nullptr);
    EXPECT_EQ(s.page->menuButton()->accessibleName(), "Sections");
    s.page->menuButton()->click();
    SlideUpPanel* drawer = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (drawer = s.w.top<SlideUpPanel>()) != nullptr; }));
    auto* general = drawer->findChild<QPushButton*>("expensesSection1");
    ASSERT_NE(general, nullptr);
    // The drawer marks the section in force, here the overview, by its checked button.
    EXPECT_TRUE(drawer->findChild<QPushButton*>("expensesSection0")->isChecked());
    general->click();
    // Choosing a section must both move the router and close the drawer.
    ASSERT_TRUE(spinUntil([&] { return s.w.router.currentLocation() == kGeneral; }));
    EXPECT_EQ(s.w.top<SlideUpPanel>(), nullptr);

    // The harness puts pages in by hand, so the page for the new section replaces the old one here
    // explicitly.
    delete s.page;
    s.open(1);
    EXPECT_EQ(s.page->titleLabel()->text(), "General Expenses");
    EXPECT_EQ(s.list()->floatingButton()->accessibleName(), "Add Expense");
    EXPECT_EQ(s.list()->headerButton("filtersButton")->accessibleName(), "Filters");
}

namespace {

// The create dialog over a page, with banks and accounts on the fixture.
struct Create {
    Fixture f;
    PageWindow w;
    // The form inside the dialog on top; the constructor looks it up once the dialog has appeared.
    CreateExpenseDialog* form = nullptr;
    // Shared with the opening coroutine, which may finish after this struct has gone.
    std::shared_ptr<std::optional<int>> answer = std::make_shared<std::optional<int>>();
    // A shorthand for the shared answer, so it has to be declared after it. It holds no value
    // until the dialog has closed.
    const std::optional<int>& result = *answer;

    // The replies come first, as the dialog may ask for banks as soon as it is used. Bank 2 has no
    // name, and the three accounts give a current balance as text, only an available balance, and
    // no balance.
    explicit Create(int width = 1280) : w(kGeneral, width)
    {
        f.server.on("GET", "/api/agent/banking/banks",
                    FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":1,"name":"Equity"},{"id":2}]})")));
        f.server.on("GET", "/api/agent/banking/banks/1/accounts", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[
            {"id":11,"account_name":"Collections","account_number":"0180","current_balance":"5000"},
            {"id":12,"name":"Old","available_balance":800},
            {"id":13,"account_name":"Empty"}]})")));
        f.server.on("POST", "/api/agent/expenses/general",
                    FixtureResponse::json(201, QJsonObject{{"success", true}, {"data", expense(99)}}));
        // Waits for the opening loads, so the categories are there when the dialog fills its box.
        auto& c = f.controller();
        // The lambda takes everything as parameters and captures nothing. Parameters are copied
        // into the coroutine frame, while captures would live in the temporary lambda, which is
        // gone after this statement although the coroutine is still suspended.
        fireAndForget([](std::shared_ptr<std::optional<int>> answer, ExpensesController* c, QWidget* window) -> QCoro::Task<void> {
            *answer = co_await CreateExpenseDialog::open(c, window);
        }(answer, &c, w.window.get()), "test");
        // EXPECT and not ASSERT, because gtest's fatal checks cannot be used in a constructor.
        EXPECT_TRUE(spinUntil([&] { return w.top<FormDialog>() != nullptr; }));
        form = w.top<FormDialog>()->findChild<CreateExpenseDialog*>();
    }
    FormDialog* dialog() const { return form->dialog(); }
    // The category is an index into the active ones with no "Select" entry in front: 0 is id 3, 1
    // is id 4. Setting the index does not emit activated(), so the signal is sent as well, as a
    // user's choice would do.
    void fill(const QString& amount, int category = 0, const QString& description = QStringLiteral("Tokens"))
    {
        form->categoryBox()->setCurrentIndex(category);
        form->categoryBox()->activated(category);
        form->descriptionField()->setText(description);
        form->amountField()->setText(amount);
    }
    // Index 1 is bank and 2 is cash. The signal is sent by hand for the same reason as in fill().
    void method(int index)
    {
        form->methodBox()->setCurrentIndex(index);
        form->methodBox()->activated(index);
    }
    // Needs "paid" ticked and the bank method chosen first. Entries are found by id, not position,
    // and each box is awaited because the accounts are loaded only after a bank is picked. A
    // failed ASSERT leaves this helper only; the calling test goes on.
    void chooseAccount(qint64 bank, qint64 account)
    {
        QComboBox* banks = form->pickers()->banks();
        ASSERT_TRUE(spinUntil([&] { return banks->findData(QVariant::fromValue<qint64>(bank)) >= 0; }));
        banks->activated(banks->findData(QVariant::fromValue<qint64>(bank)));
        QComboBox* accounts = form->pickers()->accounts();
        ASSERT_TRUE(spinUntil([&] { return accounts->findData(QVariant::fromValue<qint64>(account)) >= 0; }));
        accounts->setCurrentIndex(accounts->findData(QVariant::fromValue<qint64>(account)));
        accounts->activated(accounts->currentIndex());
    }
    QString message(const char* field) const
    {
        auto* l = dialog()->findChild<PlainLabel*>(QLatin1String(field));
        return l ? l->text() : QStringLiteral("<none>");
    }
};

} // namespace

TEST(CreateExpenseDialog, ChecksItsFieldsOnCreate)
{
    Create d;
    EXPECT_EQ(d.form->dateField()->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    // An expense may be dated today at the latest.
    EXPECT_EQ(d.form->dateField()->lastDate(), QDate::currentDate());
    struct Case {
        const char* amount;
        const char* amountMessage;
    };
    // Thousands separators are accepted, but "inf", "nan" and "1e5" are refused although a plain
    // number parser would take them. Zero and negative amounts get the same message as text that
    // is no number.
    const Case amounts[] = {
        {"", "Amount is required"},
        {"abc", "Enter a valid amount"},
        {"0", "Enter a valid amount"},
        {"-1", "Enter a valid amount"},
        {"inf", "Enter a valid amount"},
        {"nan", "Enter a valid amount"},
        {"1e5", "Enter a valid amount"},
        {"1,500.50", ""},
        // The limit itself passes, one cent more does not.
        {"999999999999999.99", ""},
        {"1000000000000000", "Must not exceed 999999999999999.99"},
        {"1000000000000000.5", "Must not exceed 999999999999999.99"},
    };
    for (const Case& c : amounts) {
        d.form->amountField()->setText(c.amount);
        // validate() runs the checks and fills the messages without sending; the last check of the
        // test confirms that no request went out.
        d.dialog()->validate();
        EXPECT_EQ(d.form->amountField()->message(), QString(c.amountMessage)) << c.amount;
    }
    EXPECT_EQ(d.message("expenseCategoryError"), "Category is required");
    // The text is trimmed before it is checked: four spaces count as empty, and 5000 letters with
    // three trailing spaces pass although they are 5003 characters long.
    const std::pair<QString, QString> descriptions[] = {
        {"", "Description is required"},
        {"    ", "Description is required"},
        {QString(5000, 'x') + "   ", ""},
        {QString(5001, 'x'), "Must not exceed 5000 characters"},
    };
    for (const auto& [text, m] : descriptions) {
        d.form->descriptionField()->setText(text);
        d.dialog()->validate();
        EXPECT_EQ(d.form->descriptionField()->message(), m) << text.size();
    }
    d.form->notesField()->setText(QString(5001, 'n'));
    d.dialog()->validate();
    EXPECT_EQ(d.form->notesField()->message(), "Must not exceed 5000 characters");
    // Paid asks for the method, then the bank and the account.
    d.form->paidBox()->setChecked(true);
    d.dialog()->validate();
    EXPECT_EQ(d.message("expenseMethodError"), "Payment method is required for paid expenses");
    // With the bank method chosen, the missing bank and the missing account are each reported
    // under their own field.
    d.method(1);
    d.dialog()->validate();
    EXPECT_EQ(d.message("expenseBankError"), "Bank is required");
    EXPECT_EQ(d.message("expenseAccountError"), "Bank account is required");
    EXPECT_TRUE(d.f.requests("POST", "/api/agent/expenses/general").isEmpty());
}

TEST(CreateExpenseDialog, BuildsTheBodyOfEachPayment)
{
    struct Case {
        const char* name;
        bool paid;
        int method; // 0 none, 1 bank, 2 cash
        bool untickAfter;
        QStringList keys;
    };
    // The unticked case fills in a complete bank payment and then takes "paid" back; its keys must
    // equal those of the unpaid case.
    const Case cases[] = {
        {"unpaid", false, 0, false, {"category_id", "description", "amount", "expense_date", "paid", "notes"}},
        {"bank", true, 1, false,
         {"category_id", "description", "amount", "expense_date", "paid", "payment_method", "bank_account_id", "paid_amount",
          "paid_date", "notes"}},
        {"cash", true, 2, false,
         {"category_id", "description", "amount", "expense_date", "paid", "payment_method", "paid_amount", "paid_date", "notes"}},
        {"unticked", true, 1, true, {"category_id", "description", "amount", "expense_date", "paid", "notes"}},
    };
    for (const Case& c : cases) {
        Registry::instance().reset();
        Create d;
        // Typed with a separator and surrounding spaces, so the checks below show the cleaned
        // values: 1500.5, "Repainting", and id 4 for category index 1.
        d.fill("1,500.50", 1, "  Repainting  ");
        d.form->notesField()->setText("  Invoice 4  ");
        if (c.paid) {
            d.form->paidBox()->setChecked(true);
            d.method(c.method);
            // Cash has no account to choose, so its body carries no bank_account_id.
            if (c.method == 1)
                d.chooseAccount(1, 11);
        }
        if (c.untickAfter)
            d.form->paidBox()->setChecked(false);
        const FormBody::Body body = d.form->body();
        // Compares the keys as an ordered list. This must be done on the body, as QJsonObject
        // keeps its keys sorted and loses the order of building.
        EXPECT_EQ(FormBody::keysOf(body), c.keys) << c.name;
        const QJsonObject sent = FormBody::toObject(body);
        EXPECT_EQ(sent.value("category_id").toInteger(), 4) << c.name;
        EXPECT_EQ(sent.value("description").toString(), "Repainting") << c.name;
        EXPECT_EQ(sent.value("amount").toDouble(), 1500.5) << c.name;
        EXPECT_EQ(sent.value("notes").toString(), "Invoice 4") << c.name;
        // A paid expense is paid in full on its own date: the amount and the expense date are
        // repeated as the payment's.
        if (sent.contains("paid_amount")) {
            EXPECT_EQ(sent.value("paid_amount").toDouble(), 1500.5);
            EXPECT_EQ(sent.value("paid_date"), sent.value("expense_date"));
        }
        if (c.method == 1 && !c.untickAfter) {
            EXPECT_EQ(sent.value("bank_account_id").toInteger(), 11);
        }
        // The bank only narrows the choice of accounts and is not part of the request.
        EXPECT_FALSE(sent.contains("bank_id")) << c.name;
    }
}

TEST(CreateExpenseDialog, TheBalanceBoxFollowsTheAmountAndRefusesAnOverdraw)
{
    Create d;
    d.fill("4,000");
    // The category's description is shown without the spaces the fixture puts around it.
    EXPECT_EQ(d.form->categoryText()->text(), "Guards and patrols");
    EXPECT_TRUE(d.form->categoryCard()->isVisibleTo(d.dialog()));
    d.form->paidBox()->setChecked(true);
    // Ticking "paid" already loads the banks, before a payment method is chosen.
    ASSERT_TRUE(spinUntil([&] { return d.f.requests("GET", "/api/agent/banking/banks").size() == 1; }));
    d.method(1);
    d.chooseAccount(1, 11);
    ExpenseBalanceBox* box = d.form->balanceBox();
    ASSERT_TRUE(box->isVisibleTo(d.dialog()));
    // The balance arrives as the string "5000" and is still read as an amount.
    EXPECT_EQ(box->balanceText()->text(), "KSh 5,000.00");
    EXPECT_FALSE(box->isShort());
    // One cent over the balance is enough for the warning, which follows the typed text without a
    // submit.
    d.form->amountField()->setText("5,000.01");
    EXPECT_TRUE(box->isShort());
    EXPECT_EQ(box->warningText()->text(), "Insufficient balance! Available: KSh 5,000.00, Expense: KSh 5,000.01");
    // The fields themselves are valid, so the refusal comes as an error message from the balance
    // check, and nothing is posted.
    d.dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return d.f.ui.count("error") == 1; }));
    EXPECT_EQ(d.f.ui.shown.last().title, "Insufficient Balance");
    EXPECT_EQ(d.f.ui.shown.last().message, "Account balance (KSh 5,000.00) is insufficient for expense (KSh 5,000.01)");
    EXPECT_TRUE(d.f.requests("POST", "/api/agent/expenses/general").isEmpty());
    // The account without current_balance reads its available balance; one with neither counts 0.
    d.chooseAccount(1, 12);
    // Account 12 has only available_balance, 800, which stands in for the current balance.
    EXPECT_EQ(d.form->accountBalance(), Money::fromWhole(800));
    d.chooseAccount(1, 13);
    EXPECT_EQ(d.form->accountBalance(), Money());
    EXPECT_EQ(d.form->pickers()->accounts()->itemText(0), "Collections - 0180");
    EXPECT_EQ(d.form->pickers()->accounts()->itemText(1), "Old - ");
    // An equal balance passes.
    d.chooseAccount(1, 11);
    d.form->amountField()->setText("5000");
    // A submit while the dialog is busy sends nothing, so the refused attempt has to finish first.
    ASSERT_TRUE(spinUntil([&] { return !d.dialog()->isBusy(); }));
    d.dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return d.result.has_value(); }));
    EXPECT_EQ(*d.result, int(ModalHost::Accepted));
    // The single request belongs to the second submit; the overdrawn one sent none.
    EXPECT_EQ(d.f.requests("POST", "/api/agent/expenses/general").size(), 1);
    EXPECT_EQ(d.f.requests("GET", "/api/agent/banking/banks").size(), 1);
}

TEST(CreateExpenseDialog, DropsTheAccountsOfABankNoLongerChosen)
{
    Create d;
    // Replaces the harness's reply for bank 1 with one 300 ms late, while bank 2 answers at once,
    // so the answers arrive in the opposite order to the choices.
    d.f.server.on("GET", "/api/agent/banking/banks/1/accounts",
                  [](const RecordedRequest&) {
                      FixtureResponse r = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":11,"account_name":"Late"}]})"));
                      r.delayMs = 300;
                      return r;
                  });
    d.f.server.on("GET", "/api/agent/banking/banks/2/accounts",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":21,"account_name":"Second"}]})")));
    d.form->paidBox()->setChecked(true);
    d.method(1);
    QComboBox* banks = d.form->pickers()->banks();
    ASSERT_TRUE(spinUntil([&] { return banks->count() == 2; }));
    EXPECT_EQ(banks->itemText(1), "Bank");
    // Both banks are picked with no turn of the event loop between them, so bank 2 is chosen
    // before any answer for bank 1 can be handled.
    banks->activated(0);
    banks->activated(1);
    // Proves that bank 1 was really asked; without that request there would be no late answer to
    // drop.
    ASSERT_TRUE(spinUntil([&] { return d.f.requests("GET", "/api/agent/banking/banks/1/accounts").size() == 1; }));
    // Longer than the 300 ms delay, so the late answer has had time to arrive before the accounts
    // are checked.
    spinFor(500);
    QComboBox* accounts = d.form->pickers()->accounts();
    ASSERT_EQ(accounts->count(), 1);
    EXPECT_EQ(accounts->itemText(0), "Second - ");
    // Cash and back: the choices go, the banks stay and are not asked again.
    d.method(2);
    EXPECT_FALSE(d.form->pickers()->bank());
    d.method(1);
    EXPECT_EQ(banks->count(), 2);
    EXPECT_EQ(d.f.requests("GET", "/api/agent/banking/banks").size(), 1);
}

TEST(CreateExpenseDialog, ADoublePressSendsOnceAndAFailureKeepsEveryValue)
{
    Create d;
    // The 200 ms delay keeps the first request open while the second submit is made.
    d.f.server.on("POST", "/api/agent/expenses/general", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Insufficient cash balance"})"));
        r.delayMs = 200;
        return r;
    });
    d.fill("1800");
    d.form->notesField()->setText("Cash");
    d.form->paidBox()->setChecked(true);
    d.method(2);
    d.dialog()->submit();
    d.dialog()->submit();
    EXPECT_TRUE(d.dialog()->isBusy());
    ASSERT_TRUE(spinUntil([&] { return d.f.ui.count("error") == 1 && !d.dialog()->isBusy(); }));
    EXPECT_EQ(d.f.requests("POST", "/api/agent/expenses/general").size(), 1);
    EXPECT_EQ(d.f.ui.messages("error").last(), "Insufficient cash balance");
    // No answer means the opening coroutine is still waiting: the dialog stays open after a
    // failure.
    EXPECT_FALSE(d.result);
    EXPECT_EQ(d.form->amountField()->text(), "1800");
    EXPECT_EQ(d.form->descriptionField()->text(), "Tokens");
    EXPECT_EQ(d.form->notesField()->text(), "Cash");
    EXPECT_TRUE(d.form->paidBox()->isChecked());
    // The choices in the boxes must survive the failure as well as the typed text, so the user can
    // submit again at once.
    EXPECT_EQ(d.form->methodBox()->currentIndex(), 2);
    EXPECT_EQ(d.form->categoryBox()->currentIndex(), 0);
}

TEST(CreateExpenseDialog, IsThePageBelowTheDesktopWidth)
{
    // 1024 is the widest window that still gets the page form, the same limit as for the list.
    Create narrow(1024);
    EXPECT_TRUE(narrow.dialog()->isPage());
    Registry::instance().reset();
    Create wide(1025);
    EXPECT_FALSE(wide.dialog()->isPage());
}
