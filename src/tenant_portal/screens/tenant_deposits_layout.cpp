/*
 * Builds the page that holds both deposit sections and switches between them through the router
 * rather than in place. The constructor picks the section from the router's newest location, then
 * builds the app bar, its title and a stack with both screens around that index. A press on the
 * bar's menu opens the section drawer, and choosing the other section navigates to its route.
 */
#include "tenant_portal/screens/tenant_deposits_layout.h"

#include "foundation/router/router_delegate.h"
#include "tenant_portal/models/tenant_deposits_text.h"
#include "tenant_portal/screens/deposits_screen.h"
#include "tenant_portal/screens/my_deposits_screen.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/widgets/section_app_bar.h"

#include <QVBoxLayout>

namespace {

const QString kLayoutTag = QStringLiteral("TenantDepositsLayout");
// Indexed by section: 0 is the records, 1 the transactions. The drawer entries and the pages in
// the stack use the same order, so all three must change together.
const char* const kDepositRoutes[] = {"/tenant/deposits/my-deposits", "/tenant/deposits"};

// Returns the last entry of the root router's history, or an empty string when there is no router
// or no history yet.
QString depositsNewestLocation()
{
    const RouterDelegate* router = RouterDelegate::root();
    const QStringList history = router ? router->history() : QStringList();
    return history.isEmpty() ? QString() : history.last();
}

} // namespace

TenantDepositsLayout::TenantDepositsLayout(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TenantDepositsLayout"));
    const QString location = depositsNewestLocation();
    // Without a location the records section is used, since the first route stands in for it.
    _index = TenantDepositsText::sectionForLocation(location.isEmpty() ? QString::fromLatin1(kDepositRoutes[0]) : location);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _appBar = new SectionAppBar(_index == 1 ? QStringLiteral("Transactions") : QStringLiteral("My Deposits"),
                                QStringLiteral("Deposit sections"),
                                {QStringLiteral("depositsAppBar"), QStringLiteral("depositsMenuButton"),
                                 QStringLiteral("depositsAppBarTitle")});
    connect(_appBar, &SectionAppBar::menuPressed, this, &TenantDepositsLayout::openSections);
    col->addWidget(_appBar);

    // Both pages live as long as the layout; the lists live in the controller.
    _stack = new CurrentPageStack();
    _myDeposits = new MyDepositsScreen();
    _transactions = new DepositsScreen();
    _stack->addWidget(_myDeposits);
    _stack->addWidget(_transactions);
    _stack->setCurrentIndex(_index);
    col->addWidget(_stack, 1);
}

void TenantDepositsLayout::openSections()
{
    const QList<SectionDrawer::Section> sections{{QStringLiteral("My Deposits"), QStringLiteral("wallet")},
                                                 {QStringLiteral("Transactions"), QStringLiteral("list-details")}};
    SectionDrawer::Options o;
    o.objectName = QStringLiteral("depositsSectionsPanel");
    o.accessibleName = QStringLiteral("Deposit sections");
    o.entryPrefix = QStringLiteral("depositsSection");
    o.heading = QStringLiteral("Deposits");
    // The callback captures nothing, so it does not depend on this layout still existing. The
    // location is read again at the press, not when the drawer opened.
    SectionAppBar::openSectionDrawer(this, sections, _index, o, [](int chosen) {
        // The current section only closes the drawer; the other opens its route (a new layout).
        const QString route = QString::fromLatin1(kDepositRoutes[chosen]);
        RouterDelegate* router = RouterDelegate::root();
        if (router && depositsNewestLocation() != route)
            router->toNamed(route);
    }, kLayoutTag);
}
