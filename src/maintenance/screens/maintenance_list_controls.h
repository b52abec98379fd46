#pragma once

#include "foundation/i18n/translations.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "ui/forms/single_choice_sheet.h"
#include "ui/list/filter_set.h"
#include "ui/list/register_bars.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class ListPageScaffold;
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
// A filter's options as values and translated labels (a trade's name is its own key).
QList<QPair<QString, QString>> optionTexts(const QList<MaintenanceController::Option>& options);
QList<QPair<QString, QString>> optionTexts(const QStringList& keys);

// A filter of a maintenance list over one member of its query: its key, translated, names it on the bar and
// titles its sheet; `allKey` words its "All" entry; a chip shows the chosen option's text.
template <class List, class Query>
FilterSet::Choice filterOf(List* list, std::optional<QString> Query::*member, const QString& key, const QString& allKey,
                           std::function<QList<QPair<QString, QString>>()> options)
{
    FilterSet::Choice c;
    c.key = key;
    c.label = c.barName = trKey(key);
    c.allText = trKey(allKey);
    c.options = options;
    c.chipText = [options](const QString& value) {
        for (const auto& [v, text] : options())
            if (v == value)
                return text;
        return value;
    };
    return FilterSet::ofQuery(list, member, c);
}

// A filter chip's sheet for one of a page's declared filters (the theme's dark flag, "All" first).
void showChoiceSheet(QWidget* context, const FilterSet::Choice& choice);

// The bars of a maintenance list on its frame: the two search fields (`searchName`, `searchName` +
// "Narrow") hinted by `hintKey` and emptied at once, the narrow one in the look below; "Search" over
// the wide one, the drop-downs at `widths` without a hint, the bar's Reset (`resetName`, `resetText`),
// the chips' translated "resetChip", and each chip opening `openChoice`. With `narrowAtOnce` each
// edit in the narrow field also searches at once.
RegisterBars* listBars(ListPageScaffold* page, FilterSet filters, const QString& searchName, const QString& hintKey,
                       QList<QPair<QString, int>> widths, const QString& resetName, const QString& resetText,
                       std::function<void(const FilterSet::Choice&)> openChoice, bool narrowAtOnce = false);

// The narrow search field: the hint only, filled, rounded outline (8), the primary colour when focused.
void buildInputDecoration(QLineEdit* field, const QString& hint, bool dark);

} // namespace MaintenanceListControls
