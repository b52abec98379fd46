#pragma once

#include "ui/list/accent_card_delegate.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_page_scaffold.h"

#include <QJsonObject>
#include <QString>
#include <functional>

class DepositsSectionBar;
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
// A register's column: the section bar over its scaffold (bound to `list`),
// the title with its total line, and the cards drawn by `card`.
struct Frame {
    DepositsSectionBar* bar;
    ListPageScaffold* page;
    PlainLabel* total;
};
struct Heading {
    QString title;
    QString titleName;
    QString totalName;
};
Frame frame(QWidget* owner, int section, const ListPageScaffold::Options& options, ColumnTableModel<QJsonObject>* model,
            PagedListBase* list, const Heading& heading, std::function<AccentCard(const QJsonObject&)> card);
// The strip's flat "Reset" in the primary colour.
QPushButton* resetButton(const QString& objectName);
// The wide header's filter strip (at most 620 px), kept to the right.
void setStrip(ListPageScaffold* page, QWidget* strip);
}
