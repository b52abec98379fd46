#pragma once

#include "ui/forms/single_choice_sheet.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPainter;
class QPointF;

// Controls the maintenance list pages share on narrow windows: the
// single-choice filter sheets, the priority dot and the search field's look.
namespace MaintenanceListControls {

// Opens the request list's sheet and returns at once; `onSelect` gets the row
// tapped (none for "All"); closing without a choice calls nothing.
void showSingleFilterSheet(QWidget* context, std::optional<QString> current, bool dark,
                           QList<SingleChoiceSheet::Option> options, std::function<void(std::optional<QString>)> onSelect,
                           QString title);
// The vendor directory's sheet: values of one kind per call (text, real or flag); an invalid value is "All".
void showSingleVendorFilterSheet(QWidget* context, QVariant current, bool dark, QList<SingleChoiceSheet::Option> options,
                                 std::function<void(QVariant)> onSelect, QString title);

// A filled circle in `color`: 9 px with a soft glow for "urgent" (any case), else 7 px.
QWidget* buildMobilePriorityDot(const std::optional<QString>& priority, const QColor& color);
// The same dot painted around `centre` (painted list cards).
void paintPriorityDot(QPainter& painter, const QPointF& centre, const std::optional<QString>& priority, const QColor& color);
int priorityDotDiameter(const std::optional<QString>& priority);
// The narrow search field: the hint only, filled, rounded outline (8), the primary colour when focused.
void buildInputDecoration(QLineEdit* field, const QString& hint, bool dark);

} // namespace MaintenanceListControls
