#include "e2e/layout_faults.h"
#include "foundation/async.h"
#include "foundation/list/paged_list_state.h"
#include "support/test_app.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/widgets/elision_report.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/wrap_row_layout.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Entry {
    QString description;
    QString status;
    QString amount;
};

using EntryModel = ColumnTableModel<Entry>;

QList<EntryModel::Column> entryColumns()
{
    EntryModel::Column description;
    description.headerText = QStringLiteral("DESCRIPTION");
    description.text = [](const Entry& e) { return e.description; };
    EntryModel::Column status;
    status.headerText = QStringLiteral("STATUS");
    status.text = [](const Entry& e) { return e.status; };
    status.badge = true;
    status.color = [](const Entry&) { return QColor(Qt::darkGreen); };
    EntryModel::Column amount;
    amount.headerText = QStringLiteral("AMOUNT");
    amount.text = [](const Entry& e) { return e.amount; };
    amount.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return {description, status, amount, EntryModel::actionsCell(QStringLiteral("ACTIONS"))};
}

QList<Entry> longEntries()
{
    const QString longText = QStringLiteral("Quarterly service charge for the common areas, lifts and the borehole pump at Kilimani Heights");
    return {{longText, QStringLiteral("AWAITING LANDLORD APPROVAL"), QStringLiteral("KES 1,250,000.00")},
            {longText + longText, QStringLiteral("PAID"), QStringLiteral("KES 12.00")}};
}

QList<RowAction> twoActions(const Entry&) { return {{"view", "View"}, {"edit", "Edit"}}; }

struct TableFixture {
    QWidget window;
    EntryModel model{entryColumns(), twoActions};
    ListTableView* table = nullptr;

    explicit TableFixture(int width)
    {
        window.resize(width, 400);
        auto* column = new QVBoxLayout(&window);
        table = new ListTableView();
        table->setModel(&model);
        column->addWidget(table);
        model.setRows(longEntries());
        window.show();
        QCoreApplication::processEvents();
    }
    int wanted(int column, int row = 0) const
    {
        QStyleOptionViewItem option;
        option.initFrom(table);
        option.widget = table;
        const QModelIndex index = model.index(row, column);
        option.rect = table->visualRect(index);
        return table->itemDelegateForIndex(index)->sizeHint(option, index).width();
    }
};

} // namespace

// A table of a long text beside a status, an amount and the actions shares
// its width: nothing scrolls sideways, the text gives up its width and the
// status, the amount and the actions keep theirs whole, at desktop and tablet widths.
TEST(LayoutKit, TableColumnsShareTheWidthAndKeepFiguresWhole)
{
    for (const int width : {1100, 800, 640}) {
        TableFixture f(width);
        EXPECT_EQ(f.table->horizontalScrollBar()->maximum(), 0) << width;
        for (int row = 0; row < 2; ++row) {
            EXPECT_GE(f.table->columnWidth(1), f.wanted(1, row)) << width << " the status is cut";
            EXPECT_GE(f.table->columnWidth(2), f.wanted(2, row)) << width << " the amount is cut";
        }
        EXPECT_LT(f.table->columnWidth(0), f.wanted(0, 1)) << width;
        EXPECT_TRUE(layoutFaults(&f.window).isEmpty()) << layoutFaults(&f.window).join('\n').toStdString();
    }
}

// Many columns in a narrow room: once the texts are down to a few words and
// the figures still do not fit, the texts give up more (their tooltip keeps
// the whole text) and a tiny column is counted at the width the header draws
// it, so nothing scrolls sideways while the amounts stay whole.
TEST(LayoutKit, ManyColumnsInANarrowRoomStillFitWithTheirFiguresWhole)
{
    QList<EntryModel::Column> columns;
    for (int i = 0; i < 5; ++i) {
        EntryModel::Column text;
        text.headerText = QStringLiteral("DESCRIPTION %1").arg(i);
        text.text = [](const Entry& e) { return e.description; };
        columns << text;
    }
    for (int i = 0; i < 2; ++i) {
        EntryModel::Column tiny;
        tiny.headerText = QStringLiteral("#");
        tiny.text = [](const Entry&) { return QStringLiteral("1"); };
        columns << tiny;
    }
    for (int i = 0; i < 2; ++i) {
        EntryModel::Column amount;
        amount.headerText = QStringLiteral("AMOUNT");
        amount.text = [](const Entry& e) { return e.amount; };
        amount.alignment = Qt::AlignRight | Qt::AlignVCenter;
        columns << amount;
    }
    EntryModel model(columns);
    QWidget window;
    window.resize(640, 300);
    auto* box = new QVBoxLayout(&window);
    auto* table = new ListTableView();
    table->setModel(&model);
    box->addWidget(table);
    model.setRows(longEntries());
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width());
    for (int c : {7, 8}) {
        QStyleOptionViewItem option;
        option.initFrom(table);
        const QModelIndex index = model.index(0, c);
        EXPECT_GE(table->columnWidth(c), table->itemDelegateForIndex(index)->sizeHint(option, index).width())
            << "amount " << c << " is cut";
    }
}

// A page that spread its columns evenly (or asked the kit to) gets them
// filled from their content: a chip column is never narrower than its chip.
TEST(LayoutKit, SpreadColumnsMakeRoomForTheirChips)
{
    TableFixture f(760);
    f.table->setItemDelegateForColumn(1, new StatusChipDelegate(f.table));
    f.table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    f.window.resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(f.table->columnWidth(1), f.wanted(1, 0));
    EXPECT_EQ(f.table->horizontalScrollBar()->maximum(), 0);
    int sum = 0;
    for (int c = 0; c < f.model.columnCount(); ++c)
        sum += f.table->columnWidth(c);
    EXPECT_GE(sum, f.table->viewport()->width() - 1) << "the spread columns fill the table";

    TableFixture g(760);
    stretchColumns(g.table, {{3, 90}});
    g.window.resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.table->columnWidth(3), 90);
    EXPECT_GE(g.table->columnWidth(1), g.wanted(1, 0));
    EXPECT_EQ(g.table->horizontalScrollBar()->maximum(), 0);
}

// Buttons placed in the actions cells stand for the cell's text: the word
// "Actions" is not drawn under them, and the column is as wide as the buttons.
TEST(LayoutKit, RowButtonsAreNotDrawnOverTheCellText)
{
    TableFixture f(1000);
    showRowButtons(f.table, {QStringLiteral("view"), QStringLiteral("edit")}, QStringLiteral("entry_"));
    QCoreApplication::processEvents();
    const QModelIndex cell = f.model.index(0, 3);
    ASSERT_NE(f.table->indexWidget(cell), nullptr);
    EXPECT_GE(f.table->columnWidth(3), f.table->indexWidget(cell)->minimumSizeHint().width());
    QImage image(QSize(200, 52), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QStyleOptionViewItem option;
        option.initFrom(f.table);
        option.widget = f.table;
        option.rect = QRect(0, 0, 200, 52);
        f.table->itemDelegateForIndex(cell)->paint(&p, option, cell);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << "drawn under the buttons at " << x << "," << y;
}

// A filter strip wider than the page wraps to a second row: nothing scrolls
// sideways, every control stays inside the page, the search field still
// takes the room its stretch asks for.
TEST(LayoutKit, FilterStripsWrapBeforeTheyScroll)
{
    QWidget window;
    window.resize(700, 600);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    EntryModel model(entryColumns(), twoActions);
    ListPageScaffold::Options o{.title = "Entries", .refresh = false};
    PagedListState state;
    auto* page = new ListPageScaffold(o, &model, &state);
    column->addWidget(page);
    auto* bar = new QWidget();
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* search = new QLineEdit();
    search->setObjectName(QStringLiteral("search"));
    row->addWidget(search, 1);
    QList<QPushButton*> buttons;
    for (const char* text : {"Type of charge", "Reset filters", "Download statement", "Add Bill", "Record Payment"}) {
        auto* b = new QPushButton(QString::fromLatin1(text));
        b->setMinimumWidth(130);
        row->addWidget(b);
        buttons << b;
    }
    page->setToolbar(bar);
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (QScrollArea* area : page->findChildren<QScrollArea*>())
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << area->objectName().toStdString();
    const QRect inside = page->rect();
    for (QPushButton* b : buttons)
        EXPECT_TRUE(inside.contains(QRect(b->mapTo(page, QPoint(0, 0)), b->size()))) << b->text().toStdString();
    EXPECT_GT(buttons.last()->mapTo(page, QPoint(0, 0)).y(), search->mapTo(page, QPoint(0, 0)).y()) << "a second row";
    EXPECT_GT(search->width(), search->sizeHint().width()) << "the search field keeps its stretch";
    EXPECT_TRUE(layoutFaults(&window, {.sideScrollIsFault = true}).isEmpty())
        << layoutFaults(&window).join('\n').toStdString();

    // Wide enough for one row: a box as before, the field taking what is left.
    window.resize(1600, 600);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(buttons.last()->mapTo(page, QPoint(0, 0)).y(), buttons.first()->mapTo(page, QPoint(0, 0)).y());
}

// A row of items at their preferred widths, their stretch shared, wraps as a whole item at a time.
TEST(LayoutKit, WrapRowSharesStretchAndWraps)
{
    QWidget holder;
    auto* row = new WrapRowLayout(&holder, 8, 8);
    auto* a = new QPushButton(QStringLiteral("first"));
    auto* b = new QLineEdit();
    auto* c = new QPushButton(QStringLiteral("third"));
    a->setFixedWidth(100);
    c->setFixedWidth(100);
    b->setMinimumWidth(100);
    row->addWidget(a);
    row->addWidget(b, 1);
    row->addWidget(c);
    holder.resize(600, 100);
    holder.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(a->y(), c->y());
    EXPECT_EQ(c->geometry().right(), 599);
    EXPECT_EQ(b->width(), 600 - 200 - 16);
    EXPECT_GT(row->heightForWidth(250), row->heightForWidth(600));
    holder.resize(250, row->heightForWidth(250));
    QCoreApplication::processEvents();
    EXPECT_GT(c->y(), a->y());
    EXPECT_LE(c->geometry().right(), 249);
}

// An icon button whose icon is not embedded says what it does instead of standing blank.
TEST(LayoutKit, IconButtonWithoutItsIconShowsItsText)
{
    QToolButton* b = UiKit::iconButton(QStringLiteral("no-such-icon"), QStringLiteral("no-such-icon"),
                                       QStringLiteral("Download Statement"), Qt::black);
    EXPECT_EQ(b->text(), QStringLiteral("Download Statement"));
    QWidget page;
    auto* l = new QVBoxLayout(&page);
    l->addWidget(b);
    page.show();
    EXPECT_TRUE(layoutFaults(&page).isEmpty()) << layoutFaults(&page).join('\n').toStdString();
    delete UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"), Qt::black);
    QToolButton* drawn = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"), Qt::black);
    EXPECT_TRUE(drawn->text().isEmpty()) << "an icon that draws stays icon-only";
    delete drawn;
}

// A form dialog grows with its fields up to the window: a field shown after
// it opened is shown whole without scrolling, and a dialog taller than the
// window scrolls inside it.
TEST(LayoutKit, FormDialogSizesToItsFieldsUpToTheWindow)
{
    QWidget window;
    window.resize(1280, 800);
    window.show();
    FormDialog::Options o;
    o.title = QStringLiteral("Record Tenant Payment");
    o.submitLabel = QStringLiteral("Submit Payment");
    QPointer<FormDialog> dialog = new FormDialog(o, &window);
    dialog->addText("tenantField", "Tenant *", {});
    QList<QWidget*> later;
    for (int i = 0; i < 6; ++i) {
        auto* more = new QLineEdit();
        more->setMinimumHeight(48);
        more->hide();
        dialog->body()->addWidget(more);
        later << more;
    }
    fireAndForget([](QCoro::Task<int> shown) -> QCoro::Task<void> { co_await std::move(shown); }(FormDialog::open(dialog, &window)),
                  QStringLiteral("test"));
    ASSERT_TRUE(spinUntil([&] { return dialog && dialog->isVisible(); }));
    QCoreApplication::processEvents();
    const int before = dialog->height();
    for (QWidget* w : later)
        w->show();
    ASSERT_TRUE(spinUntil([&] { return dialog->height() >= before + 6 * 48; })) << before << " -> " << dialog->height();
    auto* area = dialog->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);

    window.resize(1280, 360);
    ASSERT_TRUE(spinUntil([&] { return dialog->height() <= 360; })) << dialog->height();
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    dialog->close();
}

// A one-line text a layout may squeeze ends in an ellipsis instead of a
// letter cut in half; a figure that must read whole takes a smaller type;
// neither reaches beyond its card, and the tour's check sees neither as cut.
TEST(LayoutKit, SqueezedLabelsElideOrShrinkInsteadOfBeingCut)
{
    QWidget card;
    card.resize(160, 120);
    auto* column = new QVBoxLayout(&card);
    PlainLabel* address = PlainLabel::make(QStringLiteral("Kilimani Business Centre, Argwings Kodhek Road, Nairobi"), 15, 500, Qt::black,
                                           QStringLiteral("row:Agent Address"));
    address->elidedWhenSqueezed();
    PlainLabel* amount = PlainLabel::make(QStringLiteral("KSh 1,250,000"), 22, 700, Qt::black, QStringLiteral("kpiValue"));
    amount->shrinksToFit(11);
    column->addWidget(address);
    column->addWidget(amount);
    card.show();
    QCoreApplication::processEvents();
    EXPECT_LE(address->width(), card.width());
    EXPECT_TRUE(address->isElidedNow());
    EXPECT_FALSE(address->isCut());
    EXPECT_LE(amount->width(), card.width());
    EXPECT_LT(amount->shownFont().pixelSize(), 22);
    EXPECT_FALSE(amount->isCut());
    EXPECT_FALSE(amount->isElidedNow()) << "a figure is never elided";
    EXPECT_TRUE(layoutFaults(&card).isEmpty()) << layoutFaults(&card).join('\n').toStdString();

    // A plain label squeezed the same way is cut, and the check says so.
    auto* plain = PlainLabel::make(QStringLiteral("Kilimani Business Centre, Argwings Kodhek Road"), QStringLiteral("plain"));
    plain->setMinimumWidth(0);
    plain->setMaximumWidth(120);
    column->addWidget(plain);
    QCoreApplication::processEvents();
    EXPECT_TRUE(plain->isCut());
    EXPECT_FALSE(layoutFaults(&card).filter(QStringLiteral("plain")).isEmpty());
}

namespace {

struct Registrant {
    QString name;
    QString email;
    QString status;
    QString amount;
};

using RegistrantModel = ColumnTableModel<Registrant>;

// A register's columns: two free texts, a status chip, an amount, a heading
// longer than its figures, and the actions.
RegistrantModel* registrantModel(QObject* parent)
{
    RegistrantModel::Column name{.headerText = QStringLiteral("NAME")};
    name.text = [](const Registrant& p) { return p.name; };
    RegistrantModel::Column email{.headerText = QStringLiteral("EMAIL")};
    email.text = [](const Registrant& p) { return p.email; };
    RegistrantModel::Column status{.headerText = QStringLiteral("STATUS"), .badge = true};
    status.text = [](const Registrant& p) { return p.status; };
    status.color = [](const Registrant&) { return QColor(Qt::darkGreen); };
    RegistrantModel::Column amount{.headerText = QStringLiteral("HELD DEPOSIT BALANCE"), .alignment = Qt::AlignRight | Qt::AlignVCenter};
    amount.text = [](const Registrant& p) { return p.amount; };
    auto* model = new RegistrantModel({name, email, status, amount, RegistrantModel::actionsCell(QStringLiteral("ACTIONS"))},
                                  [](const Registrant&) { return QList<RowAction>{{"view", "View"}}; }, parent);
    model->setRows({{QStringLiteral("Mumbua Lanoi Wanjiru"), QStringLiteral("mumbua.wanjiru@example.co.ke"),
                     QStringLiteral("PROSPECTIVE"), QStringLiteral("KES 5")},
                    {QStringLiteral("Amina Wanjiru"), QStringLiteral("amina@example.co.ke"), QStringLiteral("ACTIVE"),
                     QStringLiteral("KES 12,500.00")}});
    return model;
}

// The register's table alone in a window `width` wide, shown.
struct RegisterWindow {
    QWidget window;
    ListTableView* table = new ListTableView();
    explicit RegisterWindow(int width)
    {
        window.resize(width, 400);
        auto* column = new QVBoxLayout(&window);
        table->setModel(registrantModel(table));
        column->addWidget(table);
        window.show();
        QCoreApplication::processEvents();
    }
};

// What the kit elided while drawing `w`.
QList<ElisionReport::Cut> cutsDrawing(QWidget* w)
{
    QList<ElisionReport::Cut> cuts;
    ElisionReport::listen([&cuts](const ElisionReport::Cut& cut) { cuts << cut; });
    w->grab();
    ElisionReport::listen({});
    return cuts;
}

int neededByColumn(ListTableView* table, int column)
{
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.font = table->font();
    option.widget = table;
    int needed = table->horizontalHeader()->sectionSizeHint(column);
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        const QModelIndex index = table->model()->index(r, column);
        option.rect = table->visualRect(index);
        needed = std::max(needed, table->itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return needed;
}

} // namespace

// Room to spare goes to the free texts: the actions column is as wide as
// its content and no wider, every heading and cell is whole, and the
// header band ends where the rows do, at every desktop width.
TEST(LayoutKit, SpareWidthGoesToTheTextColumnsNeverToTheActions)
{
    for (const int width : {1280, 1920, 2560}) {
        SCOPED_TRACE(width);
        RegisterWindow shown(width);
        QWidget& window = shown.window;
        ListTableView* table = shown.table;
        EXPECT_LE(table->columnWidth(4), neededByColumn(table, 4) + 1) << "the actions take no spare width";
        EXPECT_LE(table->columnWidth(2), neededByColumn(table, 2) + 1) << "the chip takes no spare width";
        EXPECT_GT(table->columnWidth(0) + table->columnWidth(1), neededByColumn(table, 0) + neededByColumn(table, 1));
        EXPECT_EQ(table->horizontalHeader()->length(), table->viewport()->width());
        EXPECT_TRUE(cutsDrawing(&window).isEmpty());
        EXPECT_TRUE(elisionFaults(&window).isEmpty()) << elisionFaults(&window).join('\n').toStdString();
        EXPECT_TRUE(tableHeadingFaults(&window).isEmpty()) << tableHeadingFaults(&window).join('\n').toStdString();
    }
}

// Too little room: the free texts give up their width (elided, reported)
// before a chip, a figure or a heading loses a letter.
TEST(LayoutKit, FreeTextsElideBeforeHeadingsAndChips)
{
    RegisterWindow shown(560);
    QWidget& window = shown.window;
    ListTableView* table = shown.table;
    for (int c : {2, 3, 4})
        EXPECT_GE(table->columnWidth(c), neededByColumn(table, c)) << c;
    const QList<ElisionReport::Cut> cuts = cutsDrawing(&window);
    EXPECT_FALSE(cuts.isEmpty()) << "the long texts are cut";
    for (const ElisionReport::Cut& cut : cuts) {
        EXPECT_EQ(cut.widget, table);
        EXPECT_EQ(cut.kind, ElisionReport::Kind::Cell) << cut.text.toStdString();
        EXPECT_LT(cut.column, 2) << cut.text.toStdString();
    }
    EXPECT_TRUE(elisionFaults(&window).isEmpty()) << elisionFaults(&window).join('\n').toStdString();
}

// The tour's checks see a page that sizes its own columns: a chip and a
// heading cut while the text beside them has room, a header band shorter
// than its rows, and a heading that stands away from its buttons.
TEST(LayoutKit, TourChecksSeeColumnsAPageSizedItself)
{
    RegisterWindow shown(1280);
    QWidget& window = shown.window;
    ListTableView* table = shown.table;
    showRowButtons(table, {QStringLiteral("view")}, QStringLiteral("person_"));
    QCoreApplication::processEvents();
    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 0; c < 5; ++c)
        header->setSectionResizeMode(c, QHeaderView::Fixed);
    table->setColumnWidth(0, 400);
    table->setColumnWidth(1, 300);
    table->setColumnWidth(2, 50);
    table->setColumnWidth(3, 60);
    table->setColumnWidth(4, 300);
    QCoreApplication::processEvents();
    const QString elided = elisionFaults(&window).join('\n');
    EXPECT_TRUE(elided.contains(QStringLiteral("the chip \"Prospective\""))) << elided.toStdString();
    EXPECT_TRUE(elided.contains(QStringLiteral("the heading \"HELD DEPOSIT BALANCE\""))) << elided.toStdString();
    const QString headings = tableHeadingFaults(&window).join('\n');
    EXPECT_TRUE(headings.contains(QStringLiteral("header band ends at 1110 px"))) << headings.toStdString();
    EXPECT_TRUE(headings.contains(QStringLiteral("heading \"ACTIONS\" stands"))) << headings.toStdString();
}
