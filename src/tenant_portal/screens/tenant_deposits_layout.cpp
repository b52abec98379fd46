#include "tenant_portal/screens/tenant_deposits_layout.h"

#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "tenant_portal/models/tenant_deposits_text.h"
#include "tenant_portal/screens/deposits_screen.h"
#include "tenant_portal/screens/my_deposits_screen.h"
#include "ui/responsive.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/section_drawer.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kLayoutTag = QStringLiteral("TenantDepositsLayout");
const char* const kDepositRoutes[] = {"/tenant/deposits/my-deposits", "/tenant/deposits"};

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
    _index = TenantDepositsText::sectionForLocation(location.isEmpty() ? QString::fromLatin1(kDepositRoutes[0]) : location);
    const AppTheme theme = ThemeController::current();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _appBar = new QWidget();
    _appBar->setObjectName(QStringLiteral("depositsAppBar"));
    auto* bar = new QHBoxLayout(_appBar);
    bar->setContentsMargins(8, 4, 8, 4);
    _menu = UiKit::iconButton(QStringLiteral("menu-2"), QStringLiteral("list-details"), QStringLiteral("Deposit sections"),
                              theme.textPrimary, 22);
    _menu->setObjectName(QStringLiteral("depositsMenuButton"));
    _menu->setAccessibleName(QStringLiteral("Deposit sections"));
    connect(_menu, &QToolButton::clicked, this, &TenantDepositsLayout::openSections);
    bar->addWidget(_menu);
    _title = PlainLabel::make(_index == 1 ? QStringLiteral("Transactions") : QStringLiteral("My Deposits"), 18, 700,
                              theme.textPrimary, QStringLiteral("depositsAppBarTitle"));
    bar->addWidget(_title, 1);
    col->addWidget(_appBar);

    // Both pages live as long as the layout; the lists live in the controller.
    _stack = new CurrentPageStack();
    _myDeposits = new MyDepositsScreen();
    _transactions = new DepositsScreen();
    _stack->addWidget(_myDeposits);
    _stack->addWidget(_transactions);
    _stack->setCurrentIndex(_index);
    col->addWidget(_stack, 1);
    updateWidthClass();
    followWidth(this, [this] { updateWidthClass(); });
}

void TenantDepositsLayout::updateWidthClass()
{
    _appBar->setVisible(!(Responsive::isDesktop(this) || Responsive::isLargeDesktop(this)));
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
    QPointer<TenantDepositsLayout> self(this);
    fireAndForget([](QPointer<TenantDepositsLayout> self, QList<SectionDrawer::Section> sections, int current,
                     SectionDrawer::Options o) -> QCoro::Task<void> {
        const std::optional<int> chosen = co_await SectionDrawer::choose(self, sections, current, o);
        if (!self || !chosen)
            co_return;
        // The current section only closes the drawer; the other opens its route (a new layout).
        const QString route = QString::fromLatin1(kDepositRoutes[*chosen]);
        RouterDelegate* router = RouterDelegate::root();
        if (router && depositsNewestLocation() != route)
            router->toNamed(route);
    }(self, sections, _index, o), kLayoutTag);
}
