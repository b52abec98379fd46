/*
 * Turns the dashboard record and a range name into what the charts draw: points, labels, axis
 * scale, bar heights and short number texts. A series is picked first, filled with zero points
 * when it has none, then measured for its maximum, from which the axis is derived; the axis top in
 * turn sizes the stubs of empty bars. The functions keep no state besides constant tables and a
 * fixed locale, so the same input gives the same result.
 */
#include "dashboard/models/dashboard_chart_rules.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace DashboardCharts {

namespace {
const QLocale& englishNames()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

// A plain day or a full timestamp; the day as written in the text's own zone.
std::optional<QDate> parsedDay(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QDate day = QDate::fromString(*text, Qt::ISODate);
    if (day.isValid())
        return day;
    const QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (at.isValid())
        return at.date();
    return std::nullopt;
}

// Rounds to `digits` significant digits and drops trailing zeros.
QString significant(double v, int digits)
{
    // Zero is answered first because its logarithm is minus infinity and gives no digit count.
    if (v == 0)
        return QStringLiteral("0");
    // The number of digits before the point: 15.26 has 2, so with three digits asked for one
    // decimal is left and the text is "15.3".
    const int magnitude = int(std::floor(std::log10(std::fabs(v)))) + 1;
    const int decimals = std::max(0, digits - magnitude);
    QString s = QString::number(v, 'f', decimals);
    // Trailing zeros go only behind a decimal point; without this test "100" would shrink to "1".
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

// Divides by 1000 until the value fits a unit: 1234567 becomes 1.234567 after two steps and reads
// "1.23M". Beyond T there is no further unit, so the number itself grows.
QString compact(double value)
{
    static const char* units[] = {"", "K", "M", "B", "T"};
    double v = std::fabs(value);
    int unit = 0;
    while (v >= 1000 && unit < 4) {
        v /= 1000;
        ++unit;
    }
    QString text = significant(v, 3);
    // Rounding can reach 1000 after the loop has stopped: 999999 becomes 999.999, which rounds to
    // "1000". It then moves up a unit and reads "1M" instead of "1000K".
    if (text.toDouble() >= 1000 && unit < 4) {
        ++unit;
        text = significant(v / 1000, 3);
    }
    return (value < 0 ? QStringLiteral("-") : QString()) + text + QLatin1String(units[unit]);
}
} // namespace

const QList<FilterOption>& collectionOptions()
{
    static const QList<FilterOption> o{{"weekly", "Weekly"},       {"this_month", "This Month"},
                                       {"last_month", "Last Month"}, {"this_year", "This Year"},
                                       {"last_year", "Last Year"},   {"last_5_years", "Last 5 Years"}};
    return o;
}

const QList<FilterOption>& revenueOptions()
{
    static const QList<FilterOption> o{{"weekly", "Last 7 Days"},  {"this_month", "This Month"},
                                       {"last_month", "Last Month"}, {"this_year", "This Year"},
                                       {"last_year", "Last Year"},   {"last_5_years", "Last 5 Years"}};
    return o;
}

const QList<FilterOption>& topPropertiesOptions()
{
    static const QList<FilterOption> o{{"month", "This Month"}, {"quarter", "Last 90 Days"}, {"year", "This Year"}};
    return o;
}

const QList<FilterOption>& activitiesOptions()
{
    static const QList<FilterOption> o{{"today", "Today"}, {"7d", "Last 7 Days"}, {"30d", "Last 30 Days"}};
    return o;
}

QString labelForOption(const QString& value, const QList<FilterOption>& options)
{
    for (const FilterOption& o : options)
        if (o.value == value)
            return o.label;
    return options.isEmpty() ? QString() : options.first().label;
}

bool isMonthRange(const QString& range) { return range == u"this_month" || range == u"last_month"; }
bool isSingleYearRange(const QString& range) { return range == u"this_year" || range == u"last_year"; }

int daysInMonth(int year, int month)
{
    // The day before the first of the following month.
    const QDate first = month == 12 ? QDate(year + 1, 1, 1) : QDate(year, month + 1, 1);
    // Qt's calendar settles leap years: for February 2024 the day before 1 March is the 29th.
    return first.addDays(-1).day();
}

int fallbackPointCount(const QString& range, const QDate& today)
{
    if (range == u"this_month")
        return daysInMonth(today.year(), today.month());
    // In January the month before lies in the previous year, so December of that year is asked
    // for.
    if (range == u"last_month")
        return today.month() == 1 ? daysInMonth(today.year() - 1, 12) : daysInMonth(today.year(), today.month() - 1);
    if (isSingleYearRange(range))
        return 12;
    if (range == u"last_5_years")
        return 5;
    // Reached by "weekly" and by any range name not handled above.
    return 7;
}

QList<CollectionDataPoint> resolveWeeklyPoints(const std::optional<QList<CollectionDataPoint>>& series,
                                               const QString& range, const QDate& today)
{
    if (series && !series->isEmpty())
        return *series;
    const int n = fallbackPointCount(range, today);
    QList<CollectionDataPoint> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Counts back from today: with n = 7 and today 10 March, i = 0 gives 4 March and i = 6
        // gives 10 March.
        const QDate day = today.addDays(-(n - 1 - i));
        CollectionDataPoint p;
        p.date = day.toString(QStringLiteral("yyyy-MM-dd"));
        p.label = englishNames().toString(day, QStringLiteral("ddd"));
        p.amount = p.rentAmount = p.depositAmount = p.totalAmount = Money();
        out.append(p);
    }
    return out;
}

std::optional<QList<CollectionDataPoint>> collectionSeries(const std::optional<CollectionTrend>& trend)
{
    if (!trend)
        return std::nullopt;
    return trend->weekly ? trend->weekly : trend->daily;
}

std::optional<QList<CollectionDataPoint>> revenueSeries(const std::optional<RevenueUpdates>& revenue,
                                                        const std::optional<CollectionTrend>& trend)
{
    // A daily list that is present but empty wins as well. The fallback below takes the weekly
    // collections and does not look at the daily ones, unlike collectionSeries().
    if (revenue && revenue->daily)
        return revenue->daily;
    return trend ? trend->weekly : std::nullopt;
}

QString ordinalDay(int day)
{
    // 11, 12 and 13 take "th" despite their last digit, and so does 111; 21 falls through to the
    // switch and becomes "21st".
    const int lastTwo = day % 100;
    if (lastTwo >= 11 && lastTwo <= 13)
        return QString::number(day) + QStringLiteral("th");
    switch (day % 10) {
    case 1:
        return QString::number(day) + QStringLiteral("st");
    case 2:
        return QString::number(day) + QStringLiteral("nd");
    case 3:
        return QString::number(day) + QStringLiteral("rd");
    default:
        return QString::number(day) + QStringLiteral("th");
    }
}

// A readable date outranks the point's own label in month and year ranges. 2024-03-05 gives "5th"
// for this_month and "Mar" for this_year; for weekly the label is used, or "Tue" when it is empty.
// Without a readable date the order is label, raw date text, "Day".
QString formatChartLabel(const CollectionDataPoint& point, const QString& range)
{
    const QString label = point.label.value_or(QString());
    if (const std::optional<QDate> day = parsedDay(point.date)) {
        if (isMonthRange(range))
            return ordinalDay(day->day());
        if (isSingleYearRange(range))
            return englishNames().toString(*day, QStringLiteral("MMM"));
        return !label.isEmpty() ? label : englishNames().toString(*day, QStringLiteral("ddd"));
    }
    if (!label.isEmpty())
        return label;
    if (point.date && !point.date->isEmpty())
        return *point.date;
    return QStringLiteral("Day");
}

QString axisLabel(const QString& label, bool mobile)
{
    if (!mobile || label.isEmpty())
        return label;
    // "2024" stays whole, since its first digit alone would say nothing, while "Mar" becomes "M".
    const bool digitsOnly = std::all_of(label.begin(), label.end(), [](QChar c) { return c.isDigit(); });
    return digitsOnly ? label : label.left(1);
}

QString caption(const QList<CollectionDataPoint>& points, const QString& range)
{
    if (!isMonthRange(range) && !isSingleYearRange(range))
        return {};
    // The first point with a readable date decides for the whole chart; points without one are
    // skipped.
    for (const CollectionDataPoint& p : points) {
        if (const std::optional<QDate> day = parsedDay(p.date))
            return englishNames().toString(*day, isMonthRange(range) ? QStringLiteral("MMMM") : QStringLiteral("yyyy"));
    }
    return {};
}

// Rounds a fifth of t up to 1, 2, 5 or 10 times a power of ten. For t = 1200 the fifth is 240, p
// is 100 and f is 2.4, so the step is 500.
double niceAxisInterval(double t)
{
    double r = t / 5;
    // Keeps the logarithm away from zero and negative values, and the step at 1 or more.
    if (r < 1)
        r = 1;
    const double p = std::pow(10.0, std::floor(std::log(r) / std::log(10.0)));
    const double f = r / p;
    if (f <= 1)
        return p;
    if (f <= 2)
        return 2 * p;
    if (f <= 5)
        return 5 * p;
    return 10 * p;
}

Axis axisFor(double maximum, double floor)
{
    // A fifth of headroom above the largest value. A maximum of 1000 gives t = 1200 and step 500,
    // and the top is the next whole step, 1500. With no data and floor 1000 the step is 200 and
    // the top 1000.
    const double t = std::max(1.2 * maximum, floor);
    const double step = niceAxisInterval(t);
    return {step, std::max(step, std::ceil(t / step) * step)};
}

// Reads the amount alone, whereas revenueMaximum() measures barValue(), the same figure
// barHeights() draws. The result is never below zero, because the search starts there.
Money collectionMaximum(const QList<CollectionDataPoint>& points)
{
    Money m;
    for (const CollectionDataPoint& p : points)
        m = std::max(m, p.amount.value_or(Money()));
    return m;
}

Money barValue(const CollectionDataPoint& point)
{
    if (point.totalAmount)
        return *point.totalAmount;
    return point.amount.value_or(Money());
}

Money revenueMaximum(const QList<CollectionDataPoint>& points)
{
    Money m;
    for (const CollectionDataPoint& p : points)
        m = std::max(m, barValue(p));
    return m;
}

QList<double> barHeights(const QList<CollectionDataPoint>& points, double axisTop)
{
    QList<double> out;
    out.reserve(points.size());
    for (const CollectionDataPoint& p : points) {
        const Money v = barValue(p);
        // The stub keeps a zero or negative day visible: with a top of 1500 it is 75 high.
        out.append(v.isPositive() ? v.toDouble() : 0.05 * axisTop);
    }
    return out;
}

QString compactNumber(double value) { return compact(value); }

QString compactCurrency(const Money& value)
{
    // The compact form worked out on the cents: whole thousands, millions...
    // rounded half away from zero, moving up a unit when it rounds to 1000.
    static const char* units[] = {"", "K", "M", "B", "T"};
    // Integer cents avoid floating-point rounding. 1234567 cents stop at scale 100000, and
    // (1234567 + 50000) / 100000 gives 12, so the text is "KSh 12K".
    const qint64 cents = value.abs().cents();
    qint64 scale = 100;
    int unit = 0;
    while (cents >= 1000 * scale && unit < 4) {
        scale *= 1000;
        ++unit;
    }
    const auto rounded = [cents](qint64 by) { return (cents + by / 2) / by; };
    qint64 shown = rounded(scale);
    // 99995000 cents round to 1000 in thousands, so the scale moves up once more and the text is
    // "KSh 1M".
    if (shown >= 1000 && unit < 4) {
        scale *= 1000;
        ++unit;
        shown = rounded(scale);
    }
    return QStringLiteral("KSh ") + (value.isNegative() ? QStringLiteral("-") : QString()) + QString::number(shown) +
           QLatin1String(units[unit]);
}
}
