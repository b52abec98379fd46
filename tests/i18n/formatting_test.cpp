/*
 * Checks the helpers that turn dates, keys and server values into the text a user reads. The tests
 * pass literal inputs to DateUtils, trOrTitleCase and valueInWords and compare the results with
 * literal text, looping over a table where there are many cases. The two string tests depend on
 * the static current locale, so they set it before their first call and put en_US back at the end;
 * the time zone test does the same with the TZ variable. The last-seen test passes its own "now",
 * so the clock has no part in its results.
 */
#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/i18n/translations.h"

#include <gtest/gtest.h>

TEST(DateUtils, FormatsDaysAndTimesInUsEnglish)
{
    // The day comes before the month and both are padded to two digits, so 5 March reads 05/03.
    EXPECT_EQ(DateUtils::formatDate(std::optional<QDate>(QDate(2025, 3, 5))), "05/03/2025");
    // The optional's type is spelled out to choose the kind of empty value; both kinds give empty
    // text.
    EXPECT_EQ(DateUtils::formatDate(std::optional<QDateTime>()), "");
    EXPECT_EQ(DateUtils::formatDate(std::optional<QDate>()), "");
    EXPECT_EQ(DateUtils::formatDateTime(QDateTime(QDate(2025, 3, 5), QTime(21, 5))), "05/03/2025 21:05");
    // Calendar fields are read as passed: a UTC value is not moved to local time.
    EXPECT_EQ(DateUtils::formatDateTime(QDateTime(QDate(2025, 3, 5), QTime(23, 30), Qt::UTC)), "05/03/2025 23:30");
}

TEST(DateUtils, IsoDaysBothWays)
{
    // Each row pairs a text with its day, or with nullopt where it is refused. The whole text must
    // be a day: one with a time behind it is refused rather than cut. 29 February passes for the
    // leap year 2024.
    const QList<QPair<std::optional<QString>, std::optional<QDate>>> cases = {
        {QString("2025-03-05"), QDate(2025, 3, 5)},
        {QString("2024-02-29"), QDate(2024, 2, 29)},
        {QString("2025-02-29"), std::nullopt}, // no such day
        {QString("5/3/2025"), std::nullopt},
        {QString("2025-03-05T10:00:00"), std::nullopt},
        {QString(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // Optionals are compared, so a refused text must give nullopt; an invalid QDate inside a
    // filled optional would fail.
    for (const auto& [text, day] : cases)
        EXPECT_EQ(DateUtils::isoDay(text), day) << text.value_or("(none)").toStdString();
    EXPECT_EQ(DateUtils::isoText(QDate(2025, 3, 5)), QString("2025-03-05"));
    EXPECT_EQ(DateUtils::isoText(std::nullopt), std::nullopt);
}

TEST(DateUtils, LastSeenLine)
{
    const QDateTime now(QDate(2025, 3, 5), QTime(10, 0));
    // Gaps are rounded down. 9:59:30 is 30 seconds ago and still "just now", 9:59 is a full
    // minute, 9:00:01 is 59 minutes and 59 seconds and stays at 59 mins, and 9:00:00 is the first
    // to count in hours. The calendar day goes before the hours: 23:15 on the 4th is under 11
    // hours ago but already reads "yesterday".
    const QList<QPair<QDateTime, QString>> cases = {
        {QDateTime(QDate(2025, 3, 5), QTime(9, 59, 30)), "last seen just now"},
        {QDateTime(QDate(2025, 3, 5), QTime(10, 4)), "last seen just now"}, // in the future
        {QDateTime(QDate(2025, 3, 5), QTime(9, 0, 1)), "last seen 59 mins ago"},
        {QDateTime(QDate(2025, 3, 5), QTime(9, 59)), "last seen 1 mins ago"},
        {QDateTime(QDate(2025, 3, 5), QTime(9, 0, 0)), "last seen 1 hrs ago"},
        {QDateTime(QDate(2025, 3, 5), QTime(0, 30)), "last seen 9 hrs ago"},
        {QDateTime(QDate(2025, 3, 4), QTime(23, 15)), "last seen yesterday at 11:15 PM"},
        {QDateTime(QDate(2025, 3, 4), QTime(8, 0)), "last seen yesterday at 8:00 AM"},
        {QDateTime(QDate(2025, 3, 3), QTime(18, 40)), "last seen 3 March 2025 at 6:40 PM"},
    };
    for (const auto& [seen, expected] : cases)
        EXPECT_EQ(DateUtils::formatLastSeenWhatsAppStyle(seen, now), expected) << seen.toString().toStdString();

    // Yesterday across a month and a year boundary.
    EXPECT_EQ(DateUtils::formatLastSeenWhatsAppStyle(QDateTime(QDate(2025, 2, 28), QTime(21, 5)),
                                                     QDateTime(QDate(2025, 3, 1), QTime(22, 0))),
              "last seen yesterday at 9:05 PM");
    // The gap here is 26 hours 55 minutes, so "yesterday" rests on the date and not on a limit of
    // 24 hours.
    EXPECT_EQ(DateUtils::formatLastSeenWhatsAppStyle(QDateTime(QDate(2024, 12, 31), QTime(9, 5)),
                                                     QDateTime(QDate(2025, 1, 1), QTime(12, 0))),
              "last seen yesterday at 9:05 AM");
}

TEST(StringFormat, TranslatesKeysAndRecasesTheRest)
{
    Translations::setCurrentLocale(QStringLiteral("en_US"));
    // Each underscore becomes one blank, so two in a row leave two. A blank in the input starts no
    // new word: "General Repairs" counts as one piece and loses its second capital.
    const QList<QPair<QString, QString>> en = {
        {"", ""},
        {"mixed_use", "Mixed Use"},
        {"two_bedroom", "Two Bedroom"},
        {"BEDSITTER", "Bedsitter"},
        {"a__b", "A  B"},
        {"General Repairs", "General repairs"},
    };
    for (const auto& [in, out] : en)
        EXPECT_EQ(trOrTitleCase(in), out) << in.toStdString();
    // A translation is returned with its own capitals: "Matengenezo ya Jumla" keeps its J, so the
    // recasing does not touch it.
    Translations::setCurrentLocale(QStringLiteral("sw_KE"));
    EXPECT_EQ(trOrTitleCase(QStringLiteral("mixed_use")), "Matumizi Mchanganyiko");
    EXPECT_EQ(trOrTitleCase(QStringLiteral("General Repairs")), "Matengenezo ya Jumla");
    // The EXPECT checks above do not leave the test when they fail, so this reset is still
    // reached.
    Translations::setCurrentLocale(QStringLiteral("en_US"));
}

TEST(StringFormat, WordsServerValues)
{
    Translations::setCurrentLocale(QStringLiteral("en_US"));
    // Unlike trOrTitleCase, text that is already in words keeps its capitals, as "General Repairs"
    // shows, while all-capital words are recased. Some values have fixed wording that no recasing
    // could give, such as "fcm" to "Push".
    const QList<QPair<QString, QString>> en = {
        {"", ""},
        {"in_review", "In Review"},
        {"IN_PROGRESS", "In Progress"},
        {"PARTIALLY_PAID", "Partially Paid"},
        {"SERVICE_CHARGE", "Service Charge"},
        {"MPESA_MANUAL", "M-Pesa (manual)"},
        {"mpesa", "M-Pesa"},
        {"fcm", "Push"},
        {"FCM", "Push"},
        {"sms", "SMS"},
        {"tenant_created", "Tenant Created"},
        {"landlord_portal", "Landlord Portal"},
        {"CUSTOM", "Custom"},
        {"monthly", "Monthly"},
        {"pending", "Pending"},   // a key of the tables
        {"PENDING", "Pending"},   // the same key in capitals
        {"mixed_use", "Mixed Use"},
        {"General Repairs", "General Repairs"}, // already words
        {"IN PROGRESS", "In Progress"},
        {"semi-detached", "Semi-detached"},
        {"N/A", "N/A"},           // no value
        {"3 units", "3 units"},
    };
    for (const auto& [in, out] : en)
        EXPECT_EQ(valueInWords(in), out) << in.toStdString();
    Translations::setCurrentLocale(QStringLiteral("sw_KE"));
    EXPECT_EQ(valueInWords(QStringLiteral("PENDING")), "Inasubiri");
    EXPECT_EQ(valueInWords(QStringLiteral("in_progress")), "Inaendelea");
    EXPECT_EQ(valueInWords(QStringLiteral("MPESA_MANUAL")), "M-Pesa (manual)");
    Translations::setCurrentLocale(QStringLiteral("en_US"));
}

TEST(DateUtils, ShowsMomentsInTheUsersTimeZone)
{
    const QByteArray zone = qgetenv("TZ");
    // In this notation the sign counts hours west of UTC, so -3 means three hours ahead of it.
    qputenv("TZ", "EAT-3");
    // 21:30 UTC is 00:30 on the next day in this zone, so the day must move along with the hour.
    const QDateTime utc = QDateTime::fromString(QStringLiteral("2026-12-19T21:30:00Z"), Qt::ISODate);
    EXPECT_EQ(DateUtils::shownDayTime(utc), "20/12/2026 00:30");
    EXPECT_EQ(DateUtils::shownDay(std::optional<QDateTime>(utc)), "20/12/2026");
    EXPECT_EQ(DateUtils::shownDay(std::optional<QDateTime>()), "");
    // A day as sent stays that day; a timestamp text is its moment.
    EXPECT_EQ(DateUtils::shownDay(QStringLiteral("2026-12-13")), QString("13/12/2026"));
    // 22:00 UTC on the 13th is 01:00 on the 14th here.
    EXPECT_EQ(DateUtils::shownDay(QStringLiteral("2026-12-13T22:00:00.000Z")), QString("14/12/2026"));
    EXPECT_EQ(DateUtils::shownDay(QStringLiteral("soon")), std::nullopt);
    // qgetenv gives an empty array both for an unset variable and for an empty one; either way TZ
    // ends up unset.
    if (zone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}
