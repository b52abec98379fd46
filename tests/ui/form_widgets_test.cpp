/*
 * Exercises the smaller form widgets with mouse, key and accessibility input, spinning the event
 * loop to let their slides and timers run. Panels and sheets are opened as coroutines that write
 * their result into an optional, which the test polls after it has acted. Rounds that share a
 * window wait for the old panel or layer to go before the next one opens. A panel reports how it
 * closed with a ModalHost code, whereas a choice sheet that closes without a choice leaves the
 * inner optional empty.
 */
#include "foundation/async.h"
#include "support/test_app.h"
#include "ui/forms/single_choice_sheet.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/snack_bar.h"
#include "ui_test_helpers.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Busy overrides the enabled state without losing it: setEnabled() during a busy spell only
// decides what the button returns to afterwards. A press is tried through click(), the mouse, the
// space key and the accessibility interface, as each takes its own way into the button.
TEST(BusyButton, RefusesEveryKindOfPressWhileBusyAndKeepsItsName)
{
    QWidget window;
    window.resize(300, 200);
    auto* button = new BusyButton("Save Changes", &window);
    button->resize(160, 40);
    window.show();
    QSignalSpy clicks(button, &QPushButton::clicked);
    button->setBusy(true);
    EXPECT_FALSE(button->isEnabled());
    // A screen that re-enables its buttons while the request runs gets no second press through.
    button->setEnabled(true);
    EXPECT_FALSE(button->isEnabled());
    button->click();
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Save Changes");
    // An interface that offers no actions passes as well, since it gives no way to press.
    if (QAccessibleActionInterface* act = a->actionInterface())
        act->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(button->text(), "Save Changes");

    // Idle again: the enabled state asked for meanwhile, and presses work.
    button->setBusy(false);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    QTest::mouseClick(button, Qt::LeftButton);
    // One click() and one mouse click; a refused press that was delivered late would raise the
    // count.
    EXPECT_EQ(clicks.count(), 2);

    // Disabled before the request: disabled after it too.
    button->setEnabled(false);
    button->setBusy(true);
    button->setBusy(false);
    EXPECT_FALSE(button->isEnabled());
    // A disabled parent does not stick to the button.
    button->setEnabled(true);
    window.setEnabled(false);
    // isEnabled() is false at this point only because of the window. If that value were saved, the
    // button would stay disabled after the window is enabled again, so the button's own setting
    // has to be the one kept.
    button->setBusy(true);
    window.setEnabled(true);
    button->setBusy(false);
    EXPECT_TRUE(button->isEnabled());
    button->setLabel("Saved");
    EXPECT_EQ(button->accessibleName(), "Saved");
}

namespace {
// The minimum height of 200 is what the bottom sheet is measured against, and panelField gives the
// tests a widget inside the content to send Esc to.
QWidget* panelContent()
{
    auto* content = new QWidget();
    content->setAccessibleName("Bill Filters");
    auto* col = new QVBoxLayout(content);
    auto* field = new QLineEdit();
    field->setObjectName("panelField");
    col->addWidget(field);
    content->setMinimumHeight(200);
    return content;
}
} // namespace

// Covers one edge and one way of closing in each round. In the 500 by 800 window the bottom sheet
// takes the full width of 500, and the right one takes the full height of 800 at a width of 360.
TEST(SlideUpPanel, SlidesInFromItsEdgeAndAwayOnOutsideClickOrEsc)
{
    DialogWindow w(QSize(500, 800));
    struct Case {
        SlideUpPanel::Edge edge;
        bool byEscape;
    };
    for (const Case& c : {Case{SlideUpPanel::Edge::Bottom, false}, Case{SlideUpPanel::Edge::Right, true}}) {
        SlideUpPanel::Options o;
        o.edge = c.edge;
        auto* panel = new SlideUpPanel(panelContent(), o);
        // The panel is deleted some time after it closes, and this pointer turns null when that
        // happens.
        QPointer<SlideUpPanel> alive(panel);
        QSignalSpy opened(panel, &SlideUpPanel::opened);
        std::optional<int> result;
        fireAndForget([](std::optional<int>* r, QCoro::Task<int> t) -> QCoro::Task<void> { *r = co_await std::move(t); }(
                          &result, SlideUpPanel::open(panel, w.window.get())),
                      "test");
        ASSERT_NE(w.top(), nullptr);
        EXPECT_EQ(w.top()->content(), panel);
        EXPECT_TRUE(DialogUtils::isDialogOpen());
        // It starts out of sight and comes to rest against its edge.
        ASSERT_TRUE(spinUntil([&] { return panel->isOpen(); }));
        EXPECT_EQ(opened.count(), 1);
        EXPECT_TRUE(panel->isOpen());
        const QRect sheet = panel->sheet()->geometry();
        EXPECT_EQ(sheet, panel->restingGeometry());
        if (c.edge == SlideUpPanel::Edge::Bottom) {
            // QRect::bottom() is top plus height minus 1, so a sheet that touches the lower edge
            // of an 800 px panel ends at 799. The same holds for right().
            EXPECT_EQ(sheet.bottom(), panel->height() - 1);
            EXPECT_EQ(sheet.width(), 500);
            EXPECT_GE(sheet.height(), 200);
        } else {
            EXPECT_EQ(sheet.right(), panel->width() - 1);
            EXPECT_EQ(sheet.height(), 800);
            EXPECT_EQ(sheet.width(), 360);
        }
        // A press on the sheet itself keeps it.
        QTest::mouseClick(panel, Qt::LeftButton, {}, sheet.center());
        // Lets a close set off by the press take effect before the check.
        spinFor(20);
        EXPECT_TRUE(panel->isOpen());
        // Esc goes to the line edit inside the content, so the panel has to catch a key that was
        // sent to one of its descendants.
        if (c.byEscape)
            QTest::keyClick(panel->findChild<QLineEdit*>("panelField"), Qt::Key_Escape);
        else
            QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, ModalHost::Dismissed);
        ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }));
        EXPECT_FALSE(DialogUtils::isDialogOpen());
    }
}

// The outside click and the Esc that close a normal panel have to be ignored here. A close() from
// the content's side still works, and its code becomes the result of open().
TEST(SlideUpPanel, NotDismissibleStaysUntilItsContentClosesIt)
{
    DialogWindow w(QSize(500, 800));
    SlideUpPanel::Options o;
    o.dismissible = false;
    QWidget* content = panelContent();
    auto* panel = new SlideUpPanel(content, o);
    std::optional<int> result;
    fireAndForget([](std::optional<int>* r, QCoro::Task<int> t) -> QCoro::Task<void> { *r = co_await std::move(t); }(
                      &result, SlideUpPanel::open(panel, w.window.get())),
                  "test");
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(content->findChild<QLineEdit*>("panelField"), Qt::Key_Escape);
    // Waits longer than one slide, so a panel that had started to leave would have set the result
    // by now.
    spinFor(SlideUpPanel::slideMs() + 50);
    EXPECT_FALSE(result.has_value());
    // panelOf() finds the panel from the widget inside it, so content can close its panel without
    // being given a pointer to it.
    SlideUpPanel::panelOf(content)->close(ModalHost::Accepted);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, ModalHost::Accepted);
}

// The bar belongs to the page's window and not to the page, so current() finds it from either one.
// A second show() removes the first bar, and a bar whose time is up emits dismissed once and is
// deleted.
TEST(SnackBar, ShowsPlainTextAtTheBottomAndHidesItself)
{
    QWidget window;
    window.resize(900, 600);
    auto* page = new QWidget(&window);
    window.show();
    const auto started = std::chrono::steady_clock::now();
    QPointer<SnackBar> bar = SnackBar::show(page, "<b>Please select an adjustment type</b>", SnackBar::Kind::Error,
                                            std::chrono::milliseconds(300));
    ASSERT_FALSE(bar.isNull());
    EXPECT_EQ(bar->parentWidget(), &window);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(SnackBar::current(page), bar.data());
    auto* text = bar->findChild<QLabel*>("snackBarText");
    // With plain text the tags in the message are shown as typed instead of making it bold.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(bar->text(), "<b>Please select an adjustment type</b>");
    // The bar ends 16 px above the lower edge: 600 - 16 - 1 = 583, the 1 coming from how QRect
    // counts its bottom.
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 16 - 1);
    EXPECT_EQ(bar->geometry().center().x(), window.rect().center().x());
    // In the 900 px window the width is 560; at 400 px it shrinks to 400 - 2 * 16 = 368.
    EXPECT_EQ(bar->width(), 560);
    // It follows the window's size.
    window.resize(400, 500);
    spinFor(10);
    EXPECT_EQ(bar->width(), 368);
    EXPECT_EQ(bar->geometry().bottom(), 500 - 16 - 1);

    // A second notice replaces the first.
    QPointer<SnackBar> second = SnackBar::show(page, "Saved", SnackBar::Kind::Success, std::chrono::milliseconds(300));
    ASSERT_TRUE(spinUntil([&] { return bar.isNull(); }));
    EXPECT_EQ(SnackBar::current(&window), second.data());
    // The spy outlives the bar, so the count can still be read after the bar is deleted.
    QSignalSpy gone(second.data(), &SnackBar::dismissed);
    ASSERT_TRUE(spinUntil([&] { return second.isNull(); }));
    EXPECT_EQ(gone.count(), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(SnackBar::current(&window), nullptr);
    // A null page is accepted and gives no bar.
    EXPECT_EQ(SnackBar::show(nullptr, "x"), nullptr);
}

namespace {
// Three cases have to stay apart: an empty outer optional means the sheet is still open, an empty
// inner one that it closed without a choice, and an invalid QVariant that "All" was chosen. The
// coroutine writes through a pointer to this object, so it must outlive the sheet.
struct SheetRun {
    std::optional<std::optional<QVariant>> answer; // set once the sheet closed
};

// Opens the sheet and waits until it rests; `run.answer` is set when it closes.
SlideUpPanel* openSheet(DialogWindow& w, SheetRun& run, QList<SingleChoiceSheet::Option> options, QVariant current,
                        SingleChoiceSheet::Options o)
{
    fireAndForget([](SheetRun* r, QCoro::Task<std::optional<QVariant>> t) -> QCoro::Task<void> {
        r->answer = co_await std::move(t);
    }(&run, SingleChoiceSheet::pick(w.window.get(), options, current, o)),
                  "test");
    // Null when no layer is up or its content is not a panel; callers assert on that before they
    // use it.
    auto* panel = w.top() ? qobject_cast<SlideUpPanel*>(w.top()->content()) : nullptr;
    if (panel)
        spinUntil([&] { return panel->isOpen(); });
    return panel;
}

// The rows come in the order shown, with "All" first.
QList<QPushButton*> sheetEntries(SlideUpPanel* panel)
{
    return panel->findChildren<QPushButton*>("sheetEntry");
}
} // namespace

// Option i sits at row i + 1, because "All" takes row 0. In the case {flags, false, 2, 1, true},
// "No" at row 2 carries the mark and tapping row 1 answers true.
TEST(SingleChoiceSheet, MarksTheCurrentValueAndAnswersTheRowTapped)
{
    DialogWindow w(QSize(500, 800));
    const QList<SingleChoiceSheet::Option> ratings{{4.0, "4.0+"}, {4.5, "4.5+"}};
    const QList<SingleChoiceSheet::Option> flags{{true, "Yes"}, {false, "No"}};
    const QList<SingleChoiceSheet::Option> texts{{QString("open"), "Open"}, {QString("odd"), QString()}};
    struct Case {
        QList<SingleChoiceSheet::Option> options;
        QVariant current;
        int checkedRow; // 0 is "All"
        int tapRow;
        QVariant answer; // invalid: "All"
    };
    // A current value of false has to mark "No", while an invalid one marks "All". The two flags
    // cases would catch code that tested the value's truth instead of isValid().
    const QList<Case> cases{
        {texts, QVariant(), 0, 1, QString("open")},
        {texts, QString("open"), 1, 1, QString("open")}, // the marked row answers again
        {texts, QString("open"), 1, 0, QVariant()},
        {texts, QString("open"), 1, 2, QString("odd")},  // a row without a name can still be chosen
        {ratings, 4.5, 2, 1, 4.0},
        {flags, false, 2, 1, true},
        {flags, QVariant(), 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.toString().toStdString() + " tap " + std::to_string(c.tapRow));
        SheetRun run;
        SingleChoiceSheet::Options o;
        o.title = "Status";
        SlideUpPanel* panel = openSheet(w, run, c.options, c.current, o);
        ASSERT_NE(panel, nullptr);
        const QList<QPushButton*> rows = sheetEntries(panel);
        ASSERT_EQ(rows.size(), c.options.size() + 1);
        EXPECT_EQ(rows[0]->accessibleName(), "All");
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i]->property("checked").toBool(), i == c.checkedRow) << i;
        // 400 is half the height of the window.
        EXPECT_LE(panel->sheet()->height(), 400);
        rows[c.tapRow]->click();
        ASSERT_TRUE(spinUntil([&] { return run.answer.has_value(); }));
        ASSERT_TRUE(run.answer->has_value());
        EXPECT_EQ((*run.answer)->isValid(), c.answer.isValid());
        if (c.answer.isValid()) {
            // QVariant compares numbers across types, so an int 4 would equal 4.0; the type is
            // checked first to catch an answer that was converted on the way.
            EXPECT_EQ((*run.answer)->typeId(), c.answer.typeId());
            EXPECT_EQ(**run.answer, c.answer);
        }
        // The window is shared by all cases and openSheet() reads the top layer, so the old sheet
        // must be gone before the next one opens.
        ASSERT_TRUE(spinUntil([&] { return w.top() == nullptr; }));
    }
}

// Neither the close button nor an outside click may answer "low", although it is the current
// value, nor may they answer "All". The caller can then leave its value as it was.
TEST(SingleChoiceSheet, ClosingWithoutARowAnswersNone)
{
    DialogWindow w(QSize(500, 800));
    for (const bool byButton : {true, false}) {
        SheetRun run;
        SingleChoiceSheet::Options o;
        o.title = "Priority";
        o.dark = true;
        SlideUpPanel* panel = openSheet(w, run, {{QString("low"), "Low"}}, QString("low"), o);
        ASSERT_NE(panel, nullptr);
        auto* title = panel->findChild<QLabel*>("filterSheetTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), "Priority");
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        if (byButton)
            panel->findChild<QAbstractButton*>("filterSheetClose")->click();
        else
            QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(spinUntil([&] { return run.answer.has_value(); }));
        EXPECT_FALSE(run.answer->has_value());
        ASSERT_TRUE(spinUntil([&] { return w.top() == nullptr; }));
    }
}
