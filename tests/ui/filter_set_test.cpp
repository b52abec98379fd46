/*
 * Checks filters that are declared once in a FilterSet and then drawn as bar controls, as a sheet,
 * or both. A control reads its value from a target and writes changes back to it; the target may
 * be a draft struct, a pair of lambdas or a list's query, so the tests look at that struct or at
 * the HTTP request after each action. User actions are imitated by emitting activated or
 * textEdited, which Qt does not emit when code sets the value. Sheets open as coroutines started
 * without waiting, so the tests spin the event loop until the expected widget or value appears.
 */
#include "foundation/async.h"
#include "support/fixture_http_server.h"
#include "support/paged_ids.h"
#include "support/test_app.h"
#include "ui/list/filter_bar.h"
#include "ui/list/filter_set.h"
#include "ui/list/filter_sheet.h"
#include "ui/list/filter_target.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct SheetQuery {
    QString search{};
    // An unset optional means that the filter is off.
    std::optional<QString> status{}, note{};
    bool operator==(const SheetQuery&) const = default;
};

// A status drop-down, "All Statuses" first.
FilterSet::Choice statusChoice()
{
    // The current and choose functions are left unset here; the caller binds them to its own
    // target, by hand or through FilterSet::ofQuery.
    FilterSet::Choice status;
    status.key = "status";
    status.label = "Status";
    status.allText = "All Statuses";
    // The first text of a pair is the stored value, which findData looks up, and the second is
    // what the user sees.
    status.options = [] { return QList<QPair<QString, QString>>{{"active", "Active"}, {"archived", "Archived"}}; };
    return status;
}

// A status drop-down and a field of the page's own (a line edit for a note), both over `target`.
FilterSet sheetFilters(FilterTarget<SheetQuery> target)
{
    // The lambdas below copy the target, so the set may outlive this function. What the target
    // points to, such as a draft, must live as long as the set.
    FilterSet set;
    FilterSet::Choice status = statusChoice();
    status.current = [target] { return target.read().status; };
    status.choose = [target](std::optional<QString> v) {
        // The whole query is read, one member changed and all of it written back, so a choice here
        // does not lose the note, and the other way round.
        SheetQuery q = target.read();
        q.status = v;
        // The flag asks for a load: a choice asks for one, while typing in the note below passes
        // false.
        target.write(q, true);
    };
    set.add(status);
    FilterSet::Field note;
    note.key = "noteField";
    note.make = [target]() -> QWidget* {
        auto* edit = new QLineEdit(target.read().note.value_or(QString()));
        edit->setObjectName("noteField");
        // textEdited fires for typing but not for setText, so the sync function below cannot
        // trigger another write. With the edit as context, the connection ends with it.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [target](const QString& text) {
            SheetQuery q = target.read();
            // An emptied field becomes no filter, not a filter for an empty text.
            q.note = text.isEmpty() ? std::nullopt : std::optional(text);
            target.write(q, false);
        });
        return edit;
    };
    // The cast is valid only for the widget that make returned.
    note.sync = [target](QWidget* w) { static_cast<QLineEdit*>(w)->setText(target.read().note.value_or(QString())); };
    set.add(note);
    return set;
}

TEST(FilterSet, ASheetWithAnApplyButtonKeepsItsChoicesInADraftUntilApplied)
{
    QWidget window;
    (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
    window.resize(400, 700);
    window.show();
    SheetQuery applied;
    int clears = 0;
    auto draft = std::make_shared<SheetQuery>(applied);
    // The target holds a raw pointer, so the shared draft must stay alive while the set is in use.
    const FilterSet set = sheetFilters(FilterTarget<SheetQuery>::onDraft(draft.get()));
    FilterSet::SheetOptions o;
    o.objectName = "draftSheet";
    o.title = "Item Filters";
    o.clearText = "Clear All";
    o.clearAlways = true;
    o.applyText = "Apply Filters";
    // This is the only place where the draft reaches the applied query.
    o.apply = [&] { applied = *draft; };
    // openSheet runs on in the background, so the helper returns once the Apply button exists, or
    // false if it never comes.
    auto open = [&] {
        fireAndForget(set.openSheet(&window, o, false, [&] { ++clears; }), "test");
        return spinUntil([&] { return window.findChild<QPushButton*>("applyButton") != nullptr; });
    };
    ASSERT_TRUE(open());
    // Shown while no filter is set, as asked; a choice stays in the open sheet.
    EXPECT_TRUE(window.findChild<QPushButton*>("clearAllButton")->isVisible());
    auto* box = window.findChild<QComboBox*>("sheetStatusBox");
    Q_EMIT box->activated(box->findData("archived"));
    auto* note = window.findChild<QLineEdit*>("noteField");
    ASSERT_NE(note, nullptr);
    // setText alone does not emit textEdited, so the signal is sent by hand to imitate typing.
    note->setText("late");
    Q_EMIT note->textEdited("late");
    // Gives the sheet time to close if a choice were to close it, so that the next check means
    // something.
    spinFor(50);
    EXPECT_NE(window.findChild<QPushButton*>("applyButton"), nullptr);
    EXPECT_EQ(draft->status, QString("archived"));
    EXPECT_FALSE(applied.status);
    window.findChild<QPushButton*>("applyButton")->click();
    ASSERT_TRUE(spinUntil([&] { return applied.status == QString("archived"); }));
    EXPECT_EQ(applied.note, QString("late"));
    EXPECT_EQ(window.findChild<QWidget*>("draftSheet"), nullptr);

    // The clear button and the close button close it without applying.
    ASSERT_TRUE(open());
    // The clear callback only counts. It leaves the draft alone, which is why the draft is emptied
    // by hand before the next opening.
    window.findChild<QPushButton*>("clearAllButton")->click();
    ASSERT_TRUE(spinUntil([&] { return clears == 1; }));
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QWidget*>("draftSheet") == nullptr; }));
    *draft = SheetQuery{};
    ASSERT_TRUE(open());
    window.findChild<QToolButton*>("sheetCloseButton")->click();
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QWidget*>("draftSheet") == nullptr; }));
    // The draft was empty when the close button was pressed. Had closing applied it, the note
    // would be unset and not "late".
    EXPECT_EQ(applied.note, QString("late"));
}

TEST(FilterSet, ABarOverAListTargetShowsItsFieldsAgainOnRefresh)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    SheetQuery query;
    query.note = "first";
    int loads = 0;
    // A target made of two lambdas. Adding the bool counts a write as one load when the flag is
    // true and as none when it is false.
    FilterTarget<SheetQuery> target{[&] { return query; },
                                    [&](const SheetQuery& q, bool load) {
                                        query = q;
                                        loads += load;
                                    }};
    const FilterSet set = sheetFilters(target);
    const QList<QPair<QString, QWidget*>> controls = set.labelledControls(&window);
    ASSERT_EQ(controls.size(), 2);
    EXPECT_EQ(controls[0].first, "Status");
    // The note field sets no label, so its heading is empty.
    EXPECT_TRUE(controls[1].first.isEmpty());
    for (const auto& [label, control] : controls)
        column->addWidget(control);
    auto* note = window.findChild<QLineEdit*>("noteField");
    EXPECT_EQ(note->text(), "first");
    // A field keeps a change without a load; a choice loads.
    Q_EMIT note->textEdited("second");
    EXPECT_EQ(query.note, QString("second"));
    EXPECT_EQ(loads, 0);
    auto* box = window.findChild<QComboBox*>("statusBox");
    Q_EMIT box->activated(box->findData("active"));
    EXPECT_EQ(loads, 1);
    // Changed elsewhere: refresh shows the values in force in the same controls.
    query = SheetQuery{};
    // The query was assigned directly, past the target, so the controls still show the old values
    // until this call.
    set.refresh(&window);
    EXPECT_EQ(window.findChild<QLineEdit*>("noteField"), note);
    EXPECT_TRUE(note->text().isEmpty());
    // Index 0 is the "All Statuses" entry, which stands for an unset status.
    EXPECT_EQ(box->currentIndex(), 0);
}

// In place: every choice applies at once while the sheet stays, an opener
// opens over it and the sheet shows its result, "Clear All" is there but off
// without a filter, and "Close" ends it.
TEST(FilterSet, AnApplyAndCloseSheetIsNamedFromItsPrefix)
{
    const FilterSet::SheetOptions o = FilterSet::applyAndClose(QStringLiteral("entries"));
    const QStringList names{o.objectName, o.contentName, o.clearName, o.doneName};
    EXPECT_EQ(names, (QStringList{"entriesFilterPanel", "entriesFilterSheet", "entriesSheetClearAll", "entriesSheetApply"}));
    EXPECT_EQ(o.clearText, "Clear All");
    EXPECT_EQ(o.doneText, "Apply & Close");
    // With this flag a choice takes effect when it is made, so nothing is held back for the
    // closing button.
    EXPECT_TRUE(o.applyInPlace);
    EXPECT_EQ(o.clearColor, ThemeController::current().textPrimary);
}

TEST(FilterSet, ASheetInPlaceAppliesEachChoiceAndStaysOpen)
{
    QWidget window;
    (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
    window.resize(400, 700);
    window.show();
    std::optional<QString> status;
    QString day;
    FilterSet set;
    FilterSet::Choice c;
    c.key = "status";
    c.label = "Payment Status";
    c.allText = "Select";
    // The sheet names its first entry with this text; the check on itemText(0) below expects "All"
    // and not "Select".
    c.sheetAllText = "All";
    c.options = [] { return QList<QPair<QString, QString>>{{"true", "Paid"}, {"false", "Unpaid"}}; };
    // The functions work on the local variables by reference, so status and day must outlive both
    // the set and the open sheet.
    c.current = [&] { return status; };
    c.choose = [&](std::optional<QString> v) { status = v; };
    set.add(c);
    FilterSet::Opener o;
    o.key = "start";
    o.label = o.accessibleName = "Start Date";
    o.barText = "Date";
    o.sheetText = "Select date";
    o.icon = "calendar";
    o.chosenText = [&] { return day; };
    // The two open functions differ on purpose: only openInSheet sets the day, so the date on the
    // button later proves that the sheet called that one.
    o.open = []() -> QCoro::Task<void> { co_return; };
    o.openInSheet = [&]() -> QCoro::Task<void> {
        day = "2025-01-01";
        co_return;
    };
    set.add(o);
    FilterSet::SheetOptions sheet;
    sheet.objectName = "inPlaceSheet";
    sheet.applyInPlace = true;
    sheet.clearText = "Clear All";
    // Decides whether the clear button is enabled: off at first, on once a status or a day is set.
    sheet.activeNow = [&] { return status.has_value() || !day.isEmpty(); };
    const std::function<void()> clearAll = [&] {
        status.reset();
        day.clear();
    };
    bool closed = false;
    // Values go in as parameters because a coroutine keeps its parameters in its own frame, while
    // captures would die with this temporary lambda. The set is passed by reference and the flag
    // by pointer, so both locals must live until the sheet closes.
    fireAndForget([](const FilterSet& set, QWidget* w, FilterSet::SheetOptions s, std::function<void()> clearAll,
                     bool* closed) -> QCoro::Task<void> {
        co_await set.openSheet(w, s, false, clearAll);
        *closed = true;
    }(set, &window, sheet, clearAll, &closed), "test");
    QComboBox* box = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (box = window.findChild<QComboBox*>("sheetStatusBox")) != nullptr; }));
    auto* clear = window.findChild<QPushButton*>("clearAllButton");
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->text(), "Clear All");
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(box->itemText(0), "All");
    // Index 1 is "Paid" with the value "true", as "All" takes index 0.
    Q_EMIT box->activated(1);
    EXPECT_EQ(status, QString("true"));
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_FALSE(closed);
    auto* start = window.findChild<QPushButton*>("sheetStartButton");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->accessibleName(), "Start Date");
    // chosenText is still empty, so the button shows sheetText.
    EXPECT_EQ(start->text(), "Select date");
    start->click();
    // The opener is a coroutine, so its result is waited for and not read right after the click.
    ASSERT_TRUE(spinUntil([&] { return start->text() == "2025-01-01"; }));
    window.findChild<QPushButton*>("closeSheetButton")->click();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    // Closing the sheet does not take back what was applied in place.
    EXPECT_EQ(status, QString("true"));
}

// Which form a bar shows at each width, by where its wide form starts.
TEST(FilterBar, ShowsItsWideFormFromTheWidthItNames)
{
    // Both sides of each limit are tried: 1024 is narrow and 1025 wide for Desktop, 599 narrow and
    // 600 wide for Tablet. Always is wide even at 420.
    const struct {
        FilterBar::WideFrom from;
        int width;
        bool wide;
    } cases[] = {{FilterBar::WideFrom::Desktop, 1024, false}, {FilterBar::WideFrom::Desktop, 1025, true},
                 {FilterBar::WideFrom::Tablet, 599, false},   {FilterBar::WideFrom::Tablet, 600, true},
                 {FilterBar::WideFrom::Always, 420, true}};
    for (const auto& c : cases) {
        QWidget window;
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        window.resize(c.width, 700);
        window.show();
        FilterBar::Options options;
        options.prefix = "items";
        options.wideFrom = c.from;
        auto* bar = new FilterBar(FilterSet(), options);
        window.layout()->addWidget(bar);
        // Lets the resize and layout events arrive before the form is checked.
        spinFor(10);
        EXPECT_EQ(bar->isWide(), c.wide) << c.width;
        EXPECT_EQ(window.findChild<QWidget*>("itemsWideBar")->isVisible(), c.wide) << c.width;
        // A bar that is always wide has no filters button at all, so the pointer must be checked
        // before use.
        EXPECT_EQ(bar->filtersButton() != nullptr, c.from != FilterBar::WideFrom::Always) << c.width;
        if (bar->filtersButton()) {
            EXPECT_EQ(bar->filtersButton()->isVisible(), !c.wide) << c.width;
        }
    }
}

struct BarQuery {
    QString search;
    std::optional<QString> status;
    bool operator==(const BarQuery&) const = default;
};

// One set drawn twice: the wide form's controls (a status choice and a group
// of the page's own) and, narrow, the filters button that follows the list's
// filters and opens the sheet over a fresh group; the bar's clear command
// and the sheet's "Clear all" both clear the list.
TEST(FilterBar, BothFormsShowAndChangeTheSameFiltersOfTheList)
{
    FixtureHttpServer server;
    server.on("GET", "/items", [](const RecordedRequest&) {
        return FixtureResponse::json(200, QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}}}}, {"page", 1}, {"total", 1}, {"totalPages", 1}});
    });
    HttpHelper http(server.baseUrl());
    QWidget window;
    (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 800);
    window.show();
    auto* list = statusIdsList<BarQuery>(&http, "/items", &window);

    FilterSet set;
    // ofQuery supplies the current and choose functions that statusChoice leaves out, tied to the
    // status member of the list's query.
    set.add(FilterSet::ofQuery(list, &BarQuery::status, statusChoice()));
    QList<bool> groupsMade;
    // The function runs once for each form and records which one asked. The two object names keep
    // the notes apart, as both forms live in the same window.
    set.add(FilterSet::Group{[&groupsMade](QWidget*, bool inSheet) {
        groupsMade.append(inSheet);
        auto* note = new QLineEdit();
        note->setObjectName(inSheet ? "sheetNote" : "barNote");
        return QList<QPair<QString, QWidget*>>{{"Note", note}};
    }});
    FilterSheet words;
    words.name = "itemsSheet";
    words.clearName = "itemsClearAll";
    FilterBar::Options options;
    options.prefix = "items";
    options.list = list;
    options.sheet = words.options(list);
    auto* bar = new FilterBar(set, options);
    window.layout()->addWidget(bar);
    auto* row = new QHBoxLayout();
    bar->wideForm()->addLayout(row);
    // The width list has one entry for two controls; it goes to the first, the status box.
    const QList<QWidget*> controls = bar->addControls(row, {150}, true);
    ASSERT_EQ(controls.size(), 2);
    EXPECT_EQ(groupsMade, QList<bool>{false});
    EXPECT_EQ(controls[0]->objectName(), "statusBox");
    EXPECT_EQ(controls[0]->width(), 150);
    EXPECT_EQ(controls[1]->accessibleName(), "Note") << "a labelled control takes its heading as its name";
    auto* clear = new QPushButton("Clear");
    row->addWidget(clear);
    bar->clearsFilters(clear, true);
    spinFor(10);
    EXPECT_FALSE(clear->isVisible());

    // A choice on the bar filters the list; the bar's controls and its clear command follow.
    auto* box = qobject_cast<QComboBox*>(controls[0]);
    Q_EMIT box->activated(box->findData("archived"));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.lastRequest().queryValue("status"), "archived");
    // The request reaching the server is not the end of the load, so the test also waits until the
    // list has taken in the reply.
    ASSERT_TRUE(spinUntil([&] { return !list->state()->isBusy(); }));
    EXPECT_TRUE(clear->isVisible());

    // Narrow: the marked filters button opens the sheet over a fresh group.
    window.resize(420, 800);
    ASSERT_TRUE(spinUntil([&] { return !bar->isWide() && bar->filtersButton()->isVisible(); }));
    EXPECT_TRUE(bar->filtersDot()->isVisible());
    bar->filtersButton()->click();
    QPushButton* clearAll = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (clearAll = window.findChild<QPushButton*>("itemsClearAll")) != nullptr; }));
    EXPECT_EQ(groupsMade, (QList<bool>{false, true}));
    EXPECT_NE(window.findChild<QLineEdit*>("sheetNote"), nullptr);
    EXPECT_EQ(window.findChild<QComboBox*>("sheetStatusBox")->currentData().toString(), "archived");
    // Drops the request recorded earlier; otherwise the wait for one request below would be met at
    // once by the old one.
    server.clear();
    clearAll->click();
    ASSERT_TRUE(server.waitForRequests(1));
    // A cleared filter leaves the key out of the request instead of sending it empty.
    EXPECT_FALSE(server.lastRequest().hasQueryKey("status"));
    ASSERT_TRUE(spinUntil([&] { return !list->state()->isBusy() && window.findChild<QWidget*>("itemsSheetPanel") == nullptr; }));
    EXPECT_FALSE(list->hasFilters());
    EXPECT_FALSE(bar->filtersDot()->isVisible());
    // The wide form is hidden at this width, yet its box must follow the list all the same.
    EXPECT_EQ(box->currentIndex(), 0) << "the bar shows the cleared filters";

    // The bar's own clear command clears too.
    window.resize(1280, 800);
    ASSERT_TRUE(spinUntil([&] { return bar->isWide(); }));
    Q_EMIT box->activated(box->findData("active"));
    // All three conditions are waited for together, since the filter is set before its load has
    // finished.
    ASSERT_TRUE(spinUntil([&] { return list->hasFilters() && !list->state()->isBusy() && clear->isVisible(); }));
    clear->click();
    ASSERT_TRUE(spinUntil([&] { return !list->hasFilters() && !list->state()->isBusy(); }));
    EXPECT_FALSE(clear->isVisible());
}

struct TypedQuery {
    QString search{};
    std::optional<qint64> categoryId{};
    // Three values count here: unset is no filter, while false is a filter of its own.
    std::optional<bool> paid{};
    bool operator==(const TypedQuery&) const = default;
};

// A whole number and a flag shown and written as a choice's text; a text that is no number is no filter.
TEST(FilterTarget, AChoiceOverAWholeNumberOrAFlagMember)
{
    TypedQuery draft;
    const FilterTarget<TypedQuery> target = FilterTarget<TypedQuery>::onDraft(&draft);
    // The passed Choice has only a key; the target adds the functions that turn the member into
    // text and back.
    const FilterSet::Choice category = target.choice(&TypedQuery::categoryId, FilterSet::Choice{.key = "category"});
    const FilterSet::Choice paid = target.choice(&TypedQuery::paid, FilterSet::Choice{.key = "paid"});
    EXPECT_EQ(category.current(), std::nullopt);
    // The cases run in order on one draft, so each expected struct builds on the one before: "7"
    // sets the category, the next two rows change only paid, "x" unsets the category but keeps
    // paid, and the last row leaves nothing set.
    const struct {
        const FilterSet::Choice* choice;
        std::optional<QString> chosen;
        TypedQuery after;
        std::optional<QString> shown;
    } cases[] = {
        {&category, QString("7"), {.categoryId = 7}, QString("7")},
        {&paid, QString("false"), {.categoryId = 7, .paid = false}, QString("false")},
        {&paid, QString("true"), {.categoryId = 7, .paid = true}, QString("true")},
        {&category, QString("x"), {.paid = true}, std::nullopt},
        {&paid, std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        c.choice->choose(c.chosen);
        EXPECT_EQ(draft, c.after) << c.chosen.value_or("none").toStdString();
        EXPECT_EQ(c.choice->current(), c.shown) << c.chosen.value_or("none").toStdString();
    }
}

// The bar's headings: a choice's bar name, an opener's label; the row lays them out under them.
TEST(FilterSet, BarFieldsInALabelledRow)
{
    QWidget owner;
    FilterSet set;
    // barName wins over label as the heading, so "Status" is expected and not "Payment Status".
    // The opener below has no barName and falls back to its label.
    set.add(FilterSet::Choice{.key = "status", .label = "Payment Status", .barName = "Status", .allText = "Select",
                              .options = [] { return QList<QPair<QString, QString>>{{"true", "Paid"}}; },
                              .current = [] { return std::optional<QString>(); }});
    set.add(FilterSet::Opener{.key = "start", .label = "Start Date", .barText = "Date", .chosenText = [] { return QString(); }});
    const QList<QPair<QString, QWidget*>> fields = set.barFields(&owner);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields.at(0).first, "Status");
    EXPECT_EQ(fields.at(1).first, "Start Date");
    QHBoxLayout* row = nullptr;
    QWidget* bar = FilterWidgets::labelledRow("someFilterRow", fields, &row);
    // The row comes back without a parent; giving it one lets the owner delete it.
    bar->setParent(&owner);
    EXPECT_EQ(bar->objectName(), "someFilterRow");
    ASSERT_TRUE(row);
    // Two entries for two fields: a heading and its control share one cell widget, which is why
    // the control's grandparent is the bar.
    EXPECT_EQ(row->count(), 2);
    EXPECT_EQ(row->spacing(), 12);
    QStringList labels;
    for (const QLabel* label : bar->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Status", "Start Date"}));
    EXPECT_EQ(fields.at(1).second->accessibleName(), "Start Date");
    EXPECT_EQ(fields.at(0).second->parentWidget()->parentWidget(), bar);
}

} // namespace
