#pragma once

#include "ui/list/list_page_scaffold.h"

#include <QString>
#include <functional>

class PlainLabel;
class QComboBox;
class QPushButton;
class QWidget;
class SlideUpPanel;

// What the desk's three registers (deposits, transactions, refund requests)
// share around their scaffold.
namespace DepositsRegister {
// Refresh off, the section's icon over the empty text, the narrow filter
// sheet, the table from tablet widths, a loading row under a kept header,
// failures reported by the controller's dialogs.
ListPageScaffold::Options scaffoldOptions(int section, const QString& emptyTitle);
// The title over its "<n> total …" line in the scaffold's title row; answers the line.
PlainLabel* addHeading(ListPageScaffold* page, const QString& title, const QString& titleName, const QString& totalName);
// The strip's flat "Reset" in the primary colour.
QPushButton* resetButton(const QString& objectName);
// The wide header's filter strip (at most 620 px), kept to the right.
void setStrip(ListPageScaffold* page, QWidget* strip);
// The narrow filter sheet of the transactions and refund requests: "Filters"
// with "Clear All" (runs `clearAll`, then closes), the search and the one
// choice under their labels, and "Apply & Close". Named `prefix` +
// "FilterSheet", "SheetClearAll", "SheetApply" and "FilterPanel"; the page
// wires the two fields and opens the panel.
SlideUpPanel* filterSheet(const QString& prefix, QWidget* search, const QString& choiceLabel, QComboBox* choice,
                          std::function<void()> clearAll);
}
