#include "app/my_app.h"
#include "billing/screens/billing_screen.h"
#include "e2e/e2e_app.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

const char* const kBillingTabOrder[] = {"billingTab1", "billingTab0", "billingTab2", "billingTab3"};

// The tab button of the Billing Center the window shows now.
QToolButton* shownBillingTab(QWidget* window, const char* name)
{
    BillingScreen* page = e2e::shownPage<BillingScreen>(window);
    if (!page || !page->tabs())
        return nullptr;
    auto* button = page->tabs()->findChild<QToolButton*>(QLatin1String(name));
    return button && button->isVisibleTo(window) ? button : nullptr;
}

} // namespace

// The Billing Center's tabs clicked with the mouse, round after round: each
// click replaces the page whose tab strip was pressed while its lists still
// load, sometimes faster than their answers and sometimes after them. The
// strip is rebuilt from inside the pressed button's click; the page must
// neither crash nor leave pages behind.
TEST(BillingTabsSoakE2e, TabsClickedRoundAfterRoundKeepThePageWhole)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(1280, 800)), QString());
    QWidget* window = app.app().window();
    ASSERT_TRUE(e2e::clickSideBar(window, QStringLiteral("/agent/billing")));
    ASSERT_TRUE(spinUntil([&] { return shownBillingTab(window, "billingTab0") != nullptr; }, 8000));

    // The CTest entry e2e_billing_tabs_200_rounds runs it 200 times round.
    const int rounds = qEnvironmentVariableIntValue("QUORVEL_SOAK_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QUORVEL_SOAK_ROUNDS")
                           : 20;
    for (int round = 0; round < rounds; ++round) {
        for (const char* name : kBillingTabOrder) {
            QToolButton* tab = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (tab = shownBillingTab(window, name)) != nullptr; }, 8000))
                << "round " << round << ": no tab " << name << " on " << app.shownRoutes().toStdString();
            QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
            // Every other round waits for the answers, the others click on at once.
            if (round % 2 == 1)
                spinFor(30);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        spinFor(round % 4 == 3 ? 120 : 1);
        int pages = 0;
        for (BillingScreen* p : window->findChildren<BillingScreen*>())
            pages += p->isVisibleTo(window) ? 1 : 0;
        ASSERT_EQ(pages, 1) << "round " << round;
    }
    ASSERT_TRUE(spinUntil([&] { return app.showsRoute(QStringLiteral("/agent/billing/automation")); }, 8000))
        << app.shownRoutes().toStdString();
}
