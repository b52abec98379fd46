/*
 * Parses and cleans file names by scanning their characters. fromContentDisposition() splits the
 * header with parameters(), decodes extended values with decodeExtended() and passes its
 * candidates through sanitize() before returning one. timestamped() builds on splitExtension() so
 * that the extension stays at the end. Unusable input gives an empty text, nullopt or a fallback
 * instead of an exception.
 */
#include "foundation/downloads/download_names.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace {
// Splits "type; a=b; c=\"d;e\"" into lower-cased names and raw values,
// honouring quoted strings and their backslash escapes.
QList<QPair<QString, QString>> parameters(const QString& header)
{
    QList<QPair<QString, QString>> out;
    const int n = int(header.size());
    // What precedes the first ";" is the disposition type, such as "attachment"; a header without
    // ";" therefore has no parameters.
    int i = header.indexOf(QLatin1Char(';'));
    if (i < 0)
        return out;
    ++i;
    while (i < n) {
        while (i < n && (header[i].isSpace() || header[i] == QLatin1Char(';')))
            ++i;
        int nameStart = i;
        while (i < n && header[i] != QLatin1Char('=') && header[i] != QLatin1Char(';'))
            ++i;
        const QString name = header.mid(nameStart, i - nameStart).trimmed().toLower();
        if (i >= n || header[i] == QLatin1Char(';')) {
            // A word without "=" is dropped. The index still stands on the ";", which the next
            // round's skipping loop steps over.
            continue;
        }
        ++i; // '='
        while (i < n && header[i].isSpace())
            ++i;
        QString value;
        if (i < n && header[i] == QLatin1Char('"')) {
            ++i;
            while (i < n && header[i] != QLatin1Char('"')) {
                // Moves on to the escaped character, which is then taken as it is, so an escaped
                // quote does not end the value. A backslash at the very end of the header is kept.
                if (header[i] == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += header[i];
                ++i;
            }
            if (i < n)
                ++i; // closing quote
            while (i < n && header[i] != QLatin1Char(';'))
                ++i;
        } else {
            const int start = i;
            while (i < n && header[i] != QLatin1Char(';'))
                ++i;
            value = header.mid(start, i - start).trimmed();
        }
        if (!name.isEmpty())
            out.append({name, value});
    }
    return out;
}

// charset'language'percent-encoded
std::optional<QString> decodeExtended(const QString& value)
{
    // Only the first two apostrophes separate; later ones belong to the name. "UTF-8'en'a%20b.pdf"
    // gives the charset "utf-8" and the text "a b.pdf", and the language is ignored.
    const int first = value.indexOf(QLatin1Char('\''));
    const int second = first < 0 ? -1 : value.indexOf(QLatin1Char('\''), first + 1);
    if (second < 0)
        return std::nullopt;
    const QString charset = value.left(first).trimmed().toLower();
    const QString encoded = value.mid(second + 1);
    // A "%" not followed by two hex digits is no percent escape: the value cannot be read.
    static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (encoded.contains(badEscape))
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toLatin1());
    if (charset == QLatin1String("utf-8") || charset.isEmpty()) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(bytes);
        // Malformed UTF-8 rejects the whole value, which lets the caller fall back to the plain
        // "filename".
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    if (charset == QLatin1String("iso-8859-1"))
        return QString::fromLatin1(bytes);
    return std::nullopt;
}
}

namespace DownloadNames {

std::optional<QString> fromContentDisposition(const QString& header)
{
    const auto params = parameters(header);
    // Held back until the loop ends, because a usable "filename*" wins even when it comes later.
    // Of several plain names the first counts.
    std::optional<QString> plain;
    for (const auto& [name, value] : params) {
        if (name == QLatin1String("filename*")) {
            if (auto decoded = decodeExtended(value)) {
                const QString clean = sanitize(*decoded);
                if (!clean.isEmpty())
                    return clean;
            }
        } else if (name == QLatin1String("filename") && !plain) {
            plain = value;
        }
    }
    if (plain) {
        const QString clean = sanitize(*plain);
        if (!clean.isEmpty())
            return clean;
    }
    return std::nullopt;
}

QString sanitize(const QString& name)
{
    QString base = name;
    // The later of the two separators decides, so a path mixing both is cut correctly; -1 means
    // that neither occurs.
    const int cut = int(std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\'))));
    if (cut >= 0)
        base = base.mid(cut + 1);
    // Control characters, and format ones (U+202E turns "gpj.exe" into what
    // reads "exe.jpg", U+200B hides in a name), never reach a suggested name.
    QList<char32_t> kept;
    // Goes by whole code points: a format character above U+FFFF is two surrogates in UTF-16, and
    // neither half has the format category.
    for (char32_t c : base.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || c == 0x7f)
            continue;
        kept.append(c);
    }
    QString out = QString::fromUcs4(kept.constData(), kept.size());
    // One replacement only halves a run, hence the loop: "a....b" becomes "a..b", then "a.b". It
    // must follow the filter above, since removing a hidden character can bring two dots together.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    // Dots and blanks are skipped in one loop because they can alternate: ". .x" becomes "x".
    int lead = 0;
    while (lead < out.size() && (out[lead] == QLatin1Char('.') || out[lead].isSpace()))
        ++lead;
    out = out.mid(lead).trimmed();
    return out;
}

QString sanitizeOr(const QString& name, const QString& fallback)
{
    const QString clean = sanitize(name);
    return clean.isEmpty() ? fallback : clean;
}

QString fileBaseName(const QString& text)
{
    QString out = text;
    // Replaces per UTF-16 unit, so the length stays the same: "INV/24" becomes "INV_24", and a
    // character above U+FFFF becomes two underscores.
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!kept)
            c = QLatin1Char('_');
    }
    return out.isEmpty() ? QStringLiteral("download") : out;
}

SplitName splitExtension(const QString& name)
{
    // "a.tar.gz" splits into "a.tar" and ".gz"; "report." stays whole; ".env" has an empty base.
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot < 0 || dot == name.size() - 1)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

QString timestamped(const QString& name, qint64 msecsSinceEpoch)
{
    const SplitName parts = splitExtension(name);
    // "a.pdf" at 1000 becomes "a-1000.pdf".
    return parts.base + QLatin1Char('-') + QString::number(msecsSinceEpoch) + parts.extension;
}

QString timestamped(const QString& name)
{
    return timestamped(name, QDateTime::currentMSecsSinceEpoch());
}

}
