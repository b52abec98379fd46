#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

class ExportFlow;
class QAction;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// The pieces of the agency list pages' filter bars and rows (landlords, staff).
namespace FilterWidgets {
// The label in small bold grey text above the field, 6 apart; the field
// takes the label as its accessible name.
QWidget* labelledField(const QString& label, QWidget* field);
// A wide filter strip (`name`): each field under its label, sharing the width,
// then the `trailing` controls (a download, a reset), all on the strip's foot.
QWidget* labelledStrip(const QString& name, const QList<QPair<QString, QWidget*>>& fields, const QList<QWidget*>& trailing,
                       int spacing = 12);
// A page-size drop-down of `sizes` (named `objectName`, "Rows" to assistive
// tools) showing `current`; a size the user picks goes to `choose`.
QComboBox* pageSizeBox(const QString& objectName, const QList<int>& sizes, int current, std::function<void(int)> choose);
// Shows `size` in such a box again (its first size for one it does not offer).
void showPageSize(QComboBox* box, int size);
// A filter bar named `objectName` of labelled fields in one row (12 px apart,
// aligned at their bottoms, no margins); `row` (when given) is its layout,
// for controls of the page's own after them.
QWidget* labelledRow(const QString& objectName, const QList<QPair<QString, QWidget*>>& fields, QHBoxLayout** row = nullptr);
// Gives a filter bar's line edit or pick-list the theme's field height at
// `width` (none: the width stays free), with the side padding only, so its
// text and placeholder show whole.
void fitBarField(QWidget* field, int width = -1);
// The dense, filled, rounded input frame of the desktop filter fields.
QString desktopInputStyle(bool dark);
// The status chip: green for "active" in any case, red for anything else.
QColor statusChipColor(const std::optional<QString>& status);
// The status in capitals, "N/A" when absent.
QString statusChipText(const std::optional<QString>& status);
// An outlined rounded chip with an optional leading icon and, as a drop-down,
// a down arrow after the label. Its text is its accessible name.
QPushButton* filterChip(bool dark, const QString& label, bool dropDown = false, const QString& icon = QString());
// Sets a chip's label, keeping its accessible name in step.
void setChipLabel(QPushButton* chip, const QString& label);
// A clear icon at the end of a search field, shown while it has text
// ("searchClearAction", "Clear"): a press empties the field and then runs
// `cleared`. Unlike the field's own clear button it raises no textEdited, so
// deleting the text by hand stays an ordinary edit.
QAction* clearIcon(QLineEdit* field, std::function<void()> cleared);
// An active filter's chip: tinted pill, optional icon, its text (`name` + "Text") and an "x" (`name` + "Remove",
// "Remove " + text) that runs `remove`.
QWidget* removableChip(const QString& name, const QString& text, const QColor& color, const QString& icon,
                       std::function<void()> remove);
// How large a filters button is drawn, and its dot's name (empty: the button's + "Dot").
struct FiltersButtonLook {
    int size = 40;
    int icon = 20;
    int radius = 8;
    QString dotName{};
};
// A narrow bar's "Filters" button (`name`) with an orange dot at its top right.
QToolButton* filtersButton(const QString& name, QWidget** dot, const FiltersButtonLook& look = {});
// The button filled in the theme's primary colour with a white icon and its dot while `active` (its
// "marked" property), else outlined.
void setFiltersActive(QToolButton* button, QWidget* dot, bool active);
// A bar's 40 px "Refresh" button (`name`) and the spinner (`spinnerName`) shown in its place while loading.
QToolButton* refreshButton(const QString& name, const QString& spinnerName, QWidget** spinner);
// A filled 40 px "Download" button: a white spinner stands in for its icon, and it takes no presses, while `busy`.
QPushButton* downloadButton(const QString& name);
// A bar's filled 40 px command (`name`) in the theme's primary colour, its
// text as its accessible name, with a white `icon` before it when one is given.
QPushButton* commandButton(const QString& name, const QString& text, const QString& icon = QString());
// A bar's flat 40 px text command (`name`) in bold `colour`, with an `icon`
// in that colour before it when one is given and `padding` px at its sides.
QPushButton* linkButton(const QString& name, const QString& text, const QColor& colour, const QString& icon = QString(),
                        int padding = 0);
void setDownloading(QPushButton* button, bool busy);
// `control` takes presses only while `flow` runs no export (one export at a time).
void restWhileExporting(QWidget* control, ExportFlow* flow);
// The same for any filled command: while busy it rests and a small white
// spinner named `busyName` takes the place of its `icon`.
void setBusy(QPushButton* button, bool busy, const QString& icon, const QString& busyName);
}
