/*
 * Words server values for display. Both wording functions ask the translation tables first and
 * re-case the letters of the value only when nothing is found there; valueInWords also tries a
 * table of fixed names and leaves alone texts that already read as words. The order matters, since
 * a translation overrides a fixed name and a fixed name overrides re-casing.
 */
#include "foundation/formatting/string_format.h"

#include "foundation/i18n/translations.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace StringFormatExtension {
QString trOrTitleCase(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A result equal to the key counts as no translation, so an entry translated to its own key is
    // re-cased as well.
    const QString translated = trKey(text);
    if (translated != text)
        return translated;
    QStringList parts = text.split(QLatin1Char('_'));
    for (QString& part : parts) {
        if (!part.isEmpty())
            part = part.left(1).toUpper() + part.mid(1).toLower();
    }
    return parts.join(QLatin1Char(' '));
}

namespace {
// Values whose words are not their letters: brand names and abbreviations.
const QHash<QString, QString>& ownNames()
{
    // Keys must be in lower case, because valueInWords looks them up with the lowered value.
    static const QHash<QString, QString> names{
        {QStringLiteral("mpesa"), QStringLiteral("M-Pesa")},
        {QStringLiteral("m_pesa"), QStringLiteral("M-Pesa")},
        {QStringLiteral("mpesa_manual"), QStringLiteral("M-Pesa (manual)")},
        {QStringLiteral("mpesa_paybill"), QStringLiteral("M-Pesa Paybill")},
        {QStringLiteral("mpesa_till"), QStringLiteral("M-Pesa Till")},
        {QStringLiteral("mpesa_stk"), QStringLiteral("M-Pesa")},
        {QStringLiteral("sms"), QStringLiteral("SMS")},
        {QStringLiteral("email"), QStringLiteral("Email")},
        {QStringLiteral("eft"), QStringLiteral("EFT")},
        {QStringLiteral("rtgs"), QStringLiteral("RTGS")},
        {QStringLiteral("pdf"), QStringLiteral("PDF")},
        {QStringLiteral("csv"), QStringLiteral("CSV")},
        {QStringLiteral("vat"), QStringLiteral("VAT")},
    };
    return names;
}
}

QString valueInWords(const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return v;
    const QString lower = v.toLower();
    // The spelling as sent is tried before the lowered one, so a key that exists in both cases
    // keeps its own label.
    for (const QString& key : {v, lower}) {
        const QString translated = trKey(key);
        if (translated != key)
            return translated;
    }
    if (const auto own = ownNames().constFind(lower); own != ownNames().cend())
        return *own;
    // Push messages go by their channel's name.
    if (lower == QLatin1String("fcm") || lower == QLatin1String("push"))
        return trKey(QStringLiteral("push_short"));
    // Already words (words in mixed case, no underscores), or no value at all ("N/A", "3 units").
    static const QRegularExpression valueShape(QStringLiteral("^[A-Za-z][A-Za-z0-9_ -]*$"));
    // "General Repairs" passes as words; "IN REVIEW" and "in review" do not, being all one case,
    // and both become "In Review".
    const bool inWords = v.contains(QLatin1Char(' ')) && !v.contains(QLatin1Char('_')) && v != lower && v != v.toUpper();
    if (!valueShape.match(v).hasMatch() || inWords)
        return v;
    // Hyphens are no gap, so "walk-in" becomes "Walk-in". Empty parts are skipped, which
    // guarantees that word[0] below exists.
    static const QRegularExpression gaps(QStringLiteral("[_\\s]+"));
    QStringList words = lower.split(gaps, Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word.at(0).toUpper();
    return words.join(QLatin1Char(' '));
}

QString shortEmail(const QString& email)
{
    // 27 characters and three dots make exactly the limit of 30.
    return email.size() > 30 ? email.left(27) + QStringLiteral("...") : email;
}
}
