#pragma once

#include "records/dashboard/dashboard_response.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The rules behind the dashboard's two charts and its range pills, free of
// widgets and of the clock: every rule that depends on the day takes "today".
// Month and weekday names are English whatever the interface language.
namespace DashboardCharts {

struct FilterOption {
    QString value; // sent to the back end
    QString label; // shown
};

const QList<FilterOption>& collectionOptions();
const QList<FilterOption>& revenueOptions();
const QList<FilterOption>& topPropertiesOptions();
const QList<FilterOption>& activitiesOptions();
// The label of `value`, or the first option's label when none matches.
QString labelForOption(const QString& value, const QList<FilterOption>& options);

bool isMonthRange(const QString& range);
bool isSingleYearRange(const QString& range);
int daysInMonth(int year, int month);
// Points generated when a series is missing or empty.
int fallbackPointCount(const QString& range, const QDate& today);
// A series with points as it is; otherwise one zero point per day for the
// fallback count of days ending today, oldest first.
QList<CollectionDataPoint> resolveWeeklyPoints(const std::optional<QList<CollectionDataPoint>>& series,
                                               const QString& range, const QDate& today);

// Collections: weekly when the record has it (even empty), else daily.
std::optional<QList<CollectionDataPoint>> collectionSeries(const std::optional<CollectionTrend>& trend);
// Revenue: its daily series when present, else the collections' weekly one.
std::optional<QList<CollectionDataPoint>> revenueSeries(const std::optional<RevenueUpdates>& revenue,
                                                        const std::optional<CollectionTrend>& trend);

QString ordinalDay(int day);
QString formatChartLabel(const CollectionDataPoint& point, const QString& range);
// The bottom axis text: on mobile the first character, except digits-only labels.
QString axisLabel(const QString& label, bool mobile);
// The month name or year under the chart, empty when there is none.
QString caption(const QList<CollectionDataPoint>& points, const QString& range);

struct Axis {
    double step = 0;
    double top = 0;
    bool operator==(const Axis&) const = default;
};
double niceAxisInterval(double t);
// The scale for a data maximum and the card's floor.
Axis axisFor(double maximum, double floor);
constexpr double collectionFloor = 1000;
constexpr double revenueFloor = 100;
Money collectionMaximum(const QList<CollectionDataPoint>& points);
// total_amount, else amount, else 0.
Money barValue(const CollectionDataPoint& point);
Money revenueMaximum(const QList<CollectionDataPoint>& points);
// The drawn heights: amounts above 0 as they are, others a stub of 5 % of the top.
QList<double> barHeights(const QList<CollectionDataPoint>& points, double axisTop);
// The bar drawn in the strong colour.
constexpr int highlightedBar = 4;

// The compact short form: 200, 1K, 1.5K, 15K, 1.5M (up to three significant digits).
QString compactNumber(double value);
// "KSh " and the compact form without decimals: KSh 950, KSh 12K, KSh 2M.
QString compactCurrency(const Money& value);
}
