/*
 * Builds the Reports page around one number, the controller's selected tab. A click on a pill or
 * bar button stores the index in the controller, whose signal restyles both button rows and makes
 * the screen swap the tab widget; the router is then sent to the matching location. The screen
 * itself is built once, and width changes just show, hide and resize its parts. The constructor's
 * order matters: the index is set from the location first, every widget that layoutForWidth()
 * touches is made before it runs, and showTab() needs the panel's layout.
 */
#include "reports/screens/reports_screen.h"

#include "foundation/router/router_delegate.h"
#include "reports/screens/reports_overview_tab.h"
#include "reports/screens/tenant_statements_tab.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/desktop_input.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One destination's text and icon name. The array position is the tab index, so its order has to
// agree with locationOf() and showTab().
struct ReportsTabEntry {
    const char* label;
    const char* icon;
};

// The statements tab uses the side bar's Reports icon.
const ReportsTabEntry kReportsTabEntries[] = {{"Overview", "chart-pie"}, {"Statements", "file-text"}};

} // namespace

// ---- ReportsTabs ----

ReportsTabs::ReportsTabs(Form form, ReportsController* controller, QWidget* parent)
    : QWidget(parent), _form(form), _controller(controller)
{
    // The bar's name is also the id selector of its stylesheet in sync(), so the two strings must
    // stay equal.
    setObjectName(form == Form::Pills ? QStringLiteral("reportsPills") : QStringLiteral("reportsBottomBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(form == Form::Pills ? QMargins(4, 4, 4, 4) : QMargins(8, 6, 8, 6));
    row->setSpacing(form == Form::Pills ? 4 : 0);
    for (int i = 0; i < 2; ++i) {
        const QString label = QLatin1String(kReportsTabEntries[i].label);
        auto* b = new QPushButton(label, this);
        b->setObjectName(QStringLiteral("reportsTab_%1").arg(label));
        b->setAccessibleName(label);
        b->setCursor(Qt::PointingHandCursor);
        b->setCheckable(true);
        DesktopInput::markTab(b);
        // The checked state comes from the controller through sync(), not from Qt's own grouping
        // of sibling buttons.
        b->setAutoExclusive(false);
        if (form == Form::BottomBar)
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        connect(b, &QPushButton::clicked, this, [this, i] { _navigateToTab(i); });
        row->addWidget(b, form == Form::BottomBar ? 1 : 0);
        _buttons.append(b);
    }
    if (_controller)
        connect(_controller, &ReportsController::selectedTabChanged, this, &ReportsTabs::sync);
    sync();
}

// The reverse of ReportsScreen::_indexForLocation(): 1 gives the statements path, and any other
// index falls back to the overview.
QString ReportsTabs::locationOf(int index)
{
    return index == 1 ? QStringLiteral("/agent/reports/statements") : QStringLiteral("/agent/reports/overview");
}

QPushButton* ReportsTabs::button(int index) const
{
    return index >= 0 && index < _buttons.size() ? _buttons[index] : nullptr;
}

// The tab changes before navigation, so the page switches even without a root router. The sync()
// call is needed too: a click on the tab already selected unchecks its checkable button, and the
// controller may have no change to signal.
void ReportsTabs::_navigateToTab(int index)
{
    if (_controller)
        _controller->setSelectedTab(index);
    sync();
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(locationOf(index));
}

void ReportsTabs::sync()
{
    const AppTheme theme = ThemeController::current();
    const int selected = _controller ? _controller->selectedTab() : 0;
    for (int i = 0; i < _buttons.size(); ++i) {
        QPushButton* b = _buttons[i];
        // Any index but 1 counts as 0, so exactly one of the two buttons is checked whatever the
        // controller holds.
        const bool on = (selected == 1 ? 1 : 0) == i;
        b->setChecked(on);
        const QColor text = _form == Form::Pills ? (on ? QColor(Qt::white) : theme.textPrimary)
                                                 : (on ? theme.primary : (theme.dark ? Material::grey400 : Material::grey600));
        b->setIcon(UiKit::icon(QLatin1String(kReportsTabEntries[i].icon), QStringLiteral("file-text"), text, 18));
        b->setIconSize(QSize(18, 18));
        b->setFont(AppFonts::font(13, on ? 600 : 500));
        if (_form == Form::Pills) {
            b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 16px; padding: 7px 14px; color: %1;"
                                            " background: %2; }")
                                 .arg(UiKit::css(text), on ? UiKit::css(theme.primary) : QStringLiteral("transparent")));
        } else {
            b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; padding: 8px 6px; color: %1;"
                                            " background: %2; }")
                                 .arg(UiKit::css(text),
                                      on ? UiKit::css(Material::withOpacity(theme.primary, 0.12)) : QStringLiteral("transparent")));
        }
    }
    if (_form == Form::BottomBar)
        setStyleSheet(QStringLiteral("#reportsBottomBar { background: %1; border-top: 1px solid %2; }")
                          .arg(UiKit::css(theme.cardColor), UiKit::css(theme.divider)));
}

// ---- ReportsScreen ----

int ReportsScreen::_indexForLocation(const QString& location)
{
    // A prefix match, so "/agent/reports/statements?x=1" still gives 1.
    if (location.startsWith(QLatin1String("/agent/reports/overview")))
        return 0;
    if (location.startsWith(QLatin1String("/agent/reports/statements")))
        return 1;
    return 0;
}

// Without a controller the page still builds, shows the overview and follows no tab changes.
ReportsScreen::ReportsScreen(QString location, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportsScreen"));
    ReportsController::registered();
    _controller = Registry::instance().hold<ReportsController>();
    // Before the first frame, so the tab shown is the location's from the start.
    if (_controller)
        _controller->setSelectedTab(_indexForLocation(location));

    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(0);

    // The content goes inside the scroll area while the bottom bar is added to the outer column,
    // so the bar stays in place as the page scrolls.
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("reportsContent"));
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 16, 16, 16);
    auto* panel = new Card();
    panel->setObjectName(QStringLiteral("reportsPanel"));
    if (auto* t = Registry::instance().tryFind<ThemeController>())
        panel->applyDecoration(t->getContainerDecoration());
    else
        panel->applyDecoration(ThemeController::lightContainerDecoration());
    _panel = new QVBoxLayout(panel);
    _panel->setSpacing(16);
    contentColumn->addWidget(panel);
    _scroll = UiKit::transparentScroll(content);
    _scroll->setObjectName(QStringLiteral("reportsScroll"));
    _outer->addWidget(_scroll, 1);

    _header = new QWidget();
    _header->setObjectName(QStringLiteral("reportsHeader"));
    auto* headerRow = new QHBoxLayout(_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    const AppTheme theme = ThemeController::current();
    _title = PlainLabel::make(QStringLiteral("Reports"), 24, 700, theme.textPrimary, QStringLiteral("reportsTitle"));
    _subtitle = PlainLabel::make(QStringLiteral("Analytics and insights for your portfolio"), 14, 400, Material::grey600,
                                 QStringLiteral("reportsSubtitle"));
    titles->addWidget(_title);
    titles->addWidget(_subtitle);
    headerRow->addLayout(titles, 1);
    // Both button rows exist from the start and follow the same controller; layoutForWidth()
    // decides which is visible.
    _pills = new ReportsTabs(ReportsTabs::Form::Pills, _controller.get());
    headerRow->addWidget(_pills, 0, Qt::AlignRight | Qt::AlignVCenter);
    _panel->addWidget(_header);

    _bottom = new ReportsTabs(ReportsTabs::Form::BottomBar, _controller.get());
    _outer->addWidget(_bottom);

    _width = followWidth(this, [this] { layoutForWidth(); });
    layoutForWidth();
    // The first tab is built by this direct call, because the index was set before the connection
    // below existed.
    showTab();
    if (_controller)
        connect(_controller.get(), &ReportsController::selectedTabChanged, this, [this] { showTab(); });
    followTheme(this);
    // A callback rather than a fixed widget, since the tab is replaced and the selected pill
    // changes during the page's life.
    PageFocus::setFirst(this, [this]() -> QWidget* {
        if (_width->isWide())
            return _pills->button(_controller ? _controller->selectedTab() : 0);
        return PageFocus::first(_tab);
    });
}

void ReportsScreen::layoutForWidth()
{
    const bool wide = _width->isWide();
    const bool mobile = _width->isMobile();
    _subtitle->setVisible(wide);
    _pills->setVisible(wide);
    _bottom->setVisible(!wide);
    _title->setFont(AppFonts::font(mobile ? 20 : 24, 700));
    // On mobile the inset of 8 and the panel's 12 leave 20 pixels at each side; otherwise it is 16
    // + 20 = 36.
    const int inset = mobile ? 8 : 16;
    if (QWidget* content = _scroll->widget())
        content->layout()->setContentsMargins(inset, inset, inset, inset);
    _panel->setContentsMargins(mobile ? 12 : 20, mobile ? 14 : 20, mobile ? 12 : 20, mobile ? 14 : 20);
}

void ReportsScreen::showTab()
{
    const int index = _controller && _controller->selectedTab() == 1 ? 1 : 0;
    // A repeated signal for the tab on screen keeps the widget and what it holds.
    if (index == _shownTab && _tab)
        return;
    _shownTab = index;
    // The old tab is hidden at once so the layout gives it no room, and deleted later because this
    // can run inside a signal handler. Its own state, such as the chosen tenant, goes with it.
    if (_tab) {
        _tab->hide();
        _tab->deleteLater();
    }
    // The statements tab also gets the page's scroll area, which its ledger cards follow.
    if (index == 1)
        _tab = new TenantStatementsTab(_controller.get(), _scroll);
    else
        _tab = new ReportsOverviewTab(_controller.get());
    _panel->addWidget(_tab, 1);
}
