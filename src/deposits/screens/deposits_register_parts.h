#pragma once

#include "ui/list/list_page_scaffold.h"

#include <QString>

class PlainLabel;
class QPushButton;
class QWidget;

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
}
