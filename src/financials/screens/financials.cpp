#include "financials/screens/financials.h"
#include "ui/theme/appearance_notifier.h"

#include "financials/screens/financials_tabs.h"
#include "foundation/http/api_path.h"
#include "foundation/router/router_delegate.h"
#include "ui/responsive.h"
#include "ui/widgets/card.h"
#include "ui/widgets/text_page.h"
#include "ui/widgets/ui_kit.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr auto kBareFinancials = "/agent/financials";

bool financialsBegins(const QString& location, const char* prefix) { return location.startsWith(QLatin1String(prefix)); }

// The text after the last "/", as it stands.
QString financialsLastSegment(const QString& location) { return location.section(QLatin1Char('/'), -1); }

FinancialsContent financialsPage(const char* type, QMap<QString, QString> params = {})
{
    return FinancialsContent{QLatin1String(type), std::move(params), {}};
}

QString startLocation(const QString& given)
{
    if (!given.isEmpty())
        return given;
    if (RouterDelegate* router = RouterDelegate::root()) {
        const QStringList history = router->history();
        if (!history.isEmpty() && !history.last().isEmpty())
            return AppPages::pathOf(history.last());
    }
    return QLatin1String(Financials::kFallbackLocation);
}
} // namespace

int Financials::_indexForLocation(const QString& location)
{
    if (location == QLatin1String("/agent/financials/overview") || location == QLatin1String(kBareFinancials))
        return 0;
    if (financialsBegins(location, "/agent/financials/banking"))
        return 1;
    if (financialsBegins(location, "/agent/financials/cash"))
        return 2;
    if (financialsBegins(location, "/agent/financials/tenant-payments"))
        return 3;
    if (financialsBegins(location, "/agent/financials/landlord-settlements"))
        return 4;
    if (financialsBegins(location, "/agent/financials/agent-commissions"))
        return 5;
    if (financialsBegins(location, "/agent/financials/expenses"))
        return 6;
    if (financialsBegins(location, "/agent/financials/deposits-ledger") ||
        financialsBegins(location, "/agent/financials/deposit-transactions") ||
        financialsBegins(location, "/agent/financials/deposit-refund-requests"))
        return 7;
    return 0;
}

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
    default: return financialsPage("FinancialsOverviewScreen");
    }
}

FinancialsContent Financials::_contentForLocation(const QString& location, int index)
{
    const QString last = financialsLastSegment(location);
    const QString hosted = QStringLiteral("true");
    auto is = [&location](const char* path) { return location == QLatin1String(path); };
    auto begins = [&location](const char* path) { return financialsBegins(location, path); };
    if (is("/agent/financials/overview"))
        return financialsPage("FinancialsOverviewScreen");
    if (begins("/agent/financials/cash/"))
        return financialsPage("CashDetailsScreen", {{"cashId", last}});
    if (is("/agent/financials/cash"))
        return financialsPage("CashLedgerScreen");
    if (begins("/agent/financials/landlord-settlements/downloads/")) {
        const auto id = ApiPath::strictInteger(last);
        if (!id || *id > std::numeric_limits<int>::max() || *id < std::numeric_limits<int>::min())
            return FinancialsContent{{}, {}, QStringLiteral("Invalid payment run ID")};
        return financialsPage("PaymentRunDetailsScreen", {{"paymentRunId", QString::number(*id)}});
    }
    if (is("/agent/financials/landlord-settlements/downloads"))
        return financialsPage("LandlordSettlementDownloadsScreen");
    if (begins("/agent/financials/expenses/general/"))
        return financialsPage("ExpenseDetailsScreen", {{"expenseId", last}});
    if (is("/agent/financials/expenses/general"))
        return financialsPage("ExpensesScreen", {{"tab", "1"}});
    if (is("/agent/financials/expenses/overview") || is("/agent/financials/expenses"))
        return financialsPage("ExpensesScreen", {{"tab", "0"}});
    if (is("/agent/financials/tenant-payments/unreconciled"))
        return financialsPage("TenantPaymentsScreen", {{"section", "1"}});
    if (is("/agent/financials/tenant-payments"))
        return financialsPage("TenantPaymentsScreen", {{"section", "0"}});
    if (is("/agent/financials/deposit-transactions"))
        return financialsPage("DepositTransactionsScreen", {{"position", "1"}, {"hosted", hosted}});
    if (begins("/agent/financials/deposit-transactions/"))
        return financialsPage("AgentTransactionDetailsScreen", {{"transactionId", last}});
    if (is("/agent/financials/deposit-refund-requests"))
        return financialsPage("DepositRefundRequestsScreen", {{"position", "2"}, {"hosted", hosted}});
    if (begins("/agent/financials/deposit-refund-requests/"))
        return financialsPage("AgentRefundRequestDetailsScreen", {{"refundRequestId", last}});
    return _contentForIndex(index);
}

bool Financials::inPanel(const QString& location)
{
    return !(financialsBegins(location, "/agent/financials/tenant-payments") ||
             financialsBegins(location, "/agent/financials/agent-commissions") ||
             location == QLatin1String("/agent/financials/overview"));
}

QString Financials::pageTypeForIndex(int index) { return _contentForIndex(index).type; }

QString Financials::pageTypeForLocation(const QString& location)
{
    return _contentForLocation(location, _indexForLocation(location)).type;
}

QWidget* Financials::build(const FinancialsContent& content, const QString& location, const PageContext::Build& pages)
{
    if (content.type.isEmpty())
        return TextPage::make(content.text, QStringLiteral("financialsText"));
    if (!pages)
        return TextPage::placeholder(content.type);
    return pages(content.type, PageContext{location, content.params, {}, pages});
}

Financials::Financials(const QString& location, PageContext::Build pages, QWidget* parent)
    : QWidget(parent), _location(startLocation(location)), _index(_indexForLocation(_location))
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    setObjectName(QStringLiteral("Financials"));
    _content = build(_contentForLocation(_location, _index), _location, pages);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (inPanel(_location)) {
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
    _tabs = new FinancialsTabs(_index, this);
    col->addWidget(_tabs);
    updateWidthClass();
    auto* width = new WidthFollower(this);
    connect(width, &WidthFollower::crossed, this, &Financials::updateWidthClass);
    connect(width, &WidthFollower::resized, this, &Financials::updateWidthClass);
}

void Financials::updateWidthClass()
{
    const auto width = Responsive::windowWidth(this);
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
    _movedOn = true;
    // The bare area route shows the overview for one frame, then takes the
    // overview's own location in its place in the history, so going back
    // does not land on the bare route again.
    QTimer::singleShot(0, this, [] {
        RouterDelegate* router = RouterDelegate::root();
        if (router && AppPages::pathOf(router->currentLocation()) == QLatin1String(kBareFinancials))
            router->offNamed(QStringLiteral("/agent/financials/overview"));
    });
}
