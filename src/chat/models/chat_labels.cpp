/*
 * Holds the text and display rules for chat, from role names and message times to file names,
 * sizes and column counts. The functions keep no state and mostly stand alone. The time functions
 * share one path: labelsTextOf() turns a JSON value into text where numbers are accepted,
 * parseTime() reads it as local time, and dayAndTime() words it relative to `now`. They differ
 * mainly in what a missing or unreadable value gives.
 */
#include "chat/models/chat_labels.h"

#include "foundation/formatting/date_utils.h"

#include <QLocale>
#include <QUrl>
#include <algorithm>
#include <iterator>

namespace ChatLabels {

// Only the first character is raised and the rest is lowered: "jOHN DOE" becomes "John doe". Blank
// text comes back untouched.
QString capitalise(const QString& text)
{
    if (text.trimmed().isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

QString roleLabel(const QString& userType)
{
    if (userType == QLatin1String("agent_staff"))
        return QStringLiteral("Staff");
    if (userType == QLatin1String("tenant"))
        return QStringLiteral("Tenant");
    if (userType == QLatin1String("landlord"))
        return QStringLiteral("Landlord");
    // An unlisted type is shown under its own name with the underscore kept, so "site_admin" gives
    // "Site_admin"; readerLabel() answers "User" for the same type.
    return userType.isEmpty() ? userType : userType.left(1).toUpper() + userType.mid(1).toLower();
}

QString readerLabel(const QString& userType)
{
    if (userType == QLatin1String("agent_staff"))
        return QStringLiteral("Staff");
    if (userType == QLatin1String("tenant"))
        return QStringLiteral("Tenant");
    if (userType == QLatin1String("landlord"))
        return QStringLiteral("Landlord");
    return QStringLiteral("User");
}

// Has no special names: "agent_staff" becomes "Agent staff" here, not "Staff" as in roleLabel().
QString memberTypeLabel(const QJsonValue& userType)
{
    const QString type = userType.isString() ? userType.toString() : QString();
    if (type.isEmpty())
        return QStringLiteral("User");
    QString spaced = type;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    return spaced.left(1).toUpper() + spaced.mid(1).toLower();
}

QString initialOf(const QString& name, const QString& fallback)
{
    return name.isEmpty() ? fallback : name.left(1).toUpper();
}

// Tries the form with milliseconds first, then the plain ISO one. The result is in local time
// because dayAndTime() compares calendar days; a UTC time near midnight could otherwise land on
// the wrong day.
std::optional<QDateTime> parseTime(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t.toLocalTime();
}

// Both times must be local. Calendar days count, not elapsed hours: at 00:10, a message from 23:50
// is already "Yesterday, 23:50". Month names stay English whatever the system language.
QString dayAndTime(const QDateTime& local, const QDateTime& now)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate day = local.date();
    const QDate today = now.date();
    if (day == today)
        return QStringLiteral("Today, ") + local.toString(QStringLiteral("HH:mm"));
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday, ") + local.toString(QStringLiteral("HH:mm"));
    return english.toString(local, QStringLiteral("dd MMM yyyy, HH:mm"));
}

namespace {
QString labelsTextOf(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return {};
}
} // namespace

// A message without a time is shown as sent now, while unreadable text is shown as it came.
// readTime() differs only in giving an empty text when there is no time.
QString bubbleTime(const QJsonValue& createdAt, const QDateTime& now)
{
    if (createdAt.isNull() || createdAt.isUndefined())
        return dayAndTime(now, now);
    const QString text = labelsTextOf(createdAt);
    const std::optional<QDateTime> t = parseTime(text);
    return t ? dayAndTime(*t, now) : text;
}

QString readTime(const QJsonValue& readAt, const QDateTime& now)
{
    if (readAt.isNull() || readAt.isUndefined())
        return {};
    const QString text = labelsTextOf(readAt);
    const std::optional<QDateTime> t = parseTime(text);
    return t ? dayAndTime(*t, now) : text;
}

QString mediaDate(const QJsonValue& createdAt)
{
    if (createdAt.isNull() || createdAt.isUndefined())
        return QStringLiteral("N/A");
    const QString text = labelsTextOf(createdAt);
    const std::optional<QDateTime> t = parseTime(text);
    if (!t)
        return text;
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(*t, QStringLiteral("dd MMM yyyy, HH:mm"));
}

QString joinedText(const QJsonValue& createdAt, const QDateTime& now)
{
    if (!createdAt.isString())
        return {};
    const std::optional<QDateTime> t = parseTime(createdAt.toString());
    if (!t)
        return {};
    QString text = DateUtils::formatLastSeenWhatsAppStyle(*t, now);
    // Depends on the wording of the last-seen text: without the exact words "last seen" in it,
    // nothing is replaced.
    text.replace(QStringLiteral("last seen"), QStringLiteral("joined"));
    return text;
}

// Keeps the end, where the extension is. A name of 20 characters is shown whole; one of 21 becomes
// "..." and its last 15, 18 in all.
QString BubbleFile::shownName() const { return name.size() > 20 ? QStringLiteral("...") + name.right(15) : name; }

QString BubbleFile::iconName() const
{
    // Audio and video are settled by kind. Images and other files go on to the extension, and an
    // unlisted one gets the plain file icon.
    switch (kind) {
    case Kind::Audio:
        return QStringLiteral("music");
    case Kind::Video:
        return QStringLiteral("player-play");
    case Kind::Image:
    case Kind::Other:
        break;
    }
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("file-type-pdf");
    if (extension == QLatin1String("doc") || extension == QLatin1String("docx"))
        return QStringLiteral("file-text");
    if (extension == QLatin1String("xls") || extension == QLatin1String("xlsx"))
        return QStringLiteral("table");
    return QStringLiteral("file");
}

BubbleFile bubbleFile(const QString& url, const QString& fileType)
{
    BubbleFile f;
    if (fileType == QLatin1String("image") || fileType.startsWith(QLatin1String("image/")))
        f.kind = BubbleFile::Kind::Image;
    else if (fileType == QLatin1String("video") || fileType.startsWith(QLatin1String("video/")))
        f.kind = BubbleFile::Kind::Video;
    else if (fileType == QLatin1String("audio"))
        f.kind = BubbleFile::Kind::Audio;
    // The kind is set before the URL is read, so an empty or invalid URL still returns it, with no
    // name filled in.
    const QUrl parsed(url, QUrl::TolerantMode);
    if (url.isEmpty() || !parsed.isValid())
        return f;
    const QStringList segments = parsed.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return f;
    QString name = segments.last();
    // path() leaves out the query, so a "?" found here was percent-encoded in the path.
    if (const qsizetype q = name.indexOf(QLatin1Char('?')); q >= 0)
        name = name.left(q);
    f.name = name.isEmpty() ? QStringLiteral("Attachment") : name;
    // "Report.PDF" gives the extension "pdf"; lower case is what iconName() compares with. A name
    // without a dot leaves it unset.
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0) {
        QString ext = name.mid(dot + 1).toLower();
        if (const qsizetype q = ext.indexOf(QLatin1Char('?')); q >= 0)
            ext = ext.left(q);
        f.extension = ext;
    }
    return f;
}

QString extractFileName(const QString& url)
{
    if (url.isEmpty())
        return QStringLiteral("Attachment");
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return QStringLiteral("Attachment");
    // The raw path keeps "%2F" in one segment; each segment is decoded on its own.
    const QStringList segments = parsed.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return QStringLiteral("Attachment");
    // Decoding comes after the split and before the replacements: "a%2Fb.pdf" stays one segment,
    // decodes to "a/b.pdf" and ends as "a_b.pdf".
    QString name = QUrl::fromPercentEncoding(segments.last().toUtf8());
    if (const qsizetype q = name.indexOf(QLatin1Char('?')); q >= 0)
        name = name.left(q);
    // A decoded segment never becomes a path.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("Attachment") : name;
}

// Matches parts of the type, so "application/pdf" gives "PDF". An unmatched type is shown in
// capitals, and a value that is not a string gives "UNKNOWN".
QString fileKindLabel(const QJsonValue& fileType)
{
    const QString type = fileType.isString() ? fileType.toString().toLower() : QStringLiteral("unknown");
    if (type.contains(QLatin1String("image")) || type.contains(QLatin1String("jpg")) || type.contains(QLatin1String("png")))
        return QStringLiteral("IMAGE");
    if (type.contains(QLatin1String("pdf")))
        return QStringLiteral("PDF");
    if (type.contains(QLatin1String("video")))
        return QStringLiteral("VIDEO");
    return type.toUpper();
}

bool previewsAsImage(const QString& url, const QString& fileType)
{
    if (fileType.startsWith(QLatin1String("image")))
        return true;
    const QString lower = url.toLower();
    for (const char* ext : {".jpg", ".jpeg", ".png", ".webp"})
        if (lower.contains(QLatin1String(ext)))
            return true;
    return false;
}

// 1536 passes 1024 once and gives "1.5 KB"; 1023 stays "1023.0 B". Sizes beyond the last unit are
// still counted in TB, and zero or negative ones give "0 B".
QString formatFileSize(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0 B");
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    const int last = int(std::size(kUnits)) - 1;
    // The unit whose power of 1024 the size reaches (counted, not by logarithm: no rounding at the edges).
    int i = 0;
    double unit = 1;
    while (i < last && double(bytes) >= unit * 1024) {
        unit *= 1024;
        ++i;
    }
    const double value = double(bytes) / unit;
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(kUnits[i]);
}

// The limits themselves belong to the smaller layout: 800 gives 5 columns, 801 gives 6.
int galleryColumns(int width)
{
    if (width > 800)
        return 6;
    if (width > 600)
        return 5;
    if (width > 400)
        return 4;
    return 3;
}

// "Spam" with the detail " ads " gives "Spam - ads"; a blank detail leaves the category alone,
// without the dash.
QString reportReason(const QString& category, const QString& detail)
{
    const QString d = detail.trimmed();
    return d.isEmpty() ? category : category + QStringLiteral(" - ") + d;
}

} // namespace ChatLabels
