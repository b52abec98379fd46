/*
 * Checks the chat pages as whole screens: which parts appear at which window width, how tabs and
 * leaving affect the open conversation, and how the agent's hub follows the router. Pages are
 * built on the fixture's single controller and put into a window of a chosen size and location.
 * Because that controller outlives the pages, an open conversation carries over from one page to
 * the next unless something closes it; some tests clear it first and one relies on it. After a
 * change the event loop is run briefly before the parts are examined.
 */
#include "chat/screens/chat_detail_widget.h"
#include "chat/screens/chat_list_widget.h"
#include "chat/screens/communications_hubs.h"
#include "chat_fixture.h"

#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/pill_strip.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace chattest;
using Portal = ChatMasterDetail::Portal;

namespace {

// Sets the location alone; every other field of the context keeps its default.
PageContext hubContext(const QString& location)
{
    PageContext context;
    context.location = location;
    return context;
}

// Gives every test a history of one message from tenant 5, and builds the page that belongs to a
// portal.
class ChatHubsTest : public ChatFixture {
protected:
    void SetUp() override
    {
        // The base comes first: it creates the controller and sets the fallback answer.
        ChatFixture::SetUp();
        server.on("GET", C + "/history", okData(page(QJsonArray{message(1, 5, "tenant")}, false)));
    }
    // The page is allocated here and the tests delete it themselves. The agent's portal falls
    // under default.
    ChatMasterDetail* make(Portal portal)
    {
        switch (portal) {
        case Portal::Landlord:
            return new LandlordCommunications(*chat);
        case Portal::Tenant:
            return new TenantCommunications(*chat);
        default:
            return new IndividualChatsScreen(*chat);
        }
    }
    void openGrace() { runTask(chat->openChat("Grace Achieng", "direct", {.partnerId = 5, .partnerType = "tenant"})); }
};

} // namespace

// Each portal at the four edges of the width classes, without and with an
// open conversation: what shows, the shares, the bars and the list's header.
TEST_F(ChatHubsTest, MasterDetailByWidth)
{
    // 599 is the last mobile width, 600 to 1024 the middle class, and 1025 the first wide one. The
    // shares are list to detail, 4:6 and then 3:7; the 1, 1 of the mobile row is not read, because
    // shares are checked only when both sides show.
    const struct {
        int width;
        bool mobile;
        bool wide;
        int listShare;
        int detailShare;
    } widths[] = {{599, true, false, 1, 1}, {600, false, false, 4, 6}, {1024, false, false, 4, 6}, {1025, false, true, 3, 7}};
    for (Portal portal : {Portal::Agent, Portal::Landlord, Portal::Tenant}) {
        for (const auto& c : widths) {
            SCOPED_TRACE(QStringLiteral("portal %1, width %2").arg(int(portal)).arg(c.width).toStdString());
            // The previous pass left its conversation on the controller; without this the page
            // would start with a pane instead of the empty panel.
            chat->clearActiveChat();
            PageWindow w(QStringLiteral("/agent/communications/chats"), c.width, 800, true);
            ChatMasterDetail* page = w.put(make(portal));
            ASSERT_NE(page->listPart(), nullptr);
            EXPECT_EQ(page->listPart()->header() != nullptr, c.wide);
            // A mobile window has room for the list alone, so there is no empty panel beside it.
            EXPECT_EQ(page->emptyPanel() != nullptr, !c.mobile);
            EXPECT_EQ(page->pane(), nullptr);
            if (portal == Portal::Agent) {
                // The agent's page has no bar of its own; the Communications hub tested below
                // carries one.
                EXPECT_EQ(page->bar(), nullptr);
            } else {
                EXPECT_EQ(page->bar()->isVisible(), !c.wide);
            }
            if (!c.mobile) {
                EXPECT_EQ(page->listStretch(), c.listShare);
                EXPECT_EQ(page->detailStretch(), c.detailShare);
                const QString title = page->emptyPanel()->findChild<QLabel*>("chatEmptyTitle")->text();
                EXPECT_EQ(title, portal == Portal::Agent ? "Select a conversation to start messaging" : "Select a chat to start");
            }

            openGrace();
            spinFor(10);
            ASSERT_NE(page->pane(), nullptr);
            EXPECT_EQ(page->emptyPanel(), nullptr);
            // On mobile the conversation takes the place of the list, whose widget is gone and not
            // just hidden.
            EXPECT_EQ(page->listPart() == nullptr, c.mobile);
            if (portal != Portal::Agent) {
                EXPECT_EQ(page->bar()->isVisible(), !c.wide) << "the bar stays above the conversation";
            }
            if (c.mobile) {
                // The back arrow brings a new list, which loads again.
                const int loads = count("GET", C + "/list");
                chat->backToConversationList();
                spinFor(10);
                ASSERT_NE(page->listPart(), nullptr);
                EXPECT_EQ(page->pane(), nullptr);
                ASSERT_TRUE(spinUntil([&] { return count("GET", C + "/list") == loads + 1; }));
            }
            delete page;
        }
    }
}

// The empty panel's texts by page and tab; switching tabs closes the open conversation.
TEST_F(ChatHubsTest, EmptyPanelFollowsTheTab)
{
    // The texts can be asked for without a page: the first of the pair is the title, the second
    // the line with it.
    EXPECT_EQ(ChatMasterDetail::emptyTexts(Portal::Agent, "groups"),
              qMakePair(QString("Select a group to start messaging"), QString("Or create a new group from the list on the left")));
    EXPECT_EQ(ChatMasterDetail::emptyTexts(Portal::Agent, "people").second,
              QString("Or start a new chat with a tenant, landlord, or staff member"));
    EXPECT_EQ(ChatMasterDetail::emptyTexts(Portal::Tenant, "groups"), qMakePair(QString("Select a chat to start"), QString()));

    // 800 is in the middle class, where the bar with its tabs is visible and the empty panel can
    // appear beside the list.
    PageWindow w(QStringLiteral("/landlord/communications/chats"), 800, 800, true);
    ChatMasterDetail* page = w.put(make(Portal::Landlord));
    openGrace();
    spinFor(10);
    ASSERT_NE(page->pane(), nullptr);
    auto* strip = page->bar()->findChild<PillStrip*>();
    ASSERT_NE(strip, nullptr);
    // People is the tab already on, so this click must leave the conversation open; the next one
    // really switches.
    strip->pill("People")->click();
    EXPECT_EQ(chat->activeChatType(), "direct") << "the tab already shown changes nothing";
    strip->pill("Groups")->click();
    spinFor(10);
    EXPECT_EQ(chat->activeChatType(), "");
    ASSERT_NE(page->emptyPanel(), nullptr);
    delete page;
}

// Leaving the agent's Chats closes the conversation; the landlord's and tenant's pages keep it.
TEST_F(ChatHubsTest, LeavingAPage)
{
    PageWindow w(QStringLiteral("/agent/communications/chats"), 1280, 800, true);
    for (Portal portal : {Portal::Landlord, Portal::Tenant}) {
        ChatMasterDetail* page = w.put(make(portal));
        openGrace();
        // Deleting the page stands for leaving it.
        delete page;
        EXPECT_EQ(chat->activeChatType(), "direct");
    }
    // Nothing is opened here: the conversation kept by the tenant's page is still on the
    // controller, so the agent's page comes up with its pane.
    ChatMasterDetail* agent = w.put(make(Portal::Agent));
    spinFor(10);
    ASSERT_NE(agent->pane(), nullptr);
    delete agent;
    EXPECT_EQ(chat->activeChatType(), "");
}

// The agent's hub: the section from the location, the bare route moving on
// to Chats, the bar below desktop widths, and the drawer of the sections.
TEST_F(ChatHubsTest, AgentHubSectionsBarAndDrawer)
{
    // The whole location is compared, query included: adding "?x=1" to the broadcast route falls
    // back to section 0, the Chats.
    EXPECT_EQ(Communications::sectionForLocation("/agent/communications/broadcast"), 1);
    EXPECT_EQ(Communications::sectionForLocation("/agent/communications/chats"), 0);
    EXPECT_EQ(Communications::sectionForLocation("/agent/communications/broadcast?x=1"), 0);

    {
        PageWindow w(QStringLiteral("/agent/communications"), 1280, 800, true);
        auto* hub = w.put(new Communications(hubContext("/agent/communications")));
        EXPECT_EQ(hub->section(), 0);
        EXPECT_NE(qobject_cast<IndividualChatsScreen*>(hub->content()), nullptr);
        EXPECT_FALSE(hub->bar()->isVisible());
        // The hub already shows Chats at this point; what is awaited is the router's move to the
        // full route.
        ASSERT_TRUE(spinUntil([&] { return w.router.currentLocation() == "/agent/communications/chats"; }));
        EXPECT_EQ(w.router.history().size(), 1) << "the bare route gave its place";
        delete hub;
    }
    {
        // Another location under the hub shows Chats and stays.
        PageWindow w(QStringLiteral("/agent/communications?tab=1"), 1280, 800, true);
        auto* hub = w.put(new Communications(hubContext("/agent/communications?tab=1")));
        EXPECT_EQ(hub->section(), 0);
        // Time for a redirect to happen, so that the unchanged location below means something.
        spinFor(20);
        EXPECT_EQ(w.router.currentLocation(), "/agent/communications?tab=1");
        delete hub;
    }
    {
        // 1024 is the widest window that still shows the bar.
        PageWindow w(QStringLiteral("/agent/communications/broadcast"), 1024, 800, true);
        auto* hub = w.put(new Communications(hubContext("/agent/communications/broadcast")));
        EXPECT_EQ(hub->section(), 1);
        ASSERT_TRUE(hub->bar()->isVisible());
        EXPECT_EQ(hub->bar()->findChild<QLabel*>("chatHubTitle")->text(), "Broadcast");
        // The strip of tabs belongs to Chats; Broadcast has the title alone.
        EXPECT_EQ(hub->bar()->findChild<PillStrip*>(), nullptr);

        // The section shown only closes the drawer; the other one is opened.
        hub->openDrawer();
        // The drawer's buttons are looked up from the window, not the hub. Their presence means
        // the drawer is open, and their absence that it has closed.
        ASSERT_TRUE(spinUntil([&] { return w.window->findChild<QAbstractButton*>("communicationsSection1") != nullptr; }));
        w.window->findChild<QAbstractButton*>("communicationsSection1")->click();
        ASSERT_TRUE(spinUntil([&] { return w.window->findChild<QAbstractButton*>("communicationsSection1") == nullptr; }));
        // Again a pause, so that an unwanted move would show before the location is compared.
        spinFor(20);
        EXPECT_EQ(w.router.currentLocation(), "/agent/communications/broadcast");
        hub->openDrawer();
        ASSERT_TRUE(spinUntil([&] { return w.window->findChild<QAbstractButton*>("communicationsSection0") != nullptr; }));
        w.window->findChild<QAbstractButton*>("communicationsSection0")->click();
        ASSERT_TRUE(spinUntil([&] { return w.router.currentLocation() == "/agent/communications/chats"; }));
        delete hub;
    }
    {
        PageWindow w(QStringLiteral("/agent/communications/chats"), 800, 800, true);
        auto* hub = w.put(new Communications(hubContext("/agent/communications/chats")));
        ASSERT_TRUE(hub->bar()->isVisible());
        EXPECT_EQ(hub->bar()->findChild<QLabel*>("chatHubTitle")->text(), "Chats");
        EXPECT_NE(hub->bar()->findChild<PillStrip*>(), nullptr);
        delete hub;
    }
}
