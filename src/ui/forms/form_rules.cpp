#include "ui/forms/form_rules.h"

#include <QRegularExpression>
#include <cmath>

namespace FormRules {

QString required(const QString& text, const QString& message, bool trim)
{
    return (trim ? text.trimmed() : text).isEmpty() ? message : QString();
}

QString maxLength(const QString& text, int max, const QString& message, bool trim)
{
    return (trim ? text.trimmed() : text).size() > max ? message : QString();
}

std::optional<double> parseAmount(const QString& text, bool commasIgnored)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    QString t = text.trimmed();
    if (commasIgnored)
        t = t.remove(QLatin1Char(',')).trimmed();
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString amount(const QString& text, const AmountRules& rules)
{
    if (text.trimmed().isEmpty())
        return rules.requiredMessage;
    const std::optional<double> v = parseAmount(text, rules.commasIgnored);
    if (!v)
        return rules.invalidMessage;
    const bool refused = (*v < 0 && !rules.allowNegative) || (*v == 0 && !rules.allowZero);
    if (refused)
        return rules.notPositiveMessage.isEmpty() ? rules.invalidMessage : rules.notPositiveMessage;
    if (rules.max && *v > *rules.max)
        return rules.maxMessage.isEmpty() ? rules.invalidMessage : rules.maxMessage;
    return {};
}

} // namespace FormRules
