/*
 * Drives the chat dialogs as a user would, by clicks, typing and list picks, against a recording
 * server and a recorder of shown messages. A test starts a dialog as a coroutine that is not
 * awaited, waits until it is the top one, works its widgets by object name, and then waits for the
 * coroutine to finish. Results are read in three places: the dialog's answer or closed flag, the
 * requests the server counted, and the chat controller's open conversation. Server replies have to
 * be registered before the step that asks for them. Waiting for the old dialog to go matters
 * wherever one window serves several passes, since the next wait only looks for a top dialog.
 */
#include "chat/screens/attachment_preview_dialog.h"
#include "chat/screens/chat_media_preview_dialog.h"
#include "chat/screens/chat_people_dialogs.h"
#include "chat/screens/message_info_dialog.h"
#include "chat_fixture.h"
#include "lookups/api/lookups_api_service.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/widgets/busy_button.h"

#include "foundation/async.h"
#include "support/test_app.h"
#include "ui/ui_test_helpers.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace chattest;

namespace {

// The two optionals answer two questions. The outer one is empty until the dialog has finished;
// the inner one is empty when the user sent nothing, and holds the caption, possibly an empty
// text, on Send.
struct PreviewRun {
    std::optional<std::optional<QString>> answer;
    // Returns while the dialog is still open. The coroutine writes through a pointer to this
    // object, so the object has to outlive the dialog.
    void start(QWidget* window, ChatController::PreviewRequest file)
    {
        // The pointer and the task are passed as parameters and not captured. Parameters are kept
        // in the coroutine's own frame, while captures would die with the temporary lambda at the
        // end of this statement.
        fireAndForget([](PreviewRun* r, QCoro::Task<std::optional<QString>> t) -> QCoro::Task<void> {
            // Emplace fills the outer optional even when the awaited answer is empty, so a
            // cancelled dialog still counts as finished.
            r->answer.emplace(co_await std::move(t));
        }(this, AttachmentPreviewDialog::ask(window, std::move(file))), "test");
    }
};

} // namespace

// Send answers the trimmed caption, which may be empty; Cancel, the cross and
// a click outside answer nothing. Enter in the caption starts a new line.
TEST(AttachmentPreviewDialog, AnswersTheCaptionOnlyOnSend)
{
    DialogWindow w(QSize(1280, 800));
    // 1536 bytes are 1.5 times 1024, hence the "1.5 KB" below. The empty path and the false flag
    // go with a file that has no picture to show.
    const ChatController::PreviewRequest pdf{"report.pdf", 1536, QString(), false};
    // The five ways out of the dialog. Each gets a fresh run in the same window.
    enum class Way { SendWithText, SendBlank, Cancel, Cross, Outside };
    const struct {
        Way way;
        std::optional<QString> answer;
    } cases[] = {{Way::SendWithText, QString("Rent for March")},
                 {Way::SendBlank, QString("")},
                 {Way::Cancel, std::nullopt},
                 {Way::Cross, std::nullopt},
                 {Way::Outside, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.way));
        PreviewRun run;
        run.start(w.window.get(), pdf);
        ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
        ModalHost* host = w.top();
        EXPECT_LE(host->content()->width(), 500);
        auto* name = host->findChild<QLabel*>("attachmentPreviewName");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "report.pdf");
        EXPECT_EQ(host->findChild<QLabel*>("attachmentPreviewSize")->text(), "1.5 KB");
        auto* caption = host->findChild<QPlainTextEdit*>();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->placeholderText(), "Add a message... (Optional)");
        switch (c.way) {
        case Way::SendWithText:
            // The caption takes the focus first, so that the typed keys go through the field's
            // real key handling.
            caption->setFocus();
            QTest::keyClicks(caption, "  Rent for");
            QTest::keyClick(caption, Qt::Key_Return);
            EXPECT_NE(w.top(), nullptr) << "Enter starts a new line";
            // Replaces what was typed with a text that has blanks in front and a blank and a line
            // break behind. All of them must be gone from the answer, which leaves "Rent for
            // March".
            caption->setPlainText("  Rent for March \n");
            w.button("submitButton")->click();
            break;
        case Way::SendBlank:
            // Four blanks trim to an empty caption. That is still an answer and must not be
            // mistaken for Cancel, which gives no text at all.
            caption->setPlainText("    ");
            w.button("submitButton")->click();
            break;
        case Way::Cancel:
            w.button("cancelButton")->click();
            break;
        case Way::Cross:
            host->findChild<QAbstractButton*>("closeButton")->click();
            break;
        case Way::Outside:
            w.tapOutside();
            break;
        }
        ASSERT_TRUE(spinUntil([&] { return run.answer.has_value(); }));
        // The first dereference opens the outer optional; what is compared is the inner one, so a
        // missing caption and an empty caption are told apart.
        EXPECT_EQ(*run.answer, c.answer);
        // The window is shared by the five passes. Without this wait the next pass could take the
        // closing dialog for its own.
        ASSERT_TRUE(spinUntil([&] { return w.top() == nullptr; }));
    }
}

// A picture is shown fitted; the full window under 1025 wide.
TEST(AttachmentPreviewDialog, ImagesAndNarrowWindows)
{
    const QString path = testDataDir() + "/preview.png";
    // At 800 high the picture is well over the 250 allowed in the dialog, so the height check
    // below can only pass if it was scaled down.
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path));
    // The two widths on either side of the limit: 1024 fills the window, 1025 gets a box.
    for (const int width : {1024, 1025}) {
        DialogWindow w(QSize(width, 760));
        PreviewRun run;
        run.start(w.window.get(), {"Photo.JPG", 2048, path, true});
        ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
        EXPECT_EQ(w.top()->fillsWindow(), width < 1025) << width;
        auto* picture = w.top()->findChild<QLabel*>("attachmentPreviewImage");
        ASSERT_NE(picture, nullptr);
        EXPECT_LE(picture->pixmap().height(), 250);
        EXPECT_EQ(w.top()->findChild<QLabel*>("attachmentPreviewName"), nullptr) << "no name under a picture";
        // Ends the coroutine before run goes out of scope, because it still holds a pointer to it.
        w.button("cancelButton")->click();
        ASSERT_TRUE(spinUntil([&] { return run.answer.has_value(); }));
    }
}

namespace {

// The chat fixture with the light lists on the same server and a window for the dialogs.
class ChatDialogsTest : public chattest::ChatFixture {
protected:
    // The base set-up comes first, since the service needs the server's address. The handlers read
    // the lists, delays and failure flag when a request comes in, so a test can change these
    // members after set-up and the next request sees it.
    void SetUp() override
    {
        ChatFixture::SetUp();
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/tenants", [this](const RecordedRequest&) {
            FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", tenants}});
            r.delayMs = tenantDelay;
            return r;
        });
        server.on("GET", "/api/agent/landlords", [this](const RecordedRequest&) {
            // Landlord rows sit one level deeper than those of the other two lists, under data
            // inside data.
            FixtureResponse r = FixtureResponse::json(
                200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", landlords}}}});
            r.delayMs = landlordDelay;
            return r;
        });
        server.on("GET", "/api/agent/staff", [this](const RecordedRequest&) {
            // Chosen anew at each request, so staffFails can be switched in the middle of a test.
            FixtureResponse r = staffFails ? FixtureResponse::json(500, QJsonObject{{"message", "Staff list down"}})
                                           : FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", staffRows}});
            r.delayMs = staffDelay;
            return r;
        });
    }
    // Acts like a user's pick. Setting the index in code does not make QComboBox emit activated,
    // which it keeps for user action, so the signal is sent by hand. An unknown value fails the
    // check and leaves only this helper; the test itself runs on.
    static void choose(QComboBox* box, const QString& value)
    {
        const int i = box->findData(value);
        ASSERT_GE(i, 0);
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }
    // Row id and account id differ on purpose: Grace is tenant 3 but account 41, and requests must
    // carry the 41. The second tenant has no account and so cannot be chatted with.
    QJsonArray tenants{QJsonObject{{"id", 3}, {"user_id", 41}, {"name", "Grace Achieng"}, {"email", "grace@x.ke"}},
                       QJsonObject{{"id", 4}, {"user_id", QJsonValue::Null}, {"name", "No Account"}}};
    QJsonArray landlords{QJsonObject{{"id", 7}, {"user_id", 52}, {"name", "Peter Kamau"}, {"business_name", "Kamau Holdings"}}};
    // Staff rows have no user_id; their id is the account id. It is 41 like Grace's, so that only
    // the role tells the two people apart.
    QJsonArray staffRows{QJsonObject{{"id", 41}, {"name", "Brian Otieno"}, {"email", "brian@x.ke"}}};
    // A direct conversation with tenant 5 (history served).
    void serveDirect()
    {
        // The history is served before the conversation is opened, because opening it loads the
        // history.
        server.on("GET", C + "/history", okData(page({message(71, 12, "agent_staff"), message(70, 5, "tenant")}, false)));
        runTask(chat->openChat("Grace", "direct", {.partnerId = 5, .partnerType = "tenant"}));
    }
    // Reply delays in milliseconds, read at each request. They let a test decide which of two
    // answers arrives first.
    int tenantDelay = 0;
    int landlordDelay = 0;
    int staffDelay = 0;
    bool staffFails = false;
};

// Clicks a picker button and waits for the list to come up over the current dialog. The former top
// dialog is remembered so that only a new one counts. Gives null if no list appears, which callers
// have to check before using it.
SearchablePickList* openPicker(DialogWindow& w, QPushButton* field)
{
    ModalHost* below = w.top();
    field->click();
    if (!spinUntil([&] { return w.top() != below && w.content<SearchablePickList>() != nullptr; }))
        return nullptr;
    return w.content<SearchablePickList>();
}

// Sends a real mouse click to the middle of the row, so a locked row is tested as a user would
// meet it. The click goes to the viewport because that is the widget whose coordinates
// visualItemRect uses. The row has to exist, as the item is used without a check.
void tapRow(SearchablePickList* list, int row)
{
    QListWidgetItem* item = list->list()->item(row);
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, list->list()->visualItemRect(item).center());
}

} // namespace

// A role change clears the person; Start Chat opens the conversation with
// the row's account id; Cancel asks only in the full-window form and only
// when something is chosen.
TEST_F(ChatDialogsTest, NewChat)
{
    // The wide pass covers closing at once; the narrow pass covers the question before discarding
    // and then goes on to start a chat.
    for (const int width : {1025, 1024}) {
        SCOPED_TRACE(width);
        DialogWindow w(QSize(width, 760));
        bool closed = false;
        // The window and the flag are parameters, so they live in the coroutine's frame. The flag
        // is set only after the dialog has ended.
        fireAndForget([](QWidget* window, bool* out) -> QCoro::Task<void> {
            co_await NewChatDialog::open(window);
            *out = true;
        }(w.window.get(), &closed), "test");
        ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
        ModalHost* dialog = w.top();
        EXPECT_EQ(dialog->fillsWindow(), width < 1025);
        auto* picker = dialog->findChild<QPushButton*>("newChatPicker");
        auto* start = w.button("submitButton");
        auto* role = dialog->findChild<QComboBox*>("newChatRole");
        EXPECT_EQ(picker->text(), "Select user type first");
        EXPECT_FALSE(start->isEnabled());

        choose(role, "tenant");
        EXPECT_EQ(picker->text(), "Choose user");
        SearchablePickList* list = openPicker(w, picker);
        ASSERT_NE(list, nullptr);
        // Two tenants are served, but the one whose user_id is null is dropped.
        EXPECT_EQ(list->items().size(), 1) << "the row without an account is not offered";
        tapRow(list, 0);
        // Both conditions are needed: the list has closed, and the chosen name has reached the
        // button.
        ASSERT_TRUE(spinUntil([&] { return w.top() == dialog && picker->text() == "Grace Achieng"; }));
        EXPECT_TRUE(start->isEnabled());
        choose(role, "landlord");
        EXPECT_EQ(picker->text(), "Choose user") << "a role change clears the person";
        EXPECT_FALSE(start->isEnabled());

        // Cancel: the full-window form asks (No keeps it), the box closes at once.
        w.button("cancelButton")->click();
        if (width < 1025) {
            ASSERT_TRUE(spinUntil([&] { return w.top() != dialog; }));
            EXPECT_EQ(w.top()->content()->objectName(), "chatDiscard");
            EXPECT_EQ(w.top()->findChild<QPushButton*>("confirmButton")->text(), "Yes");
            // The question is now the top dialog, so this finds its button and not the one of the
            // dialog below.
            w.button("cancelButton")->click(); // "No"
            ASSERT_TRUE(spinUntil([&] { return w.top() == dialog; }));
            EXPECT_FALSE(closed);
            list = openPicker(w, picker);
            ASSERT_NE(list, nullptr);
            tapRow(list, 0);
            // The role is still landlord after "No". The row has both a name and a business name,
            // and the business name is the one shown.
            ASSERT_TRUE(spinUntil([&] { return w.top() == dialog && picker->text() == "Kamau Holdings"; }));
            start->click();
            ASSERT_TRUE(spinUntil([&] { return closed; }));
            // 52 is the landlord's user_id; the row's own id, 7, would open the wrong
            // conversation.
            ASSERT_TRUE(spinUntil([&] { return chat->activePartnerId() == 52; }));
            EXPECT_EQ(chat->activePartnerType(), "landlord");
            EXPECT_EQ(chat->activeChatName(), "Kamau Holdings");
            EXPECT_EQ(chat->activeChatType(), "direct");
        } else {
            // In the box form no question may come between Cancel and the end of the dialog,
            // although a role is chosen.
            ASSERT_TRUE(spinUntil([&] { return closed; }));
        }
    }
}

// After a role change a late answer for the old role is dropped: with the
// new role's loads failing, the old role's rows never show under it.
TEST_F(ChatDialogsTest, NewChatDropsALateAnswerOfTheOldRole)
{
    DialogWindow w(QSize(1280, 800));
    fireAndForget(NewChatDialog::open(w.window.get()), "test");
    ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
    ModalHost* dialog = w.top();
    auto* role = dialog->findChild<QComboBox*>("newChatRole");
    auto* picker = dialog->findChild<QPushButton*>("newChatPicker");
    // The landlord answer takes 150 ms and the failing staff answer 400 ms. The old role's rows
    // thus arrive while the new role is still loading, which is the moment when they could slip in
    // under it.
    landlordDelay = 150;
    staffDelay = 400;
    staffFails = true;
    choose(role, "landlord");
    choose(role, "agent_staff");
    // The list and the error are checked right after this without another wait, so the picker must
    // come up only once the staff load has ended.
    SearchablePickList* list = openPicker(w, picker);
    ASSERT_NE(list, nullptr);
    // Proves that the landlord request was really sent; otherwise an empty list would say nothing
    // about dropped answers.
    EXPECT_EQ(count("GET", "/api/agent/landlords"), 1);
    EXPECT_TRUE(list->items().isEmpty()) << "the landlord answer landed under Staff";
    ASSERT_FALSE(ui.shown.isEmpty());
    EXPECT_EQ(ui.shown.last().message, "Staff list down");
    // The first tap closes only the list; the dialog under it needs its own Cancel.
    w.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return w.top() == dialog; }));
    w.button("cancelButton")->click();
    ASSERT_TRUE(spinUntil([&] { return w.top() == nullptr; }));
}

// A pick is sent at once; members of the role are locked; a success
// reloads, closes, then says so by itself; a refusal keeps the role.
TEST_F(ChatDialogsTest, AddMember)
{
    DialogWindow w(QSize(1280, 800));
    server.on("GET", C + "/groups/9/members",
              okData(page({QJsonObject{{"user_type", "tenant"}, {"user_id", 41}, {"name", "Grace Achieng"}}}, false)));
    // Opening the group loads its members. The dialog needs them to know whom to lock, hence the
    // size check before going on.
    runTask(chat->openChat("Caretakers", "group", {.groupId = 9}));
    ASSERT_EQ(chat->groupMembers()->size(), 1);
    // Added before a role is picked, so that it is part of the first load. Zawadi comes after
    // Grace in the served data, and so the order seen in the list shows that members are moved to
    // the end.
    tenants.append(QJsonObject{{"id", 5}, {"user_id", 60}, {"name", "Zawadi"}, {"email", "z@x.ke"}});
    bool closed = false;
    fireAndForget([](QWidget* window, bool* out) -> QCoro::Task<void> {
        co_await AddMemberDialog::open(9, window);
        *out = true;
    }(w.window.get(), &closed), "test");
    ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
    ModalHost* dialog = w.top();
    EXPECT_EQ(w.button("submitButton")->isVisible(), false) << "no action buttons";
    auto* picker = dialog->findChild<QPushButton*>("addMemberPicker");
    EXPECT_EQ(picker->text(), "Select role");
    EXPECT_FALSE(picker->isEnabled());
    choose(dialog->findChild<QComboBox*>("addMemberRole"), "tenant");
    EXPECT_EQ(picker->text(), "Search...");

    // A refusal without a text of its own, so the dialog has to fall back on its general message.
    server.on("POST", C + "/groups/members", refused(QJsonValue::Undefined));
    SearchablePickList* list = openPicker(w, picker);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spinUntil([&] { return list->items().size() == 2; }));
    EXPECT_EQ(list->items().at(0).label, "Zawadi");
    EXPECT_FALSE(list->items().at(1).pickable) << "the member goes last, locked";
    EXPECT_EQ(list->items().at(1).detail, "Already a member");
    EXPECT_EQ(list->items().at(0).detail, "z@x.ke");
    // Row 1 is Grace, who is already in the group. The list must stay open and nothing may be
    // sent.
    tapRow(list, 1);
    EXPECT_EQ(w.top()->content(), list) << "a member cannot be picked";
    tapRow(list, 0);
    ASSERT_TRUE(spinUntil([&] { return !ui.shown.isEmpty(); }));
    EXPECT_EQ(ui.shown.last().message, "Failed to add member");
    // Carries Zawadi's account id 60 and not her tenant row id 5.
    EXPECT_EQ(requestsTo(C + "/groups/members").last().jsonBody(),
              (QJsonObject{{"groupId", 9}, {"userType", "tenant"}, {"userId", 60}}));
    // The button can be used again once the refused request is over, which allows another try in
    // the same dialog.
    ASSERT_TRUE(spinUntil([&] { return picker->isEnabled(); }));
    EXPECT_EQ(picker->text(), "Search...") << "the role stays";
    EXPECT_FALSE(closed);

    server.on("POST", C + "/groups/members", okData(QJsonObject()));
    ui.shown.clear();
    // Counts taken before the successful add. Opening the group may already have asked for both
    // lists, so only a growth beyond these numbers proves a reload.
    const int members = count("GET", C + "/groups/9/members");
    const int groups = count("GET", C + "/groups/list");
    list = openPicker(w, picker);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spinUntil([&] { return list->items().size() == 2; }));
    tapRow(list, 0);
    // The message follows the closing, so both are awaited together before the recorded text is
    // read.
    ASSERT_TRUE(spinUntil([&] { return closed && !ui.shown.isEmpty(); }));
    EXPECT_EQ(ui.shown.last().title, "Success");
    EXPECT_EQ(ui.shown.last().message, "Member added successfully.");
    EXPECT_TRUE(ui.successAutoClose.last());
    ASSERT_TRUE(spinUntil(
        [&] { return count("GET", C + "/groups/9/members") > members && count("GET", C + "/groups/list") > groups; }));
}

// The same id under two roles is two members; a refusal keeps the name and
// the chips; a double press sends one creation; removing the last chip
// disables the button; a success closes and opens the group.
TEST_F(ChatDialogsTest, NewGroup)
{
    DialogWindow w(QSize(1280, 800));
    bool closed = false;
    fireAndForget([](QWidget* window, bool* out) -> QCoro::Task<void> {
        co_await NewGroupDialog::open(window);
        *out = true;
    }(w.window.get(), &closed), "test");
    ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
    ModalHost* dialog = w.top();
    auto* picker = dialog->findChild<QPushButton*>("newGroupPicker");
    auto* create = w.button("submitButton");
    auto* name = dialog->findChild<QLineEdit*>("groupName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(picker->text(), "Select role first");
    EXPECT_FALSE(create->isEnabled());
    // Reads the chips in the order of the dialog as "letter:name", for instance "T:Grace Achieng".
    // The letter stands for the role and comes from the accessible name of the type label.
    auto chipNames = [&] {
        QStringList out;
        for (auto* chip : dialog->findChildren<QFrame*>("memberChip"))
            out << chip->findChild<QLabel*>("memberChipType")->accessibleName() + ":" +
                       chip->findChild<QLabel*>("memberChipName")->text();
        return out;
    };
    // Picks a role, opens its list and taps one row. The checks inside return from this lambda
    // only, so the test goes on after a failure here.
    auto add = [&](const QString& role, int row) {
        choose(dialog->findChild<QComboBox*>("newGroupRole"), role);
        SearchablePickList* list = openPicker(w, picker);
        ASSERT_NE(list, nullptr);
        tapRow(list, row);
        ASSERT_TRUE(spinUntil([&] { return w.top() == dialog; }));
    };
    add("tenant", 0);
    ASSERT_TRUE(spinUntil([&] { return chipNames().size() == 1; }));
    add("agent_staff", 0); // Brian Otieno is account 41 too
    ASSERT_TRUE(spinUntil([&] { return chipNames().size() == 2; }));
    EXPECT_EQ(chipNames(), (QStringList{"T:Grace Achieng", "A:Brian Otieno"}));
    EXPECT_FALSE(create->isEnabled()) << "no name yet";
    // Grace is tapped a second time under the same role. The pick is accepted and closes the list,
    // but adds no second chip.
    add("tenant", 0);
    EXPECT_EQ(chipNames().size(), 2) << "the same person under the same role once";
    // Blanks alone are no name. The next typing goes behind them, so the field ends up as "
    // Block A " while the request further down carries the trimmed "Block A".
    QTest::keyClicks(name, "   ");
    EXPECT_FALSE(create->isEnabled());
    QTest::keyClicks(name, "Block A ");
    EXPECT_TRUE(create->isEnabled());

    // The 150 ms delay keeps the first creation under way while the second click comes in. An
    // instant refusal could let the second press count as a new try.
    server.on("POST", C + "/groups", refused(QJsonValue("Group name taken"), 150));
    create->click();
    create->click();
    ASSERT_TRUE(spinUntil([&] { return !ui.shown.isEmpty(); }));
    EXPECT_EQ(count("POST", C + "/groups"), 1);
    EXPECT_EQ(ui.shown.last().message, "Group name taken");
    ASSERT_TRUE(spinUntil([&] { return create->isEnabled(); }));
    EXPECT_FALSE(closed);
    EXPECT_EQ(name->text(), "   Block A ");
    EXPECT_EQ(chipNames().size(), 2);
    // Members are sent in chip order as pairs of role and account id. Both have id 41, so a list
    // keyed by id alone would lose one of them.
    EXPECT_EQ(requestsTo(C + "/groups").last().jsonBody(),
              (QJsonObject{{"groupName", "Block A"},
                           {"members", QJsonArray{QJsonObject{{"user_type", "tenant"}, {"user_id", 41}},
                                                  QJsonObject{{"user_type", "agent_staff"}, {"user_id", 41}}}}}));

    // Removing the chips one by one; the last one disables the button.
    for (int left = 2; left > 0; --left) {
        // The chips are looked up afresh in each pass, because the one just removed may not be
        // used again.
        auto* x = dialog->findChildren<QFrame*>("memberChip").last()->findChild<QToolButton*>("memberChipRemove");
        EXPECT_TRUE(x->accessibleName().startsWith("Remove "));
        x->click();
        ASSERT_TRUE(spinUntil([&] { return chipNames().size() == left - 1; }));
    }
    EXPECT_FALSE(create->isEnabled());
    EXPECT_FALSE(dialog->findChild<QLabel*>("selectedMembersLabel")->isVisible());

    // The name is still in the field from before, so one new member is enough to enable the button
    // again.
    add("landlord", 0);
    ASSERT_TRUE(spinUntil([&] { return create->isEnabled(); }));
    server.on("POST", C + "/groups", okData(QJsonObject{{"groupId", 77}}));
    create->click();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    // 77 is the groupId from the creation's reply; the name is the trimmed one that was sent.
    ASSERT_TRUE(spinUntil([&] { return chat->activeGroupId() == 77; }));
    EXPECT_EQ(chat->activeChatName(), "Block A");
}

// A message on its way in the open conversation spins "Create Group" and
// keeps it from being pressed until the send ends.
TEST_F(ChatDialogsTest, NewGroupWaitsForAnotherSend)
{
    // Sending needs an open conversation, and this one stays open behind the dialog.
    serveDirect();
    DialogWindow w(QSize(1280, 800));
    fireAndForget(NewGroupDialog::open(w.window.get()), "test");
    ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
    ModalHost* dialog = w.top();
    // The cast gives access to the busy state, which is checked apart from whether the button is
    // enabled.
    auto* create = qobject_cast<BusyButton*>(w.button("submitButton"));
    ASSERT_NE(create, nullptr);
    choose(dialog->findChild<QComboBox*>("newGroupRole"), "tenant");
    SearchablePickList* list = openPicker(w, dialog->findChild<QPushButton*>("newGroupPicker"));
    ASSERT_NE(list, nullptr);
    tapRow(list, 0);
    ASSERT_TRUE(spinUntil([&] { return w.top() == dialog; }));
    QTest::keyClicks(dialog->findChild<QLineEdit*>("groupName"), "Block A");
    // The form is complete and the button ready at this point. Whatever blocks it later can then
    // only come from the other send.
    ASSERT_TRUE(spinUntil([&] { return create->isEnabled(); }));
    EXPECT_FALSE(create->isBusy());

    // The 400 ms delay holds the message in the sending state long enough for the checks that
    // follow.
    server.on("POST", C + "/send", okData(QJsonObject{{"id", 90}}, {}, 400));
    fireAndForget(chat->sendMessage("On my way"), "test");
    ASSERT_TRUE(spinUntil([&] { return chat->isSending(); }));
    EXPECT_TRUE(create->isBusy());
    EXPECT_FALSE(create->isEnabled());
    // Clicking a disabled button has no effect in Qt, so no group request may reach the server.
    create->click();
    EXPECT_EQ(count("POST", C + "/groups"), 0);
    ASSERT_TRUE(spinUntil([&] { return !chat->isSending(); }));
    EXPECT_FALSE(create->isBusy());
    EXPECT_TRUE(create->isEnabled());
}

// Who may open message info and what it offers: unsent rows open nothing;
// a group admin gets Delete on another's message, the sender Edit and Delete.
TEST_F(ChatDialogsTest, MessageInfoForRows)
{
    using MessageInfoDialog::forRow;
    serveDirect();
    const QJsonObject own = message(71, 12, "agent_staff");
    // A row waiting to be sent has a text id such as "local_1" instead of a number. It is the
    // user's own row, so only the id can be the reason for the refusal.
    EXPECT_FALSE(forRow(QJsonObject{{"id", "local_1"}, {"sender_id", 12}, {"sender_type", "agent_staff"}}, *chat, 12,
                        "agent_staff"))
        << "a row not yet sent";
    EXPECT_FALSE(forRow(message(70, 5, "tenant"), *chat, 12, "agent_staff")) << "another's direct message";
    EXPECT_FALSE(forRow(message(72, 12, "tenant"), *chat, 12, "agent_staff")) << "the same id of another type";
    // The last two arguments are the viewer. A message is the viewer's own only if both id and
    // type match, as the row from tenant 12 above shows.
    const auto mine = forRow(own, *chat, 12, "agent_staff");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->messageText, "Message 71");
    EXPECT_TRUE(mine->isOwnMessage);

    // The viewer, agent_staff 12, is listed with is_admin as the number 1, which counts as true.
    // The list must be served before the group is opened, since the admin right is read from it.
    server.on("GET", C + "/groups/9/members",
              okData(page({QJsonObject{{"user_type", "agent_staff"}, {"user_id", 12}, {"is_admin", 1}}}, false)));
    runTask(chat->openChat("Caretakers", "group", {.groupId = 9}));
    ASSERT_TRUE(chat->isCurrentUserGroupAdmin());
    // The same kind of message that was refused in the direct conversation is now let through, on
    // the admin right alone.
    const auto theirs = forRow(message(80, 5, "tenant", {{"chat_type", "group"}}), *chat, 12, "agent_staff");
    ASSERT_TRUE(theirs);
    EXPECT_FALSE(theirs->isOwnMessage);
    EXPECT_TRUE(theirs->isGroupAdmin);
}

// The readers with their labels and times; an edit that changes nothing
// sends nothing; a failed edit says "Edit Failed" and keeps the dialog; a
// deletion asks, then closes.
TEST_F(ChatDialogsTest, MessageInfo)
{
    DialogWindow w(QSize(1280, 800));
    const QDateTime today = QDateTime::currentDateTime();
    // Three readers for three fallbacks: a complete one, one without a name and with a time that
    // cannot be parsed, and one with an empty name, an unknown type and no time.
    server.on("GET", C + "/message/71/read-receipts",
              okData(QJsonArray{QJsonObject{{"name", "Grace Achieng"}, {"userType", "tenant"},
                                            {"readAt", today.toUTC().toString(Qt::ISODate)}},
                                QJsonObject{{"userType", "agent_staff"}, {"readAt", "soon"}},
                                QJsonObject{{"name", ""}, {"userType", "guest"}}}));
    MessageInfoDialog::Message m;
    m.messageId = 71;
    m.messageText = "Rent is due";
    m.isOwnMessage = true;
    bool closed = false;
    auto openIt = [&] {
        closed = false;
        fireAndForget([](QWidget* window, MessageInfoDialog::Message m, bool* out) -> QCoro::Task<void> {
            co_await MessageInfoDialog::open(window, m);
            *out = true;
        }(w.window.get(), m, &closed), "test");
    };
    openIt();
    ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
    ModalHost* dialog = w.top();
    EXPECT_LE(dialog->content()->width(), 420);
    auto* list = dialog->findChild<QListWidget*>("messageInfoReaderList");
    ASSERT_TRUE(spinUntil([&] { return list->count() == 3; }));
    EXPECT_EQ(dialog->findChild<QLabel*>("messageInfoReadBy")->text(), "Read by (3)");
    // The time is served in UTC and shown in local time, with "Today" in place of the date.
    EXPECT_EQ(list->item(0)->text(), "Grace Achieng\nTenant  \u2022  Today, " + today.toString("HH:mm"));
    // A missing name becomes "Unknown", and a time that cannot be parsed is shown as it came.
    EXPECT_EQ(list->item(1)->text(), "Unknown\nStaff  \u2022  soon");
    // An empty name stays empty, unlike a missing one. The type "guest" falls back to "User", and
    // the missing time leaves nothing after the dot.
    EXPECT_EQ(list->item(2)->text(), "\nUser  \u2022  ");
    auto* edit = dialog->findChild<QPushButton*>("messageInfoEdit");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(dialog->findChild<QPushButton*>("messageInfoDelete"), nullptr);

    // Opens the editor over the info dialog, replaces the text and presses Save. It does not wait
    // for the outcome, because each caller expects a different one.
    auto editTo = [&](const QString& text) {
        edit->click();
        ASSERT_TRUE(spinUntil([&] { return w.top() != dialog; }));
        auto* field = w.top()->findChild<QPlainTextEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->placeholderText(), "Edit your message");
        field->setPlainText(text);
        w.button("submitButton")->click();
    };
    editTo("   ");
    EXPECT_NE(w.top(), dialog) << "Save does nothing on a blank text";
    // The editor is still open after the refused Save, so it is closed by hand before the next
    // edit.
    w.button("cancelButton")->click();
    ASSERT_TRUE(spinUntil([&] { return w.top() == dialog; }));
    // Trimmed, this equals the present text "Rent is due", so it counts as no change: the editor
    // closes without a request.
    editTo(" Rent is due ");
    ASSERT_TRUE(spinUntil([&] { return w.top() == dialog; }));
    EXPECT_EQ(count("PATCH", C + "/message/71"), 0) << "the same text sends nothing";

    // The server's text starts with "Exception: ", and the message shown below has to come without
    // that prefix.
    server.on("PATCH", C + "/message/71", FixtureResponse::json(500, QJsonObject{{"message", "Exception: Server down"}}));
    editTo("Rent is due on the 5th");
    ASSERT_TRUE(spinUntil([&] { return ui.shown.size() >= 2; }));
    EXPECT_EQ(ui.shown.last().title, "Edit Failed");
    EXPECT_EQ(ui.shown.last().message, "Server down");
    EXPECT_FALSE(closed);
    // The info dialog has to be back on top and usable before Delete is pressed.
    ASSERT_TRUE(spinUntil([&] { return w.top() == dialog && edit->isVisible(); }));

    server.on("DELETE", C + "/message/71", okData(QJsonObject()));
    dialog->findChild<QPushButton*>("messageInfoDelete")->click();
    // The deletion is asked about in a dialog of its own; the request goes out only after its
    // confirm button.
    ASSERT_TRUE(spinUntil([&] { return w.top() != dialog; }));
    EXPECT_EQ(w.top()->content()->objectName(), "deleteMessageConfirm");
    w.button("confirmButton")->click();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    EXPECT_EQ(count("DELETE", C + "/message/71"), 1);
}

// The kind labels and file names; "Download Copy" reaches the browser only
// for an address the storage rule allows, else "Could not open the document.".
TEST(ChatMediaPreviewDialog, DetailsAndDownloadCopy)
{
    DialogWindow w(QSize(1280, 800));
    RecordingUiBridge ui;
    QList<QUrl> opened;
    // Stands in for the browser and notes each address. The lambda holds references to locals of
    // this test, so the opener is cleared again before the test ends.
    ChatMediaPreviewDialog::setOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    const struct {
        QString url;
        bool reaches;
    } cases[] = {{"https://storage.example.com/chat/abc%20file.pdf?X-Sig=1", true},
                 {"http://127.0.0.1:9/chat/abc%20file.pdf", true},
                 {"http://storage.example.com/chat/abc%20file.pdf", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        opened.clear();
        ui.shown.clear();
        bool closed = false;
        // The blank text and the null date test their fallbacks, and there is no sender at all,
        // which shows as "Unknown".
        const QJsonObject row{{"attachment_url", c.url}, {"file_type", "application/pdf"}, {"message_text", "  "},
                              {"created_at", QJsonValue::Null}};
        fireAndForget([](QWidget* window, QJsonObject r, bool* out) -> QCoro::Task<void> {
            co_await ChatMediaPreviewDialog::show(window, r);
            *out = true;
        }(w.window.get(), row, &closed), "test");
        ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
        ModalHost* dialog = w.top();
        // The name is the last part of the path with %20 decoded to a blank. The query "?X-Sig=1"
        // is not part of it.
        EXPECT_EQ(dialog->findChild<QLabel*>("mediaFileName")->text(), "abc file.pdf");
        EXPECT_EQ(dialog->findChild<QLabel*>("mediaSender")->text(), "Unknown");
        EXPECT_EQ(dialog->findChild<QLabel*>("mediaDate")->text(), "N/A");
        EXPECT_EQ(dialog->findChild<QLabel*>("mediaText"), nullptr) << "a blank text is left out";
        EXPECT_NE(dialog->findChild<QWidget*>("mediaDocument"), nullptr);
        dialog->findChild<QPushButton*>("mediaDownload")->click();
        if (c.reaches) {
            ASSERT_EQ(opened.size(), 1);
            // The address is handed over unchanged, with its query and its encoded blank.
            EXPECT_EQ(opened.first(), QUrl(c.url));
        } else {
            EXPECT_TRUE(opened.isEmpty());
            ASSERT_TRUE(spinUntil([&] { return !ui.shown.isEmpty(); }));
            EXPECT_EQ(ui.shown.last().message, "Could not open the document.");
        }
        w.tapOutside();
        ASSERT_TRUE(spinUntil([&] { return closed; }));
    }
    ChatMediaPreviewDialog::setOpener({});

    // The label comes from the type's first part for pictures and videos and from the whole for a
    // PDF. A bare "audio" without a slash works too, and a null type gives "UNKNOWN".
    const struct {
        QJsonValue type;
        const char* label;
    } kinds[] = {{"image/png", "IMAGE"}, {"application/pdf", "PDF"}, {"video/mp4", "VIDEO"}, {"audio", "AUDIO"},
                 {QJsonValue(), "UNKNOWN"}};
    for (const auto& k : kinds)
        EXPECT_EQ(ChatMediaPreviewDialog::kindOf(k.type).label.toStdString(), k.label);
}

// No address, an address with no path, and an image address that may not be loaded.
TEST(ChatMediaPreviewDialog, Placeholders)
{
    DialogWindow w(QSize(1280, 800));
    // Without an address the file_type does not matter and the no-address note is shown. An
    // address that is only a host has no last path part, so the name falls back to "Attachment".
    // The third row is called a document but ends in .png over plain http: it is treated as a
    // picture, which then may not be loaded.
    const struct {
        QJsonObject row;
        const char* shown;
        const char* fileName;
    } cases[] = {{{{"file_type", "image"}}, "mediaNoUrl", "Attachment"},
                 {{{"attachment_url", "https://storage.example.com"}, {"file_type", "document"}}, "mediaDocument", "Attachment"},
                 {{{"attachment_url", "http://storage.example.com/a.png"}, {"file_type", "document"}}, "mediaImageFailed", "a.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        fireAndForget(ChatMediaPreviewDialog::show(w.window.get(), c.row), "test");
        ASSERT_TRUE(spinUntil([&] { return w.top() != nullptr; }));
        QWidget* shown = w.top()->findChild<QWidget*>(c.shown);
        ASSERT_NE(shown, nullptr);
        // Being found is not enough, as a placeholder could exist and stay hidden.
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(w.top()->findChild<QLabel*>("mediaFileName")->text().toStdString(), c.fileName);
        w.tapOutside();
        // The next pass uses the same window, so the old dialog has to be gone before its
        // successor is looked for.
        ASSERT_TRUE(spinUntil([&] { return w.top() == nullptr; }));
    }
}
