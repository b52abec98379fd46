#pragma once

#include "foundation/money/money.h"

#include <QString>
#include <optional>

// The checks form fields share. Each answers the message to show under the
// field, or an empty text when the value passes.
namespace FormRules {

// Empty text fails. Trimmed first unless `trim` is false (passwords are
// never trimmed: a blank is part of a password).
QString required(const QString& text, const QString& message, bool trim = true);
// More than `max` characters (after trimming unless `trim` is false) fails.
QString maxLength(const QString& text, int max, const QString& message, bool trim = true);

// A decimal amount as a person types it: an optional sign, digits, at most
// one point. "nan", "inf", exponents, grouping commas and blanks inside are
// not amounts. Blanks around it are ignored. With `commasIgnored` every ","
// is dropped first ("1,500.50" reads 1500.50); the rest of the rule stays.
// Held exactly, rounded half away from zero to cents; beyond the money
// bound it is no amount.
std::optional<Money> parseAmount(const QString& text, bool commasIgnored = false);

// The digits of an amount (as parseAmount reads them) too large for the money
// type: above every limit, rather than not an amount.
bool beyondMoney(const QString& text, bool commasIgnored = false);

struct AmountRules {
    QString requiredMessage = QStringLiteral("Amount is required");
    QString invalidMessage = QStringLiteral("Please enter a valid amount");
    bool allowNegative = false;
    bool allowZero = false;
    // Shown for zero or a negative amount the rules refuse; the invalid
    // message when empty.
    QString notPositiveMessage{};
    // The largest amount allowed: exactly it passes, one cent more fails.
    std::optional<Money> max;
    QString maxMessage{};
    // Every "," is dropped before the amount is read (grouping typed by hand).
    bool commasIgnored = false;
};
// Empty after trimming, not an amount, below the allowed range, above `max`
// (compared in cents, after rounding). Digits beyond the money bound are
// above any `max`.
QString amount(const QString& text, const AmountRules& rules);

} // namespace FormRules
