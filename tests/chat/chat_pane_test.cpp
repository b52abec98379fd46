#include "chat/screens/chat_detail_widget.h"
#include "chat_fixture.h"

#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "support/test_app.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/plain_label.h"

#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace chattest;

namespace {

QJsonArray messages(int from, int count, qint64 sender = 5, const QString& type = QStringLiteral("tenant"))
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(message(from - i, sender, type));
    return out;
}

class ChatPaneTest : public ChatFixture {
protected:
    // Tenant 5's history: `pages` answers in turn (page 1 first), each with its rows and whether more follow.
    void serveHistory(QList<QPair<QJsonArray, bool>> pages, QJsonObject extra = {})
    {
        server.on("GET", C + "/history", [this, pages, extra](const RecordedRequest& r) {
            const int page = r.queryValue("page").toInt();
            ++historyAsks[page];
            if (failOnce == page && historyAsks[page] == 1)
                return FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Down"})"));
            const auto p = pages.value(page - 1);
            QJsonObject data = QJsonObject{{"data", p.first}, {"hasMore", p.second}};
            for (auto it = extra.begin(); it != extra.end(); ++it)
                data.insert(it.key(), it.value());
            return okData(data);
        });
    }
    void openGrace() { runTask(chat->openChat("Grace Achieng", "direct", {.partnerId = 5, .partnerType = "tenant"})); }

    ChatDetailWidget* pane(PageWindow& w) { return w.put(new ChatDetailWidget(*chat)); }

    static void type(QPlainTextEdit* field, const QString& text)
    {
        field->setFocus();
        field->setPlainText(text);
        field->moveCursor(QTextCursor::End);
    }
    static void pressEnter(QPlainTextEdit* field, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(field, Qt::Key_Return, modifiers);
    }

    QHash<int, int> historyAsks;
    int failOnce = 0;
};

} // namespace

// The counter and the send state at 0, 1000 and 1001 characters and on
// blanks; Enter sends only what may be sent, otherwise it inserts a newline.
TEST_F(ChatPaneTest, CounterSendStateAndEnter)
{
    serveHistory({{messages(10, 3), false}});
    openGrace();
    PageWindow w(QStringLiteral("/agent/communications/chats"), 900, 700);
    ChatDetailWidget* p = pane(w);
    const struct {
        const char* name;
        QString text;
        QString counter;
        bool red;
        bool enabled;
    } cases[] = {
        {"empty", "", "", false, false},
        {"blanks", "   ", "997", false, false},
        {"1000", QString(1000, 'a'), "0", false, true},
        {"1001", QString(1001, 'a'), "-1", true, false},
        {"one word", "Hi", "998", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        type(p->field(), c.text);
        EXPECT_EQ(p->counter()->text(), c.counter);
        EXPECT_EQ(p->counter()->styleSheet().contains("#f44336", Qt::CaseInsensitive), c.red);
        EXPECT_EQ(p->sendButton()->isEnabled(), c.enabled);
    }

    // Over the limit, on blanks: Enter inserts a newline and sends nothing.
    for (const QString& text : {QString(1001, 'a'), QString("   ")}) {
        type(p->field(), text);
        pressEnter(p->field());
        EXPECT_EQ(p->field()->toPlainText(), text + "\n");
    }
    EXPECT_EQ(count("POST", C + "/send"), 0);

    // Shift+Enter is a newline; Enter at 1000 sends, trimmed, and empties the field.
    server.on("POST", C + "/send", okData(QJsonObject{{"id", 900}}, {}, 300));
    type(p->field(), "  Rent is due " + QString(985, 'x') + " ");
    ASSERT_EQ(p->field()->toPlainText().size(), 1000);
    pressEnter(p->field(), Qt::ShiftModifier);
    EXPECT_EQ(p->field()->toPlainText().size(), 1001);
    QTextCursor cursor = p->field()->textCursor();
    cursor.deletePreviousChar();
    p->field()->setTextCursor(cursor);
    ASSERT_EQ(p->field()->toPlainText().size(), 1000);
    pressEnter(p->field());
    EXPECT_EQ(p->field()->toPlainText(), "");
    ASSERT_TRUE(spinUntil([&] { return count("POST", C + "/send") == 1; }));
    const QJsonObject body = QJsonDocument::fromJson(requestsTo(C + "/send").first().body).object();
    EXPECT_EQ(body.value("messageText").toString(), "Rent is due " + QString(985, 'x'));

    // While it is being sent: the ring, the button off, Enter a newline.
    ASSERT_TRUE(chat->isSending());
    EXPECT_FALSE(p->findChild<QWidget*>("chatSendRing")->isHidden());
    type(p->field(), "Next");
    EXPECT_FALSE(p->sendButton()->isEnabled());
    pressEnter(p->field());
    EXPECT_EQ(p->field()->toPlainText(), "Next\n");
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    EXPECT_TRUE(p->findChild<QWidget*>("chatSendRing")->isHidden());
    EXPECT_TRUE(p->sendButton()->isEnabled());
    EXPECT_EQ(count("POST", C + "/send"), 1);
}

// A text over 1000 characters once trimmed is refused with its dialog and kept.
TEST_F(ChatPaneTest, MessageTooLong)
{
    serveHistory({{messages(10, 1), false}});
    openGrace();
    PageWindow w(QStringLiteral("/agent/communications/chats"), 900, 700);
    ChatDetailWidget* p = pane(w);
    type(p->field(), QString(1003, 'b'));
    p->_sendMessage();
    ASSERT_TRUE(spinUntil([&] { return !ui.shown.isEmpty(); }));
    EXPECT_EQ(ui.shown.last().kind, "error");
    EXPECT_EQ(ui.shown.last().title, "Message Too Long");
    EXPECT_EQ(ui.shown.last().message, "Message must not exceed 1000 characters. Current: 1003");
    EXPECT_EQ(p->field()->toPlainText().size(), 1003);
    EXPECT_EQ(count("POST", C + "/send"), 0);
}

// One start per burst, a stop once emptied, and a stop after the idle time.
TEST_F(ChatPaneTest, TypingReports)
{
    Durations d = Durations::current();
    d.of<ChatTimings>().composerIdle = std::chrono::milliseconds(40);
    const auto restore = Durations::overrideForTesting(d);
    serveHistory({{messages(10, 1), false}});
    openGrace();
    PageWindow w(QStringLiteral("/agent/communications/chats"), 900, 700);
    ChatDetailWidget* p = pane(w);
    QSignalSpy reports(p, &ChatDetailWidget::typingReported);
    p->field()->setFocus();
    QTest::keyClicks(p->field(), "Hello");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.at(0).at(0).toBool());
    // Emptied: the stop at once.
    p->field()->clear();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_FALSE(reports.at(1).at(0).toBool());
    // Typing again, then idle: one start, then one stop.
    QTest::keyClicks(p->field(), "Again");
    ASSERT_EQ(reports.size(), 3);
    EXPECT_TRUE(reports.at(2).at(0).toBool());
    ASSERT_TRUE(reports.wait(2000));
    EXPECT_FALSE(reports.at(3).at(0).toBool());
    EXPECT_FALSE(p->isTyping());
}

// The banner's three texts, and the composer gone while blocked.
TEST_F(ChatPaneTest, BlockedBanner)
{
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char* name;
        QJsonValue block;
        QString text;
    } cases[] = {
        {"blocked by them, a time",
         QJsonObject{{"isBlocked", true}, {"blockedByThem", true}, {"blockedAt", now.addSecs(-120).toUTC().toString(Qt::ISODate)}},
         "This user blocked you last seen 2 mins ago. You cannot send a message to this user."},
        {"blocked by them, no time", QJsonObject{{"isBlocked", true}, {"blockedByThem", true}},
         "This user blocked you recently. You cannot send a message to this user."},
        {"blocked by me", QJsonObject{{"isBlocked", true}, {"blockedByMe", true}},
         "You blocked this user. Unblock them to send a message."},
        {"blocked, no side", QJsonObject{{"isBlocked", true}}, ""},
        {"not blocked", QJsonObject{{"isBlocked", false}, {"blockedByMe", true}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChatDetailWidget::blockedText(c.block), c.text);
    }

    serveHistory({{messages(10, 1), false}}, {{"blockInfo", QJsonObject{{"isBlocked", true}, {"blockedByMe", true}}}});
    openGrace();
    PageWindow w(QStringLiteral("/agent/communications/chats"), 900, 700);
    ChatDetailWidget* p = pane(w);
    EXPECT_TRUE(p->bannerShown());
    EXPECT_TRUE(p->banner()->isVisible());
    EXPECT_EQ(p->banner()->text(), "You blocked this user. Unblock them to send a message.");
    EXPECT_FALSE(p->field()->isVisible());
    EXPECT_FALSE(p->attachButton()->isVisible());
}

// The view starts at the bottom; the loader row asks once per arrival, again
// after a short page or a failure while still in reach, and ends with
// "Beginning of conversation".
TEST_F(ChatPaneTest, LoaderRowPagesOlderMessages)
{
    serveHistory({{messages(60, 20), true}, {messages(40, 20), true}, {messages(20, 2), false}});
    openGrace();
    PageWindow w(QStringLiteral("/agent/communications/chats"), 900, 700);
    ChatDetailWidget* p = pane(w);
    EXPECT_EQ(p->messagesState(), "list");
    QScrollBar* bar = p->messages()->verticalScrollBar();
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    // The newest message is the last row.
    const QModelIndex last = p->messages()->model()->index(p->messages()->model()->rowCount() - 1, 0);
    EXPECT_EQ(last.data(JsonRowsModel::RowRole).toJsonObject().value("id").toInt(), 60);
    spinFor(50);
    EXPECT_EQ(historyAsks.value(2), 0) << "the loader is out of view";

    // Scrolled to the top: page 2, which fails; the loader still in reach asks again.
    failOnce = 2;
    bar->setValue(0);
    ASSERT_TRUE(spinUntil([&] { return historyAsks.value(2) == 2 && !chat->isLoadingMoreHistory(); }));
    EXPECT_EQ(chat->currentChatHistory()->size(), 40);
    // The view kept its place below the older rows: no third ask until the top is reached again.
    spinFor(50);
    EXPECT_EQ(historyAsks.value(3), 0);
    EXPECT_GT(bar->value(), 40);
    bar->setValue(0);
    ASSERT_TRUE(spinUntil([&] { return p->loaderState() == "beginning"; }));
    EXPECT_EQ(historyAsks.value(3), 1);
    EXPECT_EQ(chat->currentChatHistory()->size(), 42);
    EXPECT_EQ(historyAsks.value(2), 2);
}

// No messages: the text; loading with none yet: the spinner.
TEST_F(ChatPaneTest, EmptyAndLoading)
{
    server.on("GET", C + "/history", okData(page({}, false), {}, 300));
    PageWindow w(QStringLiteral("/agent/communications/chats"), 900, 700);
    ChatDetailWidget* p = pane(w);
    fireAndForget(chat->openChat("Grace Achieng", "direct", {.partnerId = 5, .partnerType = "tenant"}), "test");
    ASSERT_TRUE(spinUntil([&] { return chat->isLoadingHistory(); }));
    EXPECT_EQ(p->messagesState(), "spinner");
    ASSERT_TRUE(spinUntil([&] { return !chat->isLoadingHistory(); }));
    EXPECT_EQ(p->messagesState(), "empty");
    EXPECT_EQ(p->findChild<QLabel*>("chatNoMessages")->text(), "No messages yet");
}

// Each conversation keeps its own unsent text; switching stops the typing report.
TEST_F(ChatPaneTest, DraftsPerConversation)
{
    serveHistory({{messages(10, 1), false}});
    openGrace();
    PageWindow w(QStringLiteral("/agent/communications/chats"), 900, 700);
    ChatDetailWidget* p = pane(w);
    p->field()->setFocus();
    QTest::keyClicks(p->field(), "For Grace");
    EXPECT_TRUE(p->isTyping());
    runTask(chat->openChat("Peter Kamau", "direct", {.partnerId = 7, .partnerType = "landlord"}));
    EXPECT_EQ(p->field()->toPlainText(), "");
    EXPECT_EQ(p->counter()->text(), "");
    EXPECT_FALSE(p->isTyping());
    QTest::keyClicks(p->field(), "For Peter");
    openGrace();
    EXPECT_EQ(p->field()->toPlainText(), "For Grace");
    EXPECT_EQ(p->counter()->text(), "991");
    runTask(chat->openChat("Peter Kamau", "direct", {.partnerId = 7, .partnerType = "landlord"}));
    EXPECT_EQ(p->field()->toPlainText(), "For Peter");
}

// The panels take the pane's place in their order of precedence.
TEST_F(ChatPaneTest, PanelsInPlaceOfTheConversation)
{
    serveHistory({{messages(10, 1), false}});
    openGrace();
    PageWindow w(QStringLiteral("/agent/communications/chats"), 900, 700);
    ChatDetailWidget* p = pane(w);
    EXPECT_EQ(p->shownView(), "conversation");
    chat->setShowDetails(true);
    EXPECT_EQ(p->shownView(), "contact");
    chat->setShowAllMedia(true);
    EXPECT_EQ(p->shownView(), "gallery");
    chat->setShowAllMedia(false);
    chat->setShowDetails(false);
    EXPECT_EQ(p->shownView(), "conversation");

    runTask(chat->openChat("Caretakers", "group", {.groupId = 9}));
    chat->setShowDetails(true);
    EXPECT_EQ(p->shownView(), "group");
    chat->setShowAllMembers(true);
    EXPECT_EQ(p->shownView(), "members");
    chat->setShowAllMembers(false);
    EXPECT_EQ(p->shownView(), "group");
}
