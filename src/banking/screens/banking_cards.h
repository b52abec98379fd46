#pragma once

#include "banking/models/banking_records.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/painted_card_delegate.h"

#include <optional>

// The narrow cards of the account and reconciliation lists, and the frame of every banking section.
namespace BankingCards {
// The section's list frame bound to `list`, filling `section`; below the
// tablet width the page's own app bar shows the title.
ListPageScaffold* frame(QWidget* section, ListPageScaffold::Options options, ColumnModelBase* model, PagedListBase* list);
// Below 375 wide the buttons stack with their long labels; mobile boxes take the full width.
PaintedCardSpec accountCard(const BankAccount& account, std::optional<double> windowWidth);
PaintedCardSpec reconciliationCard(const ReconciliationRecord& record, std::optional<double> windowWidth);
} // namespace BankingCards
