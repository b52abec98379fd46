#pragma once

#include "banking/models/banking_records.h"
#include "ui/list/painted_card_delegate.h"

#include <optional>

// The narrow cards of the account and reconciliation lists.
namespace BankingCards {
// Below 375 wide the buttons stack with their long labels; mobile boxes take the full width.
PaintedCardSpec accountCard(const BankAccount& account, std::optional<double> windowWidth);
PaintedCardSpec reconciliationCard(const ReconciliationRecord& record, std::optional<double> windowWidth);
} // namespace BankingCards
