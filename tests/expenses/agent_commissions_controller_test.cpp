/*
 * Checks the controller behind the commission ledger against a fixture whose server gives prepared
 * answers and records the requests it gets. A test takes the controller from settled(), when its
 * first load is over, changes a filter, page or answer, and then compares the rows, the paging
 * state and the query last sent. Calls are run to their end with runTask, or started with
 * fireAndForget where two of them must overlap. Messages and saved files go through the fixture's
 * bridge, which the tests read to see what the user would have been shown. Three parameterised
 * suites cover the queries, the export summary and the download.
 */
#include "expenses/commission_fixture.h"
#include "expenses/controllers/agent_commissions_controller.h"
#include "foundation/async.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using CommissionQ = QList<QPair<QString, QString>>;

// Fills the filters by position so that a case fits on one line. An absent value and an empty text
// are different inputs: the list query leaves out the first but sends the second as an empty
// parameter.
CommissionFilters commissionFilters(std::optional<QString> entry, std::optional<QString> reference, std::optional<qint64> property,
                                    std::optional<qint64> unit, std::optional<QString> from, std::optional<QString> to)
{
    CommissionFilters f;
    f.entryType = std::move(entry);
    f.referenceType = std::move(reference);
    f.propertyId = property;
    f.unitId = unit;
    f.dateFrom = std::move(from);
    f.dateTo = std::move(to);
    return f;
}

TEST(AgentCommissionsController, StartsWithPageOneAndTheProperties)
{
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    // Exactly one list request may have gone out by now; a second would mean that starting up
    // loads the ledger twice.
    ASSERT_EQ(f.listRequests().size(), 1);
    EXPECT_EQ(f.listRequests().first().query, (CommissionQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(f.requestsTo("/api/agent/properties").first().query, (CommissionQ{{"dropdown", "true"}, {"status", "active"}}));
    EXPECT_EQ(rowIds(c.commissions()), QStringList({"1", "2", "3", "4", "5"}));
    // Twelve commissions in pages of five make three pages, the last with two rows.
    EXPECT_EQ(c.list()->state()->totalPages(), 3);
    EXPECT_EQ(c.total(), 12);
    // Compares addresses, so registered() must hand out this very controller and not an equal one.
    EXPECT_EQ(&AgentCommissionsController::registered(), &c);
}

// One set of filters with the parameters expected from it in both queries. The name becomes part
// of the test's name, so it must be unique in the suite and made of letters, digits and
// underscores.
struct CommissionQueryCase {
    const char* name;
    CommissionFilters filters;
    CommissionQ list;   // after page and limit
    CommissionQ export_; // after download and format
};

class CommissionQueries : public ::testing::TestWithParam<CommissionQueryCase> {};

// The same filters as the list sends them and as the export sends them (no paging, empty texts left out).
TEST_P(CommissionQueries, CarryTheFilters)
{
    const CommissionQueryCase& p = GetParam();
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    runTask(c.list()->applyFilters(p.filters));
    // Lists are compared in order, so the cases fix the sequence of the parameters as well as
    // their values.
    CommissionQ list{{"page", "1"}, {"limit", "5"}};
    list.append(p.list);
    EXPECT_EQ(f.listRequests().last().query, list);
    QueryParams exported{{"download", "true"}, {"format", "pdf"}};
    for (const auto& [key, value] : p.export_)
        exported.append({key, value});
    // The export query is built by a static function from the filters alone, so it can be checked
    // without a request.
    EXPECT_EQ(AgentCommissionsController::exportQuery(p.filters, "pdf"), exported);
}

// The case with empty texts is where the two queries part: the list sends four empty parameters,
// the export none. The case with one date shows that filters applied directly are sent with a
// single end of the range, unlike a date set through setStartDate, which waits for the other end.
INSTANTIATE_TEST_SUITE_P(
    All, CommissionQueries,
    ::testing::Values(
        CommissionQueryCase{"none", {}, {}, {}},
        CommissionQueryCase{"every", commissionFilters("credit", "tenant_payment", 12, 1201, "2025-03-01", "2025-03-31"),
                            {{"entry_type", "credit"}, {"reference_type", "tenant_payment"}, {"property_id", "12"},
                             {"unit_id", "1201"}, {"date_from", "2025-03-01"}, {"date_to", "2025-03-31"}},
                            {{"entry_type", "credit"}, {"reference_type", "tenant_payment"}, {"property_id", "12"},
                             {"unit_id", "1201"}, {"date_from", "2025-03-01"}, {"date_to", "2025-03-31"}}},
        CommissionQueryCase{"emptyTextsLeftOutOfTheExport", commissionFilters("", "", std::nullopt, std::nullopt, "", ""),
                            {{"entry_type", ""}, {"reference_type", ""}, {"date_from", ""}, {"date_to", ""}},
                            {}},
        CommissionQueryCase{"oneEnd", commissionFilters(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "2025-03-01",
                                                        std::nullopt),
                            {{"date_from", "2025-03-01"}}, {{"date_from", "2025-03-01"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A slow page answer overtaken by a filter change is dropped; the ledger is loading until the latest ended.
TEST(AgentCommissionsController, OnlyTheLatestAnswerLands)
{
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    // Collects the rows at every change, so page 2 would be noticed even if it were replaced a
    // moment later.
    QStringList shown;
    QObject::connect(&c, &AgentCommissionsController::rowsChanged, &c,
                     [&] { shown << rowIds(c.commissions()).join(","); });
    // Set after the first load, so the delay slows only the requests made from here on.
    f.listDelay = 300;
    c.onPageChanged(2);
    ASSERT_TRUE(spinUntil([&] { return c.list()->state()->isBusy(); }));
    bool done = false;
    // The lambda takes its pointers as parameters and captures nothing. Parameters are copied into
    // the coroutine, whereas captures would live in the temporary lambda, which is gone while the
    // coroutine is still suspended.
    fireAndForget([](AgentCommissionsController* c, bool* done) -> QCoro::Task<void> {
        co_await c->onPropertyChanged(7);
        *done = true;
    }(&c, &done), "test");
    // After 100 ms the answers, delayed by 300 ms, are still out, so the ledger must report itself
    // busy.
    spinFor(100);
    EXPECT_TRUE(c.list()->state()->isBusy());
    ASSERT_TRUE(spinUntil([&] { return done; }, 8000));
    EXPECT_FALSE(c.list()->state()->isBusy());
    EXPECT_EQ(rowIds(c.commissions()), QStringList({"7001", "7002", "7003", "7004", "7005"}));
    // These ids are what page 2 would have shown; they must not appear at any moment, not just be
    // absent at the end.
    EXPECT_FALSE(shown.contains("6,7,8,9,10")) << shown.join("|").toStdString();
    // Changing the property goes back to page 1, although page 2 had been asked for just before.
    EXPECT_EQ(c.list()->state()->page(), 1);
    EXPECT_EQ(f.listRequests().last().queryValue("property_id"), QString("7"));
}

// The units of the property chosen last, whatever order the answers come in.
TEST(AgentCommissionsController, UnitsBelongToThePropertyChosenNow)
{
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    // Only the units of property 1 are slow, so the answer for property 12, chosen second, comes
    // in first.
    f.unitDelay["1"] = 400;
    bool first = false, second = false;
    auto choose = [](AgentCommissionsController* c, qint64 id, bool* done) -> QCoro::Task<void> {
        co_await c->onPropertyChanged(id);
        *done = true;
    };
    fireAndForget(choose(&c, 1, &first), "test");
    // The second choice has to wait until the first load of units is under way; otherwise the two
    // would not overlap and the test would prove nothing.
    ASSERT_TRUE(spinUntil([&] { return c.isLoadingUnits(); }));
    fireAndForget(choose(&c, 12, &second), "test");
    ASSERT_TRUE(spinUntil([&] { return first && second && !c.list()->state()->isBusy(); }, 8000));
    spinFor(450); // the first property's answer has come by now
    ASSERT_EQ(c.unitsForDropdown().size(), 1);
    // Unit 1201 belongs to property 12. Had the late answer been accepted, the units of property 1
    // would stand here.
    EXPECT_EQ(c.unitsForDropdown().first().value("id").toInt(), 1201);
    // The overtaken request must not leave the loading flag set either.
    EXPECT_FALSE(c.isLoadingUnits());
    runTask(c.onUnitChanged(1201));
    EXPECT_EQ(f.listRequests().last().query,
              (CommissionQ{{"page", "1"}, {"limit", "5"}, {"property_id", "12"}, {"unit_id", "1201"}}));
}

// A refusal without data keeps the rows; numbers sent as text are read; any failure is prefixed.
TEST(AgentCommissionsController, AnswersAndFailures)
{
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    // A 200 answer that says success is false and gives no message leads to the controller's own
    // wording, without the prefix used for failures.
    f.server.on("GET", kCommissionsPath, FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    runTask(c.refresh());
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("error").size() == 1; }));
    EXPECT_EQ(f.bridge.messages("error").last(), QString("Failed to fetch commissions"));
    EXPECT_EQ(rowIds(c.commissions()), QStringList({"1", "2", "3", "4", "5"}));

    // Here the server names the reason, which reaches the user behind the prefix. The rows on
    // screen stay as they were.
    f.server.on("GET", kCommissionsPath,
                FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Database down"})")));
    runTask(c.refresh());
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("error").size() == 2; }));
    EXPECT_EQ(f.bridge.messages("error").last(), QString("Error fetching commissions: Exception: Database down"));
    EXPECT_EQ(rowIds(c.commissions()), QStringList({"1", "2", "3", "4", "5"}));

    // The paging numbers arrive as text and must still be read as numbers. The page the server
    // reports is taken over, so the state ends on page 2 of 2 with a total of 6.
    f.server.on("GET", kCommissionsPath,
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":61}],)"
                                                      R"("pagination":{"page":"2","limit":"5","total":"6","totalPages":"2"}}})")));
    runTask(c.refresh());
    EXPECT_EQ(rowIds(c.commissions()), QStringList({"61"}));
    EXPECT_EQ(c.list()->state()->page(), 2);
    EXPECT_EQ(c.list()->state()->totalPages(), 2);
    EXPECT_EQ(c.total(), 6);
    // Still the two messages from before: the good answer added none.
    EXPECT_EQ(f.bridge.messages("error").size(), 2);
}

// A size chosen holds until a refresh; clearing the filters keeps the size and the property list.
TEST(AgentCommissionsController, SizesRefreshAndClearing)
{
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    // Requests are counted from here, since the first load has already made some.
    const int before = int(f.listRequests().size());
    // Five is the size already in force, so nothing may be sent. The short spin gives an unwanted
    // request time to appear before the count is compared.
    c.onPageSizeChanged(5);
    spinFor(50);
    EXPECT_EQ(int(f.listRequests().size()), before);
    c.onPageSizeChanged(20);
    // A new size makes exactly one request, and it starts again at page 1.
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) == before + 1 && !c.list()->state()->isBusy(); }));
    EXPECT_EQ(f.listRequests().last().query, (CommissionQ{{"page", "1"}, {"limit", "20"}}));
    runTask(c.setEntryType(QString("credit")));
    runTask(c.onPropertyChanged(12));
    EXPECT_TRUE(c.hasFiltersApplied());
    // Taken while filters are set, to show below that clearing them does not shorten the property
    // list.
    const int properties = int(c.propertiesForDropdown().size());
    runTask(c.clearFilters());
    EXPECT_FALSE(c.hasFiltersApplied());
    EXPECT_EQ(f.listRequests().last().query, (CommissionQ{{"page", "1"}, {"limit", "20"}}));
    EXPECT_EQ(int(c.propertiesForDropdown().size()), properties);
    // Units belong to a chosen property, so they go when the property filter is cleared.
    EXPECT_TRUE(c.unitsForDropdown().isEmpty());
    runTask(c.setEntryType(QString("debit")));
    runTask(c.refresh());
    // The refresh puts the size back from 20 to 5 but keeps the entry type, so it resets the
    // paging and not the filters.
    EXPECT_EQ(f.listRequests().last().query, (CommissionQ{{"page", "1"}, {"limit", "5"}, {"entry_type", "debit"}}));
    EXPECT_EQ(c.list()->state()->pageSize(), 5);
}

// One end of the range waits for the other; clearing either empties both with one request.
TEST(AgentCommissionsController, DatesLoadOnlyAsARangeOrWhenCleared)
{
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    const int before = int(f.listRequests().size());
    // The start date is stored and counts as a filter at once, yet no request goes out until the
    // end date completes the range.
    runTask(c.setStartDate("2025-03-01"));
    EXPECT_EQ(int(f.listRequests().size()), before);
    EXPECT_TRUE(c.hasFiltersApplied());
    runTask(c.setEndDate("2025-03-31"));
    ASSERT_EQ(int(f.listRequests().size()), before + 1);
    EXPECT_EQ(f.listRequests().last().query,
              (CommissionQ{{"page", "1"}, {"limit", "5"}, {"date_from", "2025-03-01"}, {"date_to", "2025-03-31"}}));
    runTask(c.clearDates());
    // Two dates are emptied, but the count rises by one and not by two.
    ASSERT_EQ(int(f.listRequests().size()), before + 2);
    EXPECT_EQ(f.listRequests().last().query, (CommissionQ{{"page", "1"}, {"limit", "5"}}));
}

// Filters with the lines the export dialog's summary is expected to give. The five lines come in a
// fixed order, and a filter that is not set still has its line with an "All ..." text.
struct CommissionSummaryCase {
    const char* name;
    CommissionFilters filters;
    QList<QPair<QString, QString>> lines;
};

class CommissionSummary : public ::testing::TestWithParam<CommissionSummaryCase> {};

TEST_P(CommissionSummary, NamesTheFiltersInForce)
{
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    const CommissionFilters filters = GetParam().filters;
    // The property goes through the controller's own call because that is how it learns the name;
    // storing the id alone would not exercise that step.
    if (filters.propertyId)
        runTask(c.onPropertyChanged(filters.propertyId));
    CommissionFilters rest = filters;
    rest.unitId = filters.unitId;
    // Puts the remaining filters in place in one go, which also allows a range with only one end,
    // as two of the cases need.
    c.list()->storeFilters(rest);
    EXPECT_EQ(c.exportSummary(), GetParam().lines);
}

// The date line has four forms: all dates, from a day, until a day, and one day to another.
// Property 99 is not known to the controller, so its line falls back to the id and reads "Property
// 99".
INSTANTIATE_TEST_SUITE_P(
    All, CommissionSummary,
    ::testing::Values(
        CommissionSummaryCase{"none", {}, {{"Entry Type", "All types"}, {"Reference Type", "All references"},
                                           {"Property", "All properties"}, {"Unit", "All units"}, {"Date Range", "All dates"}}},
        CommissionSummaryCase{"creditAndAProperty", commissionFilters("credit", std::nullopt, 12, std::nullopt, std::nullopt, std::nullopt),
                              {{"Entry Type", "credit"}, {"Reference Type", "All references"}, {"Property", "Kilimani Heights"},
                               {"Unit", "All units"}, {"Date Range", "All dates"}}},
        CommissionSummaryCase{"fromOneDay", commissionFilters(std::nullopt, "tenant_payment", std::nullopt, std::nullopt, "2025-03-01", std::nullopt),
                              {{"Entry Type", "All types"}, {"Reference Type", "tenant_payment"}, {"Property", "All properties"},
                               {"Unit", "All units"}, {"Date Range", "from 2025-03-01"}}},
        CommissionSummaryCase{"untilOneDay", commissionFilters(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "2025-03-31"),
                              {{"Entry Type", "All types"}, {"Reference Type", "All references"}, {"Property", "All properties"},
                               {"Unit", "All units"}, {"Date Range", "until 2025-03-31"}}},
        CommissionSummaryCase{"unknownProperty", commissionFilters(std::nullopt, std::nullopt, 99, std::nullopt, "2025-03-01", "2025-03-31"),
                              {{"Entry Type", "All types"}, {"Reference Type", "All references"}, {"Property", "Property 99"},
                               {"Unit", "All units"}, {"Date Range", "2025-03-01 to 2025-03-31"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A chosen property keeps its name after a search left it out of the pick-list.
TEST(AgentCommissionsController, AChosenPropertyKeepsItsName)
{
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    runTask(c.onPropertyChanged(12));
    // The unit is chosen by its id 1201 and appears in the summary by its label U12.
    runTask(c.onUnitChanged(1201));
    runTask(c.fetchPropertiesForDropdown(true, "zz")); // "Kilimani Heights" is not in this answer
    EXPECT_EQ(c.chosenPropertyName(), QString("Kilimani Heights"));
    // Positions 2 and 3 are the property and unit lines, after the entry and reference types.
    EXPECT_EQ(c.exportSummary().at(2), qMakePair(QString("Property"), QString("Kilimani Heights")));
    EXPECT_EQ(c.exportSummary().at(3), qMakePair(QString("Unit"), QString("U12")));
}

// One server answer to an export and what must come of it. Where savedAs is set it is a pattern
// for the file name and the error fields are not read; where it is null they give the expected
// title and text.
struct CommissionDownloadCase {
    const char* name;
    const char* format;
    FixtureResponse answer;
    const char* savedAs; // nullptr: nothing saved
    const char* errorTitle;
    const char* error;
};

class CommissionDownload : public ::testing::TestWithParam<CommissionDownloadCase> {};

TEST_P(CommissionDownload, SavesOrSaysWhy)
{
    const CommissionDownloadCase& p = GetParam();
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    QTemporaryDir dir;
    // The folder stands for the user's choice in the save dialog: with one set the file is written
    // there, and with none the save counts as cancelled.
    f.bridge.saveFolder = dir.path();
    f.server.on("GET", kCommissionsPath + "/export", p.answer);
    // The format is picked by its value from the controller's own list, so a case must use a value
    // that is offered there. One that is not would leave the format at its defaults, and the query
    // check at the end would fail.
    ExportFormat format;
    for (const ExportFormat& each : AgentCommissionsController::exportFormats())
        if (each.value == QLatin1String(p.format))
            format = each;
    const bool saved = runTask(c.downloadCommissions(format));
    EXPECT_EQ(saved, p.savedAs != nullptr);
    // The flag has to fall after a failure as well as after a success.
    EXPECT_FALSE(c.isExporting());
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    if (p.savedAs) {
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(QRegularExpression(p.savedAs).match(files.first()).hasMatch()) << files.first().toStdString();
        EXPECT_TRUE(f.bridge.messages("error").isEmpty());
    } else {
        // A failed download must not leave an empty or partial file behind.
        EXPECT_TRUE(files.isEmpty());
        ASSERT_EQ(f.bridge.messages("error").size(), 1);
        EXPECT_EQ(f.bridge.messages("error").first(), QString(p.error));
        // The bridge keeps messages of every kind in one list, so the others are skipped before
        // the title is compared.
        for (const auto& shown : f.bridge.shown) {
            if (shown.kind == "error") {
                EXPECT_EQ(shown.title, QString(p.errorTitle));
            }
        }
    }
    // Checked for failed downloads too, as the request is the same whatever the answer. No filters
    // are set, so only the two fixed parameters are expected.
    const RecordedRequest sent = f.requestsTo(kCommissionsPath + "/export").last();
    EXPECT_EQ(sent.query, (CommissionQ{{"download", "true"}, {"format", p.format}}));
}

// A successful download that carries just a type and a body. No file name is passed along, so the
// saved name has to come from the controller.
FixtureResponse commissionFile(const char* type, const QByteArray& body)
{
    return FixtureResponse::text(200, body, type);
}

// The Excel case is answered with a general binary type and must still end in .xlsx, so the
// extension follows the chosen format. A JSON error shows the server's message as it is, while an
// HTML page has none to show, and the status goes into the text instead: "Failed to download file
// (502)".
INSTANTIATE_TEST_SUITE_P(
    All, CommissionDownload,
    ::testing::Values(
        CommissionDownloadCase{"excelWithoutAName", "excel", commissionFile("application/octet-stream", "PK\x03\x04"),
                               "^agent_commissions.*\\.xlsx$", "", ""},
        CommissionDownloadCase{"csvWithoutAName", "csv", commissionFile("text/csv", "Date\r\n"), "^agent_commissions.*\\.csv$", "", ""},
        CommissionDownloadCase{"pdfWithoutAName", "pdf", commissionFile("application/pdf", "%PDF-1.4"), "^agent_commissions.*\\.pdf$", "", ""},
        CommissionDownloadCase{"serverMessage", "csv",
                               FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Export failed"})")), nullptr,
                               "Error", "Export failed"},
        CommissionDownloadCase{"htmlStatus", "csv", FixtureResponse::text(502, "<html>bad gateway</html>", "text/html"), nullptr,
                               "Error", "Failed to download file (502)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A cancelled save dialog shows nothing and is no error.
TEST(AgentCommissionsController, ACancelledSaveShowsNothing)
{
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    // Emptying the optional folder makes the bridge act as if the user had closed the save dialog.
    // The server's answer is a good one, so the cancelled save is the only reason for the false
    // result.
    f.bridge.saveFolder.reset();
    f.server.on("GET", kCommissionsPath + "/export", FixtureResponse::text(200, "Date\r\n", "text/csv"));
    EXPECT_FALSE(runTask(c.downloadCommissions(AgentCommissionsController::exportFormats().at(2))));
    EXPECT_FALSE(c.isExporting());
    EXPECT_TRUE(f.bridge.messages("error").isEmpty());
}

TEST(AgentCommissionsController, SignOutEmptiesIt)
{
    CommissionFixture f;
    AgentCommissionsController& c = f.settled();
    // A property and an entry type are set first, so that clear() has filters, units and rows to
    // remove.
    runTask(c.onPropertyChanged(12));
    runTask(c.setEntryType(QString("credit")));
    c.clear();
    EXPECT_TRUE(c.commissions().isEmpty());
    EXPECT_FALSE(c.hasFiltersApplied());
    EXPECT_TRUE(c.propertiesForDropdown().isEmpty());
    EXPECT_TRUE(c.unitsForDropdown().isEmpty());
    EXPECT_FALSE(c.chosenProperty().has_value());
    // The total becomes absent and not zero, which keeps a ledger that is not loaded apart from
    // one that is empty.
    EXPECT_FALSE(c.total().has_value());
}

} // namespace
