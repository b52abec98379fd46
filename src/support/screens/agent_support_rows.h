#pragma once

#include "support/models/support_ticket.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/column_table_model.h"

// The queue's rows as table cells and narrow cards.
namespace AgentSupportRows {
using Model = ColumnTableModel<SupportTicketRow>;
// "Ticket", "Subject", "User Type", "Name", "Assigned To", "Type", "Status" (a chip), "Created" and the view button.
QList<Model::Column> columns();
inline constexpr int statusColumn = 6;
AccentCard card(const SupportTicketRow& row);
} // namespace AgentSupportRows
