#include "deposits/screens/deposits_section_nav.h"

#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "ui/responsive.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/section_drawer.h"
#include "ui/widgets/ui_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

DepositsSectionBar::DepositsSectionBar(int index, QWidget* parent) : QWidget(parent), _index(index)
{
    setObjectName(QStringLiteral("depositsSectionBar"));
    const AppTheme theme = ThemeController::current();
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(8, 4, 8, 4);
    _menu = UiKit::iconButton(QStringLiteral("menu-2"), QStringLiteral("list-details"), QStringLiteral("Deposits sections"),
                              theme.textPrimary, 22);
    _menu->setObjectName(QStringLiteral("depositsMenuButton"));
    _row->addWidget(_menu);
    _title = PlainLabel::make(titleFor(index), 18, 700, theme.textPrimary, QStringLiteral("depositsSectionTitle"));
    _row->addWidget(_title, 1);
    connect(_menu, &QToolButton::clicked, this, &DepositsSectionBar::openDrawer);
    follow();
    followWidth(this, [this] { follow(); });
}

QString DepositsSectionBar::label(int index)
{
    switch (index) {
    case Transactions: return QStringLiteral("Transactions");
    case RefundRequests: return QStringLiteral("Refund Requests");
    default: return QStringLiteral("Deposits");
    }
}

QString DepositsSectionBar::icon(int index)
{
    switch (index) {
    case Transactions: return QStringLiteral("arrows-exchange");
    case RefundRequests: return QStringLiteral("receipt-2");
    default: return QStringLiteral("wallet");
    }
}

QString DepositsSectionBar::route(int index)
{
    switch (index) {
    case Transactions: return QStringLiteral("/agent/financials/deposit-transactions");
    case RefundRequests: return QStringLiteral("/agent/financials/deposit-refund-requests");
    default: return QStringLiteral("/agent/financials/deposits-ledger");
    }
}

QString DepositsSectionBar::titleFor(int index)
{
    switch (index) {
    case Transactions: return QStringLiteral("Transactions");
    case RefundRequests: return QStringLiteral("Refund Requests");
    default: return QStringLiteral("Deposits Ledger");
    }
}

void DepositsSectionBar::addAction(QWidget* action) { _row->addWidget(action); }

void DepositsSectionBar::follow()
{
    // Shown before it has a parent, the bar would be a window of its own for a moment.
    if (!parentWidget())
        return;
    setVisible(!(Responsive::isDesktop(this) || Responsive::isLargeDesktop(this)));
}

bool DepositsSectionBar::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        follow();
    return QWidget::event(event);
}

void DepositsSectionBar::openDrawer()
{
    QList<SectionDrawer::Section> sections;
    for (int i = Deposits; i <= RefundRequests; ++i)
        sections.append({label(i), icon(i)});
    SectionDrawer::Options o;
    o.objectName = QStringLiteral("depositsDrawer");
    o.accessibleName = QStringLiteral("Deposits sections");
    o.entryPrefix = QStringLiteral("depositsSection");
    fireAndForget([](QPointer<DepositsSectionBar> self, QList<SectionDrawer::Section> sections, int current,
                     SectionDrawer::Options o) -> QCoro::Task<void> {
        const std::optional<int> chosen = co_await SectionDrawer::choose(self, sections, current, o);
        // The current section only closes the drawer; another opens its page anew.
        if (!self || !chosen || *chosen == self->_index)
            co_return;
        if (RouterDelegate* router = RouterDelegate::root())
            router->toNamed(route(*chosen));
    }(QPointer<DepositsSectionBar>(this), sections, _index, o), QStringLiteral("deposits"));
}
