#pragma once

#include "foundation/controller/register_controller.h"
#include "landlord_portal/models/settlement.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/list_page_scaffold.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QPushButton;

// How the landlord's settlement pages draw what both tabs and the details page share.
namespace SettlementLook {

// The list's chip colour of a status or entry type (SettlementText::listTone).
QColor listColour(const QString& status);
// That colour as a StatusChipDelegate value, on itself at 10 % opacity.
QVariant listChip(const QString& status);
// The details page's chip: fill, border and text colours.
struct ChipColours {
    QColor fill, border, text;
};
ChipColours detailChip(const std::optional<QString>& status);

// value, label of each option, for a FilterSet choice.
QList<QPair<QString, QString>> pairs(const QList<ChoiceOption>& options);
// The list frame both tabs share: Refresh (F5), the table with its pager and
// size chooser from 1025 px, cards that load more, the header kept over an
// empty table, the filters in a sheet below desktop widths.
ListPageScaffold::Options scaffoldOptions(const QString& title, const QString& emptyText);
void styleOutlined(QPushButton* button);
// An export dialog's "Search" line: the trimmed text, "None" when empty.
QString searchLine(const QString& search);

AccentCard settlementCard(const Settlement& s);
AccentCard ledgerCard(const QJsonObject& entry);

}
