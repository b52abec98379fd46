/*
 * Tests the pieces a list page is built from, with widgets in offscreen or real windows and, where
 * a list is involved, a fixture HTTP server behind it. In the tests that load data, a click or a
 * list call becomes a request, the answer lands in the PagedList, its rowsChanged signal fills a
 * table model, and the scaffold shows the outcome. BoundPage wires that chain together; it sends
 * no request until a test asks for one. Filters and search text travel the other way, from bars,
 * chips and sheets into the list's query. Much of the work finishes on the event loop, so the
 * checks spin until a condition holds instead of reading results at once.
 */
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"
#include "foundation/i18n/translations.h"
#include "foundation/list/paged_list.h"
#include "support/fixture_http_server.h"
#include "support/paged_ids.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/list/column_list_page.h"
#include "ui/list/column_table_model.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/filter_set.h"
#include "ui/list/filter_target.h"
#include "ui/list/register_bars.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/dialogs/modal_host.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The filters that go with a request. An empty status means no status filter, and the request then
// carries no "status" key at all.
struct Query {
    QString search;
    std::optional<QString> status;
    bool operator==(const Query&) const = default;
};
using Ids = PagedList<int, Query>;
using IdModel = ColumnTableModel<int>;

// Page `page` of three, `limit` ids each.
FixtureResponse idsAnswer(const RecordedRequest& r)
{
    // A missing parameter reads as 0, and a limit of 0 gives an answer without rows. Ids carry
    // their page: page 2 with limit 5 gives 201 to 205, so a test can tell from one id which page
    // it came from. Ids of neighbouring pages stay distinct up to a limit of 100.
    const int page = r.queryValue("page").toInt(), limit = r.queryValue("limit").toInt();
    QJsonArray rows;
    for (int i = 1; i <= limit; ++i)
        rows.append(QJsonObject{{"id", page * 100 + i}});
    // There are three pages at whatever limit is asked, so the total moves with it: 15 for a limit
    // of 5, 60 for a limit of 20.
    return FixtureResponse::json(200, QJsonObject{{"data", rows}, {"page", page}, {"total", 3 * limit}, {"totalPages", 3}});
}

// A list, its model and its scaffold in one shown window, served by the fixture server. Member
// order matters: http takes its base URL from server, so server must come first. The window is the
// last object held by value and so the first destroyed, which takes its child widgets down while
// the server and the HTTP helper still exist.
struct BoundPage {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    HttpHelper http{server.baseUrl()};
    QWidget window;
    Ids* list;
    IdModel* model;
    ListPageScaffold* page;
    QScrollArea* scroll = nullptr;

    explicit BoundPage(int width, bool outerScroll = false)
    {
        // The standing answer for the route. A test can queue another answer ahead of it with
        // enqueue.
        server.on("GET", "/ids", [](const RecordedRequest& r) { return idsAnswer(r); });
        list = statusIdsList<Query>(&http, "/ids", &window);
        IdModel::Column id;
        id.headerText = "ID";
        id.text = [](const int& v) { return QString::number(v); };
        model = new IdModel({id}, {}, &window);
        // When a further page is loaded below the first, 5 rows are in the model and 10 in the
        // list, and mid(5) hands over the last five as an append. An empty model, or a list no
        // longer than the model, takes the reset path. The model is the connection's context
        // object, so the connection ends with it.
        QObject::connect(list, &PagedListBase::rowsChanged, model, [this] {
            if (list->rows().size() > model->rowCount() && model->rowCount() > 0)
                model->appendRows(list->rows().mid(model->rowCount()));
            else
                model->setRows(list->rows());
        });
        ListPageScaffold::Options o;
        o.title = "Ids";
        // Puts a Clear Filters button in the header; it stays hidden while the list has no
        // filters.
        o.clearFilters = true;
        page = new ListPageScaffold(o, model, list);
        auto* column = new QVBoxLayout(&window);
        if (outerScroll) {
            scroll = new QScrollArea();
            // Lets the page take the viewport's width and grow beyond its height, so that the
            // outer area is the one that scrolls.
            scroll->setWidgetResizable(true);
            // The scroll area takes ownership of the page, and the window's layout in turn adopts
            // the scroll area.
            scroll->setWidget(page);
            column->addWidget(scroll);
            page->followOuterScroll(scroll);
        } else {
            column->addWidget(page);
        }
        // The low window of the scrolling case makes five cards overflow; the other case has room
        // to spare.
        window.resize(width, outerScroll ? 300 : 500);
        window.show();
        // ASSERT macros return from the enclosing function with a value and so cannot be used in a
        // constructor; EXPECT records the failure and goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A first load and a load of further rows are tracked apart, and a test has to wait out both
    // before it reads rows or counts requests.
    bool idle() const { return !list->state()->isLoading() && !list->state()->isLoadingMore(); }
};

TEST(ListPageScaffoldOnAPagedList, TheHeaderAndThePagerGoStraightToTheList)
{
    BoundPage p(1280);
    QToolButton* refresh = p.page->headerButton("refreshButton");
    // This is the first load: building the page did not start one.
    refresh->click();
    EXPECT_TRUE(refresh->property("spinning").toBool()); // turning until the list has settled
    // Waits for the button as well as the list, since the two need not settle in the same turn of
    // the event loop.
    ASSERT_TRUE(spinUntil([&] { return !refresh->property("spinning").toBool() && p.idle(); }));
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Rows);
    EXPECT_EQ(p.model->rowCount(), 5);

    QTest::mouseClick(p.page->pager()->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return p.list->state()->page() == 2 && p.idle(); }));
    // Page 2 starts at 2 * 100 + 1, so the rows were replaced, not added to page 1.
    EXPECT_EQ(p.model->row(0), 201);
    QComboBox* sizes = p.page->pager()->pageSizeBox();
    // QComboBox emits activated for a user's choice but not when code sets the index, so the test
    // emits the signal itself.
    Q_EMIT sizes->activated(sizes->findText("20"));
    ASSERT_TRUE(spinUntil([&] { return p.list->state()->limit() == 20 && p.idle(); }));
    // The list stood on page 2; a new page size starts again from page 1.
    EXPECT_EQ(p.server.lastRequest().queryValue("page"), "1");
    EXPECT_EQ(p.model->rowCount(), 20);

    // Clear Filters follows the list's filters and clears them.
    QToolButton* clear = p.page->headerButton("clearFiltersButton");
    EXPECT_FALSE(clear->isVisible());
    Query filtered;
    filtered.status = QStringLiteral("active");
    // The check below reads the button at once, so the load that carries the filter has to be over
    // by then.
    runTask(p.list->applyFilters(filtered));
    EXPECT_TRUE(clear->isVisible());
    clear->click();
    // The filters can be gone from the list before the reload is sent. Waiting for a last request
    // without the key proves that the server was asked again unfiltered.
    ASSERT_TRUE(spinUntil([&] { return !p.list->hasFilters() && p.idle() && !p.server.lastRequest().hasQueryKey("status"); }));
    EXPECT_FALSE(clear->isVisible());
}

TEST(ListPageScaffoldOnAPagedList, AFailedLoadOffersTryAgainWhichRepeatsIt)
{
    BoundPage p(1280);
    // The queued 500 answers the next request only. The one after it falls back to the standing
    // answer, which is why the retry succeeds without further setup.
    p.server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}));
    runTask(p.list->refresh());
    ASSERT_EQ(p.page->body(), ListPageScaffold::Body::Error);
    QTest::mouseClick(p.page->findChild<QPushButton*>("tryAgainButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return p.page->body() == ListPageScaffold::Body::Rows && p.idle(); }));
    // One failed load and one retry: the click sent the request exactly once, and nothing was
    // retried on its own.
    EXPECT_EQ(p.server.requestCount(), 2);
}

TEST(ListPageScaffoldOnAPagedList, InsideAPageThatScrollsAsAWholeMoreLoadsOnceTheEndComesIntoView)
{
    BoundPage p(400, true);
    runTask(p.list->refresh());
    // Five cards overfill the 300 px window: nothing more until the end is scrolled to.
    ASSERT_TRUE(spinUntil([&] { return p.scroll->verticalScrollBar()->maximum() > 0; }));
    // The page looks at the load-more row on a zero timer: one queued after it has run once it fires.
    bool looked = false;
    QTimer::singleShot(0, [&] { looked = true; });
    ASSERT_TRUE(spinUntil([&] { return looked; }));
    EXPECT_TRUE(p.idle());
    // Only the refresh has been sent, although further pages exist.
    EXPECT_EQ(p.server.requestCount(), 1);
    EXPECT_FALSE(p.page->cards()->verticalScrollBar()->isVisible()); // no scroll of its own
    // Reaching the bottom of the outer area is the trigger; no button is pressed.
    p.scroll->verticalScrollBar()->setValue(p.scroll->verticalScrollBar()->maximum());
    // At least 2, not exactly 2: if the end is still in view after the second page, a third may
    // follow before the test looks.
    ASSERT_TRUE(spinUntil([&] { return p.list->state()->page() >= 2 && p.idle(); }));
    // Reads the second request by its position, so a later third one does not disturb the check.
    EXPECT_EQ(p.server.requests().at(1).queryValue("page"), "2");
    // Row 5 is the first after the five of page 1, and 201 there shows that page 2 was added below
    // them.
    EXPECT_EQ(p.model->row(5), 201);
}

TEST(DelayedSearchField, SearchesOnceThePauseAfterTheLastChangeEnds)
{
    Durations d = Durations::current();
    // Shortens the pause so the test runs quickly, while leaving time to see that nothing is asked
    // during it.
    d.kit.listSearchDebounce = std::chrono::milliseconds(60);
    // The override holds as long as the guard lives. It is declared before the field, so it is in
    // force when the field is made and, locals being destroyed in reverse order, outlives it.
    auto guard = Durations::overrideForTesting(d);
    DelayedSearchField::Options o;
    o.placeholder = "Search";
    o.clearAtOnce = true;
    DelayedSearchField field(o);
    QStringList asked;
    int cleared = 0;
    QObject::connect(&field, &DelayedSearchField::searchRequested, [&](const QString& t) { asked << t; });
    QObject::connect(&field, &DelayedSearchField::cleared, [&] { ++cleared; });
    field.show();
    // Four keys in quick succession give one search with the final text, not one for each letter.
    QTest::keyClicks(&field, "wanj");
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringList{"wanj"});
    // A text set by code this way shows in the field but starts no pause, so the count of searches
    // stays at one.
    field.setTextQuietly("amina");
    EXPECT_FALSE(field.isPending()); // no search waits
    EXPECT_EQ(asked.size(), 1);
    // With clearAtOnce an emptied field is reported through cleared right away, and no search is
    // left waiting behind it.
    field.clear();
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(field.isPending());
    EXPECT_EQ(field.placeholderText(), "Search");
}

TEST(FilterSet, TheBarAndTheSheetShowAndChangeTheSameFilters)
{
    QWidget window;
    (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
    window.resize(400, 700);
    window.show();
    // The one place where the choice is kept. The bar and the sheet both read it through current
    // and write it through choose, which is what keeps them in agreement.
    std::optional<QString> status;
    int opened = 0;
    FilterSet set;
    FilterSet::Choice c;
    c.key = "status";
    c.label = "Status";
    c.barName = "Filter by Status";
    c.allText = "All Statuses";
    // Pairs of stored value and shown label; the value is what choose receives.
    c.options = [] { return QList<QPair<QString, QString>>{{"active", "Active"}, {"archived", "Archived"}}; };
    c.current = [&] { return status; };
    c.choose = [&](std::optional<QString> v) { status = v; };
    set.add(c);
    FilterSet::Opener o;
    o.key = "dateRange";
    o.label = o.barText = "Date Range";
    o.sheetText = "Select Date Range";
    o.icon = "calendar";
    // An empty text means no date is chosen, so the sheet's button falls back to sheetText.
    o.chosenText = [] { return QString(); };
    o.open = [&]() -> QCoro::Task<void> {
        ++opened;
        co_return;
    };
    set.add(o);

    const QList<QWidget*> bar = set.barControls(&window);
    ASSERT_EQ(bar.size(), 2);
    auto* box = qobject_cast<QComboBox*>(bar.at(0));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->objectName(), "statusBox");
    EXPECT_EQ(box->toolTip(), "Filter by Status");
    // Entry 0 is the "All Statuses" text, so the options start at 1 and index 2 is "archived".
    Q_EMIT box->activated(2);
    EXPECT_EQ(status, QString("archived"));
    qobject_cast<QPushButton*>(bar.at(1))->click();
    ASSERT_TRUE(spinUntil([&] { return opened == 1; }));
    // The bar's controls go before a sheet is opened, so what follows works from the set alone.
    qDeleteAll(bar);

    // The sheet starts from the same value and changes it the same way.
    fireAndForget(set.openSheet(&window, "statusSheet", true, [&] { status.reset(); }), "test");
    QComboBox* sheetBox = nullptr;
    // The sheet is built by a task, so its box may not exist yet; the predicate looks it up again
    // on each try and keeps the pointer.
    ASSERT_TRUE(spinUntil([&] { return (sheetBox = window.findChild<QComboBox*>("sheetStatusBox")) != nullptr; }));
    EXPECT_EQ(sheetBox->currentData().toString(), "archived");
    Q_EMIT sheetBox->activated(1);
    ASSERT_TRUE(spinUntil([&] { return status == QString("active"); }));
    fireAndForget(set.openSheet(&window, "statusSheet", true, [&] { status.reset(); }), "test");
    QPushButton* clearAll = nullptr;
    // Visibility is asked too, because a closed sheet's button may still hang under the window for
    // a while.
    ASSERT_TRUE(spinUntil([&] { return (clearAll = window.findChild<QPushButton*>("clearAllButton")) && clearAll->isVisible(); }));
    clearAll->click();
    ASSERT_TRUE(spinUntil([&] { return !status.has_value(); }));
    // The third argument decides whether the sheet offers Clear All; with false no callback is
    // needed.
    fireAndForget(set.openSheet(&window, "statusSheet", false, {}), "test");
    QPushButton* dates = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dates = window.findChild<QPushButton*>("sheetDateRangeButton")) && dates->isVisible(); }));
    // A button left over from the earlier sheet may still exist, so absent and hidden both count
    // as not offered.
    EXPECT_FALSE(window.findChild<QPushButton*>("clearAllButton") && window.findChild<QPushButton*>("clearAllButton")->isVisible());
    EXPECT_EQ(dates->text(), "Select Date Range");
    dates->click();
    // The bar's button made it 1 and the sheet's button makes it 2: both run the same open
    // function.
    ASSERT_TRUE(spinUntil([&] { return opened == 2; }));
}

TEST(FilterSet, ARedrawAfterALanguageSwitchKeepsTheNewLanguage)
{
    Translations::setCurrentLocale(QStringLiteral("en_US"));
    FilterSet set;
    FilterSet::Choice trade;
    trade.key = "trade";
    // The texts are given once, while en_US is current, yet refresh has to bring them out in
    // whichever language is current later.
    trade.label = trKey("trade");
    trade.allText = trKey("all_trades");
    trade.options = [] { return QList<QPair<QString, QString>>{{"Plumbing", trKey("Plumbing")}}; };
    trade.current = [] { return std::optional<QString>(); };
    set.add(trade);
    QWidget owner;
    const QList<QWidget*> bar = set.barControls(&owner);
    // Puts the control under the owner, which then deletes it and is also the widget handed to
    // refresh.
    for (QWidget* w : bar)
        w->setParent(&owner);
    const QList<QPushButton*> chips = set.chips(&owner);
    for (QPushButton* chip : chips)
        chip->setParent(&owner);
    auto* box = qobject_cast<QComboBox*>(bar.value(0));
    ASSERT_TRUE(box && chips.size() == 1);
    EXPECT_EQ(box->itemText(0), trKey("all_trades"));
    // The page's redraw after a switch (a query or a pick-list changed) keeps the new language.
    Translations::setCurrentLocale(QStringLiteral("sw_KE"));
    // Read while sw_KE is current, these are the texts that the redraw must produce.
    const QString swahili = trKey("all_trades"), heading = trKey("trade");
    set.refresh(&owner);
    EXPECT_EQ(box->itemText(0), swahili);
    EXPECT_EQ(chips.first()->text().trimmed(), heading);
    // Goes back to English for the comparison below, which also leaves the locale as the test set
    // it at the start.
    Translations::setCurrentLocale(QStringLiteral("en_US"));
    // Without this check the test would prove nothing if both languages had the same text: the box
    // would match even when it had not changed.
    EXPECT_NE(swahili, trKey("all_trades"));
}

// A register that words its bars its own way: its captions and resets, the
// drop-downs hinting their "All" text, a chip handing its choice to the page,
// and an emptied field reported at once.
TEST(RegisterBars, ARegisterWordsItsBarsAndOpensItsOwnSheets)
{
    BoundPage p(1280);
    runTask(p.list->refresh());
    FilterSet set;
    FilterSet::Choice status;
    status.key = "status";
    status.label = status.barName = "Estado";
    status.allText = "Todos";
    status.options = [] { return QList<QPair<QString, QString>>{{"active", "Active"}, {"archived", "Archived"}}; };
    status.chipText = [](const QString& v) { return v == "active" ? QString("Active") : v; };
    // Ties the choice to the status member of the list's query. The choice itself has no current
    // or choose function; picking an entry goes to the list and sends a request.
    set.add(FilterSet::ofQuery(p.list, &Query::status, status));
    RegisterBars::Options o;
    o.wideSearch.objectName = "idSearch";
    o.wideSearch.clearAtOnce = true;
    // Copied after clearAtOnce is set, so both fields report an emptied text at once; then only
    // the object name is changed.
    o.narrowSearch = o.wideSearch;
    o.narrowSearch.objectName = "idSearchNarrow";
    o.searchCaption = "Buscar";
    o.resetText = "Limpiar";
    o.resetChipText = "limpiar";
    o.resetName = "idReset";
    o.resetChipName = "idResetChip";
    o.boxHint.clear();
    QStringList opened;
    // Takes the chip's click away from the built-in sheet; the test just notes which choice was
    // asked for.
    o.openChoice = [&](const FilterSet::Choice& c) { opened << c.key; };
    auto* bars = new RegisterBars(p.page, set, o);
    // A filter can change in the list without the bars being touched, so they are told to redraw
    // whenever the query does.
    QObject::connect(p.list, &PagedListBase::queryChanged, bars, &RegisterBars::refresh);
    int cleared = 0;
    QObject::connect(bars, &RegisterBars::searchCleared, [&] { ++cleared; });

    QStringList labels;
    for (auto* l : p.page->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("Buscar") && labels.contains("Estado")) << labels.join(", ").toStdString();
    EXPECT_EQ(p.page->findChild<QPushButton*>("idReset")->text(), "Limpiar");
    QComboBox* box = bars->box("status");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->placeholderText(), "Todos");
    Q_EMIT box->activated(1);
    ASSERT_TRUE(spinUntil([&] { return p.idle() && p.server.lastRequest().queryValue("status") == "active"; }));

    p.window.resize(800, 500);
    // 800 px is below the width at which the page turns wide, so the chips take over from the
    // drop-downs.
    ASSERT_TRUE(spinUntil([&] { return !p.page->isWide(); }));
    EXPECT_TRUE(p.page->findChild<QPushButton*>("idResetChip")->text().contains("limpiar"));
    QPushButton* chip = bars->chip("status");
    ASSERT_TRUE(chip && chip->isVisible());
    EXPECT_TRUE(chip->text().contains("Active"));
    chip->click();
    EXPECT_EQ(opened, QStringList{"status"}); // the page's own sheet, not the kit's
    // No dialog lies over the window, which confirms that openChoice replaced the built-in sheet
    // rather than preceding it.
    EXPECT_EQ(ModalHost::topDialog(&p.window), nullptr);

    QTest::keyClicks(bars->narrowSearch(), "ab");
    // The text typed in the narrow field is in the hidden wide one at once, before any pause has
    // ended.
    EXPECT_EQ(bars->wideSearch()->text(), "ab");
    bars->narrowSearch()->clear();
    // Two fields are emptied together, but the page hears of it once.
    EXPECT_EQ(cleared, 1);
}

// The bars keep the empty state and the bar's Reset in step with the search text on show and the filters.
TEST(RegisterBars, FollowsTheSearchTextAndTheFiltersInTheEmptyStateAndTheReset)
{
    BoundPage p(1280);
    FilterSet set;
    set.add(FilterSet::ofQuery(p.list, &Query::status,
                               {.key = "status", .label = "Status", .barName = "Status", .allText = "All",
                                .options = [] { return QList<QPair<QString, QString>>{{"active", "Active"}}; }}));
    RegisterBars::Options o;
    o.resetName = "idReset";
    auto* bars = new RegisterBars(p.page, set, o);
    // The texts depend on the search alone: with search text on show the search title is used,
    // while a filter by itself leaves the plain empty texts. resetWhileSet shows the Reset for
    // either of them and hides it when neither is set.
    bars->follow(p.list, {.emptyTitle = "No ids", .emptyMessage = "Add one", .searchTitle = "No ids match",
                          .emptyIcon = "users", .searchIcon = "search", .resetWhileSet = true});
    auto* reset = p.page->findChild<QPushButton*>("idReset");
    const auto emptyTexts = [&] {
        QStringList out;
        // isHidden asks whether the label itself was hidden. isVisible would also depend on its
        // parents, and so on whether the panel is on screen.
        for (const QLabel* l : p.page->emptyPanel()->findChildren<QLabel*>())
            if (!l->isHidden() && !l->text().isEmpty())
                out << l->text();
        return out;
    };
    // The last case repeats the first, to show that texts and button go back once search and
    // filter are gone.
    const struct {
        QString typed;
        std::optional<QString> status;
        bool resetShown;
        QStringList texts;
    } cases[] = {
        {"", std::nullopt, false, {"No ids", "Add one"}},
        {"ab", std::nullopt, true, {"No ids match"}},
        {"", QString("active"), true, {"No ids", "Add one"}},
        {"", std::nullopt, false, {"No ids", "Add one"}},
    };
    for (const auto& c : cases) {
        Query q = p.list->query();
        q.status = c.status;
        p.list->storeFilters(q);
        // Emitted by hand so that the bars, which follow this signal, redraw before the checks
        // below.
        Q_EMIT p.list->queryChanged();
        bars->wideSearch()->setText(c.typed);
        // True as soon as text is on show, without waiting for the search to be sent.
        EXPECT_EQ(bars->searching(), !c.typed.isEmpty());
        EXPECT_EQ(!reset->isHidden(), c.resetShown) << c.typed.toStdString();
        EXPECT_EQ(emptyTexts(), c.texts) << c.typed.toStdString();
        EXPECT_EQ(bars->box("status")->currentIndex(), c.status ? 1 : 0) << "the choices follow the query";
    }
}

// A page on ColumnListPage shows its list's rows with the least change: a next page is appended.
TEST(ColumnListPage, FollowsItsListsRows)
{
    // The smallest page on ColumnListPage: one column, no row actions, and a list to follow.
    struct IdsPage : ColumnListPage<int> {
        explicit IdsPage(Ids* list)
            : ColumnListPage("idsPage", {IdModel::Column{.headerText = "ID", .text = [](const int& v) { return QString::number(v); }}},
                             {}, nullptr)
        {
            // Following also takes over the rows the list holds already, so a page made after a
            // load does not start empty.
            followRows(list);
        }
        void rowAction(const int&, const QString&) override {}
    };
    BoundPage p(1280);
    runTask(p.list->refresh());
    IdsPage page(p.list);
    EXPECT_EQ(page.objectName(), "idsPage");
    EXPECT_EQ(page.model()->rows(), p.list->rows()) << "the rows held when the page is made";
    // Both spies are set up after the page is made, so its first filling is not counted.
    QSignalSpy resets(page.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(page.model(), &QAbstractItemModel::rowsInserted);
    runTask(p.list->loadMore());
    EXPECT_EQ(page.model()->rows(), p.list->rows());
    // One insertion and no reset: the five new rows go below the old ones, and views keep their
    // selection and place.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    // Jumping to a page replaces the rows instead of extending them, so this time a reset is
    // right.
    runTask(p.list->showPage(3));
    EXPECT_EQ(page.model()->rows(), p.list->rows());
    EXPECT_EQ(resets.count(), 1);
}

TEST(ListPageScaffold, AFloatingPrimaryButtonMayStayOnDesktopWidthsToo)
{
    QWidget window;
    // A bare state is enough for the scaffold: no list and no server stand behind this page.
    PagedListState state;
    IdModel model({}, {});
    ListPageScaffold::Options o;
    o.primaryText = "Add Id";
    o.floatingPrimary = true;
    o.floatingOnWide = true;
    auto* page = new ListPageScaffold(o, &model, &state);
    (new QVBoxLayout(&window))->addWidget(page);
    int asked = 0;
    QObject::connect(page, &ListPageScaffold::primaryRequested, [&] { ++asked; });
    // Goes from wide to narrow and back, so the buttons are checked after a switch in either
    // direction.
    for (const auto& [width, wide] : QList<QPair<int, bool>>{{1280, true}, {800, false}, {1280, true}}) {
        SCOPED_TRACE(width);
        window.resize(width, 600);
        window.show();
        ASSERT_TRUE(spinUntil([&] { return page->isWide() == wide; }));
        EXPECT_TRUE(page->floatingButton()->isVisible());
        // The ordinary primary button belongs to the wide layout; the floating one is there on
        // both.
        EXPECT_EQ(page->primaryButton()->isVisible(), wide);
    }
    // At the bottom right, over the rows.
    ASSERT_TRUE(spinUntil([&] { return page->floatingButton()->geometry().right() > page->width() - 40; }));
    page->floatingButton()->click();
    EXPECT_EQ(asked, 1);
}

} // namespace

namespace {
using NameModel = ColumnTableModel<QString>;
}

// The narrow cards grouped by letter: headers before their groups, a card's
// action reaches its row, the index jumps, and the row chosen on one width is
// chosen on the other.
TEST(ListPageScaffoldGroupedCards, LettersHeadTheirGroupsAndTheChosenRowCrossesWidths)
{
    QWidget window;
    PagedListState state;
    NameModel::Column name;
    name.headerText = "NAME";
    name.text = [](const QString& n) { return n; };
    // Trimming turns the " " row into an empty card title, seen as the last entry of the expected
    // list.
    name.cardText = [](const QString& n) { return n.trimmed(); };
    NameModel::Column kind{.headerText = "KIND"};
    // Gives text for names starting with Z only, so one card has an extra line and the others have
    // none.
    kind.text = [](const QString& n) { return n.startsWith('Z') ? QString("Last") : QString(); };
    auto* model = new NameModel({name, kind}, [](const QString&) { return QList<RowAction>{{"open", "Open"}}; }, &window);
    // Rows keep this order in the model: Zeta 0, amani 1, Baraka 2, the blank 3, Bahati 4. Only
    // the cards are sorted and grouped, so an entry's number on the cards differs from its row
    // here.
    model->setRows({"Zeta", "amani", "Baraka", " ", "Bahati"});
    ListPageScaffold::Options o;
    o.title = "People";
    auto* page = new ListPageScaffold(o, model, &state);
    page->groupCards([model](int row) { return model->row(row); }, {});
    (new QVBoxLayout(&window))->addWidget(page);
    // With no list to do it, the test plays a load by hand: begin hands out the load, and
    // succeedWithTotals settles that same one.
    const PagedListState::Load load = state.begin(1, 5);
    state.succeedWithTotals(load, PageTotals{1, 5, 1});
    window.resize(600, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(page->isWide());
    GroupedRowsModel* groups = page->groupedRows();
    QStringList shown;
    // Headers and cards share one flat list of entries; brackets mark the headers in the result.
    for (int entry = 0; entry < groups->rowCount(); ++entry)
        shown << (groups->data(groups->index(entry, 0), GroupedRowsModel::HeaderRole).toBool()
                      ? "[" + groups->index(entry, 0).data().toString() + "]"
                      : PersonCardDelegate::titleOf(groups->index(entry, 0)));
    // Case is ignored for the letter, so amani stands under A. Names are sorted within a group,
    // Bahati before Baraka, and a name without a letter goes under # at the end. Four headers and
    // five rows make nine entries.
    EXPECT_EQ(shown, (QStringList{"[A]", "amani", "[B]", "Bahati", "Baraka", "[Z]", "Zeta", "[#]", ""}));
    // A card's lines are the other card columns' non-empty texts.
    EXPECT_EQ(PersonCardDelegate::linesOf(groups->index(groups->entryOf(0), 0)), QStringList{"Last"});
    EXPECT_TRUE(PersonCardDelegate::linesOf(groups->index(groups->entryOf(1), 0)).isEmpty());
    EXPECT_TRUE(page->cards()->isVisible());

    // Headers have no action; a card's action reaches its row of the list model.
    QList<int> asked;
    // Hears of the model's row numbers, not of the entry numbers on the cards.
    QObject::connect(model, &ColumnModelBase::rowActionRequested, &window, [&](int row, const QString&) { asked << row; });
    EXPECT_TRUE(groups->rowActions(0).isEmpty());
    // Clicks the header "[A]" first; had it acted, its number would stand in asked before the 2.
    QTest::mouseClick(page->cards()->viewport(), Qt::LeftButton, {}, page->cards()->visualRect(groups->index(0, 0)).center());
    QTest::mouseClick(page->cards()->viewport(), Qt::LeftButton, {},
                      page->cards()->visualRect(groups->index(groups->entryOf(2), 0)).center());
    // Baraka is entry 4 on the cards but row 2 in the model, so the entry was translated.
    EXPECT_EQ(asked, QList<int>{2});

    // Letters that head a group are buttons; the others only marks.
    for (const char* letter : {"A", "B", "Z", "#"})
        EXPECT_NE(page->indexBar()->findChild<QToolButton*>(QString("indexLetter_") + letter), nullptr) << letter;
    EXPECT_EQ(page->indexBar()->findChild<QToolButton*>("indexLetter_Q"), nullptr);

    // The row chosen on the cards is the table's on a wide window, and back.
    page->cards()->setCurrentIndex(groups->index(groups->entryOf(2), 0));
    window.resize(1280, 700);
    ASSERT_TRUE(spinUntil([&] { return page->isWide(); }));
    // The table shows the model unsorted, so Baraka is at row 2 there.
    EXPECT_EQ(page->table()->currentIndex().row(), 2);
    page->table()->setCurrentIndex(model->index(0, 0));
    window.resize(600, 700);
    ASSERT_TRUE(spinUntil([&] { return !page->isWide(); }));
    // Zeta sits at entry 6 on the cards; rowOf takes that back to row 0.
    EXPECT_EQ(groups->rowOf(page->cards()->currentIndex().row()), 0);
    // New rows are grouped again.
    model->setRows({"Zeta", "amani", "Baraka", " ", "Bahati", "Amina"});
    // Six names and still four headers, since Amina joins the group of A.
    EXPECT_EQ(groups->entries().size(), 10);
}

TEST(SearchFieldPair, BothFieldsShowOneTextFollowTheListAndClearThroughThePage)
{
    BoundPage p(1280);
    QStringList searched;
    QList<DelayedSearchField*> cleared;
    const SearchFieldPair fields = searchFieldPair<Ids>(
        p.list, {.placeholder = "Search ids...", .objectName = "idsSearch"}, "idsNarrowSearch", "Search ids",
        [&searched, list = p.list](QString text) {
            // Noted before text is moved into the list's search. Searches that start in the fields
            // come through here; a call to the list itself does not.
            searched << text;
            return list->search(std::move(text));
        },
        [&cleared](DelayedSearchField* field) { cleared << field; });
    auto* row = new QHBoxLayout();
    row->addWidget(fields.wide);
    row->addWidget(fields.narrow);
    // The cast holds because BoundPage gave the window a QVBoxLayout. The fields must be in the
    // shown window to take focus and keys.
    static_cast<QVBoxLayout*>(p.window.layout())->addLayout(row);
    EXPECT_EQ(fields.wide->objectName(), "idsSearch");
    EXPECT_EQ(fields.narrow->objectName(), "idsNarrowSearch");
    for (DelayedSearchField* field : {fields.wide, fields.narrow})
        EXPECT_EQ(field->accessibleName(), "Search ids");

    // What is typed in one shows in the other, and only the typed one searches.
    fields.wide->setFocus();
    QTest::keyClicks(fields.wide, "12");
    EXPECT_EQ(fields.narrow->text(), "12");
    ASSERT_TRUE(spinUntil([&] { return p.list->searchText() == "12" && p.idle(); }));
    // Time for a second search to turn up, should the mirrored field start one of its own.
    spinFor(50);
    EXPECT_EQ(searched, QStringList{"12"});

    // A search set elsewhere shows in both; it is not asked again.
    fields.wide->clearFocus();
    // Goes straight to the list, past the recording function, so a "7" in searched could come only
    // from a field that took the new text for typing.
    fireAndForget(p.list->search("7"), "test");
    ASSERT_TRUE(spinUntil([&] { return fields.wide->text() == "7" && fields.narrow->text() == "7"; }));
    ASSERT_TRUE(spinUntil([&] { return p.idle(); }));
    spinFor(50);
    EXPECT_EQ(searched, QStringList{"12"});

    // Each clear mark reports its own field.
    fields.narrow->findChild<QAction*>("searchClearAction")->trigger();
    fields.wide->findChild<QAction*>("searchClearAction")->trigger();
    // The order is that of the two triggers, so each mark passed on its own field though both show
    // one text.
    EXPECT_EQ(cleared, (QList<DelayedSearchField*>{fields.narrow, fields.wide}));
    EXPECT_TRUE(fields.wide->text().isEmpty());
}

TEST(SizedDraftSheet, AppliesTheDraftSizeWithTheFiltersOrTheFiltersAlone)
{
    BoundPage p(400);
    ASSERT_TRUE(spinUntil([&] { return p.idle(); }));
    // Declares the sheet's fields for whatever target and size functions it is given. The sheet
    // can thus hand in its draft, and the list is left alone until Apply.
    const std::function<FilterSet(FilterTarget<Query>, std::function<int()>, std::function<void(int)>)> declared =
        [](FilterTarget<Query> target, std::function<int()> size, std::function<void(int)> choose) {
            FilterSet set;
            set.add(target.choice(&Query::status, {.key = "status", .label = "Status", .allText = "All Statuses",
                                                   .options = [] { return QList<QPair<QString, QString>>{{"open", "Open"}, {"closed", "Closed"}}; }}));
            set.add(FilterSet::pageSizeField("rowsBox", "Rows per page", {5, 10, 20}, std::move(size), std::move(choose)));
            return set;
        };
    FilterSet::SheetOptions sheet{.objectName = "sizedSheet", .applyText = "Apply"};
    auto open = [&] {
        // Not waited for: the test has to work the sheet while it is open.
        fireAndForget(openSizedDraftSheet<int, Query>(&p.window, p.list, declared, sheet, [] {}), "test");
        return spinUntil([&] { return p.window.findChild<QPushButton*>("applyButton") != nullptr; });
    };
    auto choose = [&](const char* name, const QVariant& value) {
        // Looks below the sheet, so a box of the same name elsewhere in the window is not picked
        // up.
        auto* box = p.window.findChild<QWidget*>("sizedSheet")->findChild<QComboBox*>(name);
        // Inside a lambda, ASSERT leaves the lambda and not the test, and it needs a void return
        // type.
        ASSERT_NE(box, nullptr) << name;
        // Finds the entry by its stored value, so the test does not depend on whether an "All"
        // entry comes first.
        Q_EMIT box->activated(box->findData(value));
    };
    auto lastQuery = [&](const char* key) { return p.server.lastRequest().queryValue(key); };

    // The choices wait in the sheet; Apply loads page 1 at the new size with them.
    ASSERT_TRUE(open());
    // The count so far, against which both the waiting draft and the effect of Apply are measured.
    const qsizetype before = p.server.requests().size();
    choose("sheetStatusBox", "open");
    choose("rowsBox", 10);
    // Gives a request sent too early the time to show up.
    spinFor(50);
    EXPECT_EQ(p.server.requests().size(), before);
    EXPECT_EQ(p.list->state()->pageSize(), 5);
    p.window.findChild<QPushButton*>("applyButton")->click();
    ASSERT_TRUE(spinUntil([&] { return p.list->state()->pageSize() == 10 && p.idle() && p.server.requests().size() > before; }));
    EXPECT_EQ(p.list->query().status, QString("open"));
    EXPECT_EQ(lastQuery("limit"), "10");
    EXPECT_EQ(lastQuery("status"), "open");
    EXPECT_EQ(lastQuery("page"), "1");

    // The size in force: only the filters apply.
    ASSERT_TRUE(spinUntil([&] { return p.window.findChild<QWidget*>("sizedSheet") == nullptr; }));
    ASSERT_TRUE(open());
    choose("sheetStatusBox", "closed");
    p.window.findChild<QPushButton*>("applyButton")->click();
    ASSERT_TRUE(spinUntil([&] { return p.list->query().status == QString("closed") && p.idle(); }));
    // The size from the first Apply is still in force, and a filter on its own leaves it at 10.
    EXPECT_EQ(lastQuery("limit"), "10");
    EXPECT_EQ(lastQuery("status"), "closed");
}
