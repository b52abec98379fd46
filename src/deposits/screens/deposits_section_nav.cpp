#include "deposits/screens/deposits_section_nav.h"

#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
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

void DepositsSectionBar::follow() { setVisible(!(Responsive::isDesktop(this) || Responsive::isLargeDesktop(this))); }

void DepositsSectionBar::openDrawer()
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("depositsDrawer"));
    content->setAccessibleName(QStringLiteral("Deposits sections"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(8, 12, 8, 8);
    col->setSpacing(4);
    SlideUpPanel::Options o;
    o.edge = SlideUpPanel::Edge::Left;
    o.drawerWidth = 280;
    o.objectName = QStringLiteral("depositsDrawerPanel");
    auto* panel = new SlideUpPanel(content, o);
    QColor tint = theme.primary;
    tint.setAlphaF(0.12);
    for (int i = Deposits; i <= RefundRequests; ++i) {
        const bool own = i == _index;
        auto* entry = new QPushButton(UiKit::icon(icon(i), QStringLiteral("circle"), own ? theme.primary : theme.textPrimary, 20),
                                      label(i));
        entry->setObjectName(QStringLiteral("depositsSection%1").arg(i));
        entry->setAccessibleName(label(i));
        entry->setFlat(true);
        entry->setCheckable(true);
        entry->setChecked(own);
        entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border-radius: 8px; color: %1; }"
                                            "QPushButton:checked { background: %2; color: %3; font-weight: 600; }")
                                 .arg(UiKit::css(theme.textPrimary), UiKit::css(tint), UiKit::css(theme.primary)));
        connect(entry, &QPushButton::clicked, this, [this, panel, i] {
            panel->close(ModalHost::Accepted);
            if (i == _index)
                return;
            if (RouterDelegate* router = RouterDelegate::root())
                router->toNamed(route(i)); // the outlet makes the entry's page anew
        });
        col->addWidget(entry);
    }
    col->addStretch();
    fireAndForget(SlideUpPanel::open(panel, this), QStringLiteral("deposits"));
}
