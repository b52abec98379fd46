/*
 * Tests how a download gets its name and reaches disk. The first three tests feed tables of input
 * and expected output to the pure name functions: header parsing, cleaning and time stamping. The
 * later ones run the whole download against a bridge that plays the user at the save dialog, then
 * compare what was asked, written, logged and shown. They cover a chosen path, a cancelled dialog
 * and a path that can't be written, and they share the directory from testDataDir().
 */
#include "foundation/app_exception.h"
#include "foundation/downloads/download_bytes_helper.h"
#include "foundation/downloads/download_names.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Answers the save dialog with a path of the test's choosing.
class SavingBridge : public RecordingUiBridge {
public:
    // Holds the user's reply: a path means the dialog was accepted, nullopt that it was cancelled.
    // It must be set before the download runs.
    std::optional<QString> answer;
    QString askedTitle, askedName, askedFilter;
    QCoro::Task<std::optional<QString>> getSaveFileName(QString title, QString suggestedName, QString filter) override
    {
        askedTitle = title;
        askedName = suggestedName;
        askedFilter = filter;
        co_return answer;
    }
};

// A file that can't be opened reads as empty, so comparing with non-empty expected bytes also
// catches a missing file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

TEST(DownloadNames, ContentDisposition)
{
    // An extended filename* wins over a plain filename, whichever comes first. If its bytes aren't
    // valid UTF-8 (%FF%FE) or an escape is malformed (%ZZ), the plain name is used, and with none
    // to use, as in half%4.pdf, the result is nullopt. Paths shrink to their last segment, so
    // "../../etc/passwd" gives "passwd", while ".." leaves no name at all.
    const QList<QPair<QString, std::optional<QString>>> cases = {
        {"attachment; filename=\"report.xlsx\"", "report.xlsx"},
        {"attachment; filename=report.pdf", "report.pdf"},
        {"attachment; FILENAME=Report.PDF; size=10", "Report.PDF"},
        {"attachment; filename=\"a;b.csv\"", "a;b.csv"},
        {"attachment; filename=plain.csv; filename*=UTF-8''Ripoti%20ya%20Mwezi.xlsx", "Ripoti ya Mwezi.xlsx"},
        {"attachment; FileName*=utf-8''%E2%82%AC%20rates.pdf", "\u20ac rates.pdf"},
        {"attachment; filename*=UTF-8''%FF%FE; filename=\"fallback.pdf\"", "fallback.pdf"},
        {"attachment; filename*=UTF-8''bad%ZZname.pdf; filename=\"plain.pdf\"", "plain.pdf"},
        {"attachment; filename*=UTF-8''half%4.pdf", std::nullopt},
        {"attachment; filename=\"../../etc/passwd\"", "passwd"},
        {"attachment; filename=\"a/b\"", "b"},
        {"attachment; filename=\"C:\\\\Users\\\\x\\\\evil.exe\"", "evil.exe"},
        {"attachment; filename=\"..\"", std::nullopt},
        {"attachment", std::nullopt},
        {"", std::nullopt},
        {"inline; filename=\"\"", std::nullopt},
    };
    for (const auto& [header, expected] : cases)
        EXPECT_EQ(DownloadNames::fromContentDisposition(header), expected) << header.toStdString();
}

TEST(DownloadNames, Sanitiser)
{
    const QList<QPair<QString, QString>> cases = {
        {"../../x", "x"}, {"a/b", "b"}, {"a\\b.txt", "b.txt"}, {".hidden", "hidden"}, {"...pdf", "pdf"},
        {QStringLiteral("bad\u0001na\nme\u007f.pdf"), "badname.pdf"}, {"a..b.pdf", "a.b.pdf"}, {"  ", ""},
        {"Statement 2025.xlsx", "Statement 2025.xlsx"},
        // Format characters: a right-to-left override that makes "gpj.exe" read as "exe.jpg", zero-width
        // marks, a byte-order mark and a tag character beyond the first plane.
        {QStringLiteral("invoice\u202Egpj.exe"), "invoicegpj.exe"}, {QStringLiteral("re\u200Bce\u200Dipt.pdf"), "receipt.pdf"},
        {QStringLiteral("\uFEFFstatement.csv"), "statement.csv"}, {QStringLiteral("a\U000E0041b.pdf"), "ab.pdf"},
        {QStringLiteral("Ripoti ya Mwezi \u00E9t\u00E9 \u2013 Kilimani.pdf"), QStringLiteral("Ripoti ya Mwezi \u00E9t\u00E9 \u2013 Kilimani.pdf")},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DownloadNames::sanitize(in), out) << in.toStdString();
    // Cleaning "/" leaves nothing, so the second argument is returned instead.
    EXPECT_EQ(DownloadNames::sanitizeOr(QStringLiteral("/"), QStringLiteral("receipt.pdf")), "receipt.pdf");
}

TEST(DownloadNames, TimeStamps)
{
    const qint64 t = 1741161600123;
    // The stamp goes before the last dot only, so archive.tar.gz keeps .gz at its end. With no
    // dot, or nothing after it, the stamp is appended to the whole name.
    const QList<QPair<QString, QString>> cases = {
        {"report.xlsx", "report-1741161600123.xlsx"}, {"archive.tar.gz", "archive.tar-1741161600123.gz"},
        {"README", "README-1741161600123"},           {"notes.", "notes.-1741161600123"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DownloadNames::timestamped(in, t), out) << in.toStdString();
}

TEST(DownloadBytesHelper, SavesUnderTheChosenPathAndSaysSo)
{
    // download() is given no bridge, so this object has to exist before the call for its answer to
    // be used.
    SavingBridge bridge;
    const QString dir = testDataDir();
    struct Case {
        QString name, typed, savedAs, filter;
    };
    // A typed name without the extension gains it from the original name: "Monthly" becomes
    // "Monthly.xlsx". The match ignores case, so "Report.XLSX" stays as typed, and README has no
    // extension to add.
    const QList<Case> cases = {
        {"report.xlsx", "Monthly", "Monthly.xlsx", "XLSX files (*.xlsx)"},
        {"report.xlsx", "Report.XLSX", "Report.XLSX", "XLSX files (*.xlsx)"},
        {"README", "notes", "notes", "All files (*)"},
    };
    for (const Case& c : cases) {
        bridge.answer = dir + "/" + c.typed;
        LogCapture log;
        EXPECT_TRUE(runTask(DownloadBytesHelper::download(QByteArray("bytes of ") + c.name.toUtf8(), c.name)));
        EXPECT_EQ(readAll(dir + "/" + c.savedAs), QByteArray("bytes of ") + c.name.toUtf8()) << c.typed.toStdString();
        EXPECT_EQ(bridge.askedTitle, "Save your file");
        EXPECT_EQ(bridge.askedFilter, c.filter);
        // The suggested name is the part before the dot, a dash and 13 digits of milliseconds. The
        // anchors also prove that no extension is suggested.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1-\\d{13}$").arg(c.name.section('.', 0, 0)))
                        .match(bridge.askedName)
                        .hasMatch())
            << bridge.askedName.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("File downloaded successfully: ") + dir + "/" + c.savedAs));
        spinFor(5);
        // ASSERT leaves the test here if the list is empty, because last() on an empty list is
        // undefined.
        ASSERT_FALSE(bridge.messages("success").isEmpty());
        // The message names the file written, as the user named it.
        EXPECT_EQ(bridge.messages("success").last(), "Downloaded " + c.savedAs);
        EXPECT_EQ(bridge.shown.last().title, "Success");
    }
}

TEST(DownloadBytesHelper, CancelWritesAndShowsNothing)
{
    SavingBridge bridge;
    bridge.answer = std::nullopt;
    // Counted beforehand because the directory may already hold files from other tests; only a
    // change matters.
    const int before = int(QDir(testDataDir()).entryList(QDir::Files).size());
    EXPECT_FALSE(runTask(DownloadBytesHelper::download("x", QStringLiteral("report.xlsx"))));
    spinFor(5);
    EXPECT_TRUE(bridge.shown.isEmpty());
    EXPECT_EQ(QDir(testDataDir()).entryList(QDir::Files).size(), before);
}

TEST(DownloadBytesHelper, AnUnwritablePathFailsAndReportsNoDownload)
{
    SavingBridge bridge;
    // A "folder" that is a plain file: no user (root included) can write below it.
    const QString notAFolder = testDataDir() + "/plain-file";
    {
        // The inner scope closes the file before the download tries to use its path as a folder.
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    bridge.answer = notAFolder + "/report";
    // Stays empty if nothing is thrown, which then fails the prefix check below.
    QString failure;
    try {
        runTask(DownloadBytesHelper::download("x", QStringLiteral("report.xlsx")));
    } catch (const AppException& e) {
        failure = e.text();
    }
    EXPECT_TRUE(failure.startsWith("Failed to download file: ")) << failure.toStdString();
    spinFor(5);
    EXPECT_EQ(bridge.count("success"), 0);
}
