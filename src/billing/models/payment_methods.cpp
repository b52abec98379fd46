/*
 * Maps a payment's method to the colour family it is drawn in and to its display text, with a
 * fallback for an absent method in both.
 */
#include "billing/models/payment_methods.h"

#include "foundation/formatting/string_format.h"

#include <QList>
#include <QStringList>
#include <utility>

QString PaymentMethods::family(const std::optional<QString>& method)
{
    static const QList<std::pair<QStringList, QString>> families{
        {{"cash"}, "green"},           {{"bank_transfer", "bank"}, "blue"}, {{"paybill"}, "teal"},
        {{"mpesa_manual", "mobile_money"}, "orange"}, {{"check", "cheque"}, "purple"}, {{"adjustment"}, "brown"},
        {{"card"}, "indigo"},
    };
    // An absent method becomes an empty text, which no family lists, so it ends at grey.
    const QString m = method.value_or(QString()).toLower();
    for (const auto& [methods, name] : families)
        if (methods.contains(m))
            return name;
    return QStringLiteral("grey");
}

QString PaymentMethods::text(const std::optional<QString>& method)
{
    return method ? valueInWords(*method) : QStringLiteral("N/A");
}
