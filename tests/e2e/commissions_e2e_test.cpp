/*
 * Walks the commissions ledger through paging, four stacked filters and a CSV export, and checks
 * the saved file against the total the controller reports. Filter values are taken from rows
 * already on screen, each from the list as narrowed by the step before, so every combination is
 * known to have at least one entry. After each change the test waits until the filter is in place
 * and the list is idle, because rows read earlier could still belong to the previous query. Two
 * helpers find the content of the topmost dialog and make a choice in a combo box.
 */
#include "app/my_app.h"
#include "e2e/e2e_app.h"
#include "expenses/controllers/agent_commissions_controller.h"
#include "expenses/screens/agent_commission_filters.h"
#include "expenses/screens/agent_commissions_screen.h"
#include "foundation/router/router_delegate.h"
#include "settlements/models/settlement_rows.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

std::string commissionE2eText(const QString& s) { return s.toStdString(); }

// Looks at the topmost dialog alone: first its content widget, then the host's descendants, for
// content wrapped in something else. It returns null when no dialog is open or the top one holds
// no T, so callers also use it to see that a dialog has closed.
template <class T>
T* commissionE2eLayer(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    if (!host)
        return nullptr;
    if (auto* t = qobject_cast<T*>(host->content()))
        return t;
    return host->findChild<T*>();
}

// Returns false for an unknown value or a disabled box instead of asserting, so the caller's
// ASSERT_TRUE stops the test itself. The enabled check matters because setCurrentIndex also works
// on a disabled box, which a user could not change.
bool commissionE2eChoose(QComboBox* box, const QVariant& value)
{
    const int at = box->findData(value);
    if (at < 0 || !box->isEnabled())
        return false;
    box->setCurrentIndex(at);
    // setCurrentIndex does not emit activated, which Qt keeps for user choices, so it is sent here
    // to reach the code that applies filters.
    Q_EMIT box->activated(at);
    return true;
}

} // namespace

// The primary administrator opens Agent Commissions from the side bar, pages to
// 2, filters by Credit, a property, one of its units and a date range, and
// saves the filtered ledger as CSV: the file holds exactly the rows shown.
TEST(CommissionsE2e, PageFilterAndExport)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << commissionE2eText(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    RouterDelegate* router = RouterDelegate::root();

    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/agent-commissions"));
    EXPECT_EQ(router->currentLocation(), QString("/agent/financials/agent-commissions"));
    AgentCommissionsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<AgentCommissionsScreen>(window)) != nullptr; }, 10000));
    AgentCommissionsController* c = page->controller();
    // Five rows are one full page. The properties must have loaded too, since the property dialog
    // is used further down.
    ASSERT_TRUE(spinUntil([&] { return c->commissions().size() == 5 && !c->list()->state()->isBusy() && !c->isLoadingProperties(); }, 15000))
        << commissionE2eText(app.shownErrors());
    EXPECT_GE(c->list()->state()->totalPages(), 10);
    // Going through a variant gives the same text whether the id is a JSON number or a string, so
    // the two pages can be compared.
    const QString firstOfPageOne = c->commissions().first().value("id").toVariant().toString();

    // Page 2 through the pager.
    c->onPageChanged(2);
    ASSERT_TRUE(spinUntil([&] { return c->list()->state()->page() == 2 && !c->list()->state()->isBusy(); }, 10000));
    EXPECT_NE(c->commissions().first().value("id").toVariant().toString(), firstOfPageOne);

    // Credit, then a property through its dialog, then one of its units.
    CommissionFilterControls* controls = page->filterBar()->controls();
    ASSERT_TRUE(commissionE2eChoose(controls->entryTypeBox(), QString("credit")));
    ASSERT_TRUE(spinUntil([&] { return c->filters().entryType == QString("credit") && !c->list()->state()->isBusy(); }, 10000));
    // The list was on page 2 when the filter was applied; a new filter must start again at page 1,
    // because the shorter result may not have the old page.
    EXPECT_EQ(c->list()->state()->page(), 1);
    const QJsonObject credit = c->commissions().first();
    const QString propertyName = credit.value("property_name").toString();
    controls->propertyField()->button()->click();
    SearchablePickList* picker = nullptr;
    // The picker is ready once loading has ended and it lists more than one row; an earlier look
    // at its items could miss the property.
    ASSERT_TRUE(spinUntil([&] {
        return (picker = commissionE2eLayer<SearchablePickList>(window)) && !picker->isLoading() && picker->list()->count() > 1;
    }, 10000));
    std::optional<SearchablePickList::Item> property;
    for (const auto& item : picker->items())
        if (item.label == propertyName)
            property = item;
    ASSERT_TRUE(property.has_value()) << commissionE2eText(propertyName);
    // The choice is sent as the picker's own signal instead of a click on a row, so the row need
    // not be scrolled into view.
    Q_EMIT picker->chosen(*property);
    ASSERT_TRUE(spinUntil([&] {
        // The units have to be loaded as well, since the next choice looks up a unit id in the
        // unit box and fails if it is not there yet.
        return !commissionE2eLayer<SearchablePickList>(window) && c->filters().propertyId && !c->list()->state()->isBusy() && !c->isLoadingUnits();
    }, 10000));
    EXPECT_EQ(controls->propertyField()->text(), propertyName);
    ASSERT_FALSE(c->commissions().isEmpty());
    const QJsonObject ofProperty = c->commissions().first();
    const qint64 unitId = ofProperty.value("unit_id").toInteger();
    ASSERT_TRUE(commissionE2eChoose(controls->unitBox(), QVariant(unitId)));
    ASSERT_TRUE(spinUntil([&] { return c->filters().unitId == unitId && !c->list()->state()->isBusy(); }, 10000));

    // A range around that entry's day: one end waits for the other.
    const QDate day = QDate::fromString(ofProperty.value("created_at").toString().left(10), "yyyy-MM-dd");
    ASSERT_TRUE(day.isValid());
    Q_EMIT controls->startField()->dateEdited(day.addDays(-40));
    Q_EMIT controls->endField()->dateEdited(day.addDays(1));
    // Waiting for the end date shows that both ends were applied. The range runs from 40 days
    // before the entry to one day after it, so the entry itself stays inside and the list cannot
    // be empty.
    ASSERT_TRUE(spinUntil([&] { return c->filters().dateTo.has_value() && !c->list()->state()->isBusy(); }, 10000));
    ASSERT_FALSE(c->commissions().isEmpty());
    for (const QJsonObject& row : c->commissions()) {
        EXPECT_EQ(row.value("entry_type").toString(), QString("credit"));
        EXPECT_EQ(row.value("property_name").toString(), propertyName);
        EXPECT_EQ(row.value("unit_id").toInteger(), unitId);
    }
    // This is the total over all pages, not the rows on screen, because the export covers the
    // whole filtered ledger. Without a total, -1 makes the later comparison fail, as a line count
    // less the header is never negative.
    const int expected = c->total().value_or(-1);

    // The filtered ledger as CSV, through the chooser.
    QTemporaryDir folder;
    // The folder must be set before the download starts, so that the file lands where the test
    // looks; QTemporaryDir deletes it at the end.
    app.ui().saveFolder = folder.path();
    page->filterBar()->downloadButton()->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = commissionE2eLayer<ExportFormatChooser>(window)) != nullptr; }));
    QStringList labels;
    for (PlainLabel* l : chooser->findChildren<PlainLabel*>())
        labels << l->text();
    // The chooser must name the chosen property among its labels, so the user can see which
    // filters the export will use.
    EXPECT_TRUE(labels.contains(propertyName)) << commissionE2eText(labels.join("|"));
    // The format is picked by position; if the order in the box changed, no CSV file would appear
    // and the wait below would time out.
    chooser->formatBox()->setCurrentIndex(2);
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    QStringList files;
    ASSERT_TRUE(spinUntil([&] {
        files = QDir(folder.path()).entryList({"*.csv"}, QDir::Files);
        return files.size() == 1 && !c->isExporting();
    }, 15000)) << commissionE2eText(app.shownErrors());
    EXPECT_TRUE(files.first().startsWith("agent_commissions")) << commissionE2eText(files.first());
    QFile csv(folder.filePath(files.first()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Trimming removes the last line break, which would otherwise add an empty line to the split.
    // A header and three rows then give 4 lines, and 4 - 1 = 3 is compared with the total.
    const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split("\r\n");
    EXPECT_TRUE(lines.first().startsWith("Date,Type,Reference Type,Property,Unit,")) << commissionE2eText(lines.first());
    EXPECT_EQ(lines.size() - 1, expected);
    // The type is the second column, so it stands between two commas in each data line; the header
    // is left out.
    for (const QString& line : lines.mid(1))
        EXPECT_TRUE(line.contains(",credit,")) << commissionE2eText(line);

    // Clear and refresh: the whole ledger again at five rows.
    page->filterBar()->clearButton()->click();
    // Clearing has to be finished before the refresh is pressed, so the five rows awaited next
    // come from the unfiltered ledger.
    ASSERT_TRUE(spinUntil([&] { return !c->hasFiltersApplied() && !c->list()->state()->isBusy(); }, 10000));
    page->filterBar()->refreshButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && c->commissions().size() == 5; }, 10000));
    EXPECT_EQ(app.shownErrors(), QString());
}
