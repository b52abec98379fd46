/*
 * Compares what the report pages show with data fetched or held outside their widgets: the
 * overview cards with a direct call to the report service, the statement with the controller's
 * ledger. The page and the test share one ReportsController through the Registry, so the test can
 * see when loading has ended. The statement steps depend on their order: a tenant gives the full
 * ledger, its length is the measure for the narrowed one, and that one is then paged. The export
 * runs as a coroutine beside the test, which answers its dialog.
 */
#include "app/my_app.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "reports/api/agent_reports_api_service.h"
#include "reports/controllers/reports_controller.h"
#include "reports/models/report_figures.h"
#include "reports/screens/reports_overview_tab.h"
#include "reports/screens/reports_screen.h"
#include "reports/screens/tenant_statements_tab.h"
#include "support/test_app.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/export_format_chooser.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using e2e::E2eApp;

// The demo administrator opens Reports from the side bar and reads the month's
// figures as the sandbox sums them, switches to Statements, finds Grace
// Achieng by search, narrows the period, pages the ledger and saves the PDF.
TEST(ReportsE2e, TheOverviewAndAStatementThroughTheWindow)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(1400, 900)), QString()) << app.shownErrors().toStdString();
    QWidget* window = app.app().window();
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/reports"));
    ReportsOverviewTab* overview = nullptr;
    ReportsController* controller = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        overview = e2e::shownPage<ReportsOverviewTab>(window);
        // isMade is asked first, so find is called only once the controller exists; until then the
        // pointer stays null and the poll goes on.
        controller = Registry::instance().isMade<ReportsController>() ? &Registry::instance().find<ReportsController>() : nullptr;
        return overview && controller && controller->summary(ReportsController::Section::Properties) && !controller->isLoadingAny();
    }, 15000)) << app.shownErrors().toStdString();

    // The figures are the sandbox's consolidated answer for the month to date.
    const QDate today = QDate::currentDate();
    // Asks for the first of the current month up to today: on the 17th of March, the 1st to the
    // 17th.
    const ApiResponse<QJsonObject> answer = runTask(Registry::instance().find<AgentReportsApiService>().getConsolidatedReports(
        {"rent_collection"}, std::nullopt, std::nullopt, QDate(today.year(), today.month(), 1).toString(Qt::ISODate),
        today.toString(Qt::ISODate)));
    // A missing key yields an empty object in Qt, not an error, so absent figures surface at the
    // positive checks below.
    const QJsonObject sections = answer.data->value("data").toObject();
    const Money collected = Money::fromJson(sections.value("rent_collection").toObject().value("summary").toObject().value("total_amount"));
    const QJsonObject units = sections.value("properties").toObject().value("summary").toObject();
    ASSERT_TRUE(collected.isPositive());
    const auto kpi = [&](const char* name) {
        QWidget* card = overview->findChild<QWidget*>(QString("kpi_") + name);
        return card ? card->findChild<PlainLabel*>("kpiValue")->text() : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return kpi("CollectedRent") == ReportFigures::money(collected); }))
        << kpi("CollectedRent").toStdString();
    const double occupied = units.value("occupied_units").toDouble();
    const double all = occupied + units.value("unoccupied_units").toDouble();
    // Guards the division. With 18 occupied and 2 unoccupied units, all is 20 and the card must
    // show 90 percent in the app's own format.
    ASSERT_GT(all, 0);
    EXPECT_EQ(kpi("Occupancy"), ReportFigures::percent(occupied / all * 100));
    EXPECT_EQ(app.shownErrors(), QString());

    // To the statements.
    auto* page = e2e::shownPage<ReportsScreen>(window);
    ASSERT_NE(page, nullptr);
    page->pills()->button(1)->click();
    TenantStatementsTab* tab = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tab = e2e::shownPage<TenantStatementsTab>(window)) != nullptr; }));
    // A click on a disabled button does nothing, so the field must be enabled first.
    ASSERT_TRUE(spinUntil([&] { return tab->findChild<QPushButton*>("tenantField")->isEnabled(); }, 10000));
    tab->findChild<QPushButton*>("tenantField")->click();
    SearchablePickList* search = nullptr;
    // Searched under the whole window, not under the tab, and used only when its first load is
    // over.
    ASSERT_TRUE(spinUntil([&] { return (search = window->findChild<SearchablePickList*>()) != nullptr && !search->isLoading(); }, 10000));
    QTest::keyClicks(search->searchField(), "Grace");
    std::optional<SearchablePickList::Item> grace;
    ASSERT_TRUE(spinUntil([&] {
        if (search->isLoading())
            return false;
        for (const auto& item : search->items())
            if (item.label.startsWith("Grace Achieng"))
                grace = item;
        return grace.has_value();
    }, 10000));
    Q_EMIT search->chosen(*grace);
    ASSERT_TRUE(spinUntil([&] { return controller->tenantStatement() && !controller->isLoadingTenantStatement(); }, 10000))
        << app.shownErrors().toStdString();
    const int whole = int(controller->tenantStatement()->ledger->size());
    ASSERT_GE(whole, 30);

    // A start date half a year back narrows the ledger.
    const QDate from = today.addMonths(-6);
    auto* startButton = tab->findChild<QPushButton*>("statementStartDate");
    auto* start = startButton ? qobject_cast<DateField*>(startButton->parentWidget()) : nullptr;
    ASSERT_NE(start, nullptr);
    Q_EMIT start->dateEdited(from);
    // Right after the signal the old statement may still be there with no load begun, so only the
    // shorter ledger proves that the new period has been applied.
    ASSERT_TRUE(spinUntil([&] {
        return controller->tenantStatement() && !controller->isLoadingTenantStatement() &&
               controller->tenantStatement()->ledger->size() < whole;
    }, 10000)) << app.shownErrors().toStdString();
    const int narrowed = int(controller->tenantStatement()->ledger->size());
    // Five entries fill a page, so a second page needs more than five.
    ASSERT_GT(narrowed, 5);
    EXPECT_EQ(tab->findChild<PlainLabel*>("statementPeriod")->text(), "Period: from " + StatementText::_formatDate(from));
    ASSERT_TRUE(spinUntil([&] { return tab->pager() && tab->pager()->isVisible(); }));
    EXPECT_EQ(tab->shownEntries().size(), 5);
    tab->goToPage(2);
    EXPECT_EQ(tab->paging().page, 2);
    // Page 2 starts after the first five entries: (2 - 1) * 5 is index 5 of the ledger.
    EXPECT_EQ(tab->shownEntries().first().id, controller->tenantStatement()->ledger->at(5).id);

    // The PDF through the save dialog into a temporary folder.
    QTemporaryDir dir;
    app.ui().saveFolder = dir.path();
    bool done = false;
    // Started without waiting, since the dialog it opens is answered further down by this same
    // test. The tab and the flag are passed as parameters because captures would die with the
    // temporary lambda while the coroutine is still suspended; parameters live in its frame. The
    // reference to done stays valid as long as this test is running.
    fireAndForget([](TenantStatementsTab* t, bool& d) -> QCoro::Task<void> {
        co_await t->_showDownloadDialog();
        d = true;
    }(tab, done), "e2e");
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = window->findChild<ExportFormatChooser*>()) != nullptr; }));
    chooser->formatBox()->setCurrentIndex(chooser->formatBox()->findText("PDF"));
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    // The flag turns true only after the whole download routine has returned, so the folder is not
    // read too early.
    ASSERT_TRUE(spinUntil([&] { return done; }, 15000));
    const QStringList saved = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1) << app.shownErrors().toStdString();
    QFile file(dir.filePath(saved[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-")) << saved[0].toStdString();
    EXPECT_EQ(app.shownErrors(), QString());
}
