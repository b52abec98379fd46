#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"
#include "foundation/i18n/translations.h"
#include "foundation/list/paged_list.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/list/column_table_model.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/filter_set.h"
#include "ui/list/register_bars.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/dialogs/modal_host.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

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
    const int page = r.queryValue("page").toInt(), limit = r.queryValue("limit").toInt();
    QJsonArray rows;
    for (int i = 1; i <= limit; ++i)
        rows.append(QJsonObject{{"id", page * 100 + i}});
    return FixtureResponse::json(200, QJsonObject{{"data", rows}, {"page", page}, {"total", 3 * limit}, {"totalPages", 3}});
}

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
        server.on("GET", "/ids", [](const RecordedRequest& r) { return idsAnswer(r); });
        HttpHelper* h = &http;
        Ids::Fetch fetch = [h](Query q, int page, int limit) -> QCoro::Task<FetchedPage<int>> {
            QueryParams params{{"page", page}, {"limit", limit}};
            if (q.status)
                params.append({"status", *q.status});
            const HttpResponse response = co_await h->get("/ids", params);
            const envelope::Page answer = envelope::page(ApiResponseHandler::handleApiResponse(response));
            FetchedPage<int> out;
            for (const QJsonObject& o : answer.items)
                out.rows.append(o.value("id").toInt());
            out.totals = PageTotals::of(answer);
            co_return out;
        };
        Ids::Options options;
        options.tag = "test";
        list = new Ids(options, fetch, &window);
        IdModel::Column id;
        id.headerText = "ID";
        id.text = [](const int& v) { return QString::number(v); };
        model = new IdModel({id}, {}, &window);
        QObject::connect(list, &PagedListBase::rowsChanged, model, [this] {
            if (list->rows().size() > model->rowCount() && model->rowCount() > 0)
                model->appendRows(list->rows().mid(model->rowCount()));
            else
                model->setRows(list->rows());
        });
        ListPageScaffold::Options o;
        o.title = "Ids";
        o.clearFilters = true;
        page = new ListPageScaffold(o, model, list);
        auto* column = new QVBoxLayout(&window);
        if (outerScroll) {
            scroll = new QScrollArea();
            scroll->setWidgetResizable(true);
            scroll->setWidget(page);
            column->addWidget(scroll);
            page->followOuterScroll(scroll);
        } else {
            column->addWidget(page);
        }
        window.resize(width, outerScroll ? 300 : 500);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    bool idle() const { return !list->state()->isLoading() && !list->state()->isLoadingMore(); }
};

TEST(ListPageScaffoldOnAPagedList, TheHeaderAndThePagerGoStraightToTheList)
{
    BoundPage p(1280);
    QToolButton* refresh = p.page->headerButton("refreshButton");
    refresh->click();
    EXPECT_TRUE(refresh->property("spinning").toBool()); // turning until the list has settled
    ASSERT_TRUE(spinUntil([&] { return !refresh->property("spinning").toBool() && p.idle(); }));
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Rows);
    EXPECT_EQ(p.model->rowCount(), 5);

    QTest::mouseClick(p.page->pager()->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return p.list->state()->page() == 2 && p.idle(); }));
    EXPECT_EQ(p.model->row(0), 201);
    QComboBox* sizes = p.page->pager()->pageSizeBox();
    Q_EMIT sizes->activated(sizes->findText("20"));
    ASSERT_TRUE(spinUntil([&] { return p.list->state()->limit() == 20 && p.idle(); }));
    EXPECT_EQ(p.server.lastRequest().queryValue("page"), "1");
    EXPECT_EQ(p.model->rowCount(), 20);

    // Clear Filters follows the list's filters and clears them.
    QToolButton* clear = p.page->headerButton("clearFiltersButton");
    EXPECT_FALSE(clear->isVisible());
    Query filtered;
    filtered.status = QStringLiteral("active");
    runTask(p.list->applyFilters(filtered));
    EXPECT_TRUE(clear->isVisible());
    clear->click();
    ASSERT_TRUE(spinUntil([&] { return !p.list->hasFilters() && p.idle() && !p.server.lastRequest().hasQueryKey("status"); }));
    EXPECT_FALSE(clear->isVisible());
}

TEST(ListPageScaffoldOnAPagedList, AFailedLoadOffersTryAgainWhichRepeatsIt)
{
    BoundPage p(1280);
    p.server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}));
    runTask(p.list->refresh());
    ASSERT_EQ(p.page->body(), ListPageScaffold::Body::Error);
    QTest::mouseClick(p.page->findChild<QPushButton*>("tryAgainButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return p.page->body() == ListPageScaffold::Body::Rows && p.idle(); }));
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
    EXPECT_EQ(p.server.requestCount(), 1);
    EXPECT_FALSE(p.page->cards()->verticalScrollBar()->isVisible()); // no scroll of its own
    p.scroll->verticalScrollBar()->setValue(p.scroll->verticalScrollBar()->maximum());
    ASSERT_TRUE(spinUntil([&] { return p.list->state()->page() >= 2 && p.idle(); }));
    EXPECT_EQ(p.server.requests().at(1).queryValue("page"), "2");
    EXPECT_EQ(p.model->row(5), 201);
}

TEST(DelayedSearchField, SearchesOnceThePauseAfterTheLastChangeEnds)
{
    Durations d = Durations::current();
    d.kit.listSearchDebounce = std::chrono::milliseconds(60);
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
    QTest::keyClicks(&field, "wanj");
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringList{"wanj"});
    field.setTextQuietly("amina");
    EXPECT_FALSE(field.isPending()); // no search waits
    EXPECT_EQ(asked.size(), 1);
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
    std::optional<QString> status;
    int opened = 0;
    FilterSet set;
    FilterSet::Choice c;
    c.key = "status";
    c.label = "Status";
    c.barName = "Filter by Status";
    c.allText = "All Statuses";
    c.options = [] { return QList<QPair<QString, QString>>{{"active", "Active"}, {"archived", "Archived"}}; };
    c.current = [&] { return status; };
    c.choose = [&](std::optional<QString> v) { status = v; };
    set.add(c);
    FilterSet::Opener o;
    o.key = "dateRange";
    o.label = o.barText = "Date Range";
    o.sheetText = "Select Date Range";
    o.icon = "calendar";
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
    Q_EMIT box->activated(2);
    EXPECT_EQ(status, QString("archived"));
    qobject_cast<QPushButton*>(bar.at(1))->click();
    ASSERT_TRUE(spinUntil([&] { return opened == 1; }));
    qDeleteAll(bar);

    // The sheet starts from the same value and changes it the same way.
    fireAndForget(set.openSheet(&window, "statusSheet", true, [&] { status.reset(); }), "test");
    QComboBox* sheetBox = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheetBox = window.findChild<QComboBox*>("sheetStatusBox")) != nullptr; }));
    EXPECT_EQ(sheetBox->currentData().toString(), "archived");
    Q_EMIT sheetBox->activated(1);
    ASSERT_TRUE(spinUntil([&] { return status == QString("active"); }));
    fireAndForget(set.openSheet(&window, "statusSheet", true, [&] { status.reset(); }), "test");
    QPushButton* clearAll = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (clearAll = window.findChild<QPushButton*>("clearAllButton")) && clearAll->isVisible(); }));
    clearAll->click();
    ASSERT_TRUE(spinUntil([&] { return !status.has_value(); }));
    fireAndForget(set.openSheet(&window, "statusSheet", false, {}), "test");
    QPushButton* dates = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dates = window.findChild<QPushButton*>("sheetDateRangeButton")) && dates->isVisible(); }));
    EXPECT_FALSE(window.findChild<QPushButton*>("clearAllButton") && window.findChild<QPushButton*>("clearAllButton")->isVisible());
    EXPECT_EQ(dates->text(), "Select Date Range");
    dates->click();
    ASSERT_TRUE(spinUntil([&] { return opened == 2; }));
}

TEST(FilterSet, ARedrawAfterALanguageSwitchKeepsTheNewLanguage)
{
    Translations::setCurrentLocale(QStringLiteral("en_US"));
    FilterSet set;
    FilterSet::Choice trade;
    trade.key = "trade";
    trade.label = trKey("trade");
    trade.allText = trKey("all_trades");
    trade.options = [] { return QList<QPair<QString, QString>>{{"Plumbing", trKey("Plumbing")}}; };
    trade.current = [] { return std::optional<QString>(); };
    set.add(trade);
    QWidget owner;
    const QList<QWidget*> bar = set.barControls(&owner);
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
    const QString swahili = trKey("all_trades"), heading = trKey("trade");
    set.refresh(&owner);
    EXPECT_EQ(box->itemText(0), swahili);
    EXPECT_EQ(chips.first()->text().trimmed(), heading);
    Translations::setCurrentLocale(QStringLiteral("en_US"));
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
    set.add(FilterSet::ofQuery(p.list, &Query::status, status));
    RegisterBars::Options o;
    o.wideSearch.objectName = "idSearch";
    o.wideSearch.clearAtOnce = true;
    o.narrowSearch = o.wideSearch;
    o.narrowSearch.objectName = "idSearchNarrow";
    o.searchCaption = "Buscar";
    o.resetText = "Limpiar";
    o.resetChipText = "limpiar";
    o.resetName = "idReset";
    o.resetChipName = "idResetChip";
    o.boxHint.clear();
    QStringList opened;
    o.openChoice = [&](const FilterSet::Choice& c) { opened << c.key; };
    auto* bars = new RegisterBars(p.page, set, o);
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
    ASSERT_TRUE(spinUntil([&] { return !p.page->isWide(); }));
    EXPECT_TRUE(p.page->findChild<QPushButton*>("idResetChip")->text().contains("limpiar"));
    QPushButton* chip = bars->chip("status");
    ASSERT_TRUE(chip && chip->isVisible());
    EXPECT_TRUE(chip->text().contains("Active"));
    chip->click();
    EXPECT_EQ(opened, QStringList{"status"}); // the page's own sheet, not the kit's
    EXPECT_EQ(ModalHost::topDialog(&p.window), nullptr);

    QTest::keyClicks(bars->narrowSearch(), "ab");
    EXPECT_EQ(bars->wideSearch()->text(), "ab");
    bars->narrowSearch()->clear();
    EXPECT_EQ(cleared, 1);
}

TEST(ListPageScaffold, AFloatingPrimaryButtonMayStayOnDesktopWidthsToo)
{
    QWidget window;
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
    for (const auto& [width, wide] : QList<QPair<int, bool>>{{1280, true}, {800, false}, {1280, true}}) {
        SCOPED_TRACE(width);
        window.resize(width, 600);
        window.show();
        ASSERT_TRUE(spinUntil([&] { return page->isWide() == wide; }));
        EXPECT_TRUE(page->floatingButton()->isVisible());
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
    name.cardText = [](const QString& n) { return n.trimmed(); };
    NameModel::Column kind{.headerText = "KIND"};
    kind.text = [](const QString& n) { return n.startsWith('Z') ? QString("Last") : QString(); };
    auto* model = new NameModel({name, kind}, [](const QString&) { return QList<RowAction>{{"open", "Open"}}; }, &window);
    model->setRows({"Zeta", "amani", "Baraka", " ", "Bahati"});
    ListPageScaffold::Options o;
    o.title = "People";
    auto* page = new ListPageScaffold(o, model, &state);
    page->groupCards([model](int row) { return model->row(row); }, {});
    (new QVBoxLayout(&window))->addWidget(page);
    const PagedListState::Load load = state.begin(1, 5);
    state.succeedWithTotals(load, PageTotals{1, 5, 1});
    window.resize(600, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(page->isWide());
    GroupedRowsModel* groups = page->groupedRows();
    QStringList shown;
    for (int entry = 0; entry < groups->rowCount(); ++entry)
        shown << (groups->data(groups->index(entry, 0), GroupedRowsModel::HeaderRole).toBool()
                      ? "[" + groups->index(entry, 0).data().toString() + "]"
                      : PersonCardDelegate::titleOf(groups->index(entry, 0)));
    EXPECT_EQ(shown, (QStringList{"[A]", "amani", "[B]", "Bahati", "Baraka", "[Z]", "Zeta", "[#]", ""}));
    // A card's lines are the other card columns' non-empty texts.
    EXPECT_EQ(PersonCardDelegate::linesOf(groups->index(groups->entryOf(0), 0)), QStringList{"Last"});
    EXPECT_TRUE(PersonCardDelegate::linesOf(groups->index(groups->entryOf(1), 0)).isEmpty());
    EXPECT_TRUE(page->cards()->isVisible());

    // Headers have no action; a card's action reaches its row of the list model.
    QList<int> asked;
    QObject::connect(model, &ColumnModelBase::rowActionRequested, &window, [&](int row, const QString&) { asked << row; });
    EXPECT_TRUE(groups->rowActions(0).isEmpty());
    QTest::mouseClick(page->cards()->viewport(), Qt::LeftButton, {}, page->cards()->visualRect(groups->index(0, 0)).center());
    QTest::mouseClick(page->cards()->viewport(), Qt::LeftButton, {},
                      page->cards()->visualRect(groups->index(groups->entryOf(2), 0)).center());
    EXPECT_EQ(asked, QList<int>{2});

    // Letters that head a group are buttons; the others only marks.
    for (const char* letter : {"A", "B", "Z", "#"})
        EXPECT_NE(page->indexBar()->findChild<QToolButton*>(QString("indexLetter_") + letter), nullptr) << letter;
    EXPECT_EQ(page->indexBar()->findChild<QToolButton*>("indexLetter_Q"), nullptr);

    // The row chosen on the cards is the table's on a wide window, and back.
    page->cards()->setCurrentIndex(groups->index(groups->entryOf(2), 0));
    window.resize(1280, 700);
    ASSERT_TRUE(spinUntil([&] { return page->isWide(); }));
    EXPECT_EQ(page->table()->currentIndex().row(), 2);
    page->table()->setCurrentIndex(model->index(0, 0));
    window.resize(600, 700);
    ASSERT_TRUE(spinUntil([&] { return !page->isWide(); }));
    EXPECT_EQ(groups->rowOf(page->cards()->currentIndex().row()), 0);
    // New rows are grouped again.
    model->setRows({"Zeta", "amani", "Baraka", " ", "Bahati", "Amina"});
    EXPECT_EQ(groups->entries().size(), 10);
}
