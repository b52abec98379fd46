/*
 * Checks the process-wide list of sign-out clearers: the order they run in, replacement under an
 * existing name, removal, and that one throwing does not stop the rest.
 */
#include "foundation/session_clearers.h"
#include "support/test_app.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(SessionClearersTest, RunInRegistrationOrderReplaceInPlaceAndSurviveAFailure)
{
    QStringList ran;
    SessionClearers::add(QStringLiteral("chat"), [&ran] { ran << QStringLiteral("chat-old"); });
    // Sits between the other two, so "notifications" appearing in ran shows the run went on past
    // the exception.
    SessionClearers::add(QStringLiteral("broken"), [] { throw std::runtime_error("list gone"); });
    SessionClearers::add(QStringLiteral("notifications"), [&ran] { ran << QStringLiteral("notifications"); });
    // A second registration under a name keeps its place in the order.
    SessionClearers::add(QStringLiteral("chat"), [&ran] { ran << QStringLiteral("chat"); });
    EXPECT_TRUE(SessionClearers::contains(QStringLiteral("broken")));

    LogCapture log;
    SessionClearers::runAll();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("chat"), QStringLiteral("notifications")}));
    EXPECT_TRUE(log.contains(QStringLiteral("Clearing broken on sign-out failed: list gone")));

    SessionClearers::remove(QStringLiteral("broken"));
    EXPECT_FALSE(SessionClearers::contains(QStringLiteral("broken")));
    ran.clear();
    SessionClearers::runAll();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("chat"), QStringLiteral("notifications")}));
    // These lambdas hold a reference to ran, so they must leave the shared list before ran goes
    // out of scope.
    SessionClearers::remove(QStringLiteral("chat"));
    SessionClearers::remove(QStringLiteral("notifications"));
}
