/*
 * Opens the landlord settlements screen on its downloads tab and checks the payment runs list
 * through real widgets: its layout by width, cells, row buttons, filters and schedule download.
 * The fixture server gives the same three rows for whatever list query arrives, so filter tests
 * look at the recorded requests, not at the rows. runsTabOpen returns once those rows are in the
 * model, and each test opens its window after building the fixture. Controllers live in a shared
 * registry and keep their filters between windows until it is reset.
 */
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "settlements/controllers/payment_runs_controller.h"
#include "settlements/screens/landlord_settlements_screen.h"
#include "settlements/screens/payment_runs_tab.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kRunsTabPath = QStringLiteral("/api/agent/payment-runs");

// Serves three runs that differ in what they lack, and resets the registry at the end so that
// stored filters do not reach the next test.
struct RunsTabFixture {
    FixtureHttpServer server;
    RecordingUiBridge bridge;
    RunsTabFixture()
    {
        // The second run has no processing date, settlement count or status, and the third has no
        // id. These gaps drive the "N/A", "0" and "Unknown" cells and the disabled buttons.
        server.on("GET", kRunsTabPath, [](const RecordedRequest&) {
            const QJsonArray rows = QJsonDocument::fromJson(R"([
                {"id":7,"run_reference":"PR-2025-0007","processed_at":"2025-03-05T10:00:00Z","total_amount":1500,
                 "total_settlements":3,"status":"completed"},
                {"id":8,"run_reference":"PR 2025/07 batch","total_amount":"12.5"},
                {"run_reference":"No id","status":"failed"}])")
                                        .array();
            // The total of 12 differs from the three rows on purpose of the count line, which must
            // show the total and not the rows at hand.
            return FixtureResponse::json(
                200, QJsonObject{{"success", true},
                                 {"data", QJsonObject{{"data", rows},
                                                      {"pagination", QJsonObject{{"page", 1}, {"total", 12}, {"totalPages", 3}}}}}});
        });
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
    }
    ~RunsTabFixture() { Registry::instance().reset(); }
    // Matches the exact list path, so a schedule download for one run is not counted as a list
    // load.
    QList<RecordedRequest> listRequests() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == kRunsTabPath)
                out << r;
        return out;
    }
};

// May return null after a failed expectation, since ASSERT cannot be used in a function with a
// return value.
PaymentRunsTab* runsTabOpen(PageWindow& w)
{
    auto* screen = w.put(new LandlordSettlementsScreen(1));
    PaymentRunsTab* tab = screen->downloadsTab();
    EXPECT_NE(tab, nullptr);
    // Waits for the exact row count of the fixture, so a change to its rows has to be made here
    // too. The null check keeps a missing tab from crashing the wait.
    EXPECT_TRUE(spinUntil([&] { return tab && tab->model()->rowCount() == 3 && !tab->controller()->isLoading(); }));
    return tab;
}

TEST(PaymentRunsTab, TableAtTabletWidthsCardsBelowAndTheCells)
{
    RunsTabFixture f;
    // The two sides of the breakpoint: 600 px is the first width with the table and the wide
    // search field, 599 the last with cards and the filters button.
    for (const int width : {599, 600}) {
        PageWindow w("/agent/financials/landlord-settlements/downloads", width);
        PaymentRunsTab* tab = runsTabOpen(w);
        ASSERT_NE(tab, nullptr);
        const bool wide = width >= 600;
        EXPECT_EQ(tab->list()->table()->isVisible(), wide) << width;
        EXPECT_EQ(tab->list()->cards()->isVisible(), !wide) << width;
        EXPECT_EQ(tab->wideSearch()->isVisible(), wide) << width;
        EXPECT_EQ(tab->filtersButton()->isVisible(), !wide) << width;
        // The content must not push the tab wider than its window.
        EXPECT_LE(tab->width(), width);
        // Lets the next width begin with a newly registered controller and its own first load,
        // instead of rows already held.
        Registry::instance().reset();
    }
    PageWindow w("/agent/financials/landlord-settlements/downloads", 1280);
    PaymentRunsTab* tab = runsTabOpen(w);
    EXPECT_EQ(tab->countLine()->text(), QString("12 payment runs"));
    EXPECT_EQ(tab->wideSearch()->width(), 280);
    EXPECT_EQ(tab->statusBox()->width(), 200);
    EXPECT_EQ(tab->rangeBox()->width(), 180);
    PaymentRunModel* m = tab->model();
    auto cell = [m](int row, int column, int role = Qt::DisplayRole) { return m->data(m->index(row, column), role).toString(); };
    EXPECT_EQ(cell(0, 0), QString("PR-2025-0007"));
    EXPECT_EQ(cell(0, 0, Qt::ToolTipRole), QString("PR-2025-0007"));
    EXPECT_EQ(cell(0, 1), QString("05/03/2025"));
    EXPECT_EQ(cell(0, 2), QString("KSh 1,500.00"));
    EXPECT_EQ(cell(0, 3), QString("3"));
    EXPECT_EQ(cell(0, 4), QString("Completed"));
    // The second run has no processing date, no settlement count and no status, so its cells use
    // the fallbacks.
    EXPECT_EQ(cell(1, 1), QString("N/A"));
    EXPECT_EQ(cell(1, 3), QString("0"));
    EXPECT_EQ(cell(1, 4), QString("Unknown"));
    // The colour follows the status too: grey for the missing one, red for "failed" in the row
    // below.
    EXPECT_EQ(m->data(m->index(1, 4), Qt::ForegroundRole).value<QColor>(), QColor(0x9E, 0x9E, 0x9E));
    EXPECT_EQ(m->data(m->index(2, 4), Qt::ForegroundRole).value<QColor>(), QColor(0xF4, 0x43, 0x36));
    // Each row's two icon buttons name the run; a run without an id offers them switched off.
    auto* view = tab->list()->table()->findChild<QAbstractButton*>("runRow1_view");
    ASSERT_NE(view, nullptr);
    // The reference appears unchanged, slash included; replacing characters is a matter for file
    // names only.
    EXPECT_EQ(view->accessibleName(), QString("View payment run PR 2025/07 batch"));
    EXPECT_EQ(tab->list()->table()->findChild<QAbstractButton*>("runRow1_download")->accessibleName(),
              QString("Download payment schedule PR 2025/07 batch"));
    EXPECT_FALSE(tab->list()->table()->findChild<QAbstractButton*>("runRow2_view")->isEnabled());

    // View opens the run's details page.
    view->click();
    // Row 1 is the run with id 8, so the id and not the row number ends up in the route.
    ASSERT_TRUE(spinUntil([&] { return w.router.currentLocation() == "/agent/financials/landlord-settlements/downloads/8"; }));
}

TEST(PaymentRunsTab, FiltersSearchAndTheStoredText)
{
    RunsTabFixture f;
    PageWindow w("/agent/financials/landlord-settlements/downloads", 1280);
    PaymentRunsTab* tab = runsTabOpen(w);
    DownloadsPaymentRunsController* c = tab->controller();
    // The tab's list is its own, not the details page's.
    EXPECT_NE(static_cast<PaymentRunsController*>(c), &PaymentRunsController::registered());
    tab->statusBox()->setCurrentIndex(tab->statusBox()->findData("failed"));
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the signal is
    // sent by hand.
    Q_EMIT tab->statusBox()->activated(tab->statusBox()->currentIndex());
    ASSERT_TRUE(spinUntil([&] { return f.listRequests().last().queryValue("status") == "failed" && !c->isLoading(); }));
    tab->wideSearch()->setFocus();
    QTest::keyClicks(tab->wideSearch(), "  PR-7 ");
    // Counted after typing but before the event loop spins, so a request that typing had merely
    // scheduled would show up as an increase.
    const int asked = int(f.listRequests().size());
    spinFor(50);
    EXPECT_EQ(int(f.listRequests().size()), asked); // typing sends nothing
    QTest::keyClick(tab->wideSearch(), Qt::Key_Return);
    // Return is what sends the search, trimmed to "PR-7".
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) > asked && !c->isLoading(); }));
    EXPECT_EQ(f.listRequests().last().queryValue("search"), QString("PR-7"));
    // Built anew, the tab shows the text that still filters.
    PageWindow again("/agent/financials/landlord-settlements/downloads", 599);
    // The first window is still open and the registry has not been reset, so this screen meets the
    // same controller with its filters in place.
    auto* screen = again.put(new LandlordSettlementsScreen(1));
    // The field shows the text as typed, spaces included, although the request carried the trimmed
    // form.
    EXPECT_EQ(screen->downloadsTab()->narrowSearch()->text(), QString("  PR-7 "));
    // The "failed" status chosen in the first window is still active, which is what lights the
    // dot; search text alone does not count as an active filter.
    EXPECT_TRUE(screen->downloadsTab()->filtersButton()->findChild<QWidget*>("runsFiltersDot")->isVisible());
}

TEST(PaymentRunsTab, ScheduleDownloadByFormatWithTheFallbackName)
{
    RunsTabFixture f;
    QTemporaryDir dir;
    // With a folder set, the bridge lets the save go through; the temporary directory removes the
    // file afterwards.
    f.bridge.saveFolder = dir.path();
    PageWindow w("/agent/financials/landlord-settlements/downloads", 1280);
    PaymentRunsTab* tab = runsTabOpen(w);
    // Registered for run 7 alone, the run of row 0, whose button is clicked next.
    f.server.on("GET", "/api/agent/payment-runs/7", FixtureResponse::text(200, "%PDF-1.4", "application/pdf"));
    tab->list()->table()->findChild<QAbstractButton*>("runRow0_download")->click();
    ExportFormatChooser* chooser = nullptr;
    // The dialog opens through the event loop, so it is looked up again on each pass. The chooser
    // may be the host's content itself or sit deeper inside it.
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(w.window.get());
        chooser = h ? qobject_cast<ExportFormatChooser*>(h->content()) : nullptr;
        if (!chooser && h)
            chooser = h->findChild<ExportFormatChooser*>();
        return chooser != nullptr;
    }));
    // Excel is preselected, so the PDF request checked at the end proves that the choice in the
    // box was used.
    EXPECT_EQ(chooser->chosen().value, QString("excel"));
    QStringList labels;
    for (PlainLabel* l : chooser->findChildren<PlainLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("Download Payment Schedule")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("Select download format:"));
    chooser->formatBox()->setCurrentIndex(chooser->formatBox()->findText("PDF"));
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    // The name is recorded before the download has necessarily ended, so both conditions are
    // awaited before the folder is read.
    ASSERT_TRUE(spinUntil([&] { return !f.bridge.messages("save").isEmpty() && !tab->controller()->isDownloading(); }));
    // Row 0 has a reference, yet the name is built from the id: the tab's download does not use
    // the reference for it.
    EXPECT_TRUE(f.bridge.messages("save").last().startsWith("payment_run_schedule_7")) << f.bridge.messages("save").last().toStdString();
    bool found = false;
    // Only the start and the extension are compared, which leaves room for a suffix between them.
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        found = found || (name.startsWith("payment_run_schedule_7") && name.endsWith(".pdf"));
    EXPECT_TRUE(found);
    EXPECT_EQ(f.server.lastRequest().queryValue("format"), QString("pdf"));
}

} // namespace
