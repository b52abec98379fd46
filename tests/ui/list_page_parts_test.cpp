#include "foundation/list/paged_list_state.h"
#include "support/test_app.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/column_list_page.h"
#include "ui/list/export_format_chooser.h"
#include "ui/widgets/scroll_content.h"
#include "ui/widgets/tinted_box.h"
#include "ui/widgets/ui_kit.h"
#include "ui/ui_test_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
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
        place(new ListPageScaffold({.title = QStringLiteral("Entries")}, _model, state, this));
    }
    static QList<Model::Column> columns()
    {
        Model::Column name{.headerText = QStringLiteral("NAME")};
        name.text = [](const Entry& e) { return e.name; };
        return {name};
    }
    QList<QPair<QString, QString>> reached;

protected:
    void rowAction(const Entry& row, const QString& key) override
    {
        reached.append({row.name, key});
        // A handler may change the rows: it holds a copy of its own.
        _model->setRows({});
    }
};
} // namespace

TEST(ColumnListPage, PlacesItsScaffoldAndHandsARowActionItsRow)
{
    PagedListState state;
    EntriesPage page(&state);
    EXPECT_EQ(page.objectName(), QString("EntriesPage"));
    ASSERT_NE(page.scaffold(), nullptr);
    EXPECT_EQ(page.scaffold()->parentWidget(), &page);
    ASSERT_NE(page.layout(), nullptr);
    EXPECT_EQ(page.layout()->count(), 1);
    EXPECT_EQ(page.layout()->contentsMargins(), QMargins());
    page.model()->setRows({{"Amina"}, {"Baraka"}});
    page.model()->requestRowAction(5, "open");
    page.model()->requestRowAction(-1, "open");
    EXPECT_TRUE(page.reached.isEmpty()) << "no row the model does not hold";
    page.model()->requestRowAction(1, "open");
    EXPECT_EQ(page.reached, (QList<QPair<QString, QString>>{{"Baraka", "open"}}));
    EXPECT_EQ(page.model()->rowCount(), 0);
}

TEST(SearchablePickList, RowsLoaderSearchesWithNoneForAnEmptyTextAndNothingOnceTheSourceIsGone)
{
    auto* source = new QObject();
    QList<std::optional<QString>> asked;
    const SearchablePickList::RowsSearch search = [&asked](std::optional<QString> q) -> QCoro::Task<QList<QJsonObject>> {
        asked.append(q);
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
        EXPECT_TRUE(asked.last() == c.sent) << c.text;
    }
    delete source;
    EXPECT_TRUE(runTask(loader(QStringLiteral("x"))).isEmpty());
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
        QPointer<QWidget> context = new QWidget(w.window.get());
        std::optional<QString> ran;
        ExportFormatChooser::chooseThen(context, {}, [&ran](ExportFormat format) -> QCoro::Task<bool> {
            ran = format.value;
            co_return true;
        });
        ExportFormatChooser* chooser = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (chooser = w.window->findChild<ExportFormatChooser*>()) != nullptr; }));
        QPointer<ExportFormatChooser> shown(chooser);
        if (contextGoes)
            delete context;
        spinFor(20);
        if (shown)
            QTest::mouseClick(shown->findChild<QPushButton*>(press), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return w.window->findChild<ExportFormatChooser*>() == nullptr; })) << press;
        spinFor(20);
        EXPECT_TRUE(ran == expected) << press << " " << contextGoes;
        delete context;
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
    row->addLayout(inner);
    row->addStretch();
    QPointer<QLabel> later(nested);
    UiKit::clearLayout(row);
    EXPECT_EQ(row->count(), 0);
    EXPECT_EQ(root.findChild<QLabel*>(), nullptr) << "the same names may come back at once";
    ASSERT_FALSE(later.isNull()) << "deleted only once the event loop is back";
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
    QCoreApplication::processEvents();
    area.verticalScrollBar()->setValue(300);
    QPointer<QWidget> old(area.widget());
    ScrollContent::replace(&area, tall());
    EXPECT_EQ(area.verticalScrollBar()->value(), 300);
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(old->parent(), nullptr) << "out of the page at once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // Content that grows only once it is laid out still brings the reader back.
    auto* later = new QWidget();
    ScrollContent::replace(&area, later);
    later->setMinimumHeight(1000);
    ASSERT_TRUE(spinUntil([&] { return area.verticalScrollBar()->value() == 300; }));
}

TEST(TintedBox, NamedFramesAndTheRoundBadge)
{
    std::unique_ptr<QFrame> box(TintedBox::tinted(QStringLiteral("note"), QColor(0x21, 0x96, 0xF3), 18));
    EXPECT_EQ(box->objectName(), QString("note"));
    EXPECT_TRUE(box->testAttribute(Qt::WA_StyledBackground));
    EXPECT_TRUE(box->styleSheet().startsWith("#note {")) << box->styleSheet().toStdString();
    EXPECT_TRUE(box->styleSheet().contains("border-radius: 18px")) << box->styleSheet().toStdString();
    std::unique_ptr<QLabel> badge(TintedBox::roundIcon(QStringLiteral("receipt"), QColor(0x21, 0x96, 0xF3), 88));
    EXPECT_EQ(badge->size(), QSize(88, 88));
    EXPECT_TRUE(badge->styleSheet().contains("border-radius: 44px")) << badge->styleSheet().toStdString();
}
