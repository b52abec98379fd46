/*
 * Checks the list and detail page building blocks by driving real widgets with made-up rows and
 * watching what they show and emit. Rows go into a column model that table and card views share,
 * while a separate list or detail state reports loads, failures and totals, and the page picks its
 * body from that state. Actions come back as signals, which the tests count with spies. Tests that
 * measure or click wait until the window is exposed, and changes that arrive through the event
 * loop are awaited with spinUntil before they are checked.
 */
#include "foundation/list/detail_state.h"
#include "foundation/list/paged_list_state.h"
#include "support/language_for_test.h"
#include "support/test_app.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/column_table_model.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/stacked_card_delegate.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/responsive.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"
#include "ui_test_helpers.h"

#include "ui/ui_test_helpers.h"
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStringListModel>
#include <QListView>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {
// The row type behind most of the tables. The type column compares the raw type with "credit" to
// pick its colour, so any other value, "debit" among them, is red.
struct Txn {
    QString description;
    QString type;
    double amount = 0;
};

using TxnModel = ColumnTableModel<Txn>;

// Builds four columns that tests address by number: 0 description, 1 type badge, 2 amount, 3
// actions. Adding or moving one shifts the indexes used by the tests below. The model is created
// without a parent, so the caller must own it. With the default single action a click runs it at
// once; passing two or more makes the actions cell open a menu instead.
TxnModel* makeModel(QList<RowAction> actions = {{"view", "View Details"}})
{
    QList<TxnModel::Column> columns;
    TxnModel::Column description;
    description.headerKey = "description";
    // An empty description reads "N/A" in the cell, while the tooltip callback hands over the raw
    // text, so the two differ for an empty value.
    description.text = [](const Txn& t) { return t.description.isEmpty() ? QStringLiteral("N/A") : t.description; };
    description.tooltip = [](const Txn& t) { return t.description; };
    columns << description;
    TxnModel::Column type;
    type.headerText = "TYPE";
    // Gives the badge's value in capitals, "credit" as "CREDIT", yet the display role is expected
    // to read "Credit": the model rewords a badge's value after this callback has run.
    type.text = [](const Txn& t) { return t.type.toUpper(); };
    type.badge = true;
    type.color = [](const Txn& t) { return t.type == "credit" ? QColor(Qt::green) : QColor(Qt::red); };
    columns << type;
    TxnModel::Column amount;
    // A key with no translation, so the heading must fall back to the key itself in capitals,
    // which CellsHeadersAndRoles checks as "NO_SUCH_KEY_BALANCE".
    amount.headerKey = "no_such_key_balance";
    amount.text = [](const Txn& t) { return QString::number(t.amount, 'f', 2); };
    amount.alignment = Qt::AlignRight | Qt::AlignVCenter;
    amount.weight = QFont::DemiBold;
    columns << amount;
    columns << TxnModel::actionsCell();
    // The list is captured by copy because the callback outlives this function's argument. It
    // ignores the row, so every row offers the same actions.
    return new TxnModel(columns, [actions](const Txn&) { return actions; });
}

// Makes n rows numbered from 1: index 0 is "<b>Row 1</b>", credit, 100; index 1 is "<b>Row 2</b>",
// debit, 200. The markup in the description shows whether a view treats text as text. Numbering
// restarts at each call, so appended rows repeat earlier descriptions. Zero gives an empty list.
QList<Txn> rows(int n)
{
    QList<Txn> out;
    for (int i = 0; i < n; ++i)
        out << Txn{QStringLiteral("<b>Row %1</b>").arg(i + 1), i % 2 ? "debit" : "credit", 100.0 * (i + 1)};
    return out;
}

}

TEST(ColumnTableModel, CellsHeadersAndRoles)
{
    std::unique_ptr<TxnModel> model(makeModel());
    model->setRows(rows(2));
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->columnCount(), 4);
    // One expectation per cell and role. An empty QVariant as the expected value means the cell
    // must leave that role unset, as the description column does for the foreground because it has
    // no colour callback.
    struct Cell {
        int row, column, role;
        QVariant expected;
    };
    const Cell cells[] = {
        {0, 0, Qt::DisplayRole, "<b>Row 1</b>"}, // plain text, markup shown as written
        {0, 0, Qt::ToolTipRole, "<b>Row 1</b>"},
        {0, 1, Qt::DisplayRole, "Credit"}, // a badge's value in words
        {1, 1, Qt::ForegroundRole, QColor(Qt::red)},
        {0, 1, ColumnModelBase::BadgeRole, true},
        {0, 2, Qt::DisplayRole, "100.00"},
        {0, 2, Qt::TextAlignmentRole, int(Qt::AlignRight | Qt::AlignVCenter)},
        {0, 2, ColumnModelBase::BadgeRole, false},
        {0, 3, Qt::DisplayRole, "View Details"},
        {0, 3, Qt::ToolTipRole, "View Details"},
        {0, 3, ColumnModelBase::ActionsCellRole, true},
        {0, 3, ColumnModelBase::OnCardRole, false},
        {0, 0, Qt::ForegroundRole, QVariant()},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(model->data(model->index(c.row, c.column), c.role), c.expected) << c.row << "," << c.column << " role " << c.role;
    // Checked apart from the table because only the weight matters; comparing whole QFont values
    // would also tie the test to family and size.
    EXPECT_EQ(model->data(model->index(0, 2), Qt::FontRole).value<QFont>().weight(), QFont::DemiBold);
    // Header keys are translated and in capitals; a key without a translation is itself in capitals.
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole), trKey("description").toUpper());
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole), "TYPE");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole), "NO_SUCH_KEY_BALANCE");
    EXPECT_EQ(model->headerData(3, Qt::Horizontal, Qt::DisplayRole), "ACTION");
    EXPECT_EQ(model->actionsColumn(), 3);

    // The spies are made after setRows, so they see the append alone. Three rows on top of two
    // must arrive as one insertion and no reset, because a reset makes views drop their selection
    // and current row.
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    model->appendRows(rows(3));
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
}

// A table's keyed headings, the actions heading among them, follow a language
// switch while the table is on show: the model has its views draw the
// headings again, and a heading the page names in its own words stays.
TEST(ColumnTableModel, ServerValuesShowInWordsInTheTableAndOnCards)
{
    TxnModel::Column plain;
    plain.text = [](const Txn& t) { return t.type; };
    TxnModel::Column worded = plain;
    // A copy of the plain column that differs in its worded flag and card text, so any difference
    // in the output comes from those two settings.
    worded.worded = true;
    // A card may take a different raw string from the table cell, and that string is put into
    // words as well: "partially_paid_now" becomes "Partially Paid Now".
    worded.cardText = [](const Txn& t) { return t.type + QStringLiteral("_now"); };
    TxnModel model({plain, worded});
    model.setRows({Txn{"", "partially_paid"}, Txn{"", "MPESA_MANUAL"}});
    EXPECT_EQ(model.index(0, 0).data().toString(), "partially_paid"); // free text stays as written
    EXPECT_EQ(model.index(0, 1).data().toString(), "Partially Paid");
    // This value has a wording of its own. Merely splitting at the underscore and fixing the case
    // would give "Mpesa Manual".
    EXPECT_EQ(model.index(1, 1).data().toString(), "M-Pesa (manual)");
    EXPECT_EQ(model.index(0, 1).data(ColumnModelBase::CardTextRole).toString(), "Partially Paid Now");
}

TEST(ColumnTableModel, KeyedHeadingsFollowALanguageSwitchOnShow)
{
    QList<TxnModel::Column> columns;
    TxnModel::Column description;
    description.headerKey = "description";
    columns << description;
    TxnModel::Column fixed;
    // A heading given as text rather than as a key, so a language switch must leave it alone while
    // its keyed neighbours change.
    fixed.headerText = "BALANCE AFTER";
    columns << fixed << TxnModel::keyedActionsCell("actions");
    TxnModel model(columns, [](const Txn&) { return QList<RowAction>{{"view", "View"}}; });
    ListTableView view;
    view.setModel(&model);
    view.show();
    QSignalSpy redrawn(&model, &QAbstractItemModel::headerDataChanged);
    // Reads the headings afresh at each call, so the same helper serves before and after the
    // language switch.
    const auto headings = [&] {
        QStringList out;
        for (int c = 0; c < model.columnCount(); ++c)
            out << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    };
    EXPECT_EQ(headings(), (QStringList{"DESCRIPTION", "BALANCE AFTER", "ACTIONS"}));
    // Must be a named local: an unnamed temporary would be destroyed at the end of this statement,
    // before the headings are read again.
    const LanguageForTest swahili(QStringLiteral("sw_KE"));
    ASSERT_EQ(redrawn.size(), 1);
    // Arguments 1 and 2 of headerDataChanged are the first and last section. The range 0 to 2
    // covers all three columns in one signal, the fixed heading included.
    EXPECT_EQ(redrawn[0][1].toInt(), 0);
    EXPECT_EQ(redrawn[0][2].toInt(), 2);
    EXPECT_EQ(headings(), (QStringList{trKey("description").toUpper(), "BALANCE AFTER", trKey("actions").toUpper()}));
    // Guards the comparison before it. If the switch had no effect, trKey would still answer in
    // English on both sides and that comparison would pass.
    EXPECT_NE(headings().last(), "ACTIONS");
}

TEST(ColumnTableModel, AColumnReadWholeOnHoverTakesItsTextAsItsTooltip)
{
    // The callback is given once, through withText, and must feed both the display and the tooltip
    // role. With headerUpper off the heading stays "Type" rather than "TYPE".
    TxnModel model({TxnModel::withText({.headerUpper = false, .headerText = "Type"}, [](const Txn& t) { return t.type; })});
    model.setRows(rows(2));
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(model.data(model.index(r, 0), Qt::DisplayRole), r ? "debit" : "credit");
        EXPECT_EQ(model.data(model.index(r, 0), Qt::ToolTipRole), model.data(model.index(r, 0), Qt::DisplayRole));
    }
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole), "Type");
}

TEST(ColumnTableModel, ATextColumnOfAnOptionalMember)
{
    struct Named {
        std::optional<QString> name;
    };
    const auto text = ColumnTableModel<Named>::textOf(&Named::name);
    // The second argument replaces "N/A" as the text for a missing value. It is not used for a
    // value that is present but empty, which is why the optional itself is tested and not the
    // string's length.
    const auto quiet = ColumnTableModel<Named>::textOf(&Named::name, QString());
    EXPECT_EQ(text(Named{QString("Amina")}), "Amina");
    EXPECT_EQ(text(Named{}), "N/A");
    EXPECT_EQ(text(Named{QString()}), "") << "a text held, even an empty one, is shown as it is";
    EXPECT_EQ(quiet(Named{}), "");
}

// A cell's tooltip is server text: it shows as written, never as markup.
TEST(ListTableView, CellTooltipsShowAsPlainText)
{
    std::unique_ptr<TxnModel> model(makeModel());
    model->setRows(rows(2));
    ListTableView view;
    view.setModel(model.get());
    view.resize(900, 400);
    view.show();
    // Cell rectangles and global positions are dependable once the window is up and laid out, so
    // the wait comes before visualRect and mapToGlobal.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QPoint at = view.visualRect(model->index(0, 0)).center();
    // Sending the help event straight to the viewport stands in for a resting mouse and avoids
    // waiting for the hover delay. The event takes the position twice, in viewport and in screen
    // coordinates.
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    // QToolTip guesses whether its text is rich text, so the raw "<b>Row 1</b>" would show as
    // bold. The view is therefore expected to pass an escaped version, in which the tags arrive as
    // &lt;b&gt; and read as written.
    EXPECT_EQ(QToolTip::text(), Qt::convertFromPlainText("<b>Row 1</b>", Qt::WhiteSpaceNormal));
    EXPECT_TRUE(QToolTip::text().contains("&lt;b&gt;Row 1&lt;/b&gt;")) << QToolTip::text().toStdString();
    // The tooltip is shared by the whole application, so one left open would still be visible to
    // the tests that follow.
    QToolTip::hideText();
}

TEST(ColumnTableModel, RowActionsFromClickEnterAndTheContextMenuKey)
{
    // Two actions, the second with its fourth field set, which puts a divider before it in the
    // menu. More than one action is what makes the actions cell open a menu rather than act at
    // once.
    std::unique_ptr<TxnModel> model(makeModel({{"view", "View Details"}, {"edit", "Edit", {}, true}}));
    model->setRows(rows(3));
    ListTableView view;
    view.setModel(model.get());
    view.resize(900, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy actions(model.get(), &ColumnModelBase::rowActionRequested);

    // Enter runs the first action of the current row.
    view.setFocus();
    view.setCurrentIndex(model->index(1, 0));
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions.at(0).at(0).toInt(), 1);
    EXPECT_EQ(actions.at(0).at(1).toString(), "view");

    // The context-menu key opens the menu of the current row.
    view.setCurrentIndex(model->index(2, 0));
    // The position (0, 0) is not over row 2, yet the menu must be for row 2: for a keyboard
    // request the row comes from the current index and not from the event's position.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(&view, &key);
    QMenu* menu = shownRowMenu(&view);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 3); // view, divider, edit
    EXPECT_TRUE(entries.at(1)->isSeparator());
    // Menu entries carry the action's key as their object name, so tests find them by key rather
    // than by translated text or position.
    ASSERT_NE(menu->findChild<QAction*>("edit"), nullptr);
    menu->findChild<QAction*>("edit")->trigger();
    ASSERT_EQ(actions.count(), 2);
    EXPECT_EQ(actions.at(1).at(0).toInt(), 2);
    EXPECT_EQ(actions.at(1).at(1).toString(), "edit");
    // Triggering an action from code does not close the popup. It is closed so that the menu found
    // after the later click is the one that click opened.
    menu->close();

    // A click on the actions cell offers the menu; a click elsewhere does nothing.
    const QRect cell = view.visualRect(model->index(0, 3));
    // Column 0 is outside the actions cell, so the count must stay at 2. The next click, on column
    // 3 of the same row, is the one that opens the menu.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model->index(0, 0)).center());
    EXPECT_EQ(actions.count(), 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    menu = shownRowMenu(&view);
    ASSERT_NE(menu, nullptr);
    menu->actions().first()->trigger();
    ASSERT_EQ(actions.count(), 3);
    EXPECT_EQ(actions.at(2).at(0).toInt(), 0);
    EXPECT_EQ(actions.at(2).at(1).toString(), "view");
    menu->close();
}

namespace {
// Pixels of a strong red inside `area` of a rendered widget.
int redPixelsIn(const QImage& image, const QRect& area)
{
    // The loops include bottom() and right(), because QRect gives the last pixel inside the area,
    // not the one after it. The area must lie within the image, in the image's own pixels.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 for a match and 0 otherwise. The differences keep out greys and pale tints:
            // (200, 50, 50) counts, while (200, 200, 200) has no difference and (160, 100, 100)
            // has one of only 60. Smoothed glyph edges still count if they are strong enough.
            n += c.red() > 150 && c.red() - c.green() > 80 && c.red() - c.blue() > 80;
        }
    return n;
}

} // namespace

TEST(RowActionsMenu, AnEntrysIconAndOnlyWhenAskedItsTextTakeItsColour)
{
    // The three entries separate the two uses of a colour: one has an icon and does not ask for
    // coloured text, one asks for it and has no icon, and one has a colour alone, which must
    // change nothing that is drawn.
    RowAction iconOnly{"edit", "Edit", QColor(Qt::red), false};
    iconOnly.icon = "edit";
    RowAction redText{"remove", "Remove", QColor(Qt::red), true};
    redText.colorText = true;
    RowAction plain{"keep", "Keep", QColor(Qt::red)};
    QStringList chosen;
    QMenu* menu = rowActionsMenu(nullptr, {iconOnly, redText, plain}, [&](const QString& key) { chosen << key; });
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "rowActionsMenu");
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QStringList shape;
    // Flattens the menu into names with "|" for a divider. The divider stands before "remove"
    // because that entry alone sets the fourth field.
    for (QAction* a : menu->actions())
        shape << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(shape, (QStringList{"edit", "|", "remove", "keep"}));

    auto* edit = menu->findChild<QAction*>("edit");
    auto* remove = menu->findChild<QAction*>("remove");
    auto* keep = menu->findChild<QAction*>("keep");
    ASSERT_TRUE(edit && remove && keep);
    EXPECT_EQ(solidInkOf(edit->icon()), QColor(Qt::red));
    EXPECT_TRUE(remove->icon().isNull());
    // The menu is rendered whole, so the rectangles from actionGeometry, which are relative to the
    // menu, can be used directly on the image.
    const QImage shown = menu->grab().toImage();
    EXPECT_GT(redPixelsIn(shown, menu->actionGeometry(remove)), 0) << "the text is drawn in red";
    EXPECT_EQ(redPixelsIn(shown, menu->actionGeometry(keep)), 0) << "a colour alone leaves the text as it is";
    remove->trigger();
    EXPECT_EQ(chosen, (QStringList{"remove"}));
    menu->close();
}

TEST(ColumnTableModel, ASingleActionRunsAtOnceAndCardsShowTheSameRows)
{
    // The default model has a single action, so a click on the actions cell emits the request at
    // once, with no menu in between.
    std::unique_ptr<TxnModel> model(makeModel());
    model->setRows(rows(2));
    ListTableView table;
    table.setModel(model.get());
    table.resize(900, 300);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QSignalSpy actions(model.get(), &ColumnModelBase::rowActionRequested);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(model->index(1, 3)).center());
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions.at(0).at(0).toInt(), 1);

    ListCardView cards;
    cards.setModel(model.get());
    cards.resize(400, 600);
    cards.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cards));
    // A card lists the other card columns as label/value pairs.
    const auto pairs = CardDelegate::pairs(model->index(0, 0));
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs.at(0), (QPair<QString, QString>("TYPE", "Credit")));
    EXPECT_EQ(pairs.at(1).second, "100.00");
    EXPECT_TRUE(cards.findChildren<QWidget*>().size() < 10); // painted, no widget per row
    // The click lands in the middle of the card and still runs the action, whereas in the table it
    // has to hit the actions cell. The same spy counts both because the two views share one model.
    QTest::mouseClick(cards.viewport(), Qt::LeftButton, {}, cards.visualRect(model->index(1, 0)).center());
    ASSERT_EQ(actions.count(), 2);
    EXPECT_EQ(actions.at(1).at(0).toInt(), 1);
    EXPECT_EQ(actions.at(1).at(1).toString(), "view");
}

namespace {
// A scaffold in a shown window with its own model and state. Members are destroyed in reverse
// order, so the window goes first and takes the page with it while the model and state the page
// points to still exist. Keep the window declared after them.
struct ListPage {
    std::unique_ptr<TxnModel> model{makeModel()};
    // Five rows to a page, which is also the factor that answer() uses to work out the total.
    PagedListState state{5};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window through Qt's parent link, so it must not be deleted here.
    ListPageScaffold* page;

    explicit ListPage(int width, bool loadingRow = false, const std::function<void(ListPageScaffold::Options&)>& more = {})
    {
        ListPageScaffold::Options o;
        o.loadingRow = loadingRow;
        o.title = "Bank Transactions";
        o.clearFilters = o.filters = o.download = true;
        o.primaryText = "Adjust Balance";
        o.emptyTitle = "No transactions yet";
        // Runs after the defaults are set and before the page is built, so a test can override any
        // option; the scaffold takes its options at construction.
        if (more)
            more(o);
        page = new ListPageScaffold(o, model.get(), &state, window.get());
        auto* l = new QVBoxLayout(window.get());
        l->addWidget(page);
        window->resize(width, 700);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // One page of `n` rows out of `pages`, as a controller would apply it.
    void answer(int n, int pages, PagedListState::Mode mode = PagedListState::Mode::Replace)
    {
        // Plays a controller's order: begin the load, change the model, then report success, so
        // that the rows are in place when the page reacts to the state. Append continues with the
        // next page, Replace starts again at the first. The total is pages times 5 whatever n is:
        // answer(2, 3) puts in two rows and reports 15.
        auto load = mode == PagedListState::Mode::Append ? state.beginNextPage() : state.beginFirstPage();
        if (mode == PagedListState::Mode::Append)
            model->appendRows(rows(n));
        else
            model->setRows(rows(n));
        state.succeedWithTotals(load, PageTotals{load.page(), pages * 5, pages});
    }
};
}

TEST(ListPageScaffold, StatesFollowTheListState)
{
    ListPage p(1280);
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Loading); // nothing requested yet
    {
        // The load lives in a block of its own, so it is over by the time the body is checked.
        // While it runs the page must show Loading, and after fail() the error.
        auto load = p.state.beginFirstPage();
        EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Loading);
        p.state.fail(load, "Exception: Server down");
    }
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Error);
    auto* message = p.page->findChild<QLabel*>("errorStateMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Exception: Server down");
    // The failure text may come from a server, so it must be shown as written and not read as
    // markup.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(p.page->findChild<QLabel*>("errorStateTitle")->text(), "Failed to load data");
    QSignalSpy retry(p.page, &ListPageScaffold::retryRequested);
    QTest::mouseClick(p.page->findChild<QPushButton*>("tryAgainButton"), Qt::LeftButton);
    EXPECT_EQ(retry.count(), 1);

    // A load that succeeds with no rows is the empty state and replaces the error shown before it.
    p.answer(0, 1);
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Empty);
    EXPECT_EQ(p.page->findChild<QLabel*>("emptyStateTitle")->text(), "No transactions yet");

    p.answer(5, 3);
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Rows);
    EXPECT_TRUE(p.page->table()->isVisible());
    // A replacing load over shown rows keeps them on screen.
    auto refresh = p.state.beginFirstPage();
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Rows);
    EXPECT_FALSE(p.page->pager()->nextEnabled()); // the pager waits while it loads
    // Ends the load with neither success nor failure. The earlier totals still hold, so the pager
    // offers page 2 again and reads 1 to 5 of 15.
    refresh.finish();
    EXPECT_TRUE(p.page->pager()->nextEnabled());
    EXPECT_EQ(p.page->pager()->summaryText(), trParams("showing_entries", {{"start", "1"}, {"end", "5"}, {"total", "15"}}));
}

TEST(ListPageScaffold, HeaderButtonsAndThePager)
{
    ListPage p(1280);
    p.answer(5, 3);
    struct Button {
        const char* name;
        const char* tooltip;
        // A pointer to the scaffold's signal, so one loop can attach a spy to a different signal
        // for each button.
        void (ListPageScaffold::*signal)();
    };
    const Button buttons[] = {
        {"refreshButton", "Refresh", &ListPageScaffold::refreshRequested},
        {"filtersButton", "Filters", &ListPageScaffold::filtersRequested},
        {"downloadButton", "Download", &ListPageScaffold::downloadRequested},
        {"clearFiltersButton", "Clear Filters", &ListPageScaffold::clearFiltersRequested},
    };
    // Has to come before the loop: the Clear Filters button is visible only with a filter set, and
    // a hidden button would not receive the click.
    p.page->setFiltersActive(true);
    for (const Button& b : buttons) {
        QToolButton* button = p.page->headerButton(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->toolTip(), b.tooltip);
        EXPECT_EQ(button->accessibleName(), b.tooltip);
        QSignalSpy spy(p.page, b.signal);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(spy.count(), 1) << b.name;
    }
    // Clear Filters shows only while a filter is set.
    p.page->setFiltersActive(false);
    EXPECT_FALSE(p.page->headerButton("clearFiltersButton")->isVisible());
    p.page->setFiltersActive(true);
    EXPECT_TRUE(p.page->headerButton("clearFiltersButton")->isVisible());
    QSignalSpy primary(p.page, &ListPageScaffold::primaryRequested);
    QTest::mouseClick(p.page->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(primary.count(), 1);

    // F5 anywhere in the section refreshes.
    QSignalSpy refresh(p.page, &ListPageScaffold::refreshRequested);
    // Keyboard shortcuts reach the active window only, so the test activates it and waits before
    // sending F5. Focus goes to the table to show that the key works from inside the section.
    p.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.window.get()));
    p.page->table()->setFocus();
    QTest::keyClick(p.page->table(), Qt::Key_F5);
    EXPECT_TRUE(spinUntil([&] { return refresh.count() == 1; }));

    QSignalSpy pages(p.page, &ListPageScaffold::pageRequested);
    QSignalSpy sizes(p.page, &ListPageScaffold::pageSizeRequested);
    // Nothing answers these requests, so the state stays on page 1. Next therefore asks for page
    // 2, and the third page button, at index 2, for page 3.
    QTest::mouseClick(p.page->pager()->nextButton(), Qt::LeftButton);
    QTest::mouseClick(p.page->pager()->pageButtons().at(2), Qt::LeftButton);
    QComboBox* box = p.page->pager()->pageSizeBox();
    // The signal is emitted by hand because changing the box's index from code does not emit
    // activated(), which Qt keeps for a user's pick.
    Q_EMIT box->activated(box->findText("20"));
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.at(0).at(0).toInt(), 2);
    EXPECT_EQ(pages.at(1).at(0).toInt(), 3);
    ASSERT_EQ(sizes.count(), 1);
    EXPECT_EQ(sizes.at(0).at(0).toInt(), 20);
}

TEST(ListPageScaffold, NarrowWindowsShowCardsAndLoadMoreAtTheEnd)
{
    ListPage p(500);
    QSignalSpy more(p.page, &ListPageScaffold::loadMoreRequested);
    p.answer(2, 3);
    EXPECT_FALSE(p.page->isWide());
    EXPECT_TRUE(p.page->cards()->isVisible());
    EXPECT_FALSE(p.page->table()->isVisible());
    EXPECT_FALSE(p.page->pager()->isVisible());
    EXPECT_TRUE(p.page->loadMoreRow()->isVisible());
    // Two cards do not fill the window: the end is in view at once.
    ASSERT_TRUE(spinUntil([&] { return more.count() >= 1; }));
    {
        const int asked = int(more.count());
        auto load = p.state.beginNextPage();
        // Nothing more is asked while the next page loads.
        p.page->cards()->checkNearEnd();
        EXPECT_EQ(more.count(), asked);
        // The rows go in before success is reported, the same order as in answer(). The totals
        // name page 2 of 3, so one more page may still be asked for.
        p.model->appendRows(rows(2));
        p.state.succeedWithTotals(load, PageTotals{2, 15, 3});
    }
    EXPECT_EQ(p.state.page(), 2);
    p.answer(2, 3, PagedListState::Mode::Append);
    EXPECT_EQ(p.state.page(), 3);
    EXPECT_FALSE(p.page->loadMoreRow()->isVisible()); // the last page is in
    more.clear();
    // Page 3 of 3 is in, so reaching the end again must ask for nothing, even though four more
    // rows have not filled the window.
    p.page->cards()->checkNearEnd();
    EXPECT_EQ(more.count(), 0);

    // Widening the window swaps to the table and the pager.
    p.window->resize(1300, 700);
    ASSERT_TRUE(spinUntil([&] { return p.page->isWide(); }));
    EXPECT_TRUE(p.page->table()->isVisible());
    EXPECT_FALSE(p.page->loadMoreRow()->isVisible());
}

// Crossing the desktop breakpoint both ways keeps the typed search, the
// chosen row and the rows themselves: the frame swaps its views in place.
TEST(ListPageScaffold, CrossingTheDesktopBreakpointKeepsSearchAndChosenRow)
{
    // 1025 is the first width that counts as wide and 1024 the last that does not, so one pixel
    // either way crosses the breakpoint.
    ListPage p(1025, false, [](ListPageScaffold::Options& o) { o.pageSizeSelector = false; });
    auto* search = new QLineEdit();
    search->setObjectName(QStringLiteral("registerSearch"));
    p.page->setToolbar(search);
    p.answer(5, 1);
    ASSERT_TRUE(p.page->isWide());
    QTest::keyClicks(search, QStringLiteral("wanj"));
    // The row is chosen in the table alone. The cards must take it over when they replace the
    // table.
    p.page->table()->setCurrentIndex(p.model->index(3, 0));

    // The window starts at 1025, so each of the three widths is a real crossing: to cards, back to
    // the table, and to cards again.
    for (int width : {1024, 1025, 1024}) {
        p.window->resize(width, 700);
        const bool wide = width >= 1025;
        ASSERT_TRUE(spinUntil([&] { return p.page->isWide() == wide; })) << width;
        QAbstractItemView* shown = wide ? static_cast<QAbstractItemView*>(p.page->table()) : p.page->cards();
        EXPECT_TRUE(shown->isVisible()) << width;
        EXPECT_EQ(shown->currentIndex().row(), 3) << width;
        EXPECT_EQ(search->text(), QStringLiteral("wanj")) << width;
        EXPECT_EQ(p.model->rowCount(), 5) << width;
    }
}

// The follower reports a crossing of the window under a page that keeps its
// own size (a dialog layer), and nothing while the class stays.
TEST(WidthFollower, ReportsCrossingsOfTheWindowHoldingThePage)
{
    QWidget window;
    window.resize(1280, 800);
    auto* layer = new QWidget(&window);
    // The layer's fixed size means that it is not resized along with the window. At 400 pixels it
    // would count as narrow by itself, so isWide() being true shows that the window's width is
    // what is measured.
    layer->setFixedSize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* follower = new WidthFollower(layer);
    QSignalSpy crossed(follower, &WidthFollower::crossed);
    EXPECT_TRUE(follower->isWide());
    // Two resizes must give one report: 1100 is still in the desktop class and 900 is the first
    // width below it.
    window.resize(1100, 800); // still a desktop: no crossing
    window.resize(900, 800);
    ASSERT_TRUE(spinUntil([&] { return crossed.count() >= 1; }));
    EXPECT_EQ(crossed.count(), 1);
    EXPECT_EQ(follower->widthClass(), WidthClass::Tablet);
    window.resize(500, 800);
    ASSERT_TRUE(spinUntil([&] { return crossed.count() == 2; }));
    EXPECT_TRUE(follower->isMobile());
    EXPECT_EQ(layer->size(), QSize(400, 300));
}

// A list whose narrow filters live in a sheet: the filter row and the clear
// button on wide windows, the Filters button with its dot on narrow ones,
// and the primary action worded for each.
TEST(ListPageScaffold, NarrowFiltersSheetSwapsTheFilterRowForTheFiltersButton)
{
    std::unique_ptr<TxnModel> model{makeModel()};
    PagedListState state{5};
    QWidget window;
    ListPageScaffold::Options o;
    o.title = "Payments";
    o.clearFilters = true;
    o.narrowFiltersSheet = true;
    o.primaryText = "Record Tenant Payment";
    o.primaryNarrowText = "Record Payment";
    auto* page = new ListPageScaffold(o, model.get(), &state, &window);
    auto* toolbar = new QWidget();
    page->setToolbar(toolbar);
    (new QVBoxLayout(&window))->addWidget(page);
    window.resize(1280, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QToolButton* filters = page->headerButton("filtersButton");
    QToolButton* clear = page->headerButton("clearFiltersButton");
    ASSERT_NE(filters, nullptr);
    // The dot is a child of the Filters button, so it is hidden along with the button on wide
    // windows whatever its own state is.
    QWidget* dot = filters->findChild<QWidget*>("filtersDot");
    ASSERT_NE(dot, nullptr);
    struct Case {
        int width;
        bool active;
        bool filtersShown, dotShown, toolbarShown, clearShown; // the dot: on the button, shown or not
        const char* primary;
    };
    const Case cases[] = {
        {1280, false, false, false, true, false, "Record Tenant Payment"},
        {1280, true, false, true, true, true, "Record Tenant Payment"},
        {800, true, true, true, false, false, "Record Payment"},
        {800, false, true, false, false, false, "Record Payment"},
        {1100, true, false, true, true, true, "Record Tenant Payment"},
    };
    for (const Case& c : cases) {
        window.resize(c.width, 700);
        // The resize reaches the page through the event loop. The filter state is set after the
        // page has changed layout, so the checks below see both settled.
        ASSERT_TRUE(spinUntil([&] { return page->width() > 0 && page->isWide() == (c.width >= 1025); })) << c.width;
        page->setFiltersActive(c.active);
        EXPECT_EQ(filters->isVisible(), c.filtersShown) << c.width << c.active;
        // isVisibleTo asks whether the dot would show if its button did. At 1280 with a filter set
        // the button is hidden and isVisible() would be false, yet the dot must be switched on,
        // ready for the narrow layout.
        EXPECT_EQ(dot->isVisibleTo(filters), c.dotShown) << c.width << c.active;
        EXPECT_EQ(toolbar->isVisible(), c.toolbarShown) << c.width << c.active;
        EXPECT_EQ(clear->isVisible(), c.clearShown) << c.width << c.active;
        EXPECT_EQ(page->primaryButton()->text(), QString(c.primary)) << c.width;
    }
    QSignalSpy asked(page, &ListPageScaffold::filtersRequested);
    window.resize(800, 700);
    ASSERT_TRUE(spinUntil([&] { return !page->isWide(); }));
    // The loop left the window at 1100, where the Filters button is hidden, hence the resize
    // before this click.
    QTest::mouseClick(filters, Qt::LeftButton);
    EXPECT_EQ(asked.count(), 1);
}

TEST(ListPageScaffold, ALoadingRowKeepsTheRowsAndTheTableOnShow)
{
    // Both layouts go through the same steps because they differ in what they do at the end:
    // without rows the table keeps its header, while the cards give way to the empty state.
    for (const int width : {1280, 500}) {
        SCOPED_TRACE(width);
        const bool wide = width == 1280;
        ListPage p(width, true);
        p.page->setEmptyTexts("Nothing here", "");
        EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Rows); // the first load runs under the header
        p.answer(3, 1); // one page: no load-more row of its own
        {
            auto refresh = p.state.beginFirstPage();
            EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Rows);
            EXPECT_EQ(p.model->rowCount(), 3);
            if (wide) {
                QWidget* row = p.page->table()->loadingRow();
                ASSERT_NE(row, nullptr);
                EXPECT_TRUE(row->isVisible());
                // Just under the last row, across the table.
                const int last = p.page->table()->rowViewportPosition(2) + p.page->table()->rowHeight(2);
                EXPECT_EQ(row->geometry().top(), last);
                EXPECT_EQ(row->height(), 52);
            } else {
                EXPECT_TRUE(p.page->loadMoreRow()->isVisible());
            }
            // The model is emptied before success is reported, so the page finds no rows at the
            // moment it chooses its body.
            p.model->setRows({});
            p.state.succeedWithTotals(refresh, PageTotals{1, 0, 0});
        }
        if (wide) {
            // No rows: the header alone, never the empty state.
            EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Rows);
            EXPECT_FALSE(p.page->table()->loadingRow()->isVisible());
        } else {
            EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Empty);
            EXPECT_FALSE(p.page->loadMoreRow()->isVisible());
            EXPECT_EQ(p.page->findChild<QLabel*>("emptyStateTitle")->text(), "Nothing here");
            // The message was set to an empty string, which hides its label instead of leaving a
            // blank line under the title.
            EXPECT_FALSE(p.page->findChild<QLabel*>("emptyStateMessage")->isVisible());
        }
    }
}

TEST(ListPageScaffold, ATableThatKeepsItsHeaderShowsTheEmptyStateAndTheRingUnderIt)
{
    const auto keepHeader = [](ListPageScaffold::Options& o) {
        o.tableKeepsHeader = true;
        o.errorsReportedElsewhere = true;
    };
    ListPage p(1280, false, keepHeader);
    // Replaces the scaffold's own empty state. The page places it under the table's header on wide
    // windows and on a page of its own on narrow ones.
    auto* own = new QLabel("Nothing billed");
    own->setObjectName("ownEmpty");
    p.page->setEmptyPanel(own);
    ASSERT_EQ(p.page->emptyPanel(), own);
    QWidget* ring = p.page->tableLoadingRing();
    ASSERT_NE(ring, nullptr);
    const auto underHeader = [&] {
        // True when the panel and the table are both visible and the panel starts below the
        // table's last pixel. The parents must match because geometry() is relative to the parent,
        // so the two positions could not be compared otherwise.
        return own->isVisible() && p.page->table()->isVisible() && own->parentWidget() == p.page->table()->parentWidget() &&
               own->geometry().top() > p.page->table()->geometry().bottom();
    };
    {
        auto load = p.state.beginFirstPage();
        // The header stays during the first load, so the body is Rows and not Loading, and the
        // ring under the header is what shows that work is going on.
        EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Rows);
        EXPECT_TRUE(ring->isVisible());
        EXPECT_FALSE(own->isVisible());
        p.model->setRows({});
        p.state.succeedWithTotals(load, PageTotals{1, 0, 1});
    }
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Empty);
    EXPECT_FALSE(ring->isVisible());
    EXPECT_TRUE(underHeader());
    p.answer(3, 2);
    EXPECT_FALSE(own->isVisible());
    {
        // A failed page over rows keeps them; the ring shows only while it runs.
        auto load = p.state.begin(2, 5);
        EXPECT_TRUE(ring->isVisible());
        p.state.fail(load, "Server down");
    }
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Rows);
    EXPECT_EQ(p.model->rowCount(), 3);
    EXPECT_FALSE(ring->isVisible());
    {
        auto load = p.state.beginFirstPage();
        // The rows are gone before the load fails. With nothing left to keep, the error must show
        // even though this page has its errors reported elsewhere.
        p.model->setRows({});
        p.state.fail(load, "Server down");
    }
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Error) << "a failure is no empty list";
    EXPECT_FALSE(own->isVisible());
    {
        auto load = p.state.beginFirstPage();
        p.state.succeedWithTotals(load, PageTotals{1, 0, 1});
    }
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Empty);
    EXPECT_TRUE(underHeader());

    // Narrow: the empty state alone, on its own page; back under the header when wide again.
    p.window->resize(500, 700);
    ASSERT_TRUE(spinUntil([&] { return !p.page->isWide(); }));
    EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Empty);
    EXPECT_TRUE(own->isVisible());
    EXPECT_FALSE(p.page->table()->isVisible());
    EXPECT_FALSE(ring->isVisible());
    p.window->resize(1280, 700);
    ASSERT_TRUE(spinUntil([&] { return p.page->isWide(); }));
    // Awaited rather than checked once, because the panel moves back under the header and is laid
    // out again after isWide() has already changed.
    EXPECT_TRUE(spinUntil(underHeader));
}

// A failed load without rows shows the failure with "Try Again" whatever else
// reports it (a dialog), never the empty state; rows held stay. "Try Again"
// asks for a refresh where the page listens only to that.
TEST(ListPageScaffold, AFailedLoadWithoutRowsIsTheFailureNeverTheEmptyState)
{
    for (const bool reportedElsewhere : {false, true}) {
        SCOPED_TRACE(reportedElsewhere);
        ListPage p(1280, false, [&](ListPageScaffold::Options& o) { o.errorsReportedElsewhere = reportedElsewhere; });
        {
            auto load = p.state.beginFirstPage();
            p.state.fail(load, "Could not reach the server");
        }
        EXPECT_EQ(p.page->body(), ListPageScaffold::Body::Error);
        QWidget* failure = p.page->findChild<QWidget*>("errorState");
        ASSERT_NE(failure, nullptr);
        EXPECT_TRUE(failure->isVisible());
        EXPECT_FALSE(p.page->emptyPanel()->isVisible());
        QPushButton* retry = nullptr;
        // Picks the button by its visible text, so the test also fails if the wording changes.
        for (auto* b : failure->findChildren<QPushButton*>())
            if (b->text() == "Try Again")
                retry = b;
        ASSERT_NE(retry, nullptr);
        // While nothing is connected to retryRequested the click falls back to a refresh. A
        // QSignalSpy is itself a connection, so the spy on retryRequested must not be made until
        // after the first click; from then on the same button emits that signal and the refresh
        // count stays at 1.
        QSignalSpy refresh(p.page, &ListPageScaffold::refreshRequested);
        QTest::mouseClick(retry, Qt::LeftButton);
        EXPECT_EQ(refresh.count(), 1) << "nothing listens to retryRequested here";
        QSignalSpy retried(p.page, &ListPageScaffold::retryRequested);
        QTest::mouseClick(retry, Qt::LeftButton);
        EXPECT_EQ(retried.count(), 1);
        EXPECT_EQ(refresh.count(), 1);

        p.answer(3, 1);
        {
            auto load = p.state.beginFirstPage();
            p.state.fail(load, "Could not reach the server");
        }
        // The same failure over three rows ends in two ways: a page whose errors are reported
        // elsewhere keeps its rows, and one that reports them itself replaces the rows with the
        // error.
        EXPECT_EQ(p.page->body(), reportedElsewhere ? ListPageScaffold::Body::Rows : ListPageScaffold::Body::Error);
    }
}

TEST(ListPageScaffold, APagesOwnTitleSitsInTheHeaderRow)
{
    ListPage p(1280);
    auto* title = new QLabel("Bills (3)");
    p.page->setTitleWidget(title);
    // Setting a title widget must remove the default title label, or the header would carry two
    // titles.
    EXPECT_EQ(p.page->findChild<QLabel*>("listTitle"), nullptr);
    spinUntil([&] { return title->isVisible(); });
    QToolButton* refresh = p.page->headerButton("refreshButton");
    ASSERT_NE(refresh, nullptr);
    // Both widgets need the same parent for the geometry checks that follow to compare like with
    // like.
    EXPECT_EQ(title->parentWidget(), refresh->parentWidget());
    EXPECT_LT(title->geometry().right(), refresh->geometry().left());
    EXPECT_TRUE(title->geometry().center().y() >= refresh->geometry().top() &&
                title->geometry().center().y() <= refresh->geometry().bottom());
}

TEST(ListPageScaffold, ACountedTitleStandsOverTheLineItAnswers)
{
    ListPage p(1280);
    // Takes the heading's text, its size in pixels and the object names of the two labels, and
    // returns the count label, which the page fills in later.
    PlainLabel* count = p.page->setCountedTitle("Entries", 20, "entriesTitle", "entriesCount");
    auto* title = p.page->findChild<QLabel*>("entriesTitle");
    ASSERT_TRUE(title && count);
    EXPECT_EQ(p.page->findChild<QLabel*>("listTitle"), nullptr);
    EXPECT_EQ(count->objectName(), "entriesCount");
    EXPECT_EQ(title->text(), "Entries");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->font().pixelSize(), 20);
    count->setText("3 entries");
    ASSERT_TRUE(spinUntil([&] { return count->isVisible(); }));
    // Both positions are mapped to the page, since the labels need not share a parent. The count
    // must begin exactly 2 pixels below the bottom of the title.
    EXPECT_EQ(count->mapTo(p.page, QPoint()).y(), title->mapTo(p.page, QPoint()).y() + title->height() + 2);
}

TEST(ListPageScaffold, AHeadingOverItsCountIsThePagesTitle)
{
    ListPage p(1280);
    auto* heading = new QLabel("Tickets");
    auto* count = new QLabel("3 tickets");
    p.page->setTitleOverCount(heading, count);
    EXPECT_EQ(p.page->findChild<QLabel*>("listTitle"), nullptr);
    ASSERT_TRUE(spinUntil([&] { return heading->isVisible() && count->isVisible(); }));
    EXPECT_EQ(heading->parentWidget(), count->parentWidget());
    EXPECT_LT(heading->geometry().bottom(), count->geometry().top());
    // The two labels sit in a container of their own, and that container is what stands beside the
    // buttons in the header row.
    EXPECT_EQ(heading->parentWidget()->parentWidget(), p.page->headerButton("refreshButton")->parentWidget());
}

TEST(StackedCardDelegate, EachPartTakesItsRoomAndTheBodyAtMostItsLines)
{
    // Sixty repeats of 15 characters make 900, far more than fits in two or three lines, so the
    // text has to be cut.
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("water pressure ");
    const int width = StackedCardDelegate::textWidth(400);
    // A card 400 wide leaves 368 for text, 32 pixels less. The lines are measured against this
    // width and not against the card's.
    EXPECT_EQ(width, 400 - 32);
    const QStringList cut = StackedCardDelegate::bodyLines(words, width);
    // Without a third argument the body is held to two lines, and the last one ends in an ellipsis
    // (U+2026) to show the cut. The ellipsis must fit within the width too, which the loop below
    // measures.
    ASSERT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut.last().endsWith(QChar(0x2026)));
    for (const QString& line : cut)
        EXPECT_LE(QFontMetrics(AppFonts::font(14, 400)).horizontalAdvance(line), width) << line.toStdString();
    EXPECT_EQ(StackedCardDelegate::bodyLines(words, width, 3).size(), 3);
    EXPECT_EQ(StackedCardDelegate::bodyLines(QStringLiteral("Lift broken"), width), QStringList{"Lift broken"});
    EXPECT_TRUE(StackedCardDelegate::bodyLines(QString(), width).isEmpty());

    // Rows differing in one part each: the full card, one without its body,
    // one whose body is one line, and a bare title.
    const StackedCard full{.head = "T-1", .pill = "OPEN", .pillFill = Material::hue(u"blue").s50, .pillInk = Material::hue(u"blue").s700,
                           .title = "Lift", .body = words,
                           .marks = {{"flag", "alert-circle", "HIGH", Material::hue(u"orange").s600, true}}, .end = "Mar 5, 2024"};
    StackedCard noBody = full;
    noBody.body.clear();
    StackedCard oneLine = full;
    oneLine.body = QStringLiteral("Lift broken");
    const StackedCard bare{.title = "Lift"};
    // The order matters, since the row number is the index: 0 full, 1 without body, 2 with a
    // one-line body, 3 the bare title.
    const QList<StackedCard> cards{full, noBody, oneLine, bare};
    QStandardItemModel model(int(cards.size()), 1);
    ListCardView view;
    // The callback holds the cards by reference, so the list must outlive the view. It is declared
    // before the view and is therefore destroyed after it.
    view.setItemDelegate(new StackedCardDelegate([&cards](const QModelIndex& i) { return cards.at(i.row()); }, &view));
    view.setModel(&model);
    view.resize(400, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int lineSpacing = QFontMetrics(AppFonts::font(14, 400)).lineSpacing();
    // The full card's body is cut to two lines and the other's is one, so their heights differ by
    // exactly one line. The next check compares one line with none and must find the same step, so
    // a missing body leaves no gap behind.
    EXPECT_EQ(view.sizeHintForRow(0) - view.sizeHintForRow(2), lineSpacing);
    EXPECT_EQ(view.sizeHintForRow(2) - view.sizeHintForRow(1), lineSpacing);
    EXPECT_LT(view.sizeHintForRow(3), view.sizeHintForRow(1)) << "no head and no foot";
    EXPECT_FALSE(view.grab().isNull());
}

TEST(UiKit, APageBarGoesBackWhileItsPageLivesAndAnIconTileIsItsSquare)
{
    auto* page = new QWidget();
    int backs = 0;
    PlainLabel* title = nullptr;
    // The title label comes back through the last argument, so a page can change its text later.
    // The callback refers to a local counter, and the page is deleted before that counter goes out
    // of scope.
    QHBoxLayout* bar = UiKit::pageBar(page, "Support", "supportTitle", [&backs] { ++backs; }, &title);
    (new QVBoxLayout(page))->addLayout(bar);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Support");
    EXPECT_EQ(title->objectName(), "supportTitle");
    auto* back = page->findChild<QToolButton*>("backButton");
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(backs, 1);

    // The test expects 48 to set both sides of the tile and 10 the corner radius. The tile has no
    // parent, so it is deleted by hand below.
    QLabel* tile = UiKit::iconTile("lifebuoy", "lifebuoy", Qt::white, 24, 48, "#E3F2FD", 10);
    EXPECT_EQ(tile->size(), QSize(48, 48));
    EXPECT_EQ(tile->alignment(), Qt::AlignCenter);
    EXPECT_EQ(tile->styleSheet(), "background: #E3F2FD; border-radius: 10px;");
    delete tile;
    delete page;
}

TEST(FilterWidgets, APageSizeBoxShowsTheSizeInForceAndHandsOnAPick)
{
    QList<int> picked;
    QComboBox* box = FilterWidgets::pageSizeBox("rowsBox", {5, 10, 20}, 10, [&picked](int n) { picked << n; });
    EXPECT_EQ(box->objectName(), "rowsBox");
    EXPECT_EQ(box->accessibleName(), "Rows");
    EXPECT_EQ(box->currentData().toInt(), 10);
    // The argument of activated() is an index, and the callback must receive the size stored
    // there: index 2 gives 20.
    Q_EMIT box->activated(2);
    EXPECT_EQ(picked, QList<int>{20});
    // A size in the list is shown as it is. 7 is not among 5, 10 and 20, and the box falls back to
    // 5 rather than going blank or staying on the 20 of the step before.
    for (const auto& [size, shown] : {std::pair{20, 20}, std::pair{7, 5}, std::pair{5, 5}}) {
        FilterWidgets::showPageSize(box, size);
        EXPECT_EQ(box->currentData().toInt(), shown) << size;
    }
    EXPECT_EQ(picked, QList<int>{20}) << "showing a size picks nothing";
    delete box;
}

TEST(MaterialHue, ShadesByNameAndGreyForAnyOther)
{
    struct Case {
        const char16_t* name;
        QRgb s50, s600, s900;
    };
    // The values are opaque colours in ARGB order. "teal" is not among the known names, so it must
    // give the grey shades; an unknown name yields a usable colour and not an invalid one.
    for (const Case& c : {Case{u"red", 0xFFFFEBEE, 0xFFE53935, 0xFFB71C1C}, Case{u"blue", 0xFFE3F2FD, 0xFF1E88E5, 0xFF0D47A1},
                          Case{u"yellow", 0xFFFFFDE7, 0xFFFDD835, 0xFFF57F17}, Case{u"teal", 0xFFFAFAFA, 0xFF757575, 0xFF212121}}) {
        const Material::Hue h = Material::hue(c.name);
        EXPECT_EQ(h.s50.rgba(), c.s50) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(h.s600.rgba(), c.s600) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(h.s900.rgba(), c.s900) << QString::fromUtf16(c.name).toStdString();
    }
}

TEST(DetailPageScaffold, TabIconsAndTheNotFoundIcon)
{
    DetailState state("7");
    QWidget window;
    DetailPageScaffold::Options o;
    o.title = "Tenant Details";
    o.tabIconsAbove = true;
    o.notFoundIcon = "user";
    auto* page = new DetailPageScaffold(o, &state, &window);
    page->addTab("Overview", new QLabel("overview"), UiKit::icon("layout-dashboard", "user", Qt::black, 20));
    page->addTab("Bills", new QLabel("bills"));
    auto* l = new QVBoxLayout(&window);
    l->addWidget(page);
    window.resize(1280, 700);
    window.show();
    std::optional<DetailState::Load> load = state.begin();
    // The state was made for route "7", so an answer for "8" counts as not found even though the
    // load itself succeeded.
    state.show(*load, "8");
    ASSERT_EQ(page->body(), DetailPageScaffold::Body::NotFound);
    QWidget* icon = page->findChild<QWidget*>("notFoundIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    load = state.begin();
    state.show(*load, "7");
    // Ends the load held in the optional before the body is checked.
    load.reset();
    ASSERT_EQ(page->body(), DetailPageScaffold::Body::Record);
    EXPECT_FALSE(page->tabs()->tabIcon(0).isNull());
    EXPECT_TRUE(page->tabs()->tabIcon(1).isNull());
    // The icon stands above the title: the tab is taller than a line of text and the icon.
    QTabBar* bar = page->tabs()->tabBar();
    EXPECT_GE(bar->tabRect(0).height(), bar->iconSize().height() + bar->fontMetrics().height());
}

TEST(DetailPageScaffold, ShowsAndActsOnlyForTheRoutesRecord)
{
    DetailState state("7");
    QWidget window;
    DetailPageScaffold::Options o;
    o.title = "Tenant Details";
    o.notFoundText = "Transaction not found.";
    auto* page = new DetailPageScaffold(o, &state, &window);
    page->addTab("Overview", new QLabel("overview"));
    page->addTab("Bills", new QLabel("bills"));
    page->addAction("edit", "Edit");
    page->addAction("archive", "Archive", Qt::red);
    auto* l = new QVBoxLayout(&window);
    l->addWidget(page);
    window.resize(1280, 700);
    window.show();
    QSignalSpy loads(page, &DetailPageScaffold::loadRequested);
    QSignalSpy acted(page, &DetailPageScaffold::actionRequested);
    page->start();
    // The page only asks for the record. The test then plays the controller and begins each load
    // on the state itself.
    EXPECT_EQ(loads.count(), 1);

    std::optional<DetailState::Load> load = state.begin();
    ASSERT_TRUE(load);
    EXPECT_EQ(page->body(), DetailPageScaffold::Body::Loading);
    EXPECT_FALSE(page->actionsButton()->isVisible());
    // An answer for another record is not shown.
    state.show(*load, "8");
    EXPECT_EQ(page->body(), DetailPageScaffold::Body::NotFound);
    EXPECT_EQ(page->findChild<QLabel*>("notFoundText")->text(), "Transaction not found.");

    // Assigning to the optional replaces the previous load. Each begin() stands for one attempt: a
    // wrong record, a failure, then the right record.
    load = state.begin();
    state.fail(*load, "Exception: down");
    EXPECT_EQ(page->body(), DetailPageScaffold::Body::Error);
    QTest::mouseClick(page->findChild<QPushButton*>("tryAgainButton"), Qt::LeftButton);
    // "Try Again" uses the same signal as the first load, so a controller needs one handler for
    // both.
    EXPECT_EQ(loads.count(), 2);

    load = state.begin();
    state.show(*load, "7");
    load.reset();
    EXPECT_EQ(page->body(), DetailPageScaffold::Body::Record);
    EXPECT_EQ(page->tabs()->count(), 2);
    EXPECT_EQ(page->tabs()->tabText(1), "Bills");
    ASSERT_TRUE(page->actionsButton()->isVisible());
    page->openActions();
    QMenu* menu = nullptr;
    // The menu appears through the event loop, so it is looked up until it is found; the
    // assignment inside the condition keeps the pointer for the lines below.
    ASSERT_TRUE(spinUntil([&] { return (menu = page->findChild<QMenu*>("detailActionsMenu")) != nullptr; }));
    menu->findChild<QAction*>("archive")->trigger();
    ASSERT_EQ(acted.count(), 1);
    EXPECT_EQ(acted.at(0).at(0).toString(), "archive");
    menu->close();

    // The route moves to another record: the old one is gone with its actions.
    state.setRouteId("9");
    EXPECT_NE(page->body(), DetailPageScaffold::Body::Record);
    EXPECT_FALSE(page->actionsButton()->isVisible());
    // With no record on show, opening the actions must do nothing, so the count stays at the 1
    // left by "archive".
    page->openActions();
    EXPECT_EQ(acted.count(), 1);
}

TEST(DetailPageScaffold, NarrowWindowsOfferTheActionsInADrawer)
{
    DetailState state("7");
    QWidget window;
    auto* page = new DetailPageScaffold({"Details"}, &state, &window);
    page->addTab("Overview", new QLabel("overview"));
    page->addAction("edit", "Edit");
    auto* l = new QVBoxLayout(&window);
    l->addWidget(page);
    window.resize(500, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto load = state.begin();
    state.show(*load, "7");
    QSignalSpy acted(page, &DetailPageScaffold::actionRequested);
    // The actions button opens a drawer or a menu depending on the width, so the page has to have
    // settled on the narrow layout before the click.
    ASSERT_TRUE(spinUntil([&] { return !page->isWide(); }));
    QTest::mouseClick(page->actionsButton(), Qt::LeftButton);
    ASSERT_NE(page->actionsDrawer(), nullptr);
    auto* edit = page->actionsDrawer()->findChild<QPushButton*>("edit");
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_EQ(acted.count(), 1);
    // Choosing an action also closes the drawer, and the accessor must return null at once rather
    // than a drawer on its way out.
    EXPECT_EQ(page->actionsDrawer(), nullptr);
}

TEST(ExportFormatChooser, AnswersTheChosenFormatOnlyOnDownloadNow)
{
    DialogWindow w;
    struct Case {
        const char* press;
        // -1 leaves the box as the dialog opened it. The round before picked index 2, so the
        // "excel" answer shows that a choice is not carried over to the next opening.
        int formatIndex;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"downloadNowButton", 2, QString("csv")},
        {"downloadNowButton", -1, QString("excel")}, // every opening starts at the first format
        {"cancelExportButton", 1, std::nullopt},
        {nullptr, 1, std::nullopt}, // an outside click
    };
    for (const Case& c : cases) {
        ExportFormatChooser::Options o;
        o.title = "Export Transactions";
        o.noFiltersText = "No filters applied (all transactions)";
        // Two levels of optional: the outer one is filled once the dialog has answered, the inner
        // one holds the format or is empty after a cancel. A single level could not tell "still
        // open" from "cancelled".
        std::optional<std::optional<ExportFormat>> answer;
        // The options are taken by value because the coroutine is suspended while the dialog is
        // open and keeps its own copy in its frame. The result is taken by reference, so the
        // variable must outlive the task.
        auto run = [](ExportFormatChooser::Options o, std::optional<std::optional<ExportFormat>>& out) -> QCoro::Task<void> {
            out = co_await ExportFormatChooser::choose(nullptr, o);
        };
        // A QCoro task starts running when it is called, so the dialog is already open on the next
        // line.
        auto task = run(o, answer);
        auto* chooser = w.content<ExportFormatChooser>();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->formatBox()->currentIndex(), 0);
        EXPECT_EQ(chooser->findChild<QLabel*>("noFiltersText")->text(), "No filters applied (all transactions)");
        if (c.formatIndex >= 0)
            chooser->formatBox()->setCurrentIndex(c.formatIndex);
        if (c.press)
            QTest::mouseClick(chooser->findChild<QPushButton*>(c.press), Qt::LeftButton);
        else
            w.tapOutside();
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); })) << (c.press ? c.press : "outside");
        if (c.expected) {
            ASSERT_TRUE(answer->has_value());
            EXPECT_EQ((*answer)->value, *c.expected);
        } else {
            EXPECT_FALSE(answer->has_value());
        }
        // Waits until the dialog has left the window; otherwise the next round could find the old
        // chooser.
        ASSERT_TRUE(spinUntil([&] { return w.top() == nullptr; }));
    }
}

// A stack holding a wide layout for wide windows and a narrow one asks only
// for the room of the one it shows, so the hidden one cannot widen the window.
TEST(CurrentPageStack, AsksForTheRoomOfThePageItShows)
{
    QWidget window;
    auto* stack = new CurrentPageStack(&window);
    auto* wide = new QWidget();
    wide->setMinimumWidth(800);
    auto* narrow = new QWidget();
    narrow->setMinimumWidth(120);
    stack->addWidget(wide);
    stack->addWidget(narrow);
    // The first widget added to a stack becomes the current one, so the wide page sets the size at
    // this point.
    EXPECT_GE(stack->minimumSizeHint().width(), 800);
    stack->setCurrentWidget(narrow);
    EXPECT_EQ(stack->minimumSizeHint().width(), 120);
    QStackedWidget plain;
    plain.addWidget(new QWidget());
    plain.widget(0)->setMinimumWidth(800);
    auto* other = new QWidget();
    other->setMinimumWidth(120);
    plain.addWidget(other);
    plain.setCurrentWidget(other);
    // The standard QStackedWidget takes the largest minimum of all its pages: the hidden page
    // still demands 800 although the one on show needs 120.
    EXPECT_GE(plain.minimumSizeHint().width(), 800); // what the kit's stack is for
}

// The table and pager from 600 px for a list that asks; the cards only below.
TEST(ListPageScaffold, TableFromTabletWidths)
{
    // The lower limit is inclusive: 599 shows cards and 600 the table. 1024 would be cards on a
    // list that does not set the option.
    for (const auto& [width, wide] : {std::pair{599, false}, std::pair{600, true}, std::pair{1024, true}}) {
        ListPage p(width, false, [](ListPageScaffold::Options& o) { o.tableFromTablet = true; });
        p.answer(3, 2);
        EXPECT_EQ(p.page->isWide(), wide) << width;
        EXPECT_EQ(p.page->table()->isVisible(), wide) << width;
        EXPECT_EQ(p.page->pager()->isVisible(), wide) << width;
    }
}

// An actions cell may show its own mark with its own tooltip and spoken name; a header may keep its case.
TEST(ColumnTableModel, AnActionsCellsOwnTextTooltipAndNameAndAHeaderAsWritten)
{
    TxnModel::Column description{.headerKey = "description", .headerUpper = false};
    description.text = [](const Txn& t) { return t.description; };
    TxnModel::Column actions = TxnModel::actionsCell();
    // A callback set on the ready-made actions column takes the place of the words the model would
    // otherwise draw from the actions.
    actions.text = [](const Txn&) { return QStringLiteral("⋮"); };
    actions.tooltip = [](const Txn&) { return QStringLiteral("Actions"); };
    actions.accessible = [](const Txn& t) { return QStringLiteral("Actions for ") + t.description; };
    TxnModel model({description, actions}, [](const Txn&) {
        return QList<RowAction>{{.key = "a", .text = "Approve"}, {.key = "b", .text = "Pay", .enabled = false}};
    });
    model.setRows({Txn{"Row 1", "credit", 1}});
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Description"));
    const QModelIndex cell = model.index(0, 1);
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QString("⋮"));
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), QString("Actions"));
    EXPECT_EQ(cell.data(Qt::AccessibleTextRole).toString(), QString("Actions for Row 1"));
    // The disabled action is still counted. rowActions() gives the full list, and being disabled
    // does not drop an entry from it.
    EXPECT_EQ(model.rowActions(0).size(), 2);
}

// An actions cell with no words of its own is drawn with its single action's
// icon, never as an empty pill, and its tooltip names the action.
TEST(ListTableView, AnActionsCellWithoutWordsShowsItsActionsIcon)
{
    TxnModel::Column description{.headerKey = "description", .headerUpper = false};
    description.text = [](const Txn& t) { return t.description; };
    TxnModel::Column actions = TxnModel::keyedActionsCell(QStringLiteral("actions"));
    // Returning an empty string is what asks for the icon; the column has no words, so the single
    // action supplies the picture and the tooltip.
    actions.text = [](const Txn&) { return QString(); };
    TxnModel model({description, actions}, [](const Txn&) {
        RowAction view{.key = "view", .text = "View details", .color = Material::blue};
        view.icon = QStringLiteral("eye");
        return QList<RowAction>{view};
    });
    model.setRows({Txn{"Row 1", "credit", 1}});
    ListTableView table;
    table.setModel(&model);
    table.resize(600, 200);
    table.show();
    QCoreApplication::processEvents();
    const QModelIndex cell = model.index(0, 1);
    EXPECT_EQ(actionsCellIcon(cell), QString("eye"));
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), QString("View details"));
    // What the user sees: the icon's strokes in the action's colour, not only the pill's pale tint.
    table.clearSelection();
    table.setCurrentIndex(QModelIndex());
    const QImage shot = table.viewport()->grab(table.visualRect(cell)).toImage();
    int strokes = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor px = shot.pixelColor(x, y);
            // Counts strong blues only. A colour such as #1E88E5 (red 30, blue 229) passes, while
            // a pale tint such as #E3F2FD (red 227) fails on its red part, so the pill's
            // background adds nothing.
            strokes += px.blue() > 180 && px.red() < 120;
        }
    EXPECT_GT(strokes, 10);
    // Several actions, or words of its own, keep the words.
    TxnModel worded({description, TxnModel::actionsCell()}, [](const Txn&) {
        return QList<RowAction>{{.key = "a", .text = "Approve", .icon = "check"}, {.key = "b", .text = "Pay", .icon = "cash"}};
    });
    worded.setRows({Txn{"Row 1", "credit", 1}});
    EXPECT_EQ(actionsCellIcon(worded.index(0, 1)), QString());
    EXPECT_EQ(worded.index(0, 1).data(Qt::DisplayRole).toString(), QString("Actions"));
}

// Any list view reaches its end within one row of it: after a scroll, and at
// once when its rows do not fill it; never while it is empty.
TEST(ListViews, NearTheEndOfAnyListView)
{
    QStringListModel model;
    QListView view;
    view.setModel(&model);
    view.resize(300, 200);
    int reached = 0;
    // The watch is set before the view is shown and while the model is empty, so it must notice
    // rows that arrive later.
    watchNearEnd(&view, [&] { ++reached; });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_FALSE(isScrolledNearEnd(&view)) << "empty";
    model.setStringList({"a", "b"});
    ASSERT_TRUE(spinUntil([&] { return reached > 0; })) << "two rows do not fill it";
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << QString::number(i);
    model.setStringList(many);
    // Lets pending events run, so the view has laid out the hundred rows before its scroll
    // position is judged.
    QTest::qWait(0);
    view.scrollToTop();
    EXPECT_FALSE(isScrolledNearEnd(&view));
    // The callback has already run for the two short rows, so the check is for growth from this
    // point and not for a fixed count.
    const int before = reached;
    view.scrollToBottom();
    EXPECT_TRUE(isScrolledNearEnd(&view));
    EXPECT_GT(reached, before);

    // Rows that came while it was hidden: reached once it shows.
    view.hide();
    model.setStringList({"a"});
    spinFor(10);
    // Taken after the events of the hidden view have run, so any later increase comes from showing
    // it.
    const int hidden = reached;
    view.show();
    ASSERT_TRUE(spinUntil([&] { return reached > hidden; }));
}

// A narrow card list never scrolls sideways: its cards take the view's width
// as the window narrows and widens again, so nothing at their right end (a
// chip, a menu, the last part of a panel) is lost; a panel whose amounts no
// longer fit side by side takes two lines.
TEST(ListCardView, CardsFollowTheViewsWidthAndNeverScrollSideways)
{
    QStandardItemModel model(12, 1);
    auto card = [](int row) {
        AccentCard c;
        c.accent = Qt::green;
        c.icon = QStringLiteral("tool");
        c.title = QStringLiteral("Water heater tripping the breaker %1").arg(row);
        c.badge = QStringLiteral("PENDING");
        c.rows = {{QStringLiteral("Property"), QStringLiteral("Westlands Court")}};
        // Four amounts side by side need a good deal of width, which makes the panel the part of
        // the card that changes height when the window narrows.
        c.panel = {{QStringLiteral("Required"), QStringLiteral("KES 83,500.00")}, {QStringLiteral("Paid"), QStringLiteral("KES 83,500.00")},
                   {QStringLiteral("Balance"), QStringLiteral("KES 83,500.00")}, {QStringLiteral("Unpaid"), QStringLiteral("KES 0.00")}};
        return c;
    };
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* view = new ListCardView(&window);
    view->setItemDelegate(new AccentCardDelegate(card, view));
    view->setModel(&model);
    column->addWidget(view);
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMap<int, int> heights;
    // The widths go down and then up and down again, so a card that kept an earlier, larger width
    // would show up as a horizontal scroll range.
    for (const int width : {900, 600, 340, 1280, 480}) {
        SCOPED_TRACE(width);
        window.resize(width, 700);
        // Gives the view time to lay its cards out again after the resize; the checks below read
        // the finished layout.
        QTest::qWait(150);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(view->visualRect(model.index(0, 0)).width(), view->viewport()->width());
        // Together with the check before it this pins the card to the viewport's width with at
        // most one pixel to spare. Not being too wide is not enough, since a card must also grow
        // back.
        EXPECT_GE(view->visualRect(model.index(0, 0)).width(), view->viewport()->width() - 1);
        heights[width] = view->visualRect(model.index(0, 0)).height();
    }
    // At 900 and 1280 the amounts fit in one line, so the extra width must not change the height.
    EXPECT_EQ(heights[900], heights[1280]);
    EXPECT_GT(heights[340], heights[900]) << "four amounts in two lines";
}
