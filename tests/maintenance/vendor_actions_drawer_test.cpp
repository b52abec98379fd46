/*
 * Drives the actions drawer of a vendor's detail page against a local fixture server and checks
 * the tiles offered, the confirmations, the requests sent and the messages shown.
 * VendorDrawerFixture wires services, controller, router and page together for vendor 4; a test
 * then opens the drawer, presses a tile and answers the confirmation or form that follows. Results
 * are read back from the server's recorded requests, the recording UI bridge and the router's
 * location. The registry, root window and root router are shared by the whole process, so each
 * fixture has to be gone before the next one is made.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/maintenance_vendor_detail_screen.h"
#include "maintenance/screens/vendor_form_dialog.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/slide_up_panel.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include "ui/theme/material_colors.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// openDrawer walks this list, so its answer comes in this order whatever the layout on screen.
// Expected lists must keep the same order, and a tile whose key is not listed here goes unnoticed.
const QStringList kDrawerTiles{"editVendor", "refreshDetails", "suspendVendor", "reinstateVendor", "archiveVendor"};

struct VendorDrawerFixture {
    explicit VendorDrawerFixture(QJsonObject vendor)
    {
        // The services carry the base URL of this fixture's own server, so they are registered
        // afresh for each fixture and before the page that loads through them is built.
        Registry::instance().put(new AgentMaintenanceApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // Overwrites any id the test passed in, so the record agrees with the route below and with
        // the page's id.
        vendor.insert("id", 4);
        server.on("GET", "/api/agent/maintenance/vendors/4", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", vendor}}));
        // Both list routes answer with an empty but well-formed page, so a list load beside the
        // detail load, or after moving to the directory, has something to parse.
        server.on("GET", "/api/agent/maintenance/vendors",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[],"pagination":{"page":1,"limit":5,"total":0,"totalPages":1}}})")));
        server.on("GET", "/api/agent/maintenance",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[],"pagination":{"page":1,"limit":5,"total":0,"totalPages":1}}})")));
        window.resize(1280, 900);
        window.show();
        DialogUtils::setRootWindow(&window);
        Registry::instance().lazyPut<MaintenanceController>();
        // Made after the registry holds the controller of this server.
        routerHolder = std::make_unique<RouterDelegate>(QStringLiteral("/agent/maintenance/vendors/4"));
        RouterDelegate::setRoot(routerHolder.get());
        auto* col = new QVBoxLayout(&window);
        page = new MaintenanceVendorDetailScreen(QStringLiteral("4"));
        col->addWidget(page);
        // A constructor cannot use ASSERT macros, and the result of this wait is dropped. A page
        // that never reaches Record therefore shows up only in the test's own checks.
        spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::Record; });
    }
    ~VendorDrawerFixture()
    {
        // The destructor body runs before the members are destroyed, so the global pointers are
        // cleared while the window and the router still exist.
        DialogUtils::setRootWindow(nullptr);
        RouterDelegate::setRoot(nullptr);
        Registry::instance().reset(); // table rows each get a controller of their own server
    }
    // Opens the drawer and answers the tiles it offers, in order.
    QStringList openDrawer()
    {
        page->openActionsDrawer();
        // Waits for the archive tile because it is expected for every status the tests use, while
        // suspend and reinstate come and go.
        spinUntil([&] { return page->actionsDrawer() && window.findChild<QPushButton*>("archiveVendor"); });
        QStringList out;
        // A tile that exists but is hidden is left out: isVisibleTo asks whether it would show
        // whenever the window does.
        for (const QString& key : kDrawerTiles)
            if (auto* b = window.findChild<QPushButton*>(key); b && b->isVisibleTo(&window))
                out << key;
        return out;
    }
    void pressTile(const QString& key)
    {
        QPushButton* tile = window.findChild<QPushButton*>(key);
        // In a helper this assertion ends only the helper, which keeps the null tile from being
        // clicked. The test itself goes on and stops at its own check of the card.
        ASSERT_TRUE(tile) << key.toStdString();
        tile->click();
    }
    // The confirmation that the tile opened (after the drawer slid away).
    QWidget* confirmation()
    {
        QWidget* card = nullptr;
        // The lambda sets card as a side effect. A top dialog without a ConfirmDialog inside does
        // not count, and after a timeout card is still null, so callers assert it before use.
        spinUntil([&] {
            ModalHost* host = ModalHost::topDialog(&window);
            return host && (card = host->findChild<QWidget*>("ConfirmDialog")) != nullptr;
        });
        return card;
    }
    // Looks for a label first and then for a button of that name. The marker keeps a missing
    // widget apart from one whose text is empty.
    static QString textOf(QWidget* card, const char* name)
    {
        if (auto* l = card->findChild<QLabel*>(name))
            return l->text();
        if (auto* b = card->findChild<QPushButton*>(name))
            return b->text();
        return QStringLiteral("<none>");
    }
    // Compares the whole path, so a PATCH to /vendors/4/suspend is not counted as one to
    // /vendors/4. Each match adds 1 through the bool.
    int count(const QString& method, const QString& path) const
    {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // Members go in reverse order: the router first, then the window with the page it owns through
    // its layout, and the server last, so the page never outlives the server it talks to.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QWidget window;
    MaintenanceVendorDetailScreen* page = nullptr;
    std::unique_ptr<RouterDelegate> routerHolder;
    RouterDelegate& router() { return *routerHolder; }
};

} // namespace

TEST(VendorActionsDrawer, TilesFollowTheStatusInAnyLetterCase)
{
    struct Case {
        // Without a value the key is left out of the vendor's JSON altogether, which differs from
        // sending an empty status.
        std::optional<QString> status;
        QStringList tiles;
    };
    const QStringList suspend{"editVendor", "refreshDetails", "suspendVendor", "archiveVendor"};
    const QStringList reinstate{"editVendor", "refreshDetails", "reinstateVendor", "archiveVendor"};
    const QStringList neither{"editVendor", "refreshDetails", "archiveVendor"};
    // Active in three spellings offers suspend and inactive in two offers reinstate. Any other
    // status here, or none, leaves just the three common tiles.
    const QList<Case> cases{
        {QString("active"), suspend},   {QString("ACTIVE"), suspend},   {QString("Active"), suspend},
        {QString("inactive"), reinstate}, {QString("INACTIVE"), reinstate}, {QString("blacklisted"), neither},
        {QString("archived"), neither}, {std::nullopt, neither},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.value_or("<none>").toStdString());
        QJsonObject vendor{{"name", "Juma Plumbing"}};
        if (c.status)
            vendor.insert("status", *c.status);
        // Built inside the loop so that its destructor resets the registry before the next case
        // starts its own server.
        VendorDrawerFixture f(vendor);
        ASSERT_EQ(f.page->scaffold()->body(), DetailPageScaffold::Body::Record) << f.ui.messages("error").join("|").toStdString()
                                                                                 << f.server.requestCount();
        EXPECT_EQ(f.openDrawer(), c.tiles);
    }
}

// Each case ends in cancel, so one run checks both the wording, with "this vendor" standing in for
// a missing name, and that nothing but reads reached the server.
TEST(VendorActionsDrawer, ConfirmationsNameTheVendorAndCancelChangesNothing)
{
    struct Case {
        const char* tile;
        std::optional<QString> name;
        const char* status;
        const char* title;
        const char* message;
        const char* confirm;
        QColor colour;
    };
    const Case cases[] = {
        {"archiveVendor", QString("Juma Plumbing"), "active", "Archive Vendor", "Are you sure you want to archive Juma Plumbing?", "Archive",
         Material::red},
        {"archiveVendor", std::nullopt, "active", "Archive Vendor", "Are you sure you want to archive this vendor?", "Archive", Material::red},
        {"suspendVendor", std::nullopt, "ACTIVE", "Suspend Vendor",
         "Are you sure you want to suspend this vendor? They will be marked as inactive.", "Suspend", Material::orange},
        {"reinstateVendor", QString("Juma Plumbing"), "inactive", "Reinstate Vendor",
         "Are you sure you want to reinstate Juma Plumbing? They will be marked as active.", "Reinstate", Material::green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QJsonObject vendor{{"status", c.status}};
        if (c.name)
            vendor.insert("name", *c.name);
        VendorDrawerFixture f(vendor);
        f.openDrawer();
        f.pressTile(c.tile);
        QWidget* card = f.confirmation();
        ASSERT_TRUE(card);
        EXPECT_EQ(VendorDrawerFixture::textOf(card, "dialogTitle"), c.title);
        EXPECT_EQ(VendorDrawerFixture::textOf(card, "dialogMessage"), c.message);
        EXPECT_EQ(VendorDrawerFixture::textOf(card, "confirmButton"), c.confirm);
        // QColor::name gives the form #rrggbb in lower case, so the button's style sheet has to
        // spell the colour that way to match.
        EXPECT_TRUE(card->findChild<QPushButton*>("confirmButton")->styleSheet().contains(c.colour.name()));
        card->findChild<QPushButton*>("cancelButton")->click();
        // The requests are looked at after the dialog has gone, so whatever the closing itself
        // triggers has had its chance to start.
        ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
        for (const RecordedRequest& r : f.server.requests())
            EXPECT_EQ(r.method, "GET") << r.path.toStdString();
        EXPECT_EQ(f.router().currentLocation(), "/agent/maintenance/vendors/4");
    }
}

TEST(VendorActionsDrawer, ArchiveLeadsToTheDirectory)
{
    VendorDrawerFixture f(QJsonObject{{"name", "Juma Plumbing"}, {"status", "active"}});
    f.server.on("DELETE", "/api/agent/maintenance/vendors/4",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"Vendor archived successfully"})")));
    f.openDrawer();
    f.pressTile("archiveVendor");
    QWidget* card = f.confirmation();
    ASSERT_TRUE(card);
    card->findChild<QPushButton*>("confirmButton")->click();
    // The move to the directory marks the end of the archive. The single DELETE and the message
    // are checked after it.
    ASSERT_TRUE(spinUntil([&] { return f.router().currentLocation() == "/agent/maintenance/vendors"; }));
    EXPECT_EQ(f.count("DELETE", "/api/agent/maintenance/vendors/4"), 1);
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Vendor archived successfully"});
}

// Holds the first suspension open on the server, confirms a second one meanwhile, and then lets
// the first finish and reload the page.
TEST(VendorActionsDrawer, SuspendRefetchesThePageVendorAndASecondConfirmationMeanwhileDoesNothing)
{
    VendorDrawerFixture f(QJsonObject{{"name", "Juma Plumbing"}, {"status", "ACTIVE"}});
    FixtureResponse slow = FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"Vendor suspended successfully"})"));
    slow.delayMs = 2000; // long enough for the drawer to open and close again meanwhile
    f.server.on("PATCH", "/api/agent/maintenance/vendors/4/suspend", slow);
    const int detailsBefore = f.count("GET", "/api/agent/maintenance/vendors/4");
    f.openDrawer();
    f.pressTile("suspendVendor");
    QWidget* card = f.confirmation();
    ASSERT_TRUE(card);
    card->findChild<QPushButton*>("confirmButton")->click();
    // Once the server has recorded the PATCH, the first suspension is surely under way and its
    // answer is still about two seconds off.
    ASSERT_TRUE(spinUntil([&] { return f.count("PATCH", "/api/agent/maintenance/vendors/4/suspend") == 1; }));
    // While it runs, the drawer can be opened again; confirming once more sends nothing.
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
    f.openDrawer();
    f.pressTile("suspendVendor");
    card = f.confirmation();
    ASSERT_TRUE(card);
    card->findChild<QPushButton*>("confirmButton")->click();
    // Swapped while the PATCH is still held back. Done later, the reload could fetch the old
    // ACTIVE record and the wait below would never see inactive.
    f.server.on("GET", "/api/agent/maintenance/vendors/4",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":4,"name":"Juma Plumbing","status":"inactive"}})")));
    ASSERT_TRUE(spinUntil([&] { return f.page->shownVendor() && f.page->shownVendor()->status == QString("inactive"); }));
    EXPECT_EQ(f.count("PATCH", "/api/agent/maintenance/vendors/4/suspend"), 1);
    EXPECT_GT(f.count("GET", "/api/agent/maintenance/vendors/4"), detailsBefore);
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Vendor suspended successfully"});
    // The drawer now offers to reinstate.
    EXPECT_EQ(f.openDrawer(), (QStringList{"editVendor", "refreshDetails", "reinstateVendor", "archiveVendor"}));
}

TEST(VendorActionsDrawer, AnEditShowsTheControllerMessageThenReloadsAndClosingWithoutSavingDoesNothing)
{
    // The vendor needs a trade here because the form refuses to save without one.
    VendorDrawerFixture f(QJsonObject{{"name", "Juma Plumbing"}, {"status", "active"}, {"services", QJsonArray{"Plumbing"}}});
    f.server.on("PATCH", "/api/agent/maintenance/vendors/4",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"Juma Plumbing was updated"})")));

    // Closed without saving: no message, nothing fetched.
    f.openDrawer();
    f.pressTile("editVendor");
    VendorFormDialog* form = nullptr;
    // The cast gives null while the top dialog holds something else, so the wait ends only with
    // the form itself in hand.
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* host = ModalHost::topDialog(&f.window);
        return host && (form = qobject_cast<VendorFormDialog*>(host->content())) != nullptr;
    }));
    // Taken with the form already open, this count serves twice: it must be unchanged after the
    // cancel and exceeded after the save.
    const int detailsBefore = f.count("GET", "/api/agent/maintenance/vendors/4");
    form->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
    EXPECT_EQ(f.ui.count("success"), 0);
    EXPECT_EQ(f.count("GET", "/api/agent/maintenance/vendors/4"), detailsBefore);

    // Saved: the controller's message, then the page's vendor again.
    f.openDrawer();
    f.pressTile("editVendor");
    // form still points at the dialog cancelled above. The wait assigns it anew before it is used
    // again.
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* host = ModalHost::topDialog(&f.window);
        return host && (form = qobject_cast<VendorFormDialog*>(host->content())) != nullptr;
    }));
    // That is 194 characters as typed and 190 once trimmed, just within the limit. Were the length
    // checked before trimming, no PATCH would go out and the wait for the message would fail.
    form->findChild<QLineEdit*>("contactName")->setText("  " + QString(190, 'c') + "  ");
    form->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("success") == 1; }));
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Juma Plumbing was updated"});
    ASSERT_TRUE(spinUntil([&] { return f.count("GET", "/api/agent/maintenance/vendors/4") > detailsBefore; }));
    EXPECT_EQ(f.count("PATCH", "/api/agent/maintenance/vendors/4"), 1);
}
