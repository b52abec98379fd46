/*
 * Checks the rules that turn dashboard data into chart input: which series is used, what replaces
 * an empty one, how points are labelled, and how the axis, bars and amounts are scaled. Most tests
 * are tables of cases fed to pure functions, with today's date passed in so that results do not
 * depend on the day of the run. The order under test is choose a series, fill it if empty, take
 * its maximum, derive the axis, then size the bars from the axis top.
 */
#include "dashboard/models/dashboard_chart_rules.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace DashboardCharts;

namespace {

// Shorthand for a point with only some fields set. A missing amount stays missing and does not
// become zero, which matters because the rules under test treat the two differently.
CollectionDataPoint point(std::optional<QString> date, std::optional<QString> label = std::nullopt,
                          std::optional<qint64> amount = std::nullopt, std::optional<qint64> total = std::nullopt)
{
    const auto whole = [](std::optional<qint64> n) { return n ? std::optional<Money>(Money::fromWhole(*n)) : std::nullopt; };
    CollectionDataPoint p;
    p.date = std::move(date);
    p.label = std::move(label);
    p.amount = whole(amount);
    p.totalAmount = whole(total);
    return p;
}

// With a maximum of 0 the floor alone sets the scale. The axis leaves headroom: 834 would fit
// under 1000 but already moves to step 500 and top 1500. In each case the top is a whole multiple
// of the step, such as 15000 from three steps of 5000.
TEST(DashboardChartRules, AxisScaleExamples)
{
    struct Case {
        double maximum, floor, step, top;
    } cases[] = {
        {0, collectionFloor, 200, 1000},    {834, collectionFloor, 500, 1500}, {12345, collectionFloor, 5000, 15000},
        {0, revenueFloor, 20, 100},         {84, revenueFloor, 50, 150},       {1200, revenueFloor, 500, 1500},
    };
    for (const Case& c : cases) {
        const Axis a = axisFor(c.maximum, c.floor);
        EXPECT_DOUBLE_EQ(a.step, c.step) << c.maximum;
        EXPECT_DOUBLE_EQ(a.top, c.top) << c.maximum;
    }
    EXPECT_DOUBLE_EQ(niceAxisInterval(0.5), 1); // r raised to 1
}

// Lists every day because 11, 12 and 13 take "th" while 21, 22, 23 and 31 follow their last digit.
TEST(DashboardChartRules, OrdinalsOneToThirtyOne)
{
    const QStringList expected{"1st",  "2nd",  "3rd",  "4th",  "5th",  "6th",  "7th",  "8th",  "9th",  "10th", "11th",
                               "12th", "13th", "14th", "15th", "16th", "17th", "18th", "19th", "20th", "21st", "22nd",
                               "23rd", "24th", "25th", "26th", "27th", "28th", "29th", "30th", "31st"};
    for (int day = 1; day <= 31; ++day)
        EXPECT_EQ(ordinalDay(day), expected.at(day - 1)) << day;
}

TEST(DashboardChartRules, LabelsByRangeAreEnglishWhateverTheLanguage)
{
    // A non-English default locale makes the test fail if day or month names are taken from it.
    QLocale::setDefault(QLocale(QLocale::Swahili, QLocale::Kenya));
    struct Case {
        CollectionDataPoint p;
        const char* range;
        const char* label;
    } cases[] = {
        {point("2025-03-07"), "this_month", "7th"},
        {point("2025-03-21T10:00:00Z"), "last_month", "21st"},
        {point("2025-01-15"), "this_year", "Jan"},
        {point("2024-12-01", "ignored"), "last_year", "Dec"},
        {point("2025-03-03", "Week 1"), "weekly", "Week 1"},
        {point("2025-03-03"), "weekly", "Mon"},
        {point("not a date", "2024"), "last_5_years", "2024"},
        {point("not a date"), "weekly", "not a date"},
        {point(std::nullopt), "weekly", "Day"},
        {point(QString()), "this_month", "Day"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatChartLabel(c.p, c.range), c.label) << c.range << " " << c.p.date.value_or("-").toStdString();
    // The unreadable first point is passed over and the caption comes from the next one.
    EXPECT_EQ(caption({point("x"), point("2025-03-07")}, "this_month"), "March");
    EXPECT_EQ(caption({point("2024-11-02")}, "last_year"), "2024");
    EXPECT_EQ(caption({point("2024-11-02")}, "weekly"), "");
    EXPECT_EQ(caption({point("nope")}, "this_year"), "");
    // The default locale is global to the process. The checks above are all EXPECTs, so this line
    // is reached even when one fails; an ASSERT there could leave Swahili set for later tests.
    QLocale::setDefault(QLocale::c());
}

TEST(DashboardChartRules, MobileAxisLabelsKeepOnlyTheFirstCharacterExceptDigitsOnly)
{
    struct Case {
        const char* label;
        bool mobile;
        const char* shown;
    } cases[] = {{"Mon", true, "M"},  {"Jan", true, "J"},   {"21st", true, "2"},   {"10th", true, "1"},
                 {"2024", true, "2024"}, {"Mon", false, "Mon"}, {"21st", false, "21st"}, {"", true, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(axisLabel(c.label, c.mobile), c.shown) << c.label;
}

// Month ranges follow the calendar, including leap years and the step from January back to
// December. Unknown ranges get 7, like the weekly one.
TEST(DashboardChartRules, FallbackCounts)
{
    struct Case {
        const char* range;
        QDate today;
        int count;
    } cases[] = {
        {"this_month", QDate(2024, 2, 10), 29}, {"this_month", QDate(2025, 2, 10), 28},
        {"last_month", QDate(2025, 1, 5), 31},  {"last_month", QDate(2024, 3, 5), 29},
        {"last_month", QDate(2025, 5, 5), 30},  {"this_year", QDate(2025, 5, 5), 12},
        {"last_year", QDate(2025, 5, 5), 12},   {"last_5_years", QDate(2025, 5, 5), 5},
        {"weekly", QDate(2025, 5, 5), 7},       {"something", QDate(2025, 5, 5), 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fallbackPointCount(c.range, c.today), c.count) << c.range;
}

// Generated points are days even for a year range: twelve of them run from 21 February to 4 March.
// That is why the first is labelled "Feb" although the range is a year.
TEST(DashboardChartRules, GeneratedPointsEndTodayOldestFirstWithZeroAmounts)
{
    const QDate today(2025, 3, 4);
    const QList<CollectionDataPoint> points = resolveWeeklyPoints(std::nullopt, "this_year", today);
    ASSERT_EQ(points.size(), 12);
    EXPECT_EQ(points.first().date, "2025-02-21");
    EXPECT_EQ(points.last().date, "2025-03-04");
    EXPECT_EQ(points.last().label, "Tue");
    for (const auto& p : points) {
        EXPECT_EQ(p.amount, Money());
        EXPECT_EQ(p.totalAmount, Money());
    }
    EXPECT_EQ(formatChartLabel(points.first(), "this_year"), "Feb");
    EXPECT_EQ(caption(points, "this_year"), "2025");
    const Axis a = axisFor(collectionMaximum(points).toDouble(), collectionFloor);
    EXPECT_EQ(a, (Axis{200, 1000}));
    // A series with points is kept whatever its length.
    const QList<CollectionDataPoint> two{point("2025-03-01"), point("2025-03-02")};
    EXPECT_EQ(resolveWeeklyPoints(two, "this_year", today), two);
}

// A series that is present but empty is not the same as a missing one. Only a missing series falls
// through to the next source; an empty one is chosen and then filled with generated points.
TEST(DashboardChartRules, SeriesChoice)
{
    CollectionTrend trend;
    trend.daily = QList<CollectionDataPoint>{point("2025-03-01", "d", 10)};
    trend.weekly = QList<CollectionDataPoint>{};
    // Weekly present but empty wins over daily, and then gets the generated points.
    ASSERT_TRUE(collectionSeries(trend).has_value());
    EXPECT_TRUE(collectionSeries(trend)->isEmpty());
    EXPECT_EQ(resolveWeeklyPoints(collectionSeries(trend), "weekly", QDate(2025, 3, 4)).size(), 7);
    trend.weekly.reset();
    EXPECT_EQ(collectionSeries(trend)->size(), 1);
    EXPECT_FALSE(collectionSeries(std::nullopt).has_value());

    // Revenue daily missing: the collections' weekly series.
    trend.weekly = QList<CollectionDataPoint>{point("2025-03-01", "w1", 5), point("2025-03-08", "w2", 6)};
    RevenueUpdates revenue;
    EXPECT_EQ(revenueSeries(revenue, trend), trend.weekly);
    EXPECT_EQ(revenueSeries(std::nullopt, trend), trend.weekly);
    // Now present but empty, so it wins over the two weekly points of the trend.
    revenue.daily = QList<CollectionDataPoint>{};
    EXPECT_EQ(revenueSeries(revenue, trend), revenue.daily);
}

// The maximum of 1200 gives an axis top of 1500, and 5 percent of that is 75, the height used for
// zero, negative and missing values. Real values such as 500 keep their own height.
TEST(DashboardChartRules, BarStubsAreFivePercentOfTheAxisTop)
{
    QList<CollectionDataPoint> points;
    for (qint64 v : {0, 0, 500, 0, 0, 1200, 0})
        points.append(point("2025-03-01", std::nullopt, std::nullopt, v));
    points[1].totalAmount.reset();
    points[1].amount = Money::fromWhole(-20); // negative or missing: still a stub
    const Axis a = axisFor(revenueMaximum(points).toDouble(), revenueFloor);
    EXPECT_EQ(a, (Axis{500, 1500}));
    EXPECT_EQ(barHeights(points, a.top), (QList<double>{75, 75, 500, 75, 75, 1200, 75}));
    EXPECT_EQ(barValue(point({}, {}, 300, std::nullopt)), Money::fromWhole(300));
    // The total takes precedence over the amount, even when it is smaller.
    EXPECT_EQ(barValue(point({}, {}, 300, 40)), Money::fromWhole(40));
}

// Plain numbers keep up to one decimal while currency is rounded to whole units, so 1500 is "1.5K"
// but "KSh 2K". Rounding can carry into the next unit: 999999 must read "1M", not "1000K".
TEST(DashboardChartRules, CompactNumbers)
{
    struct Case {
        double v;
        const char* number;
        const char* money;
    } cases[] = {
        {0, "0", "KSh 0"},           {200, "200", "KSh 200"},       {950, "950", "KSh 950"},
        {1000, "1K", "KSh 1K"},      {1500, "1.5K", "KSh 2K"},      {12345, "12.3K", "KSh 12K"},
        {15000, "15K", "KSh 15K"},   {1500000, "1.5M", "KSh 2M"},   {2000000, "2M", "KSh 2M"},
        {999999, "1M", "KSh 1M"},    {120000, "120K", "KSh 120K"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compactNumber(c.v), c.number) << c.v;
        EXPECT_EQ(compactCurrency(Money::of(c.v)), c.money) << c.v;
    }
}

// The same key can have different texts in different lists, so the list passed in matters. An
// unknown key shows the first option of that list.
TEST(DashboardChartRules, PillLabelsFallBackToTheFirstOption)
{
    EXPECT_EQ(labelForOption("weekly", collectionOptions()), "Weekly");
    EXPECT_EQ(labelForOption("weekly", revenueOptions()), "Last 7 Days");
    EXPECT_EQ(labelForOption("quarter", topPropertiesOptions()), "Last 90 Days");
    EXPECT_EQ(labelForOption("30d", activitiesOptions()), "Last 30 Days");
    EXPECT_EQ(labelForOption("bogus", collectionOptions()), "Weekly");
    EXPECT_EQ(labelForOption("bogus", activitiesOptions()), "Today");
}

} // namespace
