/*
 * Checks a landlord's settlements and ledger by using the screens and asking the sandbox the same
 * questions directly. The session's access token is reused for those direct requests, so both
 * answers concern the same account. One test carries its state forward: the filters and search set
 * on the list are still in force for the CSV download, for the opened settlement and after the
 * return. Both tabs use one screen class and one controller, but each has its own list with its
 * own rows and busy state. Helpers find the settled page, find the export dialog and choose from
 * combo boxes as a user would.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/router/router_delegate.h"
#include "landlord_portal/controllers/landlord_portal_settlements_controller.h"
#include "landlord_portal/screens/landlord_settlement_details_screen.h"
#include "landlord_portal/screens/settlements_screen.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

std::string lsText(const QString& s) { return s.toStdString(); }

// A load of the settlements list, or of the ledger, runs.
bool lsLoading(const LandlordPortalSettlementsController* c) { return c->settlementsList()->state()->isBusy(); }
bool lsLedgerLoading(const LandlordPortalSettlementsController* c) { return c->ledgerList()->state()->isBusy(); }

// The settlements page the window shows for `tab`, once its list has settled.
SettlementsScreen* lsPage(QWidget* window, int tab, LandlordPortalSettlementsController** c)
{
    // Polls until a visible page with the wanted tab index exists and its list has settled. The
    // controller is handed back through c, which is written only once such a page is found, so
    // callers check the returned page before using c.
    SettlementsScreen* page = nullptr;
    spinUntil([&] {
        // Cleared on each poll, so that a page hidden or destroyed since the last one is not kept.
        page = nullptr;
        for (auto* p : window->findChildren<SettlementsScreen*>())
            if (p->isVisibleTo(window) && p->tabIndex() == tab)
                page = p;
        if (!page)
            return false;
        *c = &LandlordPortalSettlementsController::registered();
        // hasAnswer() tells a list that has loaded from one that has not started, which would also
        // count as not busy. Tab 1 is judged by the ledger's list, other tabs by the settlements
        // list.
        return tab == 1 ? (*c)->ledgerList()->state()->hasAnswer() && !lsLedgerLoading(*c)
                        : (*c)->settlementsList()->state()->hasAnswer() && !lsLoading(*c);
    }, 10000);
    return page;
}

// The chooser may be the dialog's content itself or sit deeper inside the host, so both places are
// tried. Null covers both no dialog and a different dialog, which lets callers poll this function.
ExportFormatChooser* lsChooser(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    if (!h)
        return nullptr;
    if (auto* t = qobject_cast<ExportFormatChooser*>(h->content()))
        return t;
    return h->findChild<ExportFormatChooser*>();
}

// Selects by the item's data, not by its visible text. The function returns void because ASSERT_GE
// needs that; a missing value is recorded as a failure and leaves the box unchanged.
void lsChoose(QComboBox* box, const QString& value)
{
    const int i = box->findData(value);
    ASSERT_GE(i, 0) << lsText(value);
    box->setCurrentIndex(i);
    // Qt emits activated() for a user's choice and not for setCurrentIndex(), so it is sent here
    // for listeners that wait for the user.
    Q_EMIT box->activated(i);
}

} // namespace

// Peter Kamau opens his settlements from the side bar, pages, filters and
// searches them, opens one and comes back, downloads them as CSV, then
// filters his settlement ledger by entry type and downloads it as Excel,
// both files under the names the sandbox gives them.
TEST(LandlordSettlementsE2e, TheLandlordPagesFiltersOpensAndDownloadsHisSettlements)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << lsText(app.startError());
    ASSERT_EQ(app.openShell(e2e::landlord(), QSize(1280, 800)), QString());
    QWidget* window = app.app().window();
    const QByteArray token = app.auth().accessToken().value_or(QString()).toUtf8();

    ASSERT_TRUE(e2e::clickSideBar(window, "/landlord/settlements")) << lsText(app.shownRoutes());
    LandlordPortalSettlementsController* c = nullptr;
    SettlementsScreen* page = lsPage(window, 0, &c);
    ASSERT_NE(page, nullptr) << lsText(app.shownRoutes());
    // The same page and limit as the screen uses, so the sandbox's own answer supplies the
    // expected total.
    const auto first = app.sandbox().request("GET", QStringLiteral("/api/landlord/settlements?page=1&limit=5"), {}, token);
    const int total = first.body.value("data").toObject().value("pagination").toObject().value("total").toInt();
    ASSERT_GE(total, 40);
    EXPECT_EQ(c->settlementsList()->state()->total(), total);
    EXPECT_EQ(page->settlementsModel()->rowCount(), 5);

    // Page 2 through the pager.
    UnifiedTablePagination* pager = page->scaffold()->pager();
    QAbstractButton* next = nullptr;
    // Clicking a disabled button has no effect, so the pager has to enable it first.
    ASSERT_TRUE(spinUntil([&] { return (next = pager->findChild<QAbstractButton*>("nextPage")) && next->isEnabled(); }));
    next->click();
    ASSERT_TRUE(spinUntil([&] { return c->settlementsList()->state()->page() == 2 && !lsLoading(c); }, 10000));
    const QJsonArray page2 = app.sandbox()
                                 .request("GET", QStringLiteral("/api/landlord/settlements?page=2&limit=5"), {}, token)
                                 .body.value("data").toObject().value("data").toArray();
    // The sizes are compared before row 0 is read. With at least 40 settlements at five to a page,
    // page 2 has rows.
    ASSERT_EQ(page->settlementsModel()->rowCount(), page2.size());
    EXPECT_EQ(*page->settlementsModel()->row(0).id, page2.at(0).toObject().value("id").toInteger());

    // Paid ones of the past year, then a search for one property.
    lsChoose(page->findChild<QComboBox*>("settlementStatusBox"), "paid");
    // Each filter is waited for before the next is set, so that the end of one reload is not
    // mistaken for the end of the other.
    ASSERT_TRUE(spinUntil([&] { return c->selectedStatus() == QStringLiteral("paid") && !lsLoading(c); }, 10000));
    lsChoose(page->findChild<QComboBox*>("settlementPeriodBox"), "past_one_year");
    ASSERT_TRUE(spinUntil([&] { return c->selectedPeriod() == QStringLiteral("past_one_year") && !lsLoading(c); }, 10000));
    // The filters were set while page 2 was showing. A narrowed list may have fewer pages, so it
    // has to start again at page 1.
    EXPECT_EQ(c->settlementsList()->state()->page(), 1);
    // Without this, an empty result would pass the loop below with nothing checked.
    ASSERT_GT(c->settlementsList()->rows().size(), 0);
    for (const Settlement& s : c->settlementsList()->rows())
        EXPECT_EQ(s.status, QStringLiteral("paid"));
    page->searchField()->setFocus();
    QTest::keyClicks(page->searchField(), "Westlands");
    ASSERT_TRUE(spinUntil([&] { return c->searchQuery() == "Westlands" && !lsLoading(c); }, 10000));
    // Status, period and search are sent together, so equal totals show that the search was added
    // to the filters and did not replace them.
    const auto found = app.sandbox().request(
        "GET", QStringLiteral("/api/landlord/settlements?page=1&limit=5&status=paid&period=past_one_year&search=Westlands"), {},
        token);
    EXPECT_EQ(c->settlementsList()->state()->total(), found.body.value("data").toObject().value("pagination").toObject().value("total").toInt());
    ASSERT_GT(c->settlementsList()->rows().size(), 0);

    // The settlements as CSV, under the sandbox's name.
    QTemporaryDir folder;
    // The folder serves both downloads, which are told apart by their suffix. QTemporaryDir
    // deletes it when the test ends.
    app.ui().saveFolder = folder.path();
    page->downloadButton()->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = lsChooser(window)) != nullptr; }));
    // Formats are picked by position: 2 must give the CSV file and 0, further down, the Excel
    // file. Reordering the box's items would break the file checks.
    chooser->formatBox()->setCurrentIndex(2);
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    // The file is written some time after the click, so the folder is listed again on each poll.
    ASSERT_TRUE(spinUntil([&] { return !QDir(folder.path()).entryList({"*.csv"}, QDir::Files).isEmpty(); }, 10000))
        << lsText(app.shownErrors());
    EXPECT_TRUE(QDir(folder.path()).entryList({"*.csv"}, QDir::Files).first().startsWith("landlord_settlements_LL-0001_"));

    // One settlement's page, and back.
    const Settlement opened = c->settlementsList()->rows().first();
    // The row was copied first, so its id and code can still be compared once the list is no
    // longer showing.
    page->settlementsModel()->requestRowAction(0, QStringLiteral("view"));
    LandlordSettlementDetailsScreen* details = nullptr;
    // The page can appear before its settlement has loaded, so a non-null shown() is awaited as
    // well.
    ASSERT_TRUE(spinUntil([&] {
        return (details = e2e::shownPage<LandlordSettlementDetailsScreen>(window)) && details->shown() != nullptr;
    }, 10000)) << lsText(app.shownRoutes()) << lsText(app.shownErrors());
    // A settlement with id 17 must be at "/landlord/settlements/17".
    EXPECT_EQ(app.app().router()->currentLocation(), QStringLiteral("/landlord/settlements/%1").arg(*opened.id));
    EXPECT_EQ(details->shown()->settlementCode, opened.settlementCode);
    details->scaffold()->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return app.app().router()->currentLocation() == "/landlord/settlements"; }, 10000));
    // Looked up again, because the way back may have built a new page. The search text must have
    // survived the trip.
    page = lsPage(window, 0, &c);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->searchField()->text(), "Westlands");

    // The ledger: credits only, then as Excel.
    ASSERT_TRUE(e2e::clickSideBar(window, "/landlord/settlements/ledger"));
    SettlementsScreen* ledger = lsPage(window, 1, &c);
    ASSERT_NE(ledger, nullptr) << lsText(app.shownRoutes());
    EXPECT_GE(c->ledgerList()->state()->total(), 60);
    lsChoose(ledger->findChild<QComboBox*>("ledgerEntryTypeBox"), "credit");
    ASSERT_TRUE(spinUntil([&] { return c->selectedEntryType() == QStringLiteral("credit") && !lsLedgerLoading(c); }, 10000));
    ASSERT_GT(c->ledgerList()->rows().size(), 0);
    for (const QJsonObject& e : c->ledgerList()->rows())
        EXPECT_EQ(e.value("entry_type").toString(), "credit");
    ledger->downloadButton()->click();
    // This overwrites the pointer left from the CSV download, whose dialog may be gone.
    ASSERT_TRUE(spinUntil([&] { return (chooser = lsChooser(window)) != nullptr; }));
    chooser->formatBox()->setCurrentIndex(0);
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    ASSERT_TRUE(spinUntil([&] { return !QDir(folder.path()).entryList({"*.xlsx"}, QDir::Files).isEmpty(); }, 10000))
        << lsText(app.shownErrors());
    EXPECT_TRUE(QDir(folder.path()).entryList({"*.xlsx"}, QDir::Files).first().startsWith("landlord_settlement_ledger_LL-0001_"));

    // Narrow: the ledger as cards, more loaded at their end.
    window->resize(900, 800);
    // The switch to cards follows the resize once the layout has been handled, so it is awaited
    // before the cards are used.
    ASSERT_TRUE(spinUntil([&] { return !ledger->scaffold()->isWide() && ledger->scaffold()->cards()->isVisible(); }));
    ListCardView* cards = ledger->scaffold()->cards();
    // The scroll bar's maximum grows as cards are added, so it is read again on each poll that
    // still needs rows. On a timeout the message gives the number of rows reached.
    ASSERT_TRUE(spinUntil([&] {
        // Scrolled to the end only until enough rows came, or every end reached asks for more.
        if (c->ledgerList()->rows().size() < 10)
            cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
        return c->ledgerList()->rows().size() >= 10 && !lsLedgerLoading(c);
    }, 15000)) << c->ledgerList()->rows().size();
    EXPECT_TRUE(app.shownErrors().isEmpty()) << lsText(app.shownErrors());
}
