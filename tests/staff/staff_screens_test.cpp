/*
 * Drives the staff screens and dialogs as a user would, against a fake server that records each
 * request. A test first sets the server's answers, then puts a screen into a window of a chosen
 * width, waits on the event loop until a condition holds, and compares the widgets with what was
 * sent. The screens share the fixture's controller, so filters, search term and loading state
 * outlive a single page. Where the tests set a combo box they also emit its activated signal,
 * since Qt sends that one for user choices alone.
 */
#include "staff_test_support.h"

#include "foundation/config/durations.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "staff/models/staff_display.h"
#include "staff/screens/add_staff_dialog.h"
#include "staff/screens/add_staff_screen.h"
#include "staff/screens/staff_details_screen.h"
#include "staff/screens/staff_form_fields.h"
#include "staff/screens/staff_screen.h"
#include "ui/theme/appearance_notifier.h"
#include "staff/screens/update_staff_dialog.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/ui_test_helpers.h"
#include "ui/forms/form_field.h"
#include "ui/list/column_table_model.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/register_bars.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"
#include "support/language_for_test.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace stafftest;

namespace {

// A window for the staff route whose width picks the layout under test: 1280 gives the table, 500
// the cards. The height matters too, because a tall view shows the end of a short list and so
// triggers the next page.
struct StaffWindow : PageWindow {
    explicit StaffWindow(int width, int height = 900) : PageWindow(QStringLiteral("/agent/staff"), width, height) {}
    // Presses the button with the given text in the open discard question. The question must
    // already be open, so callers wait for it first. A failed ASSERT in here ends this helper but
    // not the calling test, which then fails at its own next wait.
    void answerDiscard(const QString& text) const
    {
        QWidget* d = discardDialog();
        ASSERT_NE(d, nullptr);
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == text) {
                // Returns right after the click, as the click may close the dialog whose buttons
                // are being walked.
                b->click();
                return;
            }
        FAIL() << "no button " << text.toStdString();
    }
};

// Makes n rows with ids counted up from the given start, and names lettered by id: staffRows(3, 4)
// gives ids 4 to 6 named NameE, NameF and NameG. Distinct ids let a test tell an appended page
// from a repeated one.
QJsonArray staffRows(int n, int from = 1)
{
    QJsonArray rows;
    for (int i = from; i < from + n; ++i)
        rows.append(staffRow(i, QStringLiteral("Name%1").arg(QChar('A' + (i % 26)))));
    return rows;
}

// Goes through the real reader, so the display tests see the same empty and absent values as rows
// from the server.
StaffListItem staffItem(const char* json)
{
    return StaffListItem::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

} // namespace

TEST(StaffScreens, DesktopTableActionsAndPager)
{
    StaffFixture f;
    // A row with no name, phone or department and with an empty roles text, to show what each cell
    // falls back to.
    QJsonObject bare{{"id", 9}, {"email", "only@x.co"}, {"status", "SUSPENDED"}, {"roles", ""}};
    // The answer has to be in place before the screen is built, since the screen's first load
    // would otherwise get something else.
    f.server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "Amina", "Wanjiru", "Active"), bare}, 1, 3, 12));
    StaffWindow w(1280);
    auto* page = w.put(new StaffScreen());
    ASSERT_TRUE(page->isWide());
    auto* m = page->tableModel();
    // Waits for the rows as well as for the end of loading, because an idle controller alone would
    // also be true before the first load has begun.
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading() && m->rowCount() == 2; }));
    auto cell = [m](int r, int c) { return m->data(m->index(r, c), Qt::DisplayRole).toString(); };
    EXPECT_EQ(m->columnCount(), 7);
    QStringList headers;
    for (int c = 0; c < 7; ++c)
        headers << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The order matters beyond the looks: the cell checks below address columns by number.
    EXPECT_EQ(headers, (QStringList{"STAFF", "EMAIL", "PHONE", "ROLE", "DEPARTMENT", "STATUS", "ACTIONS"}));
    EXPECT_EQ(cell(0, 0), "Amina Wanjiru\nOfficer");
    // Without a name the email is shown, and without a job title there is no second line.
    EXPECT_EQ(cell(1, 0), "only@x.co");
    // An absent value shows N/A. The empty roles text in the next column does not, because absent
    // and empty are kept apart.
    EXPECT_EQ(cell(1, 2), "N/A");
    EXPECT_EQ(cell(1, 3), ""); // an empty roles text shows as it is
    EXPECT_EQ(cell(1, 4), "N/A");
    EXPECT_EQ(cell(0, 5), "Active");
    EXPECT_EQ(cell(1, 5), "Suspended");
    // The colour follows the status whatever its case: the second row was sent as "SUSPENDED" and
    // still gets its own colour.
    EXPECT_EQ(m->data(m->index(0, 5), Qt::ForegroundRole).value<QColor>(), QColor(0x2E7D32));
    EXPECT_EQ(m->data(m->index(1, 5), Qt::ForegroundRole).value<QColor>(), QColor(0xC62828));
    for (const char* name : {"Edit", "Archive", "View details"}) {
        QToolButton* b = nullptr;
        // Both the tooltip and the accessible name have to match, so an icon button without a name
        // for screen readers fails here.
        for (auto* t : page->findChildren<QToolButton*>())
            if (t->toolTip() == QLatin1String(name) && t->accessibleName() == QLatin1String(name))
                b = t;
        EXPECT_NE(b, nullptr) << name;
    }
    EXPECT_TRUE(page->scaffold()->pager()->isVisible());

    // View details; next replaces the rows; a loading row meanwhile.
    page->findChild<QToolButton*>("staffRow0_view")->click();
    // The click changes the route alone; this window still shows the list page, so the test can go
    // on using it.
    EXPECT_EQ(w.router.currentLocation(), "/agent/staff/1");
    // The answer comes late, so that the loading row has time to be seen. Ids 20 and 21 can't be
    // mistaken for the first page.
    f.server.on("GET", "/api/agent/staff", staffListAnswer(staffRows(2, 20), 2, 3, 12, 300));
    page->scaffold()->pager()->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->table()->loadingRow() && page->scaffold()->table()->loadingRow()->isVisible(); }));
    // The old rows stay in place while the next page is on its way.
    EXPECT_EQ(m->rowCount(), 2);
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    // Two rows again, where appending would have given four: the table replaces its rows, unlike
    // the cards on a narrow window.
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(f.controller().list()->state()->page(), 2);
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "2");

    // Edit closed without saving reloads nothing.
    const int sent = f.server.requestCount();
    // The number of requests was noted before the dialog opened, so a request made by opening it
    // would count as well.
    page->findChild<QToolButton*>("staffRow0_edit")->click();
    ASSERT_TRUE(spinUntil([&] { return w.top<UpdateStaffDialog>() != nullptr; }));
    w.top<UpdateStaffDialog>()->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(spinUntil([&] { return w.top<UpdateStaffDialog>() == nullptr; }));
    // Closing is no proof by itself, since a reload could start a moment later; this leaves time
    // for one to be sent.
    spinFor(50);
    EXPECT_EQ(f.server.requestCount(), sent);

    // No rows: only the heading and no pager.
    f.server.on("GET", "/api/agent/staff", staffListAnswer({}));
    // Waits for the refresh to finish, so the checks below see its result without another wait.
    runTask(f.controller().refreshStaff());
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_FALSE(page->scaffold()->pager()->isVisible());
}

TEST(StaffScreens, TableHeadingsFollowASwitchToSwahili)
{
    StaffFixture f;
    f.server.on("GET", "/api/agent/staff", staffListAnswer({staffRow(1, "Amina", "Wanjiru", "Active")}, 1, 1, 1));
    StaffWindow w(1280);
    auto* page = w.put(new StaffScreen());
    auto* m = page->tableModel();
    // The switch comes after the page was built, so headings fixed at construction would still be
    // in English here.
    const LanguageForTest swahili(QStringLiteral("sw_KE"));
    const std::pair<const char*, const char*> headings[] = {{"email", "EMAIL"}, {"phone", "PHONE"}, {"status", "STATUS"},
                                                            {"actions", "ACTIONS"}};
    // Places of email, phone, status and actions among the seven columns, in the same order as the
    // pairs above.
    const int columns[] = {1, 2, 5, 6};
    for (int i = 0; i < 4; ++i) {
        const QString shown = m->headerData(columns[i], Qt::Horizontal, Qt::DisplayRole).toString();
        // Two checks are needed. Equality with the translation would also hold if the key gave the
        // English word in both places, so the next line asks for a text that really changed.
        EXPECT_EQ(shown, trKey(headings[i].first).toUpper()) << headings[i].first;
        EXPECT_NE(shown, QString(headings[i].second)) << headings[i].first;
    }
}

TEST(StaffScreens, ResetSendsOneRequestAndTheSearchRunsAtOnceAndAgainAfterTheLastChange)
{
    // A pause of 200 ms is short enough for a quick test and long enough to type into. The
    // override comes before the fixture and the page, so whatever reads the pause while being
    // built gets this one, and the guard has to live until the test ends.
    Durations d = Durations::current();
    d.kit.listSearchDebounce = std::chrono::milliseconds(200);
    auto guard = Durations::overrideForTesting(d);
    StaffFixture f;
    StaffWindow w(1280);
    auto* page = w.put(new StaffScreen());
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    // Lets late requests from opening the page arrive before the record is cleared, or they would
    // be counted with the searches.
    spinFor(50);
    f.server.clear();
    QLineEdit* search = page->searchField();
    search->setFocus();
    // The first key searches at once; the pause after the last change searches the whole text again.
    QTest::keyClicks(search, "ami");
    // Waits for the first request, not the last: it carries "a" alone, although three letters were
    // typed in a row.
    ASSERT_TRUE(spinUntil([&] { return !f.requests("GET", "/api/agent/staff").isEmpty(); }));
    EXPECT_EQ(f.requests("GET", "/api/agent/staff").first().queryValue("search"), "a");
    QTest::keyClicks(search, "na");
    // Longer than the 200 ms pause, so the search after the last change has been sent by the end
    // of it.
    spinFor(300);
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    auto sent = f.requests("GET", "/api/agent/staff");
    ASSERT_FALSE(sent.isEmpty());
    // The whole text, not the two letters added last, and from page 1, as a new term makes the old
    // page number meaningless.
    EXPECT_EQ(sent.last().queryValue("search"), "amina");
    EXPECT_EQ(sent.last().queryValue("page"), "1");

    // Reset: one load, no search, no filters.
    f.controller().list()->storeFilters(StaffQuery{{}, QString("active"), QString("2")});
    // Filters were put straight into the stored query, without a request, so everything recorded
    // from here on belongs to the reset.
    f.server.clear();
    page->findChild<QPushButton*>("staffResetButton")->click();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    // Twice the search pause. Emptying the search field also changes its text, and a delayed
    // search caused by that would show up as a second request.
    spinFor(400);
    sent = f.requests("GET", "/api/agent/staff");
    ASSERT_EQ(sent.size(), 1);
    // Comparing the full query shows that search, status and role are left out altogether and not
    // sent as empty values.
    EXPECT_EQ(sent[0].query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    EXPECT_TRUE(search->text().isEmpty());

    // The role filter sends the role's name; a page made anew shows the term still held.
    runTask(f.controller().list()->search("Otieno"));
    // Setting the index from code does not emit activated, so the signal is sent by hand on the
    // next line to stand for the user's choice.
    page->bars()->box("staffRole")->setCurrentIndex(2);
    Q_EMIT page->bars()->box("staffRole")->activated(2);
    // The parameter is called role_id but carries the role's name, so a change to ids here would
    // also change what the server is asked.
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("role_id") == "Manager"; }));
    // The controller still holds the term, and a new page fills both its wide and its narrow
    // search field from it, so the text survives a change of layout.
    auto* again = w.put(new StaffScreen());
    EXPECT_EQ(again->bars()->wideSearch()->text(), "Otieno");
    EXPECT_EQ(again->bars()->narrowSearch()->text(), "Otieno");
}

TEST(StaffScreens, MobileCardsChipsAndEmptyStates)
{
    // The subtitle is the first of department and roles that is not empty, and a fixed text when
    // there is neither.
    EXPECT_EQ(StaffDisplay::cardSubtitle(staffItem(R"({"department":"Ops","roles":"Manager"})")), "Ops");
    EXPECT_EQ(StaffDisplay::cardSubtitle(staffItem(R"({"department":"","roles":"Manager"})")), "Manager");
    EXPECT_EQ(StaffDisplay::cardSubtitle(staffItem(R"({"roles":""})")), "Staff Member");

    StaffFixture f;
    StaffWindow w(500);
    auto* page = w.put(new StaffScreen());
    ASSERT_FALSE(page->isWide());
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    // A label that is hidden within the page counts as empty text, so leftover wording in an
    // unused label does not pass as shown.
    auto emptyText = [page](const char* name) {
        auto* l = page->scaffold()->emptyPanel()->findChild<QLabel*>(QLatin1String(name));
        return l && l->isVisibleTo(page) ? l->text() : QString();
    };
    // The empty panel appears after loading has ended, so it needs a wait of its own.
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->emptyPanel()->isVisible(); }));
    EXPECT_EQ(emptyText("emptyStateTitle"), "No staff found");
    EXPECT_EQ(emptyText("emptyStateMessage"), "Try adding a new staff member");

    // The role sheet: "All" first with the check, then the roles; a choice loads page 1 by name.
    // Answers by page: the next page may be asked as soon as the first has landed.
    f.server.on("GET", "/api/agent/staff", [](const RecordedRequest& r) {
        // Page 1 holds ids 1 to 3 and page 2 holds ids 4 to 6 of a total of 6. The answer depends
        // on the request because both pages may be asked for before the test could swap a fixed
        // one.
        return r.queryValue("page") == "2" ? staffListAnswer(staffRows(3, 4), 2, 2, 6) : staffListAnswer(staffRows(3), 1, 2, 6);
    });
    page->bars()->chip("staffRole")->click();
    QPushButton* all = nullptr;
    // The sheet opens some time after the click, so the search for its entry is repeated and the
    // pointer is kept for the check below.
    ASSERT_TRUE(spinUntil([&] { return (all = sheetEntry(w.window.get(), "All")) != nullptr; }));
    EXPECT_TRUE(all->isChecked());
    sheetEntry(w.window.get(), "Caretaker")->click();
    // The role in the last request shows that the load has begun, and the idle controller that it
    // has ended; either alone could hold too early.
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("role_id") == "Caretaker" && !f.controller().isLoading(); }));
    EXPECT_EQ(page->bars()->chip("staffRole")->text(), "Caretaker");
    // More than the three cards of page 1, since the letter headings are rows of their own. An
    // exact number would be fragile, as the next page may already be in.
    EXPECT_GT(page->scaffold()->groupedRows()->rowCount(), 3); // the cards and their letters
    // The index marks the letters; none of them is a control.
    EXPECT_TRUE(page->scaffold()->indexBar()->findChildren<QToolButton*>().isEmpty());

    // The end of the list appends the next page (the view is tall enough to show it all).
    ASSERT_TRUE(spinUntil([&] { return f.controller().staffList().size() == 6; }));
    // Six members are in the list by now, so page 2 was added to page 1 and did not replace it.
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "2");

    // Reset keeps the search.
    runTask(f.controller().list()->search("Name"));
    // Unlike the reset button of the wide layout, which empties the search as well, this one drops
    // the filters and leaves the term.
    page->findChild<QPushButton*>("staffResetChip")->click();
    // Waits until the role has left the stored query, because right after the click the controller
    // may still look idle.
    ASSERT_TRUE(spinUntil([&] { return !f.controller().list()->query().role && !f.controller().isLoading(); }));
    EXPECT_EQ(f.server.lastRequest().queryValue("search"), "Name");

    f.server.on("GET", "/api/agent/staff", staffListAnswer({}));
    // With text in the search field the empty panel changes its title and drops the hint about
    // adding a member, which would make no sense for a search without a match.
    page->searchField()->setText("zzz");
    runTask(f.controller().refreshStaff());
    EXPECT_EQ(emptyText("emptyStateTitle"), "No staff match search");
    EXPECT_EQ(emptyText("emptyStateMessage"), "");
    page->findChild<QPushButton*>("addStaffFab")->click();
    EXPECT_EQ(w.router.currentLocation(), "/agent/staff/create");
}

TEST(StaffScreens, DetailsStatesHighlightsAndActions)
{
    // Day and month carry no leading zero and neither does the hour, but the minutes keep two
    // digits: 9:07.
    EXPECT_EQ(StaffDisplay::formatDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7))), "5/3/2025 9:07");
    EXPECT_EQ(StaffDisplay::accountStatus(QString("SUSPENDED")), "Suspended");
    EXPECT_EQ(StaffDisplay::accountStatus(std::nullopt), "N/A");
    // Blank text is shown as it is. N/A is kept for a status that is absent.
    EXPECT_EQ(StaffDisplay::accountStatus(QString(" ")), " ");

    StaffFixture f;
    // A record with three kinds of gap: the job title is removed, the email is empty and the list
    // of roles has no entries. The page treats them differently below.
    QJsonObject record = staffRecord(4);
    record.remove("job_title");
    record.insert("email", "");
    record.insert("roles", QJsonArray());
    f.server.on("GET", "/api/agent/staff/4", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", record}}));
    StaffWindow w(1280);
    auto* page = w.put(new StaffDetailsScreen("4"));
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QLabel*>("highlightValue_Last Login") != nullptr; }));
    // A missing label gives a marker text, so that an empty label and no label at all can be told
    // apart.
    auto text = [page](const char* name) {
        auto* l = page->findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(text("highlightValue_Account Status"), "Active");
    EXPECT_EQ(text("highlightValue_Last Login"), "Never");
    EXPECT_EQ(text("highlightValue_Joined Date"), "5/3/2025 9:07");
    // The chip still has something to show although the record has neither a job title nor a role.
    EXPECT_EQ(text("currentRoleChip"), "Operations");
    EXPECT_EQ(text("noRolesText"), "No roles assigned");
    EXPECT_EQ(text("infoValue_Email"), ""); // an empty text still gives the row
    EXPECT_EQ(text("infoValue_Email Verified"), "Yes");
    // No roles means no row for them in the information list, where the empty email did keep its
    // row.
    EXPECT_EQ(page->findChild<QWidget*>("infoRow_Roles"), nullptr);

    // The menu is the banner's, not the bar's: one red "Delete".
    EXPECT_FALSE(page->scaffold()->actionsButton()->isVisibleTo(page));
    QToolButton* bannerMenu = nullptr;
    // There may be several buttons of this name, so the loop picks one that is visible, and it
    // repeats until the banner is laid out.
    ASSERT_TRUE(spinUntil([&] {
        for (auto* b : page->findChildren<QToolButton*>("staffBannerMenuButton"))
            if (b->isVisibleTo(page))
                bannerMenu = b;
        return bannerMenu != nullptr;
    }));
    EXPECT_EQ(bannerMenu->parentWidget()->objectName(), "staffBanner");
    bannerMenu->click();
    // The menu may delete itself once an entry has been triggered. QPointer turns null in that
    // case, which makes the later close possible without touching freed memory.
    QPointer<QMenu> menu;
    ASSERT_TRUE(spinUntil([&] { return (menu = bannerMenu->findChild<QMenu*>("rowActionsMenu")) != nullptr; }));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->objectName(), "delete");
    EXPECT_EQ(menu->actions().first()->text(), "Delete");
    // The confirmation is answered with no before the entry is triggered, so choosing Delete must
    // not send anything.
    f.ui.confirmAnswer = false;
    menu->actions().first()->trigger();
    // The entry starts its work without a task to wait for, so some time has to pass before the
    // absence of a request means anything.
    spinFor(50);
    EXPECT_TRUE(f.requests("DELETE", "/api/agent/staff/4").isEmpty());
    if (menu)
        menu->close();

    // Delete asks, archives and leaves for the list; cancelled it stays.
    f.ui.confirmAnswer = false;
    runTask(page->archive());
    EXPECT_EQ(w.router.currentLocation(), "/agent/staff");
    EXPECT_TRUE(f.requests("DELETE", "/api/agent/staff/4").isEmpty());
    f.ui.confirmAnswer = true;
    f.server.on("DELETE", "/api/agent/staff/4", staffOk());
    // The window began at the list's own route, so without going to the member first the final
    // check could not show that archiving moved anywhere.
    w.router.toNamed("/agent/staff/4");
    runTask(page->archive());
    // Exactly one request, which also proves that the two refused attempts before it left nothing
    // waiting to be sent.
    EXPECT_EQ(f.requests("DELETE", "/api/agent/staff/4").size(), 1);
    EXPECT_EQ(w.router.currentLocation(), "/agent/staff");

    // Not found: a missing or odd id sends nothing; another member never shows.
    const int sent = f.server.requestCount();
    // An empty id and one that is not a number are both settled on the page itself. The number of
    // requests is compared after both, so neither may ask the server.
    for (const char* id : {"", "x1"}) {
        auto* missing = w.put(new StaffDetailsScreen(id));
        spinFor(20);
        EXPECT_EQ(missing->scaffold()->body(), DetailPageScaffold::Body::NotFound) << id;
    }
    EXPECT_EQ(f.server.requestCount(), sent);
    // A server failure for a valid id, with the first member's details loaded earlier in the same
    // controller.
    f.server.on("GET", "/api/agent/staff/5", FixtureResponse::json(500, QByteArray(R"({"message":"down"})")));
    auto* other = w.put(new StaffDetailsScreen("5"));
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoadingDetails(); }));
    spinFor(20);
    // A failure is no "not found": the error state, with "Try Again".
    EXPECT_EQ(other->scaffold()->body(), DetailPageScaffold::Body::Error);
    // The label keeps its text while another body is shown, so this checks the wording and not
    // what is visible.
    EXPECT_EQ(other->scaffold()->findChild<QLabel*>("notFoundText")->text(), "Staff member not found");
    // A button counts when its text matches and it is visible, as the scaffold can hold buttons
    // for states that are not shown.
    bool retry = false;
    for (auto* b : other->scaffold()->findChildren<QPushButton*>())
        retry = retry || (b->text() == "Try Again" && b->isVisible());
    EXPECT_TRUE(retry);
}

TEST(StaffScreens, AddDialogLayoutsCancelAndSubmit)
{
    StaffFixture f;
    f.controller(); // the roles are in
    // Full screen and the mobile layout are separate decisions: 500 has both, 800 is full screen
    // with the desktop layout, and 1280 has neither.
    for (const auto& [width, fullScreen, mobile] : {std::tuple{500, true, true}, std::tuple{800, true, false},
                                                    std::tuple{1280, false, false}}) {
        StaffWindow w(width);
        auto* host = w.put(new QWidget());
        // The task ends when the dialog closes, so waiting for it here would block the test that
        // has to close it.
        fireAndForget(AddStaffDialog::open(host), "test");
        AddStaffDialog* d = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (d = w.top<AddStaffDialog>()) != nullptr; }));
        EXPECT_EQ(d->isFullScreen(), fullScreen) << width;
        EXPECT_EQ(d->isMobileLayout(), mobile) << width;
        QPushButton* cancel = d->findChild<QPushButton*>("cancelButton");
        // On mobile the Cancel button may be absent or just hidden; both count, and in the other
        // layouts it must be visible.
        EXPECT_EQ(cancel == nullptr || !cancel->isVisibleTo(d), mobile) << width;
        EXPECT_EQ(d->submitButton()->text(), "Create Staff");
        // The form begins with its banner at every width.
        auto* bannerTitle = d->findChild<QLabel*>("createStaffBannerTitle");
        ASSERT_NE(bannerTitle, nullptr) << width;
        EXPECT_EQ(bannerTitle->text(), "Create New Staff Member");
        EXPECT_TRUE(bannerTitle->isVisibleTo(d)) << width;
        EXPECT_EQ(d->findChild<QLabel*>("createStaffBannerText")->text(),
                  "Complete the form below to register a new staff member to the system.");
        // As a window of its own the dialog is held between 280 and 800 wide, however wide the
        // window behind it is.
        if (!fullScreen) {
            EXPECT_LE(d->width(), 800);
            EXPECT_GE(d->width(), 280);
        }
        // Untouched: Cancel (or close) leaves at once.
        d->findChild<QToolButton*>("closeButton")->click();
        ASSERT_TRUE(spinUntil([&] { return w.top<AddStaffDialog>() == nullptr; })) << width;
    }

    StaffWindow w(1280);
    auto* host = w.put(new QWidget());
    fireAndForget(AddStaffDialog::open(host), "test");
    AddStaffDialog* d = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (d = w.top<AddStaffDialog>()) != nullptr; }));
    // Open while the window narrows to a phone and widens again: it follows, keeping the input.
    d->form()->field("first_name")->setText("Zoë");
    // The same dialog must change its layout in place. Building it anew would lose the name typed
    // just before, which is compared after widening again.
    w.window->resize(500, 900);
    ASSERT_TRUE(spinUntil([&] { return d->isFullScreen() && d->isMobileLayout() && d->width() == 500; }));
    EXPECT_FALSE(d->cancelButton()->isVisibleTo(d));
    w.window->resize(1280, 900);
    ASSERT_TRUE(spinUntil([&] { return !d->isFullScreen() && d->width() <= 800; }));
    EXPECT_TRUE(d->cancelButton()->isVisibleTo(d));
    EXPECT_EQ(d->form()->field("first_name")->text(), "Zoë");
    // Clears the name so that the status is the one difference left when Cancel is pressed.
    d->form()->field("first_name")->setText("");
    // A status change alone asks first; Keep Editing keeps the values.
    QComboBox* status = d->form()->statusBox();
    // Chosen by value and not by position, so the test does not depend on the order of the
    // statuses. The signal follows by hand, as setting the index does not send it.
    status->setCurrentIndex(status->findData("inactive"));
    Q_EMIT status->activated(status->currentIndex());
    d->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(spinUntil([&] { return w.discardDialog() != nullptr; }));
    w.answerDiscard("Keep Editing");
    ASSERT_TRUE(spinUntil([&] { return w.discardDialog() == nullptr; }));
    // The same object as before, so Keep Editing left the dialog open and did not replace it.
    EXPECT_EQ(w.top<AddStaffDialog>(), d);
    EXPECT_EQ(d->form()->values().status, QString("inactive"));

    // The role's description shows once chosen; the checks stop a bad form.
    QComboBox* role = d->form()->roleBox();
    // Entry 1 carries the role with id 2, as the sent body shows at the end of the test.
    role->setCurrentIndex(1);
    Q_EMIT role->activated(1);
    EXPECT_EQ(d->form()->roleDescription()->text(), "Runs the office");
    d->submitButton()->click();
    // Leaves time for a request that should not come; the first name is empty, so the check has to
    // stop the form before anything is sent.
    spinFor(20);
    EXPECT_EQ(d->form()->field("first_name")->message(), "First name is required");
    EXPECT_TRUE(f.requests("POST", "/api/agent/staff").isEmpty());

    d->form()->field("first_name")->setText("Zoë");
    d->form()->field("last_name")->setText("O'Neil");
    d->form()->field("email")->setText("zoe@example.co.ke");
    d->form()->field("phone")->setText("0712 345 678");
    // The trailing space is in both fields, so they match, and it must arrive at the server
    // untrimmed.
    d->form()->field("initial_password")->setText("secret1 ");
    d->form()->field("confirm_password")->setText("secret1 ");
    FixtureResponse slow = staffOk("Created");
    // Keeps the request open long enough to catch the button while it is busy and to press it a
    // second time.
    slow.delayMs = 300;
    f.server.on("POST", "/api/agent/staff", slow);
    d->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return d->submitButton()->isBusy(); }));
    d->submitButton()->click(); // refused while busy
    ASSERT_TRUE(spinUntil([&] { return w.top<AddStaffDialog>() == nullptr; }));
    const auto posts = f.requests("POST", "/api/agent/staff");
    // One request for two clicks: a second one would have created the member twice.
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = posts[0].jsonBody();
    EXPECT_EQ(body.value("phone").toString(), "254712345678");
    EXPECT_EQ(body.value("initial_password").toString(), "secret1 ");
    EXPECT_EQ(body.value("role_id").toInteger(), 2);
    // Still the status chosen before the refused Cancel, so the discard question and the failed
    // submit changed no values.
    EXPECT_EQ(body.value("status").toString(), "inactive");
    EXPECT_EQ(body.value("middle_name").toString(), "");
}

TEST(StaffScreens, UpdateDialogPrefillsAndAsksOnlyAfterAChange)
{
    StaffFixture f;
    // Asks for the controller before the dialog opens, so the roles are there for the form to
    // choose from.
    auto& c = f.controller();
    StaffWindow w(1280);
    auto* host = w.put(new QWidget());
    // The text names Caretaker and the ids are "3,5". The first id decides, so the role box has to
    // start at 3.
    const StaffListItem item = staffItem(
        R"({"id":6,"first_name":"Juma","last_name":"Hassan","email":"juma@x.co","phone":"0712345678","status":"Active","roles":"Caretaker","role_ids":"3,5"})");
    fireAndForget(UpdateStaffDialog::open(StaffFormSource::of(item), host), "test");
    UpdateStaffDialog* d = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (d = w.top<UpdateStaffDialog>()) != nullptr; }));
    EXPECT_NE(d->findChild<QWidget*>("editStaffAvatar"), nullptr);
    EXPECT_EQ(d->submitButton()->text(), "Save Changes");
    EXPECT_EQ(d->form()->statusBox()->currentData().toString(), "active");
    EXPECT_EQ(d->form()->roleBox()->currentData().toLongLong(), 3);
    // The form holds "active" where the row said "Active". That change of case is the form's own
    // doing and must not count as an edit.
    EXPECT_FALSE(d->_hasUnsavedChanges());

    f.server.on("PUT", "/api/agent/staff/6", staffOk());
    // Saving without a change still sends the full body, with the phone brought to its full form
    // and the flag derived from the status.
    d->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return w.top<UpdateStaffDialog>() == nullptr; }));
    const QJsonObject body = f.requests("PUT", "/api/agent/staff/6").first().jsonBody();
    EXPECT_EQ(body.value("phone").toString(), "254712345678");
    EXPECT_EQ(body.value("is_active"), QJsonValue(1));
    EXPECT_EQ(body.value("role_id").toInteger(), 3);
    Q_UNUSED(c);

    // A role change alone asks before closing.
    fireAndForget(UpdateStaffDialog::open(StaffFormSource::of(item), host), "test");
    // The pointer still holds the address of the closed dialog until this wait gives it the new
    // one, so it must not be used in between.
    ASSERT_TRUE(spinUntil([&] { return (d = w.top<UpdateStaffDialog>()) != nullptr; }));
    QComboBox* role = d->form()->roleBox();
    // Role 2 differs from the prefilled 3, and it is the one value touched.
    role->setCurrentIndex(role->findData(qint64(2)));
    Q_EMIT role->activated(role->currentIndex());
    d->findChild<QToolButton*>("closeButton")->click();
    ASSERT_TRUE(spinUntil([&] { return w.discardDialog() != nullptr; }));
    w.answerDiscard("Discard");
    ASSERT_TRUE(spinUntil([&] { return w.top<UpdateStaffDialog>() == nullptr; }));
}

TEST(StaffScreens, AddPageHidesItsFormWhileTheListLoadsAndKeepsTheInput)
{
    StaffFixture f;
    StaffWindow w(1280);
    // The page shares the controller with the list, which is why a load of the list can affect a
    // form that shows none of it.
    auto* page = w.put(new AddStaffScreen());
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    // Index 0 is the form and index 1 the loading view that takes its place.
    EXPECT_EQ(page->stack()->currentIndex(), 0);
    page->form()->field("first_name")->setText("Ann");
    // A delayed answer, as the loading view would otherwise come and go before it could be seen.
    f.server.on("GET", "/api/agent/staff", staffListAnswer({}, 1, 1, 0, 300));
    // Started without waiting: running the task to its end here would skip past the loading view
    // that the next line looks for.
    fireAndForget(f.controller().refreshStaff(), "test");
    ASSERT_TRUE(spinUntil([&] { return page->stack()->currentIndex() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return page->stack()->currentIndex() == 0; }));
    // The form was hidden during the load and not rebuilt, so what was typed is still there.
    EXPECT_EQ(page->form()->field("first_name")->text(), "Ann");

    // The page's own checks: last name, ID number and role are required.
    page->submitButton()->click();
    spinFor(20);
    // The dialog accepts a form without these two fields, so the messages show that the page
    // applies its own set of checks.
    EXPECT_EQ(page->form()->field("last_name")->message(), "Last name is required");
    EXPECT_EQ(page->form()->field("identification_number")->message(), "Identification number is required");
    EXPECT_TRUE(f.requests("POST", "/api/agent/staff").isEmpty());

    // Cancel with input asks; discarding leaves for the list.
    page->findChild<QPushButton*>("cancelButton")->click();
    // The first name is the only field filled in, and that is enough to make Cancel ask.
    ASSERT_TRUE(spinUntil([&] { return w.discardDialog() != nullptr; }));
    w.answerDiscard("Discard");
    ASSERT_TRUE(spinUntil([&] { return w.router.currentLocation() == "/agent/staff"; }));
}
