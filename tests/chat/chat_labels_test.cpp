/*
 * Checks the chat's text helpers by plain calls, with no window, server or controller. Where a
 * result depends on the day, a fixed moment is passed in, so the tests give the same answer
 * whenever they run. Many cases sit on both sides of a limit, and others fix what absent, blank or
 * unreadable input turns into.
 */
#include "chat/models/chat_labels.h"

#include <QJsonValue>
#include <gtest/gtest.h>

using namespace ChatLabels;

TEST(ChatLabels, FileSizesUpToTerabytes)
{
    // Zero and below give a bare "0 B", while 1 already carries a decimal. Each unit is 1024 of
    // the one before: 1536 / 1024 = 1.5 KB, and the last case is 2^52 / 2^40 = 4096 TB.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {-5, "0 B"},
        {0, "0 B"},
        {1, "1.0 B"},
        {1023, "1023.0 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"}, // the unit is chosen before rounding
        {1048576, "1.0 MB"},
        {1073741824LL * 3, "3.0 GB"},
        {1099511627776LL * 2, "2.0 TB"},
        {1125899906842624LL, "1024.0 TB"}, // 1024^5: no unit past TB
        {1125899906842624LL * 4, "4096.0 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFileSize(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(ChatLabels, TimesByDay)
{
    // The calendar day decides, not the hours passed: 23:59 on the 9th is under sixteen hours
    // before this moment and still reads "Yesterday".
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 30));
    EXPECT_EQ(dayAndTime(QDateTime(QDate(2026, 3, 10), QTime(9, 5)), now), "Today, 09:05");
    EXPECT_EQ(dayAndTime(QDateTime(QDate(2026, 3, 9), QTime(23, 59)), now), "Yesterday, 23:59");
    EXPECT_EQ(dayAndTime(QDateTime(QDate(2026, 2, 1), QTime(8, 0)), now), "01 Feb 2026, 08:00");

    // A local time written as UTC; the helpers turn it back to local time, so 07:45 is expected in
    // any time zone.
    const QString iso = QDateTime(QDate(2026, 3, 9), QTime(7, 45)).toUTC().toString(Qt::ISODate);
    EXPECT_EQ(bubbleTime(QJsonValue(iso), now), "Yesterday, 07:45");
    EXPECT_EQ(bubbleTime(QJsonValue(QJsonValue::Null), now), "Today, 15:30") << "absent: the present moment";
    EXPECT_EQ(bubbleTime(QJsonValue("soon"), now), "soon") << "an unreadable time as sent";
    EXPECT_EQ(readTime(QJsonValue("whenever"), now), "whenever");
    // Absent values differ by helper: no read time gives an empty text, a media date "N/A", and a
    // bubble the present moment.
    EXPECT_EQ(readTime(QJsonValue(), now), "");
    EXPECT_EQ(mediaDate(QJsonValue()), "N/A");
    EXPECT_EQ(mediaDate(QJsonValue(QDateTime(QDate(2026, 1, 4), QTime(10, 0)).toUTC().toString(Qt::ISODate))),
              "04 Jan 2026, 10:00");
    EXPECT_TRUE(joinedText(QJsonValue(iso), now).startsWith("joined")) << joinedText(QJsonValue(iso), now).toStdString();
    EXPECT_EQ(joinedText(QJsonValue(), now), "");
}

TEST(ChatLabels, TypeLabelsAndLetters)
{
    EXPECT_EQ(capitalise("tENANT"), "Tenant");
    EXPECT_EQ(capitalise(""), "");
    // Blank text comes back untouched, not trimmed.
    EXPECT_EQ(capitalise("  "), "  ");
    EXPECT_EQ(roleLabel("agent_staff"), "Staff");
    EXPECT_EQ(roleLabel("landlord"), "Landlord");
    EXPECT_EQ(roleLabel("ADMIN"), "Admin");
    EXPECT_EQ(roleLabel(""), "");
    EXPECT_EQ(readerLabel("tenant"), "Tenant");
    // The reader labels do not know "admin", although roleLabel does. In the same way
    // "agent_staff" is "Staff" for a role but "Agent staff" for a member.
    EXPECT_EQ(readerLabel("admin"), "User");
    EXPECT_EQ(memberTypeLabel(QJsonValue("agent_staff")), "Agent staff");
    EXPECT_EQ(memberTypeLabel(QJsonValue()), "User");
    EXPECT_EQ(initialOf("grace"), "G");
    EXPECT_EQ(initialOf(""), "U");
}

TEST(ChatLabels, BubbleFiles)
{
    // Fifteen letters and ".pdf" make 19 characters, one below the longest name shown whole.
    const BubbleFile twenty = bubbleFile("https://s.example/a/abcdefghijklmno.pdf", "document");
    EXPECT_EQ(twenty.name.size(), 19);
    EXPECT_EQ(twenty.shownName(), twenty.name);
    EXPECT_EQ(bubbleFile("https://s.example/abcdefghijklmnop.pdf", "document").shownName(), "abcdefghijklmnop.pdf")
        << "20 characters stay whole";
    EXPECT_EQ(bubbleFile("https://s.example/abcdefghijklmnopq.pdf", "document").shownName(), "...ghijklmnopq.pdf")
        << "21 characters: the last 15";
    // The query is cut off and the case ignored before the extension is matched.
    EXPECT_EQ(bubbleFile("https://s.example/x/report.PDF?X-Sig=1", "document").iconName(), "file-type-pdf");
    EXPECT_EQ(bubbleFile("https://s.example/x/song.mp3", "audio/mpeg").kind, BubbleFile::Kind::Other)
        << "only the bare type \"audio\" is audio";
    EXPECT_EQ(bubbleFile("https://s.example/x/song.mp3", "audio").iconName(), "music");
    // This name has no extension, so the type decides; the sheet below has no type, so its
    // extension does.
    EXPECT_EQ(bubbleFile("https://s.example/x/clip", "video/mp4").iconName(), "player-play");
    EXPECT_EQ(bubbleFile("https://s.example/x/sheet.xlsx", "").iconName(), "table");
    EXPECT_EQ(bubbleFile("https://s.example", "").name, "Attachment");
}

TEST(ChatLabels, PreviewNamesAndKinds)
{
    // The signature query is dropped and %20 decoded. The last segment is cut out before decoding,
    // so an encoded slash cannot split the name; it comes out as an underscore.
    EXPECT_EQ(extractFileName("https://s.example/chat/abc%20file.pdf?X-Amz-Signature=zz"), "abc file.pdf");
    EXPECT_EQ(extractFileName("https://s.example"), "Attachment");
    EXPECT_EQ(extractFileName(""), "Attachment");
    EXPECT_EQ(extractFileName("https://s.example/x/..%2F..%2Fetc%2Fpasswd"), ".._.._etc_passwd") << "never a path";
    // "image/png" is labelled by the part before the slash, "application/pdf" by the part after
    // it.
    EXPECT_EQ(fileKindLabel(QJsonValue("image/png")), "IMAGE");
    EXPECT_EQ(fileKindLabel(QJsonValue("application/pdf")), "PDF");
    EXPECT_EQ(fileKindLabel(QJsonValue("video")), "VIDEO");
    EXPECT_EQ(fileKindLabel(QJsonValue("document")), "DOCUMENT");
    EXPECT_EQ(fileKindLabel(QJsonValue()), "UNKNOWN");
    EXPECT_TRUE(previewsAsImage("https://s.example/a.JPG", ""));
    EXPECT_FALSE(previewsAsImage("https://s.example/a.pdf", "document"));
}

TEST(ChatLabels, GalleryColumnsAndReportReason)
{
    // The upper limits are inclusive: 400 still has 3 columns and 401 has 4; the next steps come
    // after 600 and 800.
    const struct {
        int width;
        int columns;
    } cases[] = {{300, 3}, {400, 3}, {401, 4}, {600, 4}, {601, 5}, {800, 5}, {801, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(galleryColumns(c.width), c.columns) << c.width;
    // A detail of spaces alone counts as none, so no " - " is left hanging.
    EXPECT_EQ(reportReason("Spam", "  "), "Spam");
    EXPECT_EQ(reportReason("Harassment", " keeps calling "), "Harassment - keeps calling");
}
