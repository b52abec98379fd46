#include "foundation/formatting/string_format.h"

#include "foundation/i18n/translations.h"

#include <QStringList>

namespace StringFormatExtension {
QString trOrTitleCase(const QString& text)
{
    if (text.isEmpty())
        return text;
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

QString shortEmail(const QString& email)
{
    return email.size() > 30 ? email.left(27) + QStringLiteral("...") : email;
}
}
