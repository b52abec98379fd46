#include "foundation/async.h"
#include "support/test_app.h"
#include "ui/list/filter_set.h"
#include "ui/list/filter_target.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct SheetQuery {
    QString search{};
    std::optional<QString> status{}, note{};
    bool operator==(const SheetQuery&) const = default;
};

// A status drop-down and a field of the page's own (a line edit for a note), both over `target`.
FilterSet sheetFilters(FilterTarget<SheetQuery> target)
{
    FilterSet set;
    FilterSet::Choice status;
    status.key = "status";
    status.label = "Status";
    status.allText = "All Statuses";
    status.options = [] { return QList<QPair<QString, QString>>{{"active", "Active"}, {"archived", "Archived"}}; };
    status.current = [target] { return target.read().status; };
    status.choose = [target](std::optional<QString> v) {
        SheetQuery q = target.read();
        q.status = v;
        target.write(q, true);
    };
    set.add(status);
    FilterSet::Field note;
    note.key = "noteField";
    note.make = [target]() -> QWidget* {
        auto* edit = new QLineEdit(target.read().note.value_or(QString()));
        edit->setObjectName("noteField");
        QObject::connect(edit, &QLineEdit::textEdited, edit, [target](const QString& text) {
            SheetQuery q = target.read();
            q.note = text.isEmpty() ? std::nullopt : std::optional(text);
            target.write(q, false);
        });
        return edit;
    };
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
    const FilterSet set = sheetFilters(FilterTarget<SheetQuery>::onDraft(draft.get()));
    FilterSet::SheetOptions o;
    o.objectName = "draftSheet";
    o.title = "Item Filters";
    o.clearText = "Clear All";
    o.clearAlways = true;
    o.applyText = "Apply Filters";
    o.apply = [&] { applied = *draft; };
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
    note->setText("late");
    Q_EMIT note->textEdited("late");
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
    window.findChild<QPushButton*>("clearAllButton")->click();
    ASSERT_TRUE(spinUntil([&] { return clears == 1; }));
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QWidget*>("draftSheet") == nullptr; }));
    *draft = SheetQuery{};
    ASSERT_TRUE(open());
    window.findChild<QToolButton*>("sheetCloseButton")->click();
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QWidget*>("draftSheet") == nullptr; }));
    EXPECT_EQ(applied.note, QString("late"));
}

TEST(FilterSet, ABarOverAListTargetShowsItsFieldsAgainOnRefresh)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    SheetQuery query;
    query.note = "first";
    int loads = 0;
    FilterTarget<SheetQuery> target{[&] { return query; },
                                    [&](const SheetQuery& q, bool load) {
                                        query = q;
                                        loads += load;
                                    }};
    const FilterSet set = sheetFilters(target);
    const QList<QPair<QString, QWidget*>> controls = set.labelledControls(&window);
    ASSERT_EQ(controls.size(), 2);
    EXPECT_EQ(controls[0].first, "Status");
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
    set.refresh(&window);
    EXPECT_EQ(window.findChild<QLineEdit*>("noteField"), note);
    EXPECT_TRUE(note->text().isEmpty());
    EXPECT_EQ(box->currentIndex(), 0);
}

// In place: every choice applies at once while the sheet stays, an opener
// opens over it and the sheet shows its result, "Clear All" is there but off
// without a filter, and "Close" ends it.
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
    c.sheetAllText = "All";
    c.options = [] { return QList<QPair<QString, QString>>{{"true", "Paid"}, {"false", "Unpaid"}}; };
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
    sheet.activeNow = [&] { return status.has_value() || !day.isEmpty(); };
    const std::function<void()> clearAll = [&] {
        status.reset();
        day.clear();
    };
    bool closed = false;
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
    Q_EMIT box->activated(1);
    EXPECT_EQ(status, QString("true"));
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_FALSE(closed);
    auto* start = window.findChild<QPushButton*>("sheetStartButton");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->accessibleName(), "Start Date");
    EXPECT_EQ(start->text(), "Select date");
    start->click();
    ASSERT_TRUE(spinUntil([&] { return start->text() == "2025-01-01"; }));
    window.findChild<QPushButton*>("closeSheetButton")->click();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    EXPECT_EQ(status, QString("true"));
}

} // namespace
