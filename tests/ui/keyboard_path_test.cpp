#include "foundation/async.h"
#include "foundation/list/detail_state.h"
#include "foundation/registry.h"
#include "foundation/signal_wait.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/dismiss_guard.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/filter_dialog.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/column_table_model.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/actions_drawer.h"
#include "ui/widgets/dashboard_pill.h"
#include "ui/widgets/desktop_input.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui_test_helpers.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

struct Person {
    QString name;
    QString town;
};
using PersonModel = ColumnTableModel<Person>;

PersonModel* personModel(int rows, QObject* parent)
{
    QList<PersonModel::Column> columns;
    PersonModel::Column name;
    name.headerText = "NAME";
    name.text = [](const Person& p) { return p.name; };
    columns << name;
    PersonModel::Column town;
    town.headerText = "TOWN";
    town.text = [](const Person& p) { return p.town; };
    columns << town;
    columns << PersonModel::actionsCell();
    auto* model = new PersonModel(columns, [](const Person&) {
        QList<RowAction> actions;
        for (const auto& [key, text] : {std::pair{"view", "View"}, std::pair{"edit", "Edit"}}) {
            RowAction a;
            a.key = key;
            a.text = text;
            actions << a;
        }
        return actions;
    }, parent);
    QList<Person> people;
    for (int i = 0; i < rows; ++i)
        people << Person{QStringLiteral("Person %1").arg(i + 1), QStringLiteral("Nairobi")};
    model->setRows(people);
    return model;
}

QWidget* focused() { return QApplication::focusWidget(); }

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* at = focused();
    ASSERT_NE(at, nullptr);
    QTest::keyClick(at, Qt::Key(key), modifiers);
}

bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// A search field, a list view and a button after it, as a list page has them.
struct ListBench {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* search = new QLineEdit();
    QAbstractItemView* view = nullptr;
    QPushButton* after = new QPushButton("Next");
    PersonModel* model;

    ListBench(bool cards, int rows)
    {
        model = personModel(rows, window.get());
        auto* col = new QVBoxLayout(window.get());
        search->setObjectName("search");
        col->addWidget(search);
        if (cards) {
            auto* v = new ListCardView();
            v->setModel(model);
            view = v;
        } else {
            auto* v = new ListTableView();
            v->setModel(model);
            view = v;
        }
        col->addWidget(view, 1);
        after->setObjectName("after");
        col->addWidget(after);
        window->resize(900, 700);
    }
};

// The colour share of `colour` along the focused row's left edge.
bool rowEdgeShows(QAbstractItemView* view, int row, const QColor& colour)
{
    const QImage image = view->viewport()->grab().toImage();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    for (int x = 0; x < 6; ++x) {
        const QColor c = image.pixelColor(r.left() + x + (qobject_cast<ListCardView*>(view) ? 5 : 0), r.center().y());
        if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
            std::abs(c.blue() - colour.blue()) < 40)
            return true;
    }
    return false;
}

} // namespace

// Tables and card lists are one Tab stop; the keys move between rows and act on them.
TEST(KeyboardPath, ListViewsAreOneTabStopWithRowKeys)
{
    for (const bool cards : {false, true}) {
        SCOPED_TRACE(cards ? "cards" : "table");
        ListBench bench(cards, 30);
        ASSERT_TRUE(activate(bench.window.get()));
        bench.search->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focused(), bench.search);

        // Tab enters on the first row; one more Tab leaves for the next control.
        press(Qt::Key_Tab);
        ASSERT_EQ(focused(), bench.view);
        EXPECT_EQ(bench.view->currentIndex().row(), 0);
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), bench.after);

        // Back in, the current row is kept.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(focused(), bench.view);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        EXPECT_EQ(bench.view->currentIndex().row(), 2);
        press(Qt::Key_Up);
        EXPECT_EQ(bench.view->currentIndex().row(), 1);
        press(Qt::Key_End);
        EXPECT_EQ(bench.view->currentIndex().row(), 29);
        press(Qt::Key_Home);
        EXPECT_EQ(bench.view->currentIndex().row(), 0);
        press(Qt::Key_PageDown);
        EXPECT_GT(bench.view->currentIndex().row(), 1);
        press(Qt::Key_PageUp);
        EXPECT_EQ(bench.view->currentIndex().row(), 0);
        press(Qt::Key_Tab);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        press(Qt::Key_Down);
        EXPECT_EQ(bench.view->currentIndex().row(), 1);

        // Enter runs the row's first action; Shift+F10 and the menu key open its menu.
        QSignalSpy actions(bench.model, &ColumnModelBase::rowActionRequested);
        press(Qt::Key_Return);
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(actions[0][0].toInt(), 1);
        EXPECT_EQ(actions[0][1].toString(), QString("view"));
        press(Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = shownRowMenu(bench.view);
        ASSERT_NE(menu, nullptr);
        menu->close();
        spinUntil([&] { return !menu->isVisible(); });
    }
}

namespace {

// The entries of a shown menu as assistive tools see them: only items they can press.
QStringList pressableItems(QMenu* menu)
{
    QStringList items;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
    if (!a || a->role() != QAccessible::PopupMenu)
        return items;
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* child = a->child(i);
        if (child && child->role() == QAccessible::MenuItem && child->actionInterface() &&
            child->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            items << child->text(QAccessible::Name);
    }
    return items;
}

QMenu* shownMenu(QWidget* owner, const QString& name)
{
    QMenu* found = nullptr;
    spinUntil([&] {
        for (QMenu* m : owner->findChildren<QMenu*>(name))
            if (m->isVisible())
                found = m;
        return found != nullptr;
    });
    return found;
}

} // namespace

// The kit's menus (a row's actions, a dashboard pill's choices, a details
// page's actions) open from the keyboard, show assistive tools each entry as a
// menu item, and run the entry the arrows reach when Enter is pressed; Escape
// closes a row's menu and runs nothing.
TEST(KeyboardPath, KitMenusChooseTheirEntryWithTheArrowsAndEnter)
{
    for (const bool cards : {false, true}) {
        SCOPED_TRACE(cards ? "row menu of a card list" : "row menu of a table");
        ListBench bench(cards, 5);
        ASSERT_TRUE(activate(bench.window.get()));
        bench.view->setFocus(Qt::TabFocusReason);
        bench.view->setCurrentIndex(bench.model->index(2, 0));
        QSignalSpy actions(bench.model, &ColumnModelBase::rowActionRequested);

        press(Qt::Key_Menu);
        QMenu* menu = shownRowMenu(bench.view);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(pressableItems(menu), (QStringList{"View", "Edit"}));
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !menu->isVisible(); }));
        EXPECT_EQ(actions.size(), 0);

        press(Qt::Key_F10, Qt::ShiftModifier);
        menu = shownRowMenu(bench.view);
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return actions.size() == 1; }));
        EXPECT_EQ(actions[0][0].toInt(), 2);
        EXPECT_EQ(actions[0][1].toString(), QString("edit"));
    }

    SCOPED_TRACE("a dashboard pill");
    DesktopInput::install(); // Enter presses a focused button, as in the app
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    QStringList chosen;
    auto* pill = new DashboardPill(QStringLiteral("This Month"),
                                   QList<QPair<QString, QString>>{{"week", "This Week"}, {"month", "This Month"}, {"year", "This Year"}},
                                   [&](const QString& value) { chosen << value; });
    col->addWidget(pill);
    window.resize(400, 300);
    ASSERT_TRUE(activate(&window));
    ASSERT_EQ(pill->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    pill->setFocus(Qt::TabFocusReason);
    for (const int key : {Qt::Key_Space, Qt::Key_Return}) {
        press(key);
        QMenu* menu = shownMenu(pill, QStringLiteral("rangeMenu"));
        ASSERT_NE(menu, nullptr) << (key == Qt::Key_Space ? "Space" : "Enter");
        EXPECT_EQ(pressableItems(menu), (QStringList{"This Week", "This Month", "This Year"}));
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !menu->isVisible(); }));
        pill->setFocus(Qt::TabFocusReason);
    }
    EXPECT_EQ(chosen, (QStringList{"year", "year"}));

    SCOPED_TRACE("a details page's actions");
    DetailState state("7");
    QWidget detailWindow;
    DetailPageScaffold::Options o;
    o.title = "Tenant Details";
    auto* page = new DetailPageScaffold(o, &state, &detailWindow);
    page->addTab("Overview", new QLabel("overview"));
    page->addAction("edit", "Edit");
    page->addAction("archive", "Archive", Qt::red);
    (new QVBoxLayout(&detailWindow))->addWidget(page);
    detailWindow.resize(1280, 700);
    ASSERT_TRUE(activate(&detailWindow));
    QSignalSpy acted(page, &DetailPageScaffold::actionRequested);
    page->start();
    std::optional<DetailState::Load> load = state.begin();
    ASSERT_TRUE(load);
    state.show(*load, "7");
    load.reset();
    ASSERT_TRUE(page->actionsButton()->isVisible());
    page->actionsButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    QMenu* actions = shownMenu(page, QStringLiteral("detailActionsMenu"));
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(pressableItems(actions), (QStringList{"Edit", "Archive"}));
    QTest::keyClick(actions, Qt::Key_Down);
    QTest::keyClick(actions, Qt::Key_Down);
    QTest::keyClick(actions, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return acted.size() == 1; }));
    EXPECT_EQ(acted[0][0].toString(), QString("archive"));
}

// The row under focus shows in the theme's focus colour, in both themes, and only while the view has focus.
TEST(KeyboardPath, FocusedRowTakesTheFocusColourInBothThemes)
{
    ThemeController* theme = Registry::instance().put(new ThemeController());
    for (const bool dark : {false, true}) {
        runTask(dark ? theme->setDarkTheme() : theme->setLightTheme());
        ASSERT_EQ(ThemeController::currentIsDark(), dark);
        const QColor ring = ThemeController::current().focusColor;
        ASSERT_TRUE(ring.isValid());
        for (const bool cards : {false, true}) {
            SCOPED_TRACE(QString("%1 %2").arg(dark ? "dark" : "light", cards ? "cards" : "table").toStdString());
            ListBench bench(cards, 5);
            ASSERT_TRUE(activate(bench.window.get()));
            bench.search->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Tab);
            press(Qt::Key_Down);
            ASSERT_EQ(bench.view->currentIndex().row(), 1);
            EXPECT_TRUE(rowEdgeShows(bench.view, 1, ring));
            EXPECT_FALSE(rowEdgeShows(bench.view, 0, ring));
            press(Qt::Key_Tab);
            EXPECT_FALSE(rowEdgeShows(bench.view, 1, ring));
        }
    }
}

namespace {

// A window with a button that opens a layer, the way a page opens one.
struct LayerBench {
    DialogWindow shell;
    QPushButton* opener = new QPushButton("Open", shell.window.get());
    std::optional<int> result;
    LayerBench()
    {
        opener->setGeometry(20, 20, 120, 40);
        opener->show();
        activate(shell.window.get());
        opener->setFocus(Qt::TabFocusReason);
    }
    QWidget* window() const { return shell.window.get(); }
    ModalHost* top() const { return ModalHost::openHosts(window()).isEmpty() ? nullptr : ModalHost::openHosts(window()).last(); }
};

struct LayerCase {
    const char* name;
    // Opens the layer over `window`; answers how it closed.
    std::function<QCoro::Task<int>(QWidget* window)> open;
    // The object name of the control that must hold focus once it is open.
    QString first;
};

QCoro::Task<int> openForm(QWidget* window)
{
    FormDialog::Options o;
    o.title = "Add Bank";
    auto* d = new FormDialog(o, window);
    d->addText("bankName", "Bank Name");
    d->addText("branch", "Branch");
    d->setSubmit([]() -> QCoro::Task<void> { co_return; });
    co_return co_await FormDialog::open(d, window);
}

QCoro::Task<int> openFilters(QWidget* window)
{
    auto* d = new FilterDialog({}, {}, window);
    d->addChoice("status", "Status", "All", {{"Active", "active"}, {"Inactive", "inactive"}});
    const FilterDialog::Result r = co_await FilterDialog::open(d, window);
    co_return r.outcome == FilterDialog::Outcome::Dismissed ? int(ModalHost::Dismissed) : int(ModalHost::Accepted);
}

QCoro::Task<int> openPanel(QWidget* window)
{
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    auto* a = new QPushButton("First");
    a->setObjectName("panelFirst");
    col->addWidget(a);
    col->addWidget(new QPushButton("Second"));
    co_return co_await SlideUpPanel::open(new SlideUpPanel(content, {}), window);
}

QCoro::Task<int> openDrawer(QWidget* window)
{
    ActionsDrawer::Options o;
    o.title = "Actions";
    QList<ActionsDrawer::Tile> tiles;
    for (const auto& [key, title, icon] : {std::tuple{"editTile", "Edit", "pencil"}, std::tuple{"archiveTile", "Archive", "archive"}}) {
        ActionsDrawer::Tile t;
        t.key = key;
        t.title = title;
        t.icon = icon;
        t.colour = QColor(Qt::blue);
        tiles << t;
    }
    const std::optional<QString> key = co_await ActionsDrawer::choose(window, tiles, o);
    co_return key ? int(ModalHost::Accepted) : int(ModalHost::Dismissed);
}

QCoro::Task<int> openConfirm(QWidget*)
{
    const bool yes = co_await DialogUtils::confirmDiscardChanges(nullptr, "All entered information will be lost.");
    co_return yes ? int(ModalHost::Accepted) : int(ModalHost::Dismissed);
}

} // namespace

// Every kind of layer opens on its first field or action, keeps Tab inside,
// closes on Esc and gives focus back to the control that opened it.
TEST(KeyboardPath, LayersTakeAndGiveBackFocus)
{
    const QList<LayerCase> cases = {
        {"form", openForm, "bankName"},
        {"filters", openFilters, "statusFilter"},
        {"panel", openPanel, "panelFirst"},
        {"drawer", openDrawer, "editTile"},
        {"confirm", openConfirm, ""},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerBench bench;
        ASSERT_EQ(focused(), bench.opener);
        fireAndForget([](LayerBench* b, QCoro::Task<int> shown) -> QCoro::Task<void> {
            b->result = co_await std::move(shown);
        }(&bench, c.open(bench.window())), "test");
        ASSERT_TRUE(spinUntil([&] { return bench.top() && bench.top()->isAncestorOf(focused()); }));
        ModalHost* layer = bench.top();
        if (!c.first.isEmpty())
            EXPECT_EQ(focused()->objectName(), c.first);
        else
            EXPECT_TRUE(PageFocus::isTabStop(focused()));

        // Tab and Shift+Tab go round inside the layer.
        const QList<QWidget*> stops = PageFocus::tabStops(layer);
        ASSERT_GE(stops.size(), 2);
        for (int i = 0; i < stops.size() + 2; ++i) {
            press(Qt::Key_Tab);
            ASSERT_TRUE(layer->isAncestorOf(focused())) << i;
        }
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(layer->isAncestorOf(focused()));

        press(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return bench.result.has_value(); }));
        EXPECT_EQ(*bench.result, int(ModalHost::Dismissed));
        EXPECT_EQ(focused(), bench.opener);
    }
}

// A form: Enter in a one-line field submits; Esc while the submission runs is refused.
TEST(KeyboardPath, FormEnterSubmitsAndABusyGuardRefusesEsc)
{
    LayerBench bench;
    int submitted = 0;
    FormDialog::Options o;
    o.title = "Add Bank";
    auto* d = new FormDialog(o, bench.window());
    QPointer<FormDialog> dialog(d);
    TextField* name = d->addText("bankName", "Bank Name", {.requiredMessage = "Bank name is required"});
    d->addText("notes", "Notes", {.lines = 3});
    // The submission runs until the test lets it end.
    QTimer released;
    released.setSingleShot(true);
    d->setSubmit([&]() -> QCoro::Task<void> {
        ++submitted;
        co_await nextTimeout(&released);
    });
    fireAndForget([](LayerBench* b, QCoro::Task<int> shown) -> QCoro::Task<void> {
        b->result = co_await std::move(shown);
    }(&bench, FormDialog::open(d, bench.window())), "test");
    ASSERT_TRUE(spinUntil([&] { return focused() == name->lineEdit(); }));

    // The rules run first: an empty required field stops the submission.
    press(Qt::Key_Return);
    EXPECT_EQ(submitted, 0);
    EXPECT_FALSE(d->isBusy());
    QTest::keyClicks(focused(), "KCB");
    // Enter in the multi-line field is a new line, not a submission.
    press(Qt::Key_Tab);
    ASSERT_EQ(focused()->objectName(), QString("notes"));
    press(Qt::Key_Return);
    EXPECT_EQ(submitted, 0);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Enter);
    ASSERT_TRUE(d->isBusy());
    EXPECT_EQ(submitted, 1);

    // Busy: Esc is refused like an outside click.
    press(Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bench.result.has_value());
    ASSERT_FALSE(dialog.isNull());
    released.start(0);
    ASSERT_TRUE(spinUntil([&] { return bench.result.has_value(); }));
    EXPECT_EQ(*bench.result, int(ModalHost::Accepted));
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(focused(), bench.opener);
}

// Tab follows the layouts, not the order the controls were made in: a field
// made after the list but laid out above it comes first, a list's row holds no
// stop, a floating button comes after the laid-out controls. Inside a page and
// inside a layer alike.
TEST(KeyboardPath, TabStopsFollowTheLayouts)
{
    auto build = [](QWidget* root) {
        auto* col = new QVBoxLayout(root);
        auto* view = new ListTableView();
        view->setModel(personModel(3, root));
        auto* rowButton = new QPushButton("In the row");
        view->setIndexWidget(view->model()->index(0, 1), rowButton);
        col->addWidget(view, 1);
        auto* next = new QPushButton("Next");
        next->setObjectName("next");
        col->addWidget(next);
        auto* floating = new QPushButton("+", root);
        floating->setObjectName("floating");
        // Made last, laid out first.
        auto* search = new QLineEdit();
        search->setObjectName("search");
        col->insertWidget(0, search);
        return QList<QWidget*>{search, view, next, floating};
    };

    QWidget page;
    const QList<QWidget*> expected = build(&page);
    page.resize(700, 500);
    ASSERT_TRUE(activate(&page));
    ASSERT_TRUE(spinUntil([&] { return expected.first()->isVisible() && expected.last()->isVisible(); }));
    EXPECT_EQ(PageFocus::tabStops(&page), expected);

    LayerBench bench;
    auto* content = new QWidget();
    content->resize(600, 400);
    const QList<QWidget*> inLayer = build(content);
    std::optional<int> result;
    auto* layer = new ModalHost(bench.window(), content, ModalHost::Options{});
    QObject::connect(layer, &ModalHost::finished, [&](int r) { result = r; });
    ASSERT_TRUE(spinUntil([&] { return inLayer.last()->isVisible() && layer->isAncestorOf(focused()); }));
    EXPECT_EQ(PageFocus::tabStops(layer), inLayer);
    EXPECT_EQ(focused(), inLayer.first());
    for (QWidget* w : inLayer.mid(1) + inLayer.mid(0, 1)) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), w) << w->objectName().toStdString();
    }
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), inLayer.last());
    layer->finish(ModalHost::Rejected);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(focused(), bench.opener);
}

// A layer over a layer: closing the upper one gives focus back inside the lower one.
TEST(KeyboardPath, StackedLayersGiveFocusBackInOrder)
{
    LayerBench bench;
    fireAndForget([](LayerBench* b, QCoro::Task<int> shown) -> QCoro::Task<void> {
        b->result = co_await std::move(shown);
    }(&bench, openForm(bench.window())), "test");
    ASSERT_TRUE(spinUntil([&] { return bench.top() && focused() && focused()->objectName() == "bankName"; }));
    ModalHost* form = bench.top();
    press(Qt::Key_Tab);
    QWidget* inForm = focused();
    ASSERT_EQ(inForm->objectName(), QString("branch"));
    std::optional<int> upper;
    fireAndForget([](std::optional<int>* out, QWidget* w) -> QCoro::Task<void> {
        *out = co_await openConfirm(w);
    }(&upper, bench.window()), "test");
    ASSERT_TRUE(spinUntil([&] { return bench.top() != form && bench.top()->isAncestorOf(focused()); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return upper.has_value(); }));
    EXPECT_EQ(focused(), inForm);
    EXPECT_FALSE(bench.result.has_value());
    press(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return bench.result.has_value(); }));
    EXPECT_EQ(focused(), bench.opener);
}

// The focus mark: a ring in the theme's focus colour around a button reached
// by keyboard, none for a mouse press; the side bar's dark surface has its own.
TEST(KeyboardPath, FocusRingFollowsKeyboardFocusOnKitControls)
{
    FocusRing::install();
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* field = new QLineEdit();
    auto* button = new QPushButton("Save");
    auto* combo = new QComboBox();
    combo->addItems({"All", "Active"});
    auto* dark = new QWidget();
    FocusRing::setDarkSurface(dark);
    auto* entry = new QPushButton("Landlords", dark);
    new QVBoxLayout(dark);
    dark->layout()->addWidget(entry);
    for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(button), static_cast<QWidget*>(combo), dark})
        col->addWidget(w);
    window.resize(400, 300);
    ASSERT_TRUE(activate(&window));
    field->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(FocusRing::shownAround(), nullptr); // text fields draw their own border
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), button);
    EXPECT_EQ(FocusRing::shownAround(), button);
    EXPECT_EQ(FocusRing::colourFor(button), ThemeController::current().focusColor);
    press(Qt::Key_Tab);
    EXPECT_EQ(FocusRing::shownAround(), combo);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), entry);
    EXPECT_EQ(FocusRing::shownAround(), entry);
    EXPECT_EQ(FocusRing::colourFor(entry), ThemeController::current().focusOnDark);

    // The ring is drawn: its pixels carry the colour.
    auto* ring = window.findChild<QWidget*>("focusRing");
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(ring->isVisible());
    const QImage picture = ring->grab().toImage();
    bool coloured = false;
    const QColor want = FocusRing::colourFor(entry);
    for (int x = 0; x < picture.width() && !coloured; ++x)
        for (int y = 0; y < 4 && !coloured; ++y) {
            const QColor c = picture.pixelColor(x, y);
            coloured = c.alpha() > 200 && std::abs(c.red() - want.red()) < 30 && std::abs(c.blue() - want.blue()) < 30;
        }
    EXPECT_TRUE(coloured);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(focused(), button);
    EXPECT_EQ(FocusRing::shownAround(), nullptr);

    // Both themes have a focus colour that stands out from their surfaces.
    for (const AppTheme& t : {AppTheme::light(), AppTheme::dark_()}) {
        auto luminance = [](const QColor& c) {
            auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        auto contrast = [&](const QColor& a, const QColor& b) {
            const double la = luminance(a), lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        EXPECT_GE(contrast(t.focusColor, t.cardColor), 3.0) << t.dark;
        EXPECT_GE(contrast(t.focusColor, t.pageBackground), 3.0) << t.dark;
        EXPECT_GE(contrast(t.focusOnDark, QColor::fromRgba(0xFF2C3E50)), 3.0) << t.dark;
    }
}

// A page's declared first control, a part's declaration found from the page,
// Ctrl+F, and the wait for a control that shows later.
TEST(KeyboardPath, PagesDeclareTheirFirstFocusAndSearchField)
{
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* page = new QWidget();
    col->addWidget(page);
    auto* pageCol = new QVBoxLayout(page);
    auto* back = new QPushButton("Back");
    pageCol->addWidget(back);
    auto* part = new QWidget();
    pageCol->addWidget(part);
    auto* partCol = new QVBoxLayout(part);
    auto* refresh = new QPushButton("Refresh");
    auto* search = new QLineEdit();
    partCol->addWidget(refresh);
    partCol->addWidget(search);
    window.resize(400, 300);
    ASSERT_TRUE(activate(&window));

    // Nothing declared: the first Tab stop.
    EXPECT_EQ(PageFocus::first(page), back);
    // A part's search field is found from the page; Ctrl+F inside the part reaches it.
    PageFocus::setSearchField(part, search);
    EXPECT_EQ(PageFocus::first(page), search);
    EXPECT_EQ(PageFocus::searchField(page), search);
    refresh->setFocus(Qt::TabFocusReason);
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(focused(), search);

    // A declared control that is hidden yet: the first stop now, the control once it shows.
    auto* action = new QPushButton("Actions");
    pageCol->addWidget(action);
    action->hide();
    PageFocus::setFirst(page, action);
    PageFocus::enter(page);
    EXPECT_EQ(focused(), search);
    action->show();
    ASSERT_TRUE(spinUntil([&] { return focused() == action; }));
    // The user acted meanwhile: no move.
    action->hide();
    PageFocus::enter(page);
    const QWidget* before = focused();
    press(Qt::Key_Tab);
    const QWidget* moved = focused();
    EXPECT_NE(moved, before);
    action->show();
    spinFor(20);
    EXPECT_EQ(focused(), moved);
}

// An address of the focused row finds the same row in a page made anew, also
// when its rows arrive later and in another order.
TEST(KeyboardPath, FocusAddressFindsTheRowAgainInANewPage)
{
    auto makePage = [](PersonModel** model, int rows) {
        auto* page = new QWidget();
        auto* col = new QVBoxLayout(page);
        col->addWidget(new QLineEdit());
        auto* table = new ListTableView();
        *model = personModel(rows, page);
        table->setModel(*model);
        col->addWidget(table);
        return std::make_pair(page, table);
    };
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    window.resize(800, 600);
    PersonModel* model = nullptr;
    auto [page, table] = makePage(&model, 5);
    col->addWidget(page);
    ASSERT_TRUE(activate(&window));
    table->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    const PageFocus::Address address = PageFocus::addressOf(page, table);
    EXPECT_EQ(address.row, 2);
    EXPECT_EQ(address.rowText, QString("Person 3"));
    delete page;

    // Rows already there.
    auto [again, table2] = makePage(&model, 5);
    col->addWidget(again);
    ASSERT_TRUE(spinUntil([&] { return again->isVisible(); }));
    ASSERT_TRUE(PageFocus::restore(again, address));
    EXPECT_EQ(focused(), table2);
    EXPECT_EQ(table2->currentIndex().row(), 2);
    delete again;

    // Rows arriving later, Person 3 now first.
    auto [later, table3] = makePage(&model, 0);
    col->addWidget(later);
    ASSERT_TRUE(spinUntil([&] { return later->isVisible(); }));
    ASSERT_TRUE(PageFocus::restore(later, address));
    EXPECT_NE(focused(), table3);
    model->setRows({Person{"Person 3", "Mombasa"}, Person{"Person 1", "Nairobi"}});
    ASSERT_TRUE(spinUntil([&] { return focused() == table3; }));
    EXPECT_EQ(table3->currentIndex().row(), 0);
}

namespace {

// A wheel turn of `delta` over the middle of `target`, as a desktop's wheel sends it; true when
// the target took it (an ignored turn goes on to what is around the control).
bool turnWheel(QWidget* target, int delta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}

// A form in a scroll area, as the kit's dialogs lay one out: a pick-list, a
// spin box and a slider between two fields.
struct WheelBench {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* before = new QLineEdit();
    QComboBox* bill = new QComboBox();
    QSpinBox* count = new QSpinBox();
    QSlider* level = new QSlider(Qt::Horizontal);
    QScrollArea* scroll = new QScrollArea();
    WheelBench()
    {
        DesktopInput::install();
        auto* content = new QWidget();
        auto* col = new QVBoxLayout(content);
        before->setAccessibleName("Reference");
        col->addWidget(before);
        bill->addItems({"BILL-2026-09008", "BILL-2023-09001", "BILL-2024-01002"});
        bill->setAccessibleName("Bill");
        col->addWidget(bill);
        count->setRange(0, 10);
        count->setValue(5);
        col->addWidget(count);
        level->setRange(0, 10);
        level->setValue(5);
        col->addWidget(level);
        col->addSpacing(1200);
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        (new QVBoxLayout(window.get()))->addWidget(scroll);
        window->resize(500, 400);
    }
};

} // namespace

// The wheel over a pick-list, spin box or slider without focus leaves its
// value alone and goes on to the form; with focus only the slider turns. The
// wheel never gives such a control focus, and the scroll area is no Tab stop.
TEST(KeyboardPath, TheWheelNeverTurnsAChoiceAndASliderOnlyWithFocus)
{
    WheelBench bench;
    ASSERT_TRUE(activate(bench.window.get()));
    bench.before->setFocus(Qt::MouseFocusReason);
    for (QWidget* w : QList<QWidget*>{bench.bill, bench.count, bench.level}) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_EQ(w->focusPolicy(), Qt::StrongFocus);
        EXPECT_FALSE(turnWheel(w, -120)) << "the turn goes on to the form";
    }
    EXPECT_EQ(bench.bill->currentIndex(), 0);
    EXPECT_EQ(bench.count->value(), 5);
    EXPECT_EQ(bench.level->value(), 5);
    EXPECT_EQ(focused(), bench.before);
    // The scroll bar itself still scrolls.
    EXPECT_TRUE(turnWheel(bench.scroll->verticalScrollBar(), -120));
    EXPECT_GT(bench.scroll->verticalScrollBar()->value(), 0);

    // A chosen bill or count stays as chosen under the wheel with focus too; a slider turns.
    bench.bill->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(turnWheel(bench.bill, -120));
    EXPECT_EQ(bench.bill->currentIndex(), 0);
    bench.count->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(turnWheel(bench.count, 120));
    EXPECT_EQ(bench.count->value(), 5);
    bench.level->setFocus(Qt::TabFocusReason);
    turnWheel(bench.level, 120);
    EXPECT_NE(bench.level->value(), 5);

    EXPECT_EQ(bench.scroll->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(PageFocus::tabStops(bench.window.get()).contains(bench.scroll));
}

// Enter on a focused button presses it, as Space does: a tool button (the
// back arrow), a push button outside a dialog. A check box keeps Enter.
TEST(KeyboardPath, EnterPressesTheFocusedButton)
{
    DesktopInput::install();
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* back = new QToolButton();
    back->setToolTip("Back");
    auto* save = new QPushButton("Save");
    auto* box = new QCheckBox("Mark as paid");
    col->addWidget(back);
    col->addWidget(save);
    col->addWidget(box);
    ASSERT_TRUE(activate(&window));
    QSignalSpy backs(back, &QAbstractButton::clicked);
    QSignalSpy saves(save, &QAbstractButton::clicked);
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        back->setFocus(Qt::TabFocusReason);
        press(key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        save->setFocus(Qt::TabFocusReason);
        press(key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    EXPECT_EQ(backs.size(), 2);
    EXPECT_EQ(saves.size(), 2);
    box->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_FALSE(box->isChecked());
    press(Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    // A resting button takes nothing.
    save->setEnabled(false);
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(saves.size(), 2);
    // An icon-only button is named by its tooltip.
    EXPECT_EQ(back->accessibleName(), "Back");
}

// Assistive tools hear a pick-list's label as its name and its choice as its
// value; a button marked as a tab is a page tab that a press through them
// selects, as a click does.
TEST(KeyboardPath, PickListsAndTabsTellAssistiveToolsWhatTheyAre)
{
    DesktopInput::install();
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* named = new QComboBox();
    named->addItems({"All Types", "Credit"});
    named->setAccessibleName("Entry Type");
    auto* label = new QLabel("Unit");
    auto* labelled = new QComboBox();
    labelled->addItems({"All Units"});
    label->setBuddy(labelled);
    auto* hinted = new QComboBox();
    hinted->setPlaceholderText("Please select bank");
    col->addWidget(named);
    col->addWidget(label);
    col->addWidget(labelled);
    col->addWidget(hinted);
    auto* tab = new QToolButton();
    tab->setText("Bills");
    tab->setCheckable(true);
    DesktopInput::markTab(tab);
    col->addWidget(tab);
    ASSERT_TRUE(activate(&window));

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(named);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ComboBox);
    EXPECT_EQ(a->text(QAccessible::Name), "Entry Type");
    EXPECT_EQ(a->text(QAccessible::Value), "All Types");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(labelled)->text(QAccessible::Name), "Unit");
    EXPECT_EQ(DesktopInput::accessibleName(hinted), "Please select bank");

    QSignalSpy clicks(tab, &QAbstractButton::clicked);
    QAccessibleInterface* t = QAccessible::queryAccessibleInterface(tab);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->role(), QAccessible::PageTab);
    EXPECT_EQ(t->text(QAccessible::Name), "Bills");
    ASSERT_NE(t->actionInterface(), nullptr);
    t->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_TRUE(tab->isChecked());
    EXPECT_TRUE(t->state().selected);
}
