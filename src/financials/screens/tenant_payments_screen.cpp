/*
 * Hosts one of two payment lists on a page and offers a left-hand drawer for moving between them.
 * The section is fixed at construction, so the child view is never swapped in place: choosing the
 * other entry asks the root router for that section's route. A press on the title bar's menu leads
 * to openDrawer, a click on an entry there to chooseSection, and from there to the router. Routes,
 * titles and the constructor share one rule, that 1 means unreconciled and any other number means
 * reconciled.
 */
#include "financials/screens/tenant_payments_screen.h"
#include "ui/theme/appearance_notifier.h"

#include "financials/screens/reconciled_payments_tab.h"
#include "financials/screens/unreconciled_payments_tab.h"
#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/desktop_input.h"
#include "ui/widgets/section_app_bar.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QString TenantPaymentsScreen::routeForSection(int section)
{
    return section == 1 ? QStringLiteral("/agent/financials/tenant-payments/unreconciled")
                        : QStringLiteral("/agent/financials/tenant-payments");
}

QString TenantPaymentsScreen::titleForSection(int section)
{
    return section == 1 ? QStringLiteral("Unreconciled Payments") : QStringLiteral("Reconciled Payments");
}

// Folding the number to 0 or 1 here lets openDrawer compare _section with its entry index: a
// section of 5 or -1 is stored as 0 and marks "Reconciled".
TenantPaymentsScreen::TenantPaymentsScreen(int section, QWidget* parent) : QWidget(parent), _section(section == 1 ? 1 : 0)
{
    followTheme(this);
    setObjectName(QStringLiteral("TenantPaymentsScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _titleBar = new SectionAppBar(titleForSection(_section), QStringLiteral("Sections"),
                                  {QStringLiteral("tenantPaymentsTitleBar"), QStringLiteral("tenantPaymentsMenuButton"),
                                   QStringLiteral("tenantPaymentsTitle")});
    col->addWidget(_titleBar);
    connect(_titleBar, &SectionAppBar::menuPressed, this, &TenantPaymentsScreen::openDrawer);
    // The casts give both branches one pointer type, which the conditional operator needs because
    // neither tab class converts to the other.
    _view = _section == 1 ? static_cast<QWidget*>(new UnreconciledPaymentsTab())
                          : static_cast<QWidget*>(new ReconciledPaymentsTab());
    col->addWidget(_view, 1);
}

QWidget* TenantPaymentsScreen::titleBar() const { return _titleBar; }

QToolButton* TenantPaymentsScreen::menuButton() const { return _titleBar->menuButton(); }

void TenantPaymentsScreen::chooseSection(int section)
{
    RouterDelegate* router = RouterDelegate::root();
    if (!router)
        return;
    const QStringList history = router->history();
    // The last history entry counts as the current location. With no history the text is empty and
    // matches neither route, so the navigation goes ahead.
    const QString current = history.isEmpty() ? QString() : history.last();
    const QString route = routeForSection(section);
    if (current != route)
        router->toNamed(route);
}

void TenantPaymentsScreen::openDrawer()
{
    const AppTheme theme = ThemeController::current();
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("tenantPaymentsDrawer"));
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(12, 24, 12, 12);
    col->setSpacing(4);
    const char* const labels[] = {"Reconciled", "Unreconciled"};
    const char* const icons[] = {"circle-check", "alert-circle"};
    for (int i = 0; i < 2; ++i) {
        const bool on = i == _section;
        auto* b = new QPushButton(UiKit::icon(QLatin1String(icons[i]), QStringLiteral("receipt"),
                                              on ? Material::blue : theme.textPrimary, 20),
                                  QLatin1String(labels[i]));
        b->setObjectName(QStringLiteral("tenantPaymentsSection%1").arg(i));
        b->setCheckable(true);
        DesktopInput::markTab(b);
        // This has to come after setCheckable, since Qt ignores setChecked on a button that is not
        // checkable.
        b->setChecked(on);
        const QColor fill = on ? (theme.dark ? Material::withOpacity(Material::blue, 0.2) : Material::blue50)
                               : QColor(Qt::transparent);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border: none; border-radius: 8px;"
                                        " background: %1; color: %2; font-weight: %3; }")
                             .arg(UiKit::css(fill), UiKit::css(on ? Material::blue : theme.textPrimary),
                                  on ? QStringLiteral("600") : QStringLiteral("400")));
        // The handler belongs to the list and captures only the list and the index. As
        // chooseSection is static, a click needs nothing from this screen.
        connect(b, &QPushButton::clicked, list, [list, i] {
            // The drawer closes first, then the section is chosen.
            if (SlideUpPanel* panel = SlideUpPanel::panelOf(list))
                panel->close(0);
            TenantPaymentsScreen::chooseSection(i);
        });
        col->addWidget(b);
    }
    col->addStretch();
    SlideUpPanel::Options options;
    options.edge = SlideUpPanel::Edge::Left;
    options.drawerWidth = 280;
    options.objectName = QStringLiteral("tenantPaymentsDrawerPanel");
    // Nothing waits for the panel's result, because the entries do their work in their own click
    // handlers.
    fireAndForget(SlideUpPanel::open(new SlideUpPanel(list, options), this), QStringLiteral("TenantPaymentsScreen"));
}
