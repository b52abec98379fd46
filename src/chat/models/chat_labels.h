#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

// The texts the chat screens make from row values: labels of user types,
// times, file names and sizes. Pure, so the bubble, the panels and the
// dialogs word a value alike and tests read the rules without widgets.
namespace ChatLabels {

// First character upper-cased, the rest lower-cased; an empty or blank text unchanged.
QString capitalise(const QString& text);
// A sender's role pill: "Staff", "Tenant", "Landlord", else capitalised ("" stays "").
QString roleLabel(const QString& userType);
// A reader of a message: "Staff", "Tenant", "Landlord", else "User".
QString readerLabel(const QString& userType);
// A member's type: "_" as a space, capitalised ("Agent staff"); "User" when absent or empty.
QString memberTypeLabel(const QJsonValue& userType);
// The first letter of a name in upper case, or `fallback` for an empty name.
QString initialOf(const QString& name, const QString& fallback = QStringLiteral("U"));

// An ISO-8601 text in local time; none when it does not parse.
std::optional<QDateTime> parseTime(const QString& text);
// "Today, HH:mm", "Yesterday, HH:mm" or "dd MMM yyyy, HH:mm" (English months).
QString dayAndTime(const QDateTime& local, const QDateTime& now);
// A bubble's time: created_at in the rule above, the present moment when
// absent, the text as sent when it is no ISO-8601 time.
QString bubbleTime(const QJsonValue& createdAt, const QDateTime& now = QDateTime::currentDateTime());
// A receipt's read time: "" when absent, the text as received when it does not parse.
QString readTime(const QJsonValue& readAt, const QDateTime& now = QDateTime::currentDateTime());
// A media row's date: "dd MMM yyyy, HH:mm", "N/A" when absent, the text as received when it does not parse.
QString mediaDate(const QJsonValue& createdAt);
// When a member joined, as the last-seen text with "joined" for "last seen"; "" when absent or unreadable.
QString joinedText(const QJsonValue& createdAt, const QDateTime& now = QDateTime::currentDateTime());

// A bubble's attachment as the address names it.
struct BubbleFile {
    enum class Kind { Image, Video, Audio, Other };
    Kind kind = Kind::Other;
    QString name = QStringLiteral("Attachment"); // the last path segment, cut at "?"
    QString extension{};                         // lower case, none without a "."
    QString shownName() const;                   // over 20 characters: "..." and the last 15
    QString iconName() const;                    // music, video, pdf, text document, table, or a plain file
};
BubbleFile bubbleFile(const QString& url, const QString& fileType);

// The preview's file name: the last path segment, percent-decoded, cut at
// the first "?"; "Attachment" without one.
QString extractFileName(const QString& url);
// The preview's kind label: "IMAGE", "PDF", "VIDEO", else the type in upper case ("UNKNOWN" when absent).
QString fileKindLabel(const QJsonValue& fileType);
// The preview shows the address as an image: the type begins with "image",
// or the address names a .jpg, .jpeg, .png or .webp file.
bool previewsAsImage(const QString& url, const QString& fileType);
// "0 B", "1.5 KB", ... "2.0 TB"; sizes past the terabyte stay in TB.
QString formatFileSize(qint64 bytes);
// The media grid's columns for the body's width: over 800 six, over 600 five, over 400 four, else three.
int galleryColumns(int width);
// The report's reason: the category alone, or the category, " - " and the trimmed detail.
QString reportReason(const QString& category, const QString& detail);

} // namespace ChatLabels
