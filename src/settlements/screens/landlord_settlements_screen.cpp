/*
 * Builds one of two tabs under an app bar and moves between them by route. The starting index
 * picks the tab, and only that tab's widget is created; the index never changes afterwards. The
 * menu button opens a drawer with an entry for each tab, and a click there closes the drawer and
 * hands the index to chooseTab(). That turns the index into a route and asks the root router to go
 * there, so a switch is a navigation and not a swap of widgets inside this page.
 */
#include "settlements/screens/landlord_settlements_screen.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/screens/payment_runs_tab.h"
#include "settlements/screens/settlements_tab.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/desktop_input.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/section_app_bar.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kScreenTag = QStringLiteral("settlements");

struct SettlementTabEntry {
    const char* icon;
    const char* label;
};
// The position in this array is the tab index: openDrawer() passes it to chooseTab(), and
// routeForIndex() and the constructor read 1 as Downloads. Reordering the entries means changing
// those too.
constexpr SettlementTabEntry kSettlementTabs[] = {{"receipt-2", "Settlements"}, {"download", "Downloads"}};
} // namespace

QString LandlordSettlementsScreen::routeForIndex(int index)
{
    // Every index other than 1 falls back to the Settlements route, so there is no failing input.
    return index == 1 ? QStringLiteral("/agent/financials/landlord-settlements/downloads")
                      : QStringLiteral("/agent/financials/landlord-settlements");
}

QString LandlordSettlementsScreen::titleForIndex(int index)
{
    return trKey(index == 1 ? QStringLiteral("settlement_downloads") : QStringLiteral("landlord_settlements"));
}

// An index out of range is pulled to the nearest tab: 5 becomes 1 and -3 becomes 0.
LandlordSettlementsScreen::LandlordSettlementsScreen(int initialTab, QWidget* parent)
    : QWidget(parent), _selectedIndex(std::clamp(initialTab, 0, 1))
{
    setObjectName(QStringLiteral("LandlordSettlementsScreen"));
    followTheme(this);
    // This comes before hold(), which asks the registry for the controller by its type.
    LandlordSettlementsController::registered();
    _controller = Registry::instance().hold<LandlordSettlementsController>();
    setAttribute(Qt::WA_StyledBackground);
    // Kept as a lambda because it runs twice over: once now for the first paint and again on each
    // theme change. The selector names the object, so the colour does not spread to child widgets.
    auto background = [this] {
        setStyleSheet(QStringLiteral("#LandlordSettlementsScreen { background: %1; }")
                          .arg(ThemeController::current().dark ? QStringLiteral("#0F0F23") : QStringLiteral("#F8F9FA")));
    };
    background();
    onThemeChange(this, background);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _appBar = new SectionAppBar(titleForIndex(_selectedIndex), QStringLiteral("Settlements menu"),
                                {QStringLiteral("settlementsAppBar"), QStringLiteral("settlementsMenuButton"),
                                 QStringLiteral("settlementsTitle")});
    col->addWidget(_appBar);
    connect(_appBar, &SectionAppBar::menuPressed, this, &LandlordSettlementsScreen::openDrawer);

    // The pointer of the tab that is not built stays null, so callers of settlementsTab() and
    // downloadsTab() must expect that.
    if (_selectedIndex == 1) {
        _downloads = new PaymentRunsTab();
        _content = _downloads;
    } else {
        _settlements = new SettlementsTab(_controller.get());
        _content = _settlements;
    }
    col->addWidget(_content, 1);
}

QWidget* LandlordSettlementsScreen::appBar() const { return _appBar; }

QToolButton* LandlordSettlementsScreen::menuButton() const { return _appBar->menuButton(); }

PlainLabel* LandlordSettlementsScreen::title() const { return _appBar->title(); }

void LandlordSettlementsScreen::openDrawer()
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("settlementsDrawer"));
    content->setAccessibleName(QStringLiteral("Settlements"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(8, 16, 8, 8);
    col->setSpacing(4);
    col->addWidget(PlainLabel::make(QStringLiteral("Settlements"), 13, 700, Material::grey600, QStringLiteral("settlementsDrawerCaption")));
    SlideUpPanel::Options o;
    o.edge = SlideUpPanel::Edge::Left;
    o.drawerWidth = 280;
    o.objectName = QStringLiteral("settlementsDrawerPanel");
    auto* panel = new SlideUpPanel(content, o);
    for (int i = 0; i < 2; ++i) {
        // The chosen entry gets the accent ink for its icon, the checked style and, further down,
        // a chevron at the end of its row.
        const bool chosen = i == _selectedIndex;
        const QColor ink = chosen ? Material::blue : theme.textPrimary;
        auto* entry = new QPushButton(UiKit::icon(QLatin1String(kSettlementTabs[i].icon), QStringLiteral("circle"), ink, 20),
                                      QLatin1String(kSettlementTabs[i].label));
        entry->setObjectName(QStringLiteral("settlementsTab%1").arg(i));
        entry->setToolTip(QLatin1String(kSettlementTabs[i].label));
        entry->setFlat(true);
        entry->setCheckable(true);
        DesktopInput::markTab(entry);
        entry->setChecked(chosen);
        entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border-radius: 8px; color: %1; }"
                                            "QPushButton:checked { background: %2; color: %3; font-weight: 700; }")
                                 .arg(UiKit::css(theme.textPrimary), UiKit::css(Material::withOpacity(Material::blue, 0.12)),
                                      UiKit::css(Material::blue)));
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(entry, 1);
        if (chosen)
            row->addWidget(UiKit::iconLabel(QStringLiteral("chevron-right"), QStringLiteral("chevron-right"), Material::blue, 16));
        col->addLayout(row);
        // The drawer is told to close before the route changes, so it is not left to the page
        // switch. The index is captured by value, as the loop variable is gone by the time of a
        // click.
        connect(entry, &QPushButton::clicked, this, [this, panel, i] {
            panel->close(ModalHost::Accepted);
            chooseTab(i);
        });
    }
    col->addStretch();
    // Nothing waits for the panel's result; the choice is acted on in the click handler above.
    fireAndForget(SlideUpPanel::open(panel, this), kScreenTag);
}

void LandlordSettlementsScreen::chooseTab(int index)
{
    // Without a root router the call does nothing.
    RouterDelegate* router = RouterDelegate::root();
    const QString target = routeForIndex(index);
    // The tab shown already only closes the drawer.
    if (router && router->currentLocation() != target)
        router->toNamed(target);
}
