/*
 * Drives the form pickers through a running event loop: a local fixture server supplies tenant
 * rows, and the tests type, click or emit widget signals, then spin until the picker's coroutine
 * delivers its answer. TenantServer records the requests, so a test can check which searches were
 * really sent; FilterFixture opens a filter dialog on top of it and keeps the result. Answers are
 * written through pointers into optionals that the test polls, so those variables must outlive the
 * pick. Many steps emit a signal by hand after a setter, because Qt sends signals such as
 * textEdited, activated and clicked for user actions and not for changes made in code.
 */
#include "foundation/http/api_response_handler.h"
#include "foundation/http/http_helper.h"
#include "foundation/signal_wait.h"
#include "support/fixture_http_server.h"
#include "foundation/async.h"
#include "support/test_app.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/filter_dialog.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui_test_helpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// Tenants answered by the fixture server: the search text echoed in a row.
struct TenantServer {
    // Must stay declared before http, whose initializer calls server.baseUrl(): members are built
    // in declaration order.
    FixtureHttpServer server;
    HttpHelper http{server.baseUrl()};
    // Read when a request is answered, so a test can change it between loads.
    int delayMs = 0;
    TenantServer()
    {
        // The handler keeps this, so the struct must stay where it was built.
        server.on("GET", "/api/tenants", [this](const RecordedRequest& r) {
            const QString search = r.queryValue("search");
            // A search for "abc" gives "Aminaabc" and "Barakaabc"; without one the rows are
            // "Amina" (1) and "Baraka" (2). A row's text therefore tells which request filled the
            // list.
            QJsonArray rows{QJsonObject{{"id", 1}, {"name", "Amina" + search}}, QJsonObject{{"id", 2}, {"name", "Baraka" + search}}};
            auto answer = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", rows}});
            answer.delayMs = delayMs;
            return answer;
        });
    }
    SearchablePickList::Loader loader()
    {
        // search is taken by value and so lives in the coroutine frame, and after the co_await
        // only locals are used. Keep it that way: the list that owns the lambda may be deleted
        // while the request is running.
        return [this](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
            QueryParams q;
            // An empty search leaves the key out altogether instead of sending an empty value;
            // searches() tells the two apart.
            if (!search.isEmpty())
                q << qMakePair(QStringLiteral("search"), QVariant(search));
            const QJsonObject body = ApiResponseHandler::handleApiResponse(co_await http.get("/api/tenants", q));
            QList<SearchablePickList::Item> out;
            for (const QJsonValue& v : body.value("data").toArray())
                out << SearchablePickList::Item{v["name"].toString(), v["id"].toInt()};
            co_return out;
        };
    }
    QStringList searches() const
    {
        QStringList out;
        for (const RecordedRequest& r : server.requests())
            out << (r.hasQueryKey("search") ? r.queryValue("search") : QStringLiteral("<none>"));
        return out;
    }
};

// The allLabel adds a row at index 0, so the server's rows start at index 1 and two tenants make
// three rows. The 40 ms debounce is short enough for the 60 and 80 ms spins in the tests to pass
// it.
SearchablePickList::Options tenantOptions()
{
    SearchablePickList::Options o;
    o.title = "Select Tenant";
    o.searchHint = "Search tenants...";
    o.allLabel = "All Tenants";
    o.debounce = std::chrono::milliseconds(40);
    return o;
}
} // namespace

// The first load is held for 2000 ms while three texts are typed 60 ms apart, each past the 40 ms
// debounce. Were every one of them sent, four requests would be recorded; the expected log has
// two, the first load and the last text without its outer spaces.
TEST(SearchablePickList, SearchesTypedDuringALoadRunOnceAfterItWithTheLatestText)
{
    TenantServer t;
    t.delayMs = 2000; // longer than the typing below, however slow the machine
    SearchablePickList list(t.loader(), tenantOptions());
    list.show();
    fireAndForget(list.reload(), "test");
    ASSERT_TRUE(list.isLoading());
    // Typed while the first load runs; each pause passes the delay.
    for (const char* text : {"a", "ab", " abc "}) {
        list.searchField()->setText(QString::fromLatin1(text));
        // setText() does not emit textEdited, so the edit is announced here as typing would do it.
        Q_EMIT list.searchField()->textEdited(list.searchField()->text());
        spinFor(60);
    }
    // Guards the setup: had the first load ended by now, the searches would not have been typed
    // during it and the request log would prove nothing.
    ASSERT_TRUE(list.isLoading());
    ASSERT_TRUE(spinUntil([&] { return !list.isLoading(); }, 10000));
    EXPECT_EQ(t.searches(), QStringList({"<none>", "abc"}));
    // The rows are the latest search's, after the "All" row.
    ASSERT_EQ(list.list()->count(), 3);
    EXPECT_EQ(list.list()->item(0)->text(), "All Tenants");
    EXPECT_EQ(list.list()->item(1)->text(), "Aminaabc");

    // Typing within the delay sends one search with the whole text (typed after " abc ").
    t.delayMs = 0;
    // Drops the requests already checked, so the counts below start from zero.
    t.server.clear();
    QTest::keyClicks(list.searchField(), "xyz");
    ASSERT_TRUE(spinUntil([&] { return t.server.requestCount() == 1 && !list.isLoading(); }));
    // Waits past the debounce once more, so that a stray second search would reach the log before
    // it is checked.
    spinFor(80);
    // The field still held " abc ", so the keys make it " abc xyz", which is sent trimmed.
    EXPECT_EQ(t.searches(), QStringList({"abc xyz"}));
    // Emptying the search loads without one.
    list.searchField()->clear();
    Q_EMIT list.searchField()->textEdited(QString());
    // The count is 2 because the "abc xyz" request is still in the log.
    ASSERT_TRUE(spinUntil([&] { return t.server.requestCount() == 2 && !list.isLoading(); }));
    EXPECT_EQ(t.searches().last(), "<none>");
}

// Deleting the list has to drop the search that was waiting, while reload() must still finish for
// whoever awaits it. The flag shows the second part, as it is set only after the co_await returns.
TEST(SearchablePickList, AListDeletedDuringALoadEndsItsLoadsWithoutAnotherRequest)
{
    TenantServer t;
    t.delayMs = 300;
    // The list has no parent, so the test owns it and deletes it midway.
    QPointer<SearchablePickList> list = new SearchablePickList(t.loader(), tenantOptions());
    list->show();
    bool reloaded = false;
    // The lambda captures nothing and takes pointers as parameters: parameters are copied into the
    // coroutine frame, whereas captures would die with the temporary lambda at the end of this
    // statement. The other detached lambdas here follow the same rule.
    fireAndForget([](SearchablePickList* l, bool* done) -> QCoro::Task<void> {
        co_await l->reload();
        *done = true;
    }(list, &reloaded), "test");
    ASSERT_TRUE(t.server.waitForRequests(1));
    // A search waits for the load under way; then the list goes.
    list->searchField()->setText(QStringLiteral("ab"));
    Q_EMIT list->searchField()->textEdited(list->searchField()->text());
    // 80 ms passes the 40 ms debounce but ends well inside the 300 ms answer delay, so the search
    // is waiting when the list is deleted.
    spinFor(80);
    ASSERT_TRUE(list->isLoading());
    delete list;
    ASSERT_TRUE(spinUntil([&] { return reloaded; }, 10000));
    // Leaves time for a late second request to arrive before the log is checked.
    spinFor(100);
    EXPECT_EQ(t.searches(), QStringList({"<none>"}));
}

// Runs three picks in one window: row 2 answers Baraka with value 2, row 0 answers an "All" item
// whose value is an invalid QVariant, and a tap outside answers no item. The caller can thus tell
// "All" from a dismissed list.
TEST(SearchablePickList, PickLoadsFirstThenAnswersTheChosenRowOrNoneWhenDismissed)
{
    DialogWindow w;
    TenantServer t;
    t.delayMs = 100;
    struct Case {
        int row; // -1: dismissed
        bool hasValue;
        QVariant value;
    };
    for (const Case& c : {Case{2, true, 2}, Case{0, true, QVariant()}, Case{-1, false, QVariant()}}) {
        t.server.clear();
        // The outer optional says that the pick has ended, the inner one that a row was chosen. A
        // dismissed pick sets the outer and leaves the inner empty.
        std::optional<std::optional<SearchablePickList::Item>> answer;
        auto o = tenantOptions();
        // This is the tenant's id, not a row number; the two agree here only because "All" takes
        // row 0.
        o.selected = 2;
        fireAndForget([](auto* a, QCoro::Task<std::optional<SearchablePickList::Item>> task) -> QCoro::Task<void> {
            a->emplace(co_await std::move(task));
        }(&answer, SearchablePickList::pick(w.window.get(), t.loader(), o)), "test");
        // Nothing shows until the rows are in.
        EXPECT_EQ(w.top(), nullptr);
        ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
        // The single request shows that the rows were loaded before the layer appeared and were
        // not fetched again by it.
        EXPECT_EQ(t.server.requestCount(), 1);
        auto* list = w.content<SearchablePickList>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->list()->count(), 3);
        // The chosen row is tinted; the others are not.
        EXPECT_NE(list->list()->item(2)->background(), QBrush());
        EXPECT_EQ(list->list()->item(1)->background(), QBrush());
        if (c.row >= 0) {
            QListWidgetItem* item = list->list()->item(c.row);
            QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, list->list()->visualItemRect(item).center());
        } else {
            w.tapOutside();
        }
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->has_value(), c.hasValue);
        if (c.hasValue) {
            EXPECT_EQ((*answer)->value, c.value);
            EXPECT_EQ((*answer)->label, c.row == 0 ? "All Tenants" : "Baraka");
        }
        // The next round starts by checking that nothing is shown, so this layer has to be gone
        // first.
        ASSERT_TRUE(spinUntil([&] { return w.top() == nullptr; }));
    }
}

namespace {
// Opens the dialog while it is being built and stores the answer in result once the dialog closes.
// The waiting coroutine writes through this, so the fixture must not be moved or copied. The
// window and the server come first because the dialog's setup uses both.
struct FilterFixture {
    DialogWindow w;
    TenantServer t;
    // Turns null by itself if the dialog is deleted, so a test can check it instead of holding a
    // dangling pointer.
    QPointer<FilterDialog> dialog;
    std::optional<FilterDialog::Result> result;
    explicit FilterFixture(const QVariantMap& applied, QSize size = QSize(1280, 800)) : w(size)
    {
        auto* d = new FilterDialog(applied, {.title = "Bill Filters"}, w.window.get());
        dialog = d;
        // Takes two keys, as a pick fills both: the row's value goes under tenant_id and its label
        // under tenant_name.
        d->addPick("tenant_id", "tenant_name", "Tenant", t.loader(), tenantOptions());
        d->addChoice("status", "Status", "All Statuses", {{"Paid", "paid"}, {"Overdue", "overdue"}});
        d->addDateRange("start_date", "end_date", "Date Range");
        fireAndForget([](FilterFixture* f, QCoro::Task<FilterDialog::Result> task) -> QCoro::Task<void> {
            f->result = co_await std::move(task);
        }(this, FilterDialog::open(d, w.window.get())), "test");
    }
    // Object names are the filter's key followed by "Filter"; the tenant button is found the same
    // way as "tenant_idFilter".
    QComboBox* status() const { return dialog->findChild<QComboBox*>("statusFilter"); }
};
} // namespace

// Each way of closing gets a fresh dialog with the same two pending edits, Paid to Overdue and
// Amina to Baraka. Apply returns the edited map, while the close button, an outside tap, Esc and
// clear return empty values. Since Cleared and Dismissed carry the same empty map, a caller has to
// read the outcome to tell them apart.
TEST(FilterDialog, PendingChoicesTakeEffectOnlyWithApply)
{
    const QVariantMap applied{{"status", "paid"}, {"tenant_id", 1}, {"tenant_name", "Amina"}};
    struct Case {
        const char* how;
        FilterDialog::Outcome outcome;
    };
    for (const Case& c : {Case{"apply", FilterDialog::Outcome::Applied}, Case{"close", FilterDialog::Outcome::Dismissed},
                          Case{"outside", FilterDialog::Outcome::Dismissed}, Case{"escape", FilterDialog::Outcome::Dismissed},
                          Case{"clear", FilterDialog::Outcome::Cleared}}) {
        FilterFixture f(applied);
        ASSERT_NE(f.dialog, nullptr);
        // The controls open on the applied filters.
        EXPECT_EQ(f.status()->currentText(), "Paid");
        EXPECT_EQ(f.dialog->findChild<QPushButton*>("tenant_idFilter")->text(), "Amina");
        // Change the status and pick another tenant.
        f.status()->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated, so the user's choice is sent by hand. Index 2
        // is Overdue, as "All Statuses" takes index 0.
        Q_EMIT f.status()->activated(2);
        f.dialog->findChild<QPushButton*>("tenant_idFilter")->click();
        ASSERT_TRUE(spinUntil([&] { return f.w.content<SearchablePickList>() != nullptr; }));
        auto* list = f.w.content<SearchablePickList>();
        QSignalSpy chosen(list, &SearchablePickList::chosen);
        ASSERT_EQ(list->list()->count(), 3);
        ASSERT_EQ(list->list()->item(2)->text(), "Baraka");
        Q_EMIT list->list()->itemClicked(list->list()->item(2));
        ASSERT_EQ(chosen.count(), 1);
        // The picker is a layer above the dialog, so finding the dialog on top again means the
        // picker has closed.
        ASSERT_TRUE(spinUntil([&] { return f.w.top() && f.w.top()->content() == f.dialog.data(); }));
        // The field takes the row once the picker's layer has gone.
        ASSERT_TRUE(spinUntil([&] { return f.dialog->findChild<QPushButton*>("tenant_idFilter")->text() == "Baraka"; }));
        const QString how = QString::fromLatin1(c.how);
        if (how == "apply")
            f.dialog->applyButton()->click();
        else if (how == "close")
            f.dialog->findChild<QToolButton*>("closeFiltersButton")->click();
        else if (how == "outside")
            f.w.tapOutside();
        else if (how == "escape")
            QTest::keyClick(f.status(), Qt::Key_Escape);
        else
            f.dialog->clearButton()->click();
        ASSERT_TRUE(spinUntil([&] { return f.result.has_value(); })) << c.how;
        EXPECT_EQ(f.result->outcome, c.outcome) << c.how;
        if (c.outcome == FilterDialog::Outcome::Applied) {
            // Both tenant keys have to change together; an id of 2 beside the old name "Amina"
            // would fail here.
            EXPECT_EQ(f.result->values, QVariantMap({{"status", "overdue"}, {"tenant_id", 2}, {"tenant_name", "Baraka"}}));
        }
        else
            EXPECT_TRUE(f.result->values.isEmpty()) << c.how;
    }
}

// At 480 px wide the top layer holds a FilterPanel, whereas at the fixture's default 1280 px it
// holds the dialog itself. Choosing "All" removes the status key rather than storing an empty
// value. Applying then gives an empty map with the outcome Applied, which still differs from
// Cleared.
TEST(FilterDialog, ChoosingAllRemovesTheKeyAndMobileWidthsSlideUp)
{
    FilterFixture f({{"status", "paid"}}, QSize(480, 800));
    ASSERT_NE(f.w.top(), nullptr);
    EXPECT_EQ(f.w.top()->content()->objectName(), "FilterPanel");
    QSignalSpy changed(f.dialog.data(), &FilterDialog::pendingChanged);
    f.status()->setCurrentIndex(0);
    Q_EMIT f.status()->activated(0);
    // One signal for the two steps above: setting the index and activating it must not both count
    // as a change.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(f.dialog->pending().contains("status"));
    f.dialog->applyButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.result.has_value(); }));
    EXPECT_EQ(f.result->outcome, FilterDialog::Outcome::Applied);
    EXPECT_TRUE(f.result->values.isEmpty());
}

// Checks the range rules on a bare picker first, then the answers of pickRange(). A date set past
// the other end is not refused: the other end moves to the same day, leaving a one-day range.
TEST(DateRangePicker, StartNeverAfterEndBoundsAndClear)
{
    DateRangePicker::Options o;
    o.firstDate = QDate(2020, 1, 1);
    o.lastDate = QDate(2026, 12, 31);
    o.initialDate = QDate(2025, 6, 15);
    // The range sticks out on both sides, so 2019-05-01 is raised to 2020-01-01 and 2027-03-01 is
    // lowered to 2026-12-31.
    DateRangePicker picker(o, {QDate(2019, 5, 1), QDate(2027, 3, 1)});
    // Out-of-range dates are brought inside the bounds.
    EXPECT_EQ(picker.range().start, QDate(2020, 1, 1));
    EXPECT_EQ(picker.range().end, QDate(2026, 12, 31));
    picker.setEnd(QDate(2025, 3, 10));
    // Each calendar stops at the other's date.
    EXPECT_EQ(picker.startCalendar()->maximumDate(), QDate(2025, 3, 10));
    // The start is still 2020-01-01, which is also firstDate, so both lower bounds read the same
    // here.
    EXPECT_EQ(picker.endCalendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(picker.startCalendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(picker.endCalendar()->maximumDate(), QDate(2026, 12, 31));
    picker.setStart(QDate(2025, 4, 1)); // after the end: the end moves along
    EXPECT_EQ(picker.range().start, QDate(2025, 4, 1));
    EXPECT_EQ(picker.range().end, QDate(2025, 4, 1));
    picker.setEnd(QDate(2025, 2, 1)); // before the start: the start moves along
    EXPECT_EQ(picker.range().start, QDate(2025, 2, 1));
    // Without a start, the end calendar reaches back to firstDate. The end, 2025-02-01, still caps
    // the start calendar, so the initial date of 2025-06-15 is pulled back to that day.
    picker.setStart(std::nullopt);
    EXPECT_EQ(picker.endCalendar()->minimumDate(), QDate(2020, 1, 1));
    // An unset calendar opens at the initial date, held inside what it may offer.
    EXPECT_EQ(picker.startCalendar()->selectedDate(), QDate(2025, 2, 1));

    DialogWindow w;
    std::optional<std::optional<DateRangePicker::Range>> answer;
    // Starts a pick and returns its layer straight away, with no spin, as the picker is already up
    // when pickRange() first suspends. The reset matters because every round polls the same
    // answer.
    auto start = [&](DateRangePicker::Range current) {
        answer.reset();
        fireAndForget([](auto* a, QCoro::Task<std::optional<DateRangePicker::Range>> t) -> QCoro::Task<void> {
            a->emplace(co_await std::move(t));
        }(&answer, DateRangePicker::pickRange(w.window.get(), o, current)), "test");
        return w.content<DateRangePicker>();
    };
    DateRangePicker* layer = start({QDate(2025, 1, 1), QDate(2025, 1, 31)});
    ASSERT_NE(layer, nullptr);
    layer->findChild<QPushButton*>("clearDatesButton")->click();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    // Clearing counts as an answer, an empty Range, while cancelling below leaves the inner
    // optional empty.
    EXPECT_EQ(**answer, DateRangePicker::Range{});
    layer = start({QDate(2025, 1, 1), std::nullopt});
    layer->endCalendar()->setSelectedDate(QDate(2025, 1, 20));
    // setSelectedDate() does not emit clicked, so the click is sent separately.
    Q_EMIT layer->endCalendar()->clicked(QDate(2025, 1, 20));
    layer->findChild<QPushButton*>("applyDatesButton")->click();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(**answer, (DateRangePicker::Range{QDate(2025, 1, 1), QDate(2025, 1, 20)}));
    layer = start({});
    layer->findChild<QPushButton*>("cancelDatesButton")->click();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value());
}

// A field that opens on its own day: the day it holds, else its opening date.
TEST(DateTextField, OpensOnItsOwnDayWhileItHoldsOne)
{
    DialogWindow w;
    DateTextField::Options o;
    o.firstDate = QDate(2000, 1, 1);
    o.lastDate = QDate(2100, 1, 1);
    o.openingDate = [] { return QDate(2030, 6, 1); };
    o.opensOnItsDay = true;
    auto* field = new DateTextField(QStringLiteral("due"), QStringLiteral("Due"), o, w.window.get());
    for (const std::optional<QDate>& held : {std::optional<QDate>(), std::optional<QDate>(QDate(2025, 3, 10))}) {
        field->setDate(held);
        // The task is kept instead of detached, so that runTask() can wait for it to finish after
        // the cancel.
        QCoro::Task<void> picking = field->pick();
        DateRangePicker* picker = nullptr;
        // The assignment inside the condition keeps the picker found by the poll that succeeded.
        ASSERT_TRUE(spinUntil([&] { return (picker = w.content<DateRangePicker>()) != nullptr; }));
        EXPECT_EQ(picker->startCalendar()->selectedDate(), held.value_or(QDate(2030, 6, 1)));
        picker->findChild<QPushButton*>("cancelDatesButton")->click();
        runTask(std::move(picking));
        EXPECT_EQ(w.content<DateRangePicker>(), nullptr);
        EXPECT_EQ(field->date(), held) << "closed without a day: nothing changes";
    }
}

// The two fields bound each other as they change: the start, March 5, is the end's first date, and
// picking March 9 as the end makes it the start's last date. Clearing the start lifts its bound,
// and the end may go back to 2020-01-01 again.
TEST(DateField, FilterDateFieldsKeepTheStartBeforeTheEnd)
{
    FilterFixture f({{"start_date", "2025-03-05"}});
    auto* start = f.dialog->findChild<DateField*>();
    ASSERT_NE(start, nullptr);
    auto fields = f.dialog->findChildren<DateField*>();
    ASSERT_EQ(fields.size(), 2);
    // Relies on the start field coming before the end field among the dialog's children.
    DateField* end = fields.at(1);
    EXPECT_EQ(start->button()->text(), "Mar 5, 2025");
    // isHidden() reads the button's own state and does not depend on its parents being on screen.
    EXPECT_FALSE(start->clearButton()->isHidden());
    EXPECT_EQ(end->button()->text(), "End Date");
    EXPECT_TRUE(end->clearButton()->isHidden());
    // The end's picker starts at the start date, and the other way round.
    EXPECT_EQ(end->firstDate(), QDate(2025, 3, 5));
    end->button()->click();
    DateRangePicker* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (picker = f.w.content<DateRangePicker>()) != nullptr; }));
    // A single day is picked in the start calendar, even when the field is the end date, so its
    // bound and its click are found there.
    EXPECT_EQ(picker->startCalendar()->minimumDate(), QDate(2025, 3, 5));
    Q_EMIT picker->startCalendar()->clicked(QDate(2025, 3, 9));
    picker->findChild<QPushButton*>("applyDatesButton")->click();
    ASSERT_TRUE(spinUntil([&] { return end->date() == QDate(2025, 3, 9); }));
    EXPECT_EQ(start->lastDate(), QDate(2025, 3, 9));
    // Pending dates are kept as ISO text, like the applied "2025-03-05", and not in the format
    // shown on the button.
    EXPECT_EQ(f.dialog->pendingValue("end_date"), "2025-03-09");
    start->clearButton()->click();
    EXPECT_FALSE(f.dialog->pending().contains("start_date"));
    EXPECT_EQ(end->firstDate(), QDate(2020, 1, 1));
}

// A choice may hold the layer open while it is carried out; a second choice meanwhile does nothing.
TEST(SearchablePickList, AChoiceCarriedOutWhileTheLayerStaysOpen)
{
    DialogWindow w;
    TenantServer t;
    auto o = tenantOptions();
    // Collects what whileChosen was given; a second entry would mean the second choice was carried
    // out too.
    QList<QVariant> carried;
    bool release = false;
    // This lambda does capture, and the coroutine reads release through the lambda object each
    // time it resumes. The stored lambda therefore has to live until the loop ends.
    o.whileChosen = [&carried, &release](SearchablePickList::Item item) -> QCoro::Task<void> {
        carried << item.value;
        // Waits in 20 ms steps without blocking the event loop, so the test can go on and set
        // release.
        while (!release) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(20);
            co_await nextTimeout(&timer);
        }
    };
    std::optional<std::optional<SearchablePickList::Item>> answer;
    fireAndForget([](auto* a, QCoro::Task<std::optional<SearchablePickList::Item>> task) -> QCoro::Task<void> {
        a->emplace(co_await std::move(task));
    }(&answer, SearchablePickList::pick(w.window.get(), t.loader(), o)), "test");
    ASSERT_TRUE(spinUntil([&] { return w.content<SearchablePickList>() != nullptr; }));
    auto* list = w.content<SearchablePickList>();
    // items() leaves out the "All" row, so index 1 is Baraka with value 2 and index 0 is Amina.
    Q_EMIT list->chosen(list->items().at(1));
    Q_EMIT list->chosen(list->items().at(0));
    // Several polls pass in 80 ms, so a layer that closed without waiting for whileChosen would be
    // gone by the check.
    spinFor(80);
    EXPECT_NE(w.top(), nullptr);
    EXPECT_EQ(carried, QList<QVariant>({QVariant(2)}));
    release = true;
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ((*answer)->value, QVariant(2));
    ASSERT_TRUE(spinUntil([&] { return w.top() == nullptr; }));
}

// setLoading() is called directly, so the look of the button is tested without a request. Both the
// icon and the enabled state have to come back when loading ends.
TEST(PickField, ABusyMarkInsteadOfTheArrowAndNoClicksWhileItsListLoads)
{
    DialogWindow w;
    TenantServer t;
    auto* field = new PickField("tenantField", "Tenant", t.loader(), tenantOptions(), w.window.get());
    // A child added to a window that is already shown stays hidden until shown itself, and the
    // spinner check below needs real visibility.
    field->show();
    EXPECT_FALSE(field->isLoading());
    EXPECT_FALSE(field->button()->icon().isNull());
    field->setLoading(true);
    EXPECT_TRUE(field->button()->icon().isNull());
    EXPECT_FALSE(field->button()->isEnabled()) << "no clicks while its list loads";
    bool spinnerShown = false;
    for (QWidget* child : field->findChildren<QWidget*>())
        spinnerShown = spinnerShown || (child->accessibleName() == "Loading" && child->isVisible());
    EXPECT_TRUE(spinnerShown);
    field->setLoading(false);
    EXPECT_FALSE(field->button()->icon().isNull());
    EXPECT_TRUE(field->button()->isEnabled());
}

// The accessible name is the field's label and not the placeholder on the button, and the clear
// name serves as both accessible name and tooltip.
TEST(DateField, ItsFormatEmptyTextAndClearName)
{
    DateField field("startDate", "Start date");
    field.setDateFormat("yyyy-MM-dd");
    field.setEmptyText("Select date");
    field.setClearName("Clear start date");
    EXPECT_EQ(field.button()->text(), QString("Select date"));
    EXPECT_EQ(field.button()->accessibleName(), QString("Start date"));
    field.setDate(QDate(2026, 4, 7));
    EXPECT_EQ(field.button()->text(), QString("2026-04-07"));
    EXPECT_EQ(field.clearButton()->accessibleName(), QString("Clear start date"));
    EXPECT_EQ(field.clearButton()->toolTip(), QString("Clear start date"));
}

// A row that cannot be picked shows (greyed, locked) but never answers; the
// others answer with their detail.
TEST(SearchablePickList, RowsThatCannotBePickedShowButNeverAnswer)
{
    TenantServer t;
    SearchablePickList::Options o = tenantOptions();
    o.initialsAvatars = true;
    // Without an "All" row the list lines up with setItems(): row 0 is Amina, row 1 the locked
    // Baraka.
    o.allLabel.clear();
    SearchablePickList list(t.loader(), o);
    // Fills the list without a load. The third value is the detail text, and the false at the end
    // makes the row unpickable.
    list.setItems({{"Amina", 1, "amina@x.ke"}, {"Baraka", 2, "Already a member", false}});
    QList<SearchablePickList::Item> chosen;
    QObject::connect(&list, &SearchablePickList::chosen, [&](const SearchablePickList::Item& i) { chosen << i; });
    QListWidget* rows = list.list();
    ASSERT_EQ(rows->count(), 2);
    QListWidgetItem* locked = rows->item(1);
    EXPECT_FALSE(locked->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(locked->icon().isNull());
    // Both signals are sent by hand, so the list's own handlers have to refuse the row; Qt's item
    // flags alone would not stop them.
    Q_EMIT rows->itemClicked(locked);
    Q_EMIT rows->itemActivated(locked);
    EXPECT_EQ(chosen.count(), 0);
    Q_EMIT rows->itemActivated(rows->item(0));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().value.toInt(), 1);
    EXPECT_EQ(chosen.first().detail, "amina@x.ke");
}
