#pragma once

#include "foundation/money/money.h"
#include "maintenance/models/maintenance_documents.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// Texts and colours of the maintenance request pages. Pure functions: the
// details page and its tests read them the same way.
namespace MaintenanceDisplay {

// Empty after trimming stays as is; else the value in words.
QString capitalize(const QString& text);
// "dd/MM/yyyy"; the timestamp's ISO text when it cannot be formatted.
QString formatDate(const QDateTime& at);
// "KSh 12,500.00"; none for an absent amount.
std::optional<QString> currencyOrNA(const std::optional<Money>& amount);
// "KSh 12,500.50"; "N/A" when absent.
QString compactCurrency(const std::optional<Money>& amount);
// "N/A", "OVERDUE" (due before `now`) or "On Track".
QString slaTrackText(const std::optional<QDateTime>& due, const QDateTime& now = QDateTime::currentDateTimeUtc());
// "In Progress" from "in_progress"; "N/A" when absent.
QString chipLabel(const std::optional<QString>& value);

// A chip's tones: background (shade 50), border (200), dot and text (800).
struct Tones {
    QColor background;
    QColor border;
    QColor text;
};
Tones statusChipTones(const std::optional<QString>& status);
Tones slaChipTones(const std::optional<QString>& slaStatus);
Tones priorityChipTones(const QString& priority);
// The narrow layout's status pill.
QColor statusAccentColor(const std::optional<QString>& status);
// The priority colour of every maintenance list and page.
QColor priorityColor(const std::optional<QString>& priority);

// The request list.
// "KSh 1,500.00" from the actual cost (0 included), else "Est: KSh 1,250.50", else "N/A".
QString listCostText(const std::optional<Money>& actualCost, const std::optional<Money>& costEstimate);
// The narrow card's cost: the actual cost, else the estimate, else "Cost pending".
QString cardCostText(const std::optional<Money>& actualCost, const std::optional<Money>& costEstimate);
// "In Progress" from "in_progress"; "Unknown" when absent.
QString cardStatusText(const std::optional<QString>& status);
// The card's status pill: completed green, in_progress blue, cancelled grey, pending or open orange, else blue-grey.
QColor cardStatusColor(const std::optional<QString>& status);

// Documents: the one link rule and image test of every portal.
using MaintenanceDocuments::documentUrl;
using MaintenanceDocuments::isImageDocument;
using MaintenanceDocuments::usableDocumentUrl;
// "1.5 KB", "1.0 MB"; "Unknown size" when absent or not a number.
QString sizeText(const QJsonValue& fileSize);
using MaintenanceDocuments::textOf;

} // namespace MaintenanceDisplay
