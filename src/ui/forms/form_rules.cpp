/*
 * Checks the text of form fields and returns the message to show, or an empty string on a pass;
 * amount() tests in a fixed order, so one message reports the first failure.
 */
#include "ui/forms/form_rules.h"

#include <QRegularExpression>

namespace FormRules {

QString required(const QString& text, const QString& message, bool trim)
{
    return (trim ? text.trimmed() : text).isEmpty() ? message : QString();
}

QString maxLength(const QString& text, int max, const QString& message, bool trim)
{
    return (trim ? text.trimmed() : text).size() > max ? message : QString();
}

std::optional<Money> parseAmount(const QString& text, bool commasIgnored)
{
    return Money::readText(text, commasIgnored);
}

bool beyondMoney(const QString& text, bool commasIgnored)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    QString t = text.trimmed();
    if (commasIgnored)
        t = t.remove(QLatin1Char(',')).trimmed();
    return pattern.match(t).hasMatch() && !Money::readText(t);
}

QString amount(const QString& text, const AmountRules& rules)
{
    if (text.trimmed().isEmpty())
        return rules.requiredMessage;
    const std::optional<Money> v = parseAmount(text, rules.commasIgnored);
    if (!v) {
        // Digits too large for Money count as above the limit and get the max message; a huge
        // negative, or rules without a max, end in the invalid message.
        if (beyondMoney(text, rules.commasIgnored) && !text.trimmed().startsWith(QLatin1Char('-')) && rules.max)
            return rules.maxMessage.isEmpty() ? rules.invalidMessage : rules.maxMessage;
        return rules.invalidMessage;
    }
    // Tested after rounding to cents, so a text such as 0.004 is zero here and is refused unless
    // allowZero is set.
    const bool refused = (v->isNegative() && !rules.allowNegative) || (v->isZero() && !rules.allowZero);
    if (refused)
        return rules.notPositiveMessage.isEmpty() ? rules.invalidMessage : rules.notPositiveMessage;
    if (rules.max && *v > *rules.max)
        return rules.maxMessage.isEmpty() ? rules.invalidMessage : rules.maxMessage;
    return {};
}

} // namespace FormRules
