/*
 * Configures the shared choice page for deposit refund requests: a Spec of names, texts, filter
 * choices, columns and callbacks goes to the base constructor, which builds the page from it. Rows
 * are JSON objects, and the helpers here turn them into table cells, cards and details routes.
 * Once the base is built, the constructor sets the status chip delegate, places the strip and
 * calls start() last, which fills the page.
 */
#include "deposits/screens/deposit_refund_requests_screen.h"

#include "deposits/controllers/deposit_refund_requests_controller.h"
#include "deposits/screens/deposits_section_nav.h"
#include "deposits/screens/deposits_text.h"
#include "ui/list/choice_filters.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"

namespace {
using RequestModel = ColumnTableModel<QJsonObject>;

QString refundRowStatus(const QJsonObject& row)
{
    const QJsonValue v = row.value(QStringLiteral("status"));
    return v.isString() ? v.toString() : QString();
}

// The stripe and the badge take different colours from the same status. The tenant is trimmed
// here, while the table column shows it as requestTenant gives it.
AccentCard refundRequestCard(const QJsonObject& r)
{
    const DepositsText::StatusColours colours = DepositsText::statusColours(refundRowStatus(r));
    AccentCard card = DepositsChoicePage::card(
        colours.stripe, DepositsText::requestTenant(r).trimmed(), DepositsText::requestPlace(r),
        {{QStringLiteral("Requested"), DepositsText::requestAmount(r.value(QStringLiteral("requested_amount")))},
         {QStringLiteral("Approved"), DepositsText::requestAmount(r.value(QStringLiteral("approved_amount")))}},
        r);
    card.badge = DepositsText::statusText(r);
    card.badgeColour = colours.text;
    return card;
}

// Called while the base class is being initialised, so it may use the screen's static functions
// but nothing of the instance.
DepositsChoicePage::Spec refundRequestsPage()
{
    return {.objectName = QStringLiteral("DepositRefundRequestsScreen"),
            .section = DepositsSectionBar::RefundRequests,
            .title = QStringLiteral("Refund Requests"),
            .emptyTitle = QStringLiteral("No refund requests found"),
            .prefix = QStringLiteral("refund"),
            .titleName = QStringLiteral("refundTitle"),
            .totalName = QStringLiteral("refundTotal"),
            .totalText = QStringLiteral("%1 total requests"),
            .choiceLabel = QStringLiteral("Status"),
            .choices = DepositRefundRequestsController::statusOptions(),
            .columns = DepositRefundRequestsScreen::columns(),
            .tenant = [](const QJsonObject& r) { return DepositsText::requestTenant(r).trimmed(); },
            .card = refundRequestCard,
            .detailsRoute = DepositRefundRequestsScreen::detailsRoute};
}
} // namespace

// The constructor addresses the status column by its position in the returned list, so putting a
// column before it or taking one away means changing that index too.
QList<RequestModel::Column> DepositRefundRequestsScreen::columns()
{
    using Col = RequestModel::Column;
    Col tenant{.headerKey = "tenant", .weight = QFont::DemiBold};
    tenant.text = DepositsText::requestTenant;
    // No translation: the key shows as written, in capitals.
    Col place{.headerKey = "property / unit"};
    place.text = DepositsText::requestPlace;
    Col requested{.headerKey = "requested"};
    requested.text = [](const QJsonObject& r) { return DepositsText::requestAmount(r.value(QStringLiteral("requested_amount"))); };
    Col approved{.headerKey = "approved"};
    approved.text = [](const QJsonObject& r) { return DepositsText::requestAmount(r.value(QStringLiteral("approved_amount"))); };
    Col status{.headerKey = "status"};
    status.text = DepositsText::statusText;
    status.color = [](const QJsonObject& r) { return DepositsText::statusColours(refundRowStatus(r)).text; };
    status.value = [](const QJsonObject& r) {
        const DepositsText::StatusColours c = DepositsText::statusColours(refundRowStatus(r));
        return StatusChipDelegate::colours(c.fill, c.text);
    };
    // Copies the function set above, so it has to come after status.color is assigned.
    status.cardColor = status.color;
    Col date{.headerKey = "date"};
    date.text = [](const QJsonObject& r) { return DepositsText::requestDay(r.value(QStringLiteral("created_at"))); };
    Col actions{.headerKey = "actions", .onCard = false, .actions = true};
    actions.text = [](const QJsonObject&) { return QString(); };
    return {tenant, place, requested, approved, status, date, actions};
}

QString DepositRefundRequestsScreen::detailsRoute(const QJsonObject& row)
{
    return QStringLiteral("/agent/financials/deposit-refund-requests/") + DepositsText::textOf(row.value(QStringLiteral("id")));
}

DepositRefundRequestsScreen::DepositRefundRequestsScreen(QWidget* parent)
    : DepositsChoicePage(refundRequestsPage(), keep<DepositRefundRequestsController>(), parent)
{
    // Columns count from 0: tenant 0, place 1, requested 2, approved 3, status 4. The delegate
    // works with the fill and text colours that the column's value function packs.
    scaffold()->table()->setItemDelegateForColumn(4, new StatusChipDelegate(scaffold()->table()));
    placeStrip({});
    start();
}

// The downcast holds because the constructor passes keep<DepositRefundRequestsController>(), so
// reg() hands out that type.
DepositRefundRequestsController* DepositRefundRequestsScreen::controller() const
{
    return static_cast<DepositRefundRequestsController*>(reg());
}

QComboBox* DepositRefundRequestsScreen::statusBox() const { return filters()->choiceBox(); }
