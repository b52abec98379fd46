#pragma once

#include "foundation/money/money.h"
#include "reports/models/report_records.h"

#include <QDate>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <optional>

// What the overview and statement tabs show, worked out without widgets.
namespace ReportFigures {
// "KSh 1,234,568": whole shillings, grouped; a negative amount "-KSh 5".
QString money(const Money& amount);
// A count in plain digits, no grouping (1250).
QString count(std::optional<qint64> value);
// One decimal and "%" (87.5%, 0.0%).
QString percent(double value);
// occupied / (occupied + unoccupied) x 100; 0 when the two add up to nothing.
double occupancy(const std::optional<ReportSummary>& properties);
// The value axis's top: the largest amount x 1.25, or 100 when none is above 0.
double axisTop(const Money& collected, const Money& outstanding, const Money& maintenance);
// The ring's two slices: a count of 0 or less is drawn as 0.001.
QPair<double, double> ringValues(const std::optional<ReportSummary>& properties);
// An operations figure "Paid 3" split into its label and value ("Paid", "3");
// a plain figure keeps `label`.
QPair<QString, QString> splitFigure(const QString& label, const QString& figure);
}

// The statement's texts and rules.
namespace StatementText {
enum class Kind { Payment, Adjustment, Charge };
Kind kindOf(const LedgerEntry& entry);
// The amount shown: a charge above zero turns negative; the others as held.
Money displayedAmount(const LedgerEntry& entry);
// "-" when below zero, "KSh ", two decimals, no grouping: -KSh 1500.00.
QString money(const Money& value);
// "KSh " and the absolute value with two decimals (the dialog, after its "- ").
QString absoluteMoney(const Money& value);
// None or empty: none; the first character in capitals, the rest unchanged.
std::optional<QString> _capitalize(const std::optional<QString>& text);
// The type with blanks for "_", capitalised; "—" when empty.
QString typeLabel(const LedgerEntry& entry);
// REFERENCE TYPE in capitals or "—", " / ", the reference id or "—".
QString referenceText(const LedgerEntry& entry);
// dd/MM/yyyy of the entry's date, "N/A" without one.
QString entryDate(const LedgerEntry& entry);
// d/M/yyyy without leading zeros; "N/A" for none.
QString _formatDate(const std::optional<QDate>& date);
// "Period: " and the range: "All time" without dates, "from 5/3/2025" or
// "until 31/3/2025" for a half range, else "5/3/2025 to 31/3/2025".
QString periodText(const std::optional<QDate>& start, const std::optional<QDate>& end);
// Both days set and the range is not "a year ago to now" within a whole day at either end.
bool _isCustomDateRange(const std::optional<QDate>& start, const std::optional<QDate>& end, const QDateTime& now);
}
