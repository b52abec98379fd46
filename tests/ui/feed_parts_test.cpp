/*
 * Checks the small building blocks of list pages: state switching, the end marker, row activation,
 * accessible row texts, the composer, layout clearing and row painting. Where visibility, mouse
 * clicks or key presses matter, the widget is shown and waited for first, since isVisible is false
 * for the children of a hidden window. Child widgets are found by the object names passed in
 * through the options, so a renamed child turns up as a null pointer. The painting tests draw into
 * a QImage and read back its pixels or the painter's state. No state is shared between the tests.
 */
#include "support/test_app.h"
#include "ui/list/accessible_rows_model.h"
#include "ui/list/card_painter.h"
#include "ui/list/list_end_marker.h"
#include "ui/list/list_views.h"
#include "ui/list/painted_row_delegate.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/load_states.h"
#include "ui/widgets/message_composer.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QCoreApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(LoadStates, ShowsTheSpinnerTheEmptyPanelOrTheContent)
{
    auto* content = new QWidget();
    content->setObjectName("content");
    LoadStates states(content,
                      {.icon = "messages", .title = "Nothing yet", .line = "Start one.", .name = "panel",
                       .titleName = "panelTitle", .lineName = "panelLine"},
                      28, "panelSpinner");
    states.resize(400, 300);
    states.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&states));
    struct Case {
        LoadStates::State state;
        const char* shown;
    };
    // One instance is switched through the three states, so each step also proves that the widget
    // of the previous state was hidden again.
    for (const Case& c : {Case{LoadStates::State::Loading, "panelSpinner"}, Case{LoadStates::State::Empty, "panelTitle"},
                          Case{LoadStates::State::Content, "content"}}) {
        states.setState(c.state);
        EXPECT_EQ(states.state(), c.state);
        // Exactly one name may match: in Empty, "panelTitle" must be visible and the other two
        // hidden. QByteArray compares the characters, where two plain char pointers would compare
        // addresses.
        for (const char* name : {"panelSpinner", "panelTitle", "content"})
            EXPECT_EQ(states.findChild<QWidget*>(name)->isVisible(), QByteArray(name) == c.shown) << c.shown << " / " << name;
    }
    auto* title = states.findChild<QLabel*>("panelTitle");
    auto* line = states.findChild<QLabel*>("panelLine");
    EXPECT_EQ(title->text(), "Nothing yet");
    EXPECT_EQ(line->text(), "Start one.");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(line->wordWrap());
    EXPECT_EQ(states.emptyWidget()->objectName(), "panel");

    // Without a line the panel has only its title (and icon).
    std::unique_ptr<QWidget> bare(LoadStates::emptyPanel({.title = "None", .titleName = "bareTitle", .lineName = "bareLine"}));
    // The missing text decides, not the name: lineName is given here and still no label is made
    // for it.
    EXPECT_NE(bare->findChild<QLabel*>("bareTitle"), nullptr);
    EXPECT_EQ(bare->findChild<QLabel*>("bareLine"), nullptr);
}

TEST(ListEndMarker, FollowsTheLoadAndWhatIsLeft)
{
    ListEndMarker marker({.doneText = "All loaded", .name = "end", .doneName = "endDone", .spinnerName = "endSpinner", .height = 32});
    EXPECT_EQ(marker.objectName(), "end");
    EXPECT_EQ(marker.height(), 32);
    struct Case {
        bool loadingMore, hasMore;
        const char* state;
    };
    // A running load wins over hasMore, so {true, false} still spins. Blank means that more is
    // left but nothing is loading, and the done text needs both flags false.
    for (const Case& c : {Case{true, true, "spinner"}, Case{true, false, "spinner"}, Case{false, true, "blank"},
                          Case{false, false, "done"}}) {
        marker.follow(c.loadingMore, c.hasMore);
        EXPECT_EQ(marker.stateName(), c.state) << c.loadingMore << c.hasMore;
    }
    EXPECT_EQ(marker.findChild<QLabel*>("endDone")->text(), "All loaded");
    EXPECT_NE(marker.findChild<QWidget*>("endSpinner"), nullptr);
}

TEST(ListViews, ARowOpensOnAClickOrOnEnter)
{
    QStringListModel model({"a", "b", "c"});
    QListView view;
    view.setModel(&model);
    QList<int> opened;
    openRowsOnActivate(&view, [&](int row) { opened << row; });
    view.resize(200, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the view
    // itself.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1)).center());
    EXPECT_EQ(opened, QList<int>{1});
    view.setCurrentIndex(model.index(2));
    // Return and the keypad's Enter are different keys and both open the current row, hence 2
    // twice. Making row 2 current opened nothing, or a third 2 would be in the list.
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Enter);
    EXPECT_EQ(opened, (QList<int>{1, 2, 2}));
    // Other keys move as ever.
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(opened.size(), 3);
}

TEST(AccessibleRowsModel, EachRowSaysWhatItsFunctionGives)
{
    QStringListModel source({"a", "b"});
    AccessibleRowsModel rows(&source, [](const QModelIndex& i) { return "row " + i.data().toString(); }, nullptr);
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.index(1, 0).data(Qt::AccessibleTextRole).toString(), "row b");
    EXPECT_EQ(rows.index(0, 0).data().toString(), "a");
    // The new list replaces the rows under the proxy. The text must come from the function again,
    // giving "row x", and not from an answer kept from before.
    source.setStringList({"x"});
    EXPECT_EQ(rows.index(0, 0).data(Qt::AccessibleTextRole).toString(), "row x");
}

TEST(MessageComposer, GrowsWithItsTextAndSendsOnThePressOrOnEnterWhenAsked)
{
    // The same key presses run in both modes; only the plain Return in a sendable state may
    // differ.
    for (bool enterSends : {false, true}) {
        auto* send = new QPushButton("Send");
        MessageComposer composer({.fieldName = "field", .maxLines = 3, .enterSends = enterSends, .counterName = "count"}, send);
        composer.resize(400, 200);
        composer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&composer));
        QPlainTextEdit* field = composer.field();
        EXPECT_EQ(field->objectName(), "field");
        ASSERT_NE(composer.counter(), nullptr);
        EXPECT_EQ(composer.counter()->objectName(), "count");
        QSignalSpy sent(&composer, &MessageComposer::sendRequested);
        // Heights are compared with each other and not with pixel values, which depend on the
        // font.
        const int one = field->height();
        field->setPlainText("a\nb");
        EXPECT_GT(field->height(), one);
        const int two = field->height();
        field->setPlainText("a\nb\nc\nd\ne");
        EXPECT_GT(field->height(), two);
        const int most = field->height();
        // Five and seven lines are both over maxLines = 3, so the height must stay where five
        // lines left it.
        field->setPlainText("a\nb\nc\nd\ne\nf\ng");
        EXPECT_EQ(field->height(), most) << "three lines at the most";

        field->setPlainText("hello");
        // setPlainText leaves the cursor at the start; without this move the new lines would go in
        // front of "hello".
        field->moveCursor(QTextCursor::End);
        bool canSend = false;
        // The lambda reads canSend by reference at each key press, so changing the variable later
        // is enough.
        composer.setCanSend([&] { return canSend; });
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(sent.count(), 0) << "not sendable: a new line";
        canSend = true;
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(sent.count(), 0) << "Shift+Enter: a new line";
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(sent.count(), enterSends ? 1 : 0);
        // When Enter sends, the first Return and Shift+Return add two line breaks and the last
        // Return sends. Otherwise all three add one. Sending leaves the text in the field.
        EXPECT_EQ(field->toPlainText(), enterSends ? "hello\n\n" : "hello\n\n\n");
        send->click();
        // The button sends in both modes, on top of the one signal from Enter if there was one.
        // The assertion also guards last(), which needs a recorded signal.
        ASSERT_EQ(sent.count(), enterSends ? 2 : 1);
        EXPECT_EQ(sent.last().at(0).toString(), field->toPlainText());
    }
}

TEST(UiKit, ClearLayoutTakesItsWidgetsOutOfTheTreeAtOnce)
{
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* inner = new QHBoxLayout();
    // Adding the inner layout before its widgets makes them children of the page, which findChild
    // relies on below. It also makes clearLayout go down into a nested layout.
    column->addLayout(inner);
    inner->addWidget(PlainLabel::make("old", "named"));
    column->addWidget(PlainLabel::make("old too", "other"));
    UiKit::clearLayout(column);
    EXPECT_EQ(column->count(), 0);
    // No event loop has run yet, so a widget merely queued for deletion would still be found here,
    // and could be found instead of the new "named" label below.
    EXPECT_EQ(page.findChild<QWidget*>("named"), nullptr);
    EXPECT_EQ(page.findChild<QWidget*>("other"), nullptr);
    column->addWidget(PlainLabel::make("new", "named"));
    EXPECT_EQ(page.findChild<QLabel*>("named")->text(), "new");
    // Frees widgets queued with deleteLater, which would otherwise stay pending as this test runs
    // no event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(RowPainting, TheRoundAvatarAndTheBadgeFillTheirBoxes)
{
    QImage image(100, 40, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the alpha checks need a transparent start.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&image);
        AvatarUtils::paintRound(&p, QRectF(0, 0, 40, 40), QColor(Qt::red), "A", QFont());
        CardPainter::badge(&p, QRect(50, 10, 40, 20), "3", QFont(), QColor(Qt::blue), Qt::white);
    }
    // The circle has centre (20, 20) and radius 20. Pixel (20, 3) is 17 away, inside and above the
    // letter; (1, 1) is about 27 away, outside.
    EXPECT_EQ(QColor(image.pixel(20, 3)), QColor(Qt::red)) << "inside the circle";
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "outside the circle";
    EXPECT_EQ(QColor(image.pixel(60, 12)), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(image.pixel(50, 10)), 0) << "the badge's corner is round";
}

TEST(RowPainting, ACardTitleTakesTwoLinesAndAPaintedRowItsHeight)
{
    QImage image(200, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const QPen pen(Qt::green);
    p.setPen(pen);
    const int height = CardPainter::title(&p, QPoint(4, 4), 60, "A title long enough to need a second line and more", Qt::black);
    QFont bold = p.font();
    bold.setPixelSize(14);
    bold.setWeight(QFont::Bold);
    // The expected font is rebuilt from the painter's own with 14 pixels and bold. The text needs
    // more than two lines at width 60, so the result also shows the cut at two.
    EXPECT_EQ(height, QFontMetrics(bold).height() * 2);
    EXPECT_EQ(p.pen(), pen) << "the painter's pen is left as it was";
    // Every pixel that is not white counts as ink, sorted by whether it lies right of and below
    // (4, 4) or before it.
    bool inked = false, before = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) != QColor(Qt::white))
                (x >= 4 && y >= 4 ? inked : before) = true;
    EXPECT_TRUE(inked);
    EXPECT_FALSE(before) << "the title starts at its top left";

    QStringListModel rows(QStringList{"one", "two"});
    QStringList painted;
    PaintedRowDelegate delegate(
        90, [&](QPainter* painter, const QStyleOptionViewItem&, const QModelIndex& index) {
            painted << index.data().toString();
            painter->setPen(Qt::red); // the delegate restores it
        });
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 150, 20);
    // The width comes from the option and the height from the delegate: the rectangle's own 20 is
    // ignored.
    EXPECT_EQ(delegate.sizeHint(option, rows.index(0)), QSize(150, 90));
    delegate.paint(&p, option, rows.index(1));
    EXPECT_EQ(painted, QStringList{"two"});
    EXPECT_EQ(p.pen(), pen);
}
