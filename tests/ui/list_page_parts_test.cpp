/*
 * Checks the building blocks of list pages against live Qt widgets: page, model and scaffold
 * wiring, pick-list loading, the export format layer, filter strip, mirrored search fields, focus
 * keeping, table columns, layout clearing, scroll replacement and tinted frames. Each test builds
 * its own window or widgets, acts through clicks, keys or direct calls, then reads back widget
 * state or what its callbacks recorded. Coroutine work is driven by runTask, or by spinning the
 * event loop until a condition holds, so steps that depend on a layer opening or a flow going idle
 * wait for that first. Where a widget may die midway a QPointer watches it, and deferred deletes
 * are flushed by hand where the moment of deletion matters.
 */
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/http_response.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/signal_wait.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/column_list_page.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_views.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/scroll_content.h"
#include "ui/widgets/tinted_box.h"
#include "ui/widgets/ui_kit.h"
#include "ui/ui_test_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <tuple>

namespace {
struct Entry {
    QString name;
};

// A page on the frame: its one list and the actions that reached it.
class EntriesPage : public ColumnListPage<Entry> {
public:
    explicit EntriesPage(PagedListState* state)
        : ColumnListPage(QStringLiteral("EntriesPage"), columns(),
                         [](const Entry&) { return QList<RowAction>{{QStringLiteral("open"), QStringLiteral("Open")}}; }, nullptr)
    {
        // The scaffold shows the model the base class already holds, so it can only be placed once
        // the base constructor has run. It takes the page as its parent, which the test checks
        // through parentWidget().
        place(new ListPageScaffold({.title = QStringLiteral("Entries")}, _model, state, this));
    }
    static QList<Model::Column> columns()
    {
        Model::Column name{.headerText = QStringLiteral("NAME")};
        // The cell text is read from the row through this function, so Entry needs nothing beyond
        // its name.
        name.text = [](const Entry& e) { return e.name; };
        return {name};
    }
    QList<QPair<QString, QString>> reached;

protected:
    void rowAction(const Entry& row, const QString& key) override
    {
        // Recorded before the rows are cleared, by name and key rather than by index, since an
        // index would mean nothing once the model is empty.
        reached.append({row.name, key});
        // A handler may change the rows: it holds a copy of its own.
        _model->setRows({});
    }
};
} // namespace

TEST(ColumnListPage, PlacesItsScaffoldAndHandsARowActionItsRow)
{
    // Declared before the page because the page is handed its address: locals are destroyed in
    // reverse order, so the state outlives the page.
    PagedListState state;
    EntriesPage page(&state);
    EXPECT_EQ(page.objectName(), QString("EntriesPage"));
    ASSERT_NE(page.scaffold(), nullptr);
    EXPECT_EQ(page.scaffold()->parentWidget(), &page);
    ASSERT_NE(page.layout(), nullptr);
    EXPECT_EQ(page.layout()->count(), 1);
    EXPECT_EQ(page.layout()->contentsMargins(), QMargins());
    page.model()->setRows({{"Amina"}, {"Baraka"}});
    // With two rows the valid indexes are 0 and 1, so 5 lies past the end and -1 before the start.
    // Neither may reach rowAction, which would otherwise record an entry and empty the model.
    page.model()->requestRowAction(5, "open");
    page.model()->requestRowAction(-1, "open");
    EXPECT_TRUE(page.reached.isEmpty()) << "no row the model does not hold";
    page.model()->requestRowAction(1, "open");
    EXPECT_EQ(page.reached, (QList<QPair<QString, QString>>{{"Baraka", "open"}}));
    // Zero rows shows that the handler's setRows({}) took effect during the action, while the
    // recorded name "Baraka" was still read correctly.
    EXPECT_EQ(page.model()->rowCount(), 0);
}

TEST(SearchablePickList, RowsLoaderSearchesWithNoneForAnEmptyTextAndNothingOnceTheSourceIsGone)
{
    // Held by a plain pointer without a parent, as the test deletes it halfway to see how the
    // loader behaves without it.
    auto* source = new QObject();
    QList<std::optional<QString>> asked;
    const SearchablePickList::RowsSearch search = [&asked](std::optional<QString> q) -> QCoro::Task<QList<QJsonObject>> {
        asked.append(q);
        // The answer echoes the query, so a label shows what was sent: no query gives one row
        // named "all", and "Rua" gives one row named "Rua".
        co_return QList<QJsonObject>{QJsonObject{{"name", q.value_or("all")}}};
    };
    const SearchablePickList::Loader loader = SearchablePickList::rowsLoader(source, search, [](const QList<QJsonObject>& rows) {
        QList<SearchablePickList::Item> items;
        for (const QJsonObject& r : rows)
            items.append({r.value("name").toString(), r.value("name")});
        return items;
    });
    struct Case {
        const char* text;
        std::optional<QString> sent;
        const char* label;
    };
    const Case cases[] = {{"", std::nullopt, "all"}, {"Rua", QString("Rua"), "Rua"}};
    for (const Case& c : cases) {
        const QList<SearchablePickList::Item> items = runTask(loader(QString(c.text)));
        ASSERT_EQ(items.size(), 1) << c.text;
        EXPECT_EQ(items.first().label, QString(c.label));
        // Comparing the optionals tells no query from an empty one: an optional holding an empty
        // string is not equal to nullopt, so a loader that passed the empty text on would fail the
        // first case.
        EXPECT_TRUE(asked.last() == c.sent) << c.text;
    }
    delete source;
    EXPECT_TRUE(runTask(loader(QStringLiteral("x"))).isEmpty());
    // The two cases above asked once each. The call for "x" must leave the count at 2, so its
    // empty list comes from the loader and not from a search that found nothing.
    EXPECT_EQ(asked.size(), 2) << "nothing asked for a source that is gone";
}

// The export layer, then the export with the format chosen; nothing runs
// after Cancel, nor once the page that asked has gone.
TEST(ExportFormatChooser, ChooseThenRunsTheExportOnlyWithAFormatWhileTheContextLives)
{
    DialogWindow w;
    // The button pressed, whether the page goes first, and the format the export ran with.
    using Run = std::tuple<const char*, bool, std::optional<QString>>;
    for (const auto& [press, contextGoes, expected] : {Run{"downloadNowButton", false, QString("excel")},
                                                       Run{"cancelExportButton", false, std::nullopt},
                                                       Run{"downloadNowButton", true, std::nullopt}}) {
        // Watched by a QPointer since the third run deletes it early. The pointer is then null,
        // and the delete at the end of the loop body does nothing.
        QPointer<QWidget> context = new QWidget(w.window.get());
        std::optional<QString> ran;
        ExportFormatChooser::chooseThen(context, {}, [&ran](ExportFormat format) -> QCoro::Task<bool> {
            ran = format.value;
            co_return true;
        });
        ExportFormatChooser* chooser = nullptr;
        // The layer is looked up under the window while the event loop turns, so the test does not
        // depend on it being there as soon as chooseThen returns.
        ASSERT_TRUE(spinUntil([&] { return (chooser = w.window->findChild<ExportFormatChooser*>()) != nullptr; }));
        QPointer<ExportFormatChooser> shown(chooser);
        if (contextGoes)
            delete context;
        // Turns the event loop after the page may have gone, giving the layer the chance to close
        // by itself. The click below is therefore made only if the layer is still there.
        spinFor(20);
        if (shown)
            QTest::mouseClick(shown->findChild<QPushButton*>(press), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return w.window->findChild<ExportFormatChooser*>() == nullptr; })) << press;
        // The layer closing does not prove that no export follows. This extra wait lets a late one
        // set ran, which would fail the two runs that expect nullopt.
        spinFor(20);
        EXPECT_TRUE(ran == expected) << press << " " << contextGoes;
        delete context;
    }
}

// The export layer, then the file of the format chosen through the flow:
// nothing is asked for after Cancel or once the page that asked has gone,
// and while the flow runs an export no layer opens and its controls rest.
TEST(ExportFormatChooser, ChooseAndRunAsksForTheChosenFormatOnlyWhileItsPageLivesAndTheFlowIsIdle)
{
    DialogWindow w;
    RecordingUiBridge ui;
    // Nothing here needs a server at this address: the flow requires a helper, but the answers are
    // made up by the fetch function below.
    HttpHelper http(QStringLiteral("http://127.0.0.1:9"));
    ExportFlow flow(&http);
    ExportSpec spec;
    spec.fileStem = QStringLiteral("entries");
    QTimer release; // holds an answer until the test lets it go
    release.setSingleShot(true);
    QStringList asked;
    bool hold = false;
    const std::function<QCoro::Task<HttpResponse>(QString)> fetch = [&](QString format) -> QCoro::Task<HttpResponse> {
        // Noted before the wait, so a held request counts as asked for even while its answer is
        // outstanding.
        asked.append(format);
        if (hold)
            co_await nextTimeout(&release);
        HttpResponse answer;
        answer.statusCode = 200;
        answer.body = "Entry\r\n";
        co_return answer;
    };
    auto* download = new QPushButton(QStringLiteral("Download"), w.window.get());
    // Ties the button to the flow: it is expected to be disabled while an export runs and enabled
    // again once the flow is idle, which each run below checks.
    FilterWidgets::restWhileExporting(download, &flow);
    using Run = std::tuple<const char*, bool, bool, QStringList>; // press, page goes, answer held, asked for
    for (const auto& [press, ownerGoes, held, expected] :
         {Run{"downloadNowButton", false, false, {"excel"}}, Run{"cancelExportButton", false, false, {}},
          Run{"downloadNowButton", true, false, {}}, Run{"downloadNowButton", false, true, {"excel"}}}) {
        asked.clear();
        hold = held;
        QPointer<QWidget> page = new QWidget(w.window.get());
        // The task is kept rather than awaited here, because it cannot finish until a button in
        // the layer is pressed. It is awaited after the click.
        QCoro::Task<bool> run = ExportFormatChooser::chooseAndRun(page, {}, &flow, spec, fetch);
        ExportFormatChooser* chooser = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (chooser = w.window->findChild<ExportFormatChooser*>()) != nullptr; }));
        // The click follows with no turn of the event loop in between, so the button is pressed on
        // a layer whose page has just gone. The layer is found under the window and not under the
        // page, and it must still exist at that moment.
        if (ownerGoes)
            delete page;
        QTest::mouseClick(chooser->findChild<QPushButton*>(press), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return w.window->findChild<ExportFormatChooser*>() == nullptr; })) << press;
        if (held) {
            // The checks on a busy flow make sense only once the export has begun, and the held
            // answer keeps it running until the timer is released.
            ASSERT_TRUE(spinUntil([&] { return flow.isBusy(); }));
            EXPECT_FALSE(download->isEnabled());
            // A second press while it runs opens nothing.
            EXPECT_FALSE(runTask(ExportFormatChooser::chooseAndRun(page, {}, &flow, spec, fetch)));
            EXPECT_EQ(w.window->findChild<ExportFormatChooser*>(), nullptr);
            // Started only after the busy checks. A zero timeout fires on the next turn of the
            // event loop, which lets the waiting fetch return its answer and the flow finish.
            release.start(0);
        }
        runTask(std::move(run));
        // The next run must begin with an idle flow, or chooseAndRun would refuse to open its
        // layer.
        ASSERT_TRUE(spinUntil([&] { return !flow.isBusy(); }));
        EXPECT_TRUE(download->isEnabled());
        EXPECT_EQ(asked, expected) << press << " " << ownerGoes;
    }
}

// A wide filter strip: each field under its label, sharing the width, then
// the trailing controls, all standing on the strip's foot.
TEST(FilterWidgets, ALabelledStripSharesItsWidthAndEndsInItsTrailingControls)
{
    QWidget window;
    auto* search = new QLineEdit();
    auto* kind = new QLineEdit();
    auto* reset = new QPushButton(QStringLiteral("Reset"));
    QWidget* strip = FilterWidgets::labelledStrip(QStringLiteral("entriesStrip"),
                                                  {{QStringLiteral("Search"), search}, {QStringLiteral("Kind"), kind}}, {reset});
    (new QVBoxLayout(&window))->addWidget(strip);
    window.resize(900, 200);
    window.show();
    // Positions and widths are settled only once the window is shown and laid out, so the geometry
    // is read after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(strip->objectName(), "entriesStrip");
    EXPECT_EQ(search->accessibleName(), "Search");
    EXPECT_EQ(kind->accessibleName(), "Kind");
    EXPECT_NEAR(search->width(), kind->width(), 1); // the width shared, to the pixel left over
    EXPECT_LT(search->geometry().right(), kind->mapTo(search->parentWidget()->parentWidget(), QPoint()).x());
    // The controls have different parents, so their lower edges are taken through global
    // coordinates into those of the strip. The point (0, height) is the lower edge of a widget,
    // and equal y values mean a common foot whatever the heights.
    const int foot = strip->mapFromGlobal(reset->mapToGlobal(QPoint(0, reset->height()))).y();
    EXPECT_EQ(strip->mapFromGlobal(search->mapToGlobal(QPoint(0, search->height()))).y(), foot);
    EXPECT_GT(reset->mapTo(strip, QPoint()).x(), kind->mapTo(strip, QPoint()).x());
}

// Two fields that show one text: what is typed in either shows in the
// other, and only the field typed in searches, after the kit's quicker pause.
TEST(DelayedSearchField, MirroredFieldsShowOneTextAndOnlyTheOneTypedInSearches)
{
    Durations d = Durations::current();
    // The two pauses are far apart so that the result tells which one was used: after 60 ms the
    // quick search is out, while a field on the ordinary pause would still be waiting at 5000 ms.
    // The override is made before the fields exist, and its guard is kept for the whole test.
    d.kit.quickListSearchDebounce = std::chrono::milliseconds(60);
    d.kit.listSearchDebounce = std::chrono::milliseconds(5000);
    auto guard = Durations::overrideForTesting(d);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    DelayedSearchField a({.objectName = QStringLiteral("a"), .quickPause = true});
    DelayedSearchField b({.objectName = QStringLiteral("b"), .quickPause = true});
    column->addWidget(&a);
    column->addWidget(&b);
    window.show();
    DelayedSearchField::mirror(&a, &b);
    QStringList searched;
    for (DelayedSearchField* f : {&a, &b})
        QObject::connect(f, &DelayedSearchField::searchRequested, f,
                         [&searched, f](const QString& text) { searched.append(f->objectName() + "=" + text); });
    QTest::keyClicks(&a, "Gra");
    EXPECT_EQ(b.text(), "Gra");
    // Mirrored text must not count as typing: if b started its own pause here, one edit would lead
    // to two searches.
    EXPECT_FALSE(b.isPending());
    // Typed on in the other field: the first one's waiting search is dropped.
    QTest::keyClicks(&b, "ce");
    // The field b already showed "Gra", so typing "ce" continues it to "Grace", and the whole text
    // is mirrored back to a.
    EXPECT_EQ(a.text(), "Grace");
    EXPECT_FALSE(a.isPending());
    ASSERT_TRUE(spinUntil([&] { return !searched.isEmpty(); }));
    // Twice the quick pause, so a search left waiting in a, or a second one from b, would have
    // arrived and made the list longer than one entry.
    spinFor(120);
    EXPECT_EQ(searched, QStringList{"b=Grace"});
}

// A part made anew gives focus back to the control of the same name, else to
// the fallback; without focus inside, nothing takes it.
TEST(PageFocus, KeepAcrossARebuildGivesFocusBackByName)
{
    QWidget window;
    auto* root = new QWidget(&window);
    auto* row = new QHBoxLayout(root);
    auto* fallback = new QLineEdit(root);
    fallback->setObjectName(QStringLiteral("fallback"));
    row->addWidget(fallback);
    QPointer<QWidget> part;
    auto rebuild = [&](const QString& name) {
        // The name is captured by value because it is a parameter of the outer lambda and is gone
        // once that returns. The part and the row belong to the test body, so references to them
        // stay valid.
        return [&, name] {
            // Deletes at once, which also takes the old button out of the layout and drops its
            // focus. On the first call part is null and nothing happens.
            delete part;
            part = new QPushButton(QStringLiteral("Go"));
            part->setObjectName(name);
            row->addWidget(part);
        };
    };
    // Called directly to make the first button, before there is any focus to keep.
    rebuild(QStringLiteral("go"))();
    (new QVBoxLayout(&window))->addWidget(root);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    part->setFocus();
    ASSERT_EQ(window.focusWidget(), part.data());
    PageFocus::keepAcross(root, rebuild(QStringLiteral("go")), fallback);
    // The button is a new object under the old name. It has to be visible by now, as a hidden
    // widget does not take focus until it is shown.
    EXPECT_TRUE(part->isVisible());
    EXPECT_EQ(window.focusWidget(), part.data());
    // Focus was on "go", but this rebuild makes only "other". No control bears the old name, so
    // the fallback gets the focus.
    PageFocus::keepAcross(root, rebuild(QStringLiteral("other")), fallback);
    EXPECT_EQ(window.focusWidget(), fallback);
    auto* outside = new QLineEdit(&window);
    window.layout()->addWidget(outside);
    // A child added to a window that is already visible starts hidden, so it is shown before it is
    // given focus.
    outside->show();
    outside->setFocus();
    // The focus now lies in the window but outside root, so neither the new part nor the fallback
    // may take it.
    PageFocus::keepAcross(root, rebuild(QStringLiteral("fallback2")), fallback);
    EXPECT_EQ(window.focusWidget(), outside);
}

// The layer over one run of a flow: the chosen format goes to the list's own
// request and the answer is saved; Cancel, a busy flow and a page gone send nothing.
TEST(ExportFormatChooser, ChooseAndRunSendsTheChosenFormatThroughTheFlow)
{
    DialogWindow w;
    FixtureHttpServer server;
    server.on("GET", "/rows/export", FixtureResponse::text(200, "a,b\n", "text/csv"));
    RecordingUiBridge ui;
    QTemporaryDir folder;
    ui.saveFolder = folder.path();
    HttpHelper http(server.baseUrl());
    ExportFlow flow(&http);
    const ExportFormatChooser::Download download = [&http](QString format) {
        return http.get(QStringLiteral("/rows/export"), {{QStringLiteral("format"), format}});
    };
    const ExportSpec spec = ExportSpec::fileDownload(QStringLiteral("rows"), QStringLiteral("Failed: "), QString());
    struct Case {
        const char* press; // none: the flow is busy and no layer opens
        bool contextGoes;
        bool saved;
    };
    const Case cases[] = {{"downloadNowButton", false, true}, {"cancelExportButton", false, false},
                          {"downloadNowButton", true, false}, {nullptr, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.press ? c.press : "busy") + (c.contextGoes ? " page gone" : ""));
        // Empties the record of requests so that each case counts its own. The export route set up
        // before the loop must survive this, as the first case still gets its answer from it.
        server.clear();
        QPointer<QWidget> context = new QWidget(w.window.get());
        std::optional<ExportFormatChooser::Download> busy;
        if (!c.press) {
            // Another run holds the flow while this one is asked for.
            FixtureResponse slow = FixtureResponse::text(200, "x", "text/csv");
            // The delay keeps the first run busy long enough for the second to be asked for and
            // refused.
            slow.delayMs = 200;
            server.on("GET", "/rows/slow", slow);
            const ExportFlow::Fetch held = [&http] { return http.get(QStringLiteral("/rows/slow")); };
            fireAndForget(flow.runFetched(spec, ExportFormats::named().first(), held), "test");
            // Checked with no turn of the event loop since the start, so the flow has to mark
            // itself busy before it first waits for the answer.
            ASSERT_TRUE(flow.isBusy());
        }
        ExportFormatChooser::Options options;
        options.formats = ExportFormats::named();
        QCoro::Task<bool> run = ExportFormatChooser::chooseAndRun(context, options, &flow, spec, download);
        if (c.press) {
            ExportFormatChooser* chooser = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (chooser = w.window->findChild<ExportFormatChooser*>()) != nullptr; }));
            // Picks the third of the named formats, the one whose request carries format=csv
            // below, so a chooser that ignored the selection and sent its first entry would be
            // noticed.
            chooser->formatBox()->setCurrentIndex(2);
            if (c.contextGoes)
                delete context;
            QTest::mouseClick(chooser->findChild<QPushButton*>(c.press), Qt::LeftButton);
        } else {
            EXPECT_EQ(w.window->findChild<ExportFormatChooser*>(), nullptr);
        }
        EXPECT_EQ(runTask(std::move(run)), c.saved);
        int exports = 0;
        // Counted by path because the busy case also makes a request, to /rows/slow, which must
        // not pass for an export of the chosen format.
        for (const RecordedRequest& r : server.requests())
            exports += r.path == QLatin1String("/rows/export");
        EXPECT_EQ(exports, c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_EQ(server.lastRequest().queryValue("format"), "csv");
        }
        // In the busy case the slow run may still be going when the refused one returns. Waiting
        // here lets its file be saved before the folder is counted.
        ASSERT_TRUE(spinUntil([&] { return !flow.isBusy(); }));
        delete context;
    }
    // The first case saves one file and the run that held the flow in the last case saves another.
    // Both use the same spec and folder, so they must end up under different names.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2) << "the one chosen and the one that held the flow";
}

TEST(ListViews, StretchColumnsSharesTheWidthButKeepsTheFixedOnes)
{
    using Model = ColumnTableModel<Entry>;
    Model::Column text{.headerText = QStringLiteral("NAME")};
    text.text = [](const Entry& e) { return e.name; };
    Model model({text, text, Model::actionsCell()});
    ListTableView table;
    table.setModel(&model);
    // Each pair is a column index and its fixed width: column 1 keeps 320 pixels and column 2
    // keeps 72. Column 0 is not listed and is left to stretch.
    stretchColumns(&table, {{1, 320}, {2, 72}});
    QHeaderView* header = table.horizontalHeader();
    // With this on, Qt would widen the last column, here the actions, in place of the free one.
    EXPECT_FALSE(header->stretchLastSection());
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Fixed);
    EXPECT_EQ(header->sectionResizeMode(2), QHeaderView::Fixed);
    EXPECT_EQ(table.columnWidth(1), 320);
    EXPECT_EQ(table.columnWidth(2), 72);
    // The free column takes the rest of the width, whatever the table's width.
    for (const int width : {900, 640}) {
        table.resize(width, 300);
        table.show();
        QApplication::processEvents();
        // Measured against the viewport, since the frame and a vertical scroll bar take their room
        // from the table's width. A viewport of 900 pixels would leave 900 - 320 - 72 = 508 for
        // the first column.
        EXPECT_EQ(table.columnWidth(0), table.viewport()->width() - 320 - 72) << width;
        EXPECT_EQ(table.columnWidth(1), 320) << width;
        EXPECT_EQ(table.columnWidth(2), 72) << width;
        // A maximum of 0 means there is nothing to scroll sideways, so the three columns fit the
        // viewport.
        EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0) << width;
    }
}

TEST(ClearLayout, TakesEveryWidgetOutOfTheTreeAtOnceAndDeletesItLater)
{
    QWidget root;
    auto* row = new QHBoxLayout(&root);
    row->addWidget(new QLabel(QStringLiteral("a")));
    auto* inner = new QVBoxLayout();
    auto* nested = new QLabel(QStringLiteral("b"));
    nested->setObjectName(QStringLiteral("nested"));
    inner->addWidget(nested);
    // Adding the inner layout makes root the parent of its label as well. Clearing must therefore
    // go down into nested layouts, or this label would stay in the window.
    row->addLayout(inner);
    row->addStretch();
    QPointer<QLabel> later(nested);
    UiKit::clearLayout(row);
    // The row held a label, a layout and a stretch, and all three must go, not just the item that
    // is a widget.
    EXPECT_EQ(row->count(), 0);
    EXPECT_EQ(root.findChild<QLabel*>(), nullptr) << "the same names may come back at once";
    ASSERT_FALSE(later.isNull()) << "deleted only once the event loop is back";
    // No event loop is running in this test to carry out deferred deletes, so they are sent
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(later.isNull());
}

// A page built anew under the reader keeps their place, and the content left
// lives on until the event loop is back (a button in it may have asked).
TEST(ScrollContent, ReplaceKeepsThePlaceAndDeletesTheOldContentLater)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(200, 100);
    const auto tall = [] {
        auto* w = new QWidget();
        w->setMinimumHeight(1000);
        return w;
    };
    area.setWidget(tall());
    area.show();
    // The scroll range is worked out during layout. Without this the maximum could still be 0 and
    // setValue(300) would be clamped to it.
    QCoreApplication::processEvents();
    area.verticalScrollBar()->setValue(300);
    QPointer<QWidget> old(area.widget());
    ScrollContent::replace(&area, tall());
    // Read straight after the replacement with no event loop turn, so the new content must already
    // be laid out far enough for the range to reach 300.
    EXPECT_EQ(area.verticalScrollBar()->value(), 300);
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(old->parent(), nullptr) << "out of the page at once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // Content that grows only once it is laid out still brings the reader back.
    auto* later = new QWidget();
    // This widget has no minimum height yet, so the range is too short to hold 300. The place has
    // to be remembered and restored once the widget grows to 1000 and the layout catches up.
    ScrollContent::replace(&area, later);
    later->setMinimumHeight(1000);
    ASSERT_TRUE(spinUntil([&] { return area.verticalScrollBar()->value() == 300; }));
}

TEST(TintedBox, NamedFramesAndTheRoundBadge)
{
    // The frame is made without a parent, so the unique_ptr owns it and deletes it at the end of
    // the test.
    std::unique_ptr<QFrame> box(TintedBox::tinted(QStringLiteral("note"), QColor(0x21, 0x96, 0xF3), 18));
    EXPECT_EQ(box->objectName(), QString("note"));
    EXPECT_TRUE(box->testAttribute(Qt::WA_StyledBackground));
    // The selector holds the object name, which limits the tint and border to this frame. A rule
    // without one would spread to the widgets inside it.
    EXPECT_TRUE(box->styleSheet().startsWith("#note {")) << box->styleSheet().toStdString();
    EXPECT_TRUE(box->styleSheet().contains("border-radius: 18px")) << box->styleSheet().toStdString();
    std::unique_ptr<QLabel> badge(TintedBox::roundIcon(QStringLiteral("receipt"), QColor(0x21, 0x96, 0xF3), 88));
    EXPECT_EQ(badge->size(), QSize(88, 88));
    // The radius is half the side, 88 / 2 = 44, which turns the square label into a circle.
    EXPECT_TRUE(badge->styleSheet().contains("border-radius: 44px")) << badge->styleSheet().toStdString();
}
