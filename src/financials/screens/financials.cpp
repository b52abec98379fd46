/*
 * Hosts one page at a time for the financials area, with a section bar beneath it on narrow
 * windows. The constructor settles the location, matches it below the area's own route and turns
 * the match into a content record, which build() makes into a widget. followLocation() derives the
 * same kind of record for a new location and passes it to the living page when both records are
 * equal; otherwise it declines. The bare area route is swapped for the overview's own location
 * after the first show.
 */
#include "financials/screens/financials.h"
#include "ui/theme/appearance_notifier.h"

#include "foundation/router/financials_routes.h"
#include "financials/screens/financials_tabs.h"
#include "foundation/router/router_delegate.h"
#include "ui/responsive.h"
#include "ui/widgets/card.h"
#include "ui/widgets/text_page.h"
#include "ui/widgets/ui_kit.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr auto kBareFinancials = "/agent/financials";

FinancialsContent financialsPage(const char* type, QMap<QString, QString> params = {})
{
    return FinancialsContent{QLatin1String(type), std::move(params), {}};
}

QString startLocation(const QString& given)
{
    // A given location wins; the router's history is consulted for an empty one, and the fixed
    // fallback comes last.
    if (!given.isEmpty())
        return given;
    if (RouterDelegate* router = RouterDelegate::root()) {
        const QStringList history = router->history();
        if (!history.isEmpty() && !history.last().isEmpty())
            return AppPages::pathOf(history.last());
    }
    return QLatin1String(Financials::kFallbackLocation);
}

// The location among the routes the area hosts (none without its own route).
RouteMatch hostedMatch(const RouteMatch& area, const QString& location)
{
    // deepest() is dereferenced after found() has been checked, so an area without a route gives
    // an unmatched result instead.
    return area.found() ? AppPages::matchBelow(*area.deepest(), location) : RouteMatch{};
}
} // namespace

// A negative section is raised to 0, which _contentForIndex answers with the overview page.
int Financials::_indexForLocation(const RouteMatch& hosted) { return std::max(hosted.section(), 0); }

FinancialsContent Financials::_contentForIndex(int index)
{
    const QString hosted = QStringLiteral("true");
    switch (index) {
    case 1: return financialsPage("BankingScreen");
    case 2: return financialsPage("CashLedgerScreen");
    case 3: return financialsPage("TenantPaymentsScreen", {{"section", "0"}});
    case 4: return financialsPage("LandlordSettlementsScreen", {{"tab", "0"}, {"hosted", hosted}});
    case 5: return financialsPage("AgentCommissionsScreen");
    case 6: return financialsPage("ExpensesScreen", {{"tab", "0"}});
    case 7: return financialsPage("DepositsLedgerScreen", {{"position", "0"}, {"hosted", hosted}});
    // Index 0 and any index without a case of its own land here.
    default: return financialsPage("FinancialsOverviewScreen");
    }
}

FinancialsContent Financials::_contentForLocation(const RouteMatch& hosted, int index)
{
    // The order matters: an unmatched location takes its section's default page, a refused match
    // becomes text with an empty type, and what remains names its own page and arguments.
    if (!hosted.found())
        return _contentForIndex(index);
    const QString refusal = hosted.refusal();
    if (!refusal.isEmpty())
        return FinancialsContent{{}, {}, refusal};
    return FinancialsContent{hosted.page(), hosted.arguments(), {}};
}

bool Financials::inPanel(const RouteMatch& hosted)
{
    using namespace FinancialsRoutes;
    const int section = hosted.section();
    // An unmatched location gets the panel even though its index counts as 0, because found() is
    // part of the test.
    return !(hosted.found() && (section == Overview || section == TenantPayments || section == AgentCommissions));
}

QString Financials::pageTypeForIndex(int index) { return _contentForIndex(index).type; }

QString Financials::pageTypeForLocation(const RouteMatch& hosted)
{
    return _contentForLocation(hosted, _indexForLocation(hosted)).type;
}

QWidget* Financials::build(const FinancialsContent& content, const QString& location, const RouteMatch& hosted,
                           const PageContext::Build& pages)
{
    // The empty type is the sign for text, as set by a refusal in _contentForLocation.
    if (content.type.isEmpty())
        return TextPage::make(content.text, QStringLiteral("financialsText"));
    if (!pages)
        return TextPage::placeholder(content.type);
    // The builder table is passed on in the context, so the hosted page can build pages of its
    // own.
    return pages(content.type, PageContext{location, content.params, {}, pages, hosted});
}

Financials::Financials(const PageContext& context, QWidget* parent)
    : QWidget(parent), _location(startLocation(context.location.isEmpty() ? QString() : AppPages::pathOf(context.location)))
{
    const RouteMatch hosted = hostedMatch(context.route, _location);
    _index = _indexForLocation(hosted);
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    setObjectName(QStringLiteral("Financials"));
    // Kept so that followLocation can compare a later location's content with what is on screen.
    _shown = _contentForLocation(hosted, _index);
    _content = build(_shown, _location, hosted, context.buildPage);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (inPanel(hosted)) {
        QVBoxLayout* inside = nullptr;
        Card* card = UiKit::card(&inside);
        card->setObjectName(QStringLiteral("financialsPanel"));
        inside->addWidget(_content);
        auto* margin = new QVBoxLayout();
        margin->setContentsMargins(8, 8, 8, 8);
        margin->addWidget(card);
        col->addLayout(margin, 1);
        _panel = card;
    } else {
        col->addWidget(_content, 1);
    }
    // Must exist before updateWidthClass() runs, since that call uses _tabs without a null check.
    _tabs = new FinancialsTabs(_index, this);
    col->addWidget(_tabs);
    updateWidthClass();
    auto* width = new WidthFollower(this);
    connect(width, &WidthFollower::crossed, this, &Financials::updateWidthClass);
    connect(width, &WidthFollower::resized, this, &Financials::updateWidthClass);
}

bool Financials::followLocation(const PageContext& context)
{
    const QString location = AppPages::pathOf(context.location);
    const RouteMatch hosted = hostedMatch(context.route, location);
    const FinancialsContent next = _contentForLocation(hosted, _indexForLocation(hosted));
    // _content is a QPointer, so a page that has been deleted gives null here and the location is
    // declined below.
    auto* follower = dynamic_cast<LocationFollower*>(_content.data());
    if (location.isEmpty() || next.type.isEmpty() || !(next == _shown) || !follower)
        return false;
    if (!follower->followLocation(PageContext{location, next.params, {}, context.buildPage, hosted}))
        return false;
    // Stored after the page has accepted, so a refusal leaves the old location in place.
    _location = location;
    return true;
}

void Financials::updateWidthClass()
{
    const auto width = Responsive::windowWidth(this);
    // Mobile and tablet widths both show the bar; wider windows hide it.
    const bool compact = Responsive::isMobileWidth(width) || Responsive::isTabletWidth(width);
    _tabs->setVisible(compact);
    if (compact)
        _tabs->setWidth(*width);
}

void Financials::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_location != QLatin1String(kBareFinancials) || _movedOn)
        return;
    // Set before the timer is queued, so showing the widget again does not queue a second move.
    _movedOn = true;
    // The bare area route shows the overview for one frame, then takes the
    // overview's own location in its place in the history, so going back
    // does not land on the bare route again.
    QTimer::singleShot(0, this, [] {
        // The location is checked again because the user may have gone elsewhere before the timer
        // fired. With this widget as its context, the timer does nothing once the widget is gone.
        RouterDelegate* router = RouterDelegate::root();
        if (router && AppPages::pathOf(router->currentLocation()) == QLatin1String(kBareFinancials))
            router->offNamed(QStringLiteral("/agent/financials/overview"));
    });
}
