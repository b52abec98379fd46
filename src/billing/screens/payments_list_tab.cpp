/*
 * Shows the controller's payments list with a search, a method filter and a receipt download for
 * each row that has an id. The list owns the query and the rows; its signals drive the tab, which
 * copies rows into the model, redraws the filter and runs sync() for the count, the empty texts
 * and the wide controls. New rows are either appended or replace the old ones, depending on
 * whether they continue what the model holds. The constructor connects the signals before it fills
 * the model and syncs for the first time.
 */
#include "billing/screens/payments_list_tab.h"
#include "foundation/list/paged_list_state.h"

#include "billing/models/payment_methods.h"
#include "billing/screens/bill_details_values.h"
#include "foundation/async.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/responsive.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const QString kPaymentsTag = QStringLiteral("billing");
const QString kPaymentsReceipt = QStringLiteral("receipt");

}

QString PaymentsListTab::methodFamily(const std::optional<QString>& method) { return PaymentMethods::family(method); }

// Maps a colour family name to its ink. The match is exact, and a name not in the table gets the
// grey at the end, so a new family needs an entry here to stand out.
QColor PaymentsListTab::familyColor(const QString& family)
{
    static const QList<std::pair<QString, QColor>> inks{
        {"green", QColor(0x2E, 0x7D, 0x32)},  {"blue", QColor(0x15, 0x65, 0xC0)},   {"teal", QColor(0x00, 0x69, 0x5C)},
        {"orange", QColor(0xEF, 0x6C, 0x00)}, {"purple", QColor(0x6A, 0x1B, 0x9A)}, {"brown", QColor(0x5D, 0x40, 0x37)},
        {"indigo", QColor(0x28, 0x35, 0x93)},
    };
    for (const auto& [name, color] : inks)
        if (name == family)
            return color;
    return QColor(0x61, 0x61, 0x61);
}

QString PaymentsListTab::methodText(const std::optional<QString>& method) { return PaymentMethods::text(method); }

// The order of the returned list is the column order. Where cardText is set, it words a missing
// value differently: a payment without a tenant reads N/A in its text and "Unassigned" in its
// cardText.
QList<PaymentsModel::Column> PaymentsListTab::columns()
{
    PaymentsModel::Column reference{.headerText = "REFERENCE", .weight = QFont::DemiBold};
    reference.text = [](const PaymentListItem& p) { return p.paymentReference.value_or("N/A"); };
    PaymentsModel::Column tenant{.headerText = "TENANT", .cardLabel = "Paid by"};
    tenant.text = [](const PaymentListItem& p) { return p.tenantName.value_or("N/A"); };
    tenant.cardText = [](const PaymentListItem& p) { return p.tenantName.value_or("Unassigned"); };
    PaymentsModel::Column bill{.headerText = "BILL CODE", .cardLabel = "Bill Code"};
    bill.text = [](const PaymentListItem& p) { return p.billCode.value_or("N/A"); };
    PaymentsModel::Column property{.headerText = "PROPERTY", .cardLabel = "Property"};
    property.text = [](const PaymentListItem& p) { return p.propertyName.value_or("N/A"); };
    property.cardText = [](const PaymentListItem& p) { return p.propertyName.value_or("Unassigned"); };
    PaymentsModel::Column amount{.headerText = "AMOUNT", .weight = QFont::DemiBold};
    amount.text = [](const PaymentListItem& p) {
        return Money::shown(p.amount, QStringLiteral("N/A"));
    };
    // The amount keeps one green whatever its value, even when it is missing.
    amount.color = [](const PaymentListItem&) { return QColor(0x2E, 0x7D, 0x32); };
    PaymentsModel::Column method{.headerText = "METHOD", .badge = true, .cardLabel = "Method"};
    method.text = [](const PaymentListItem& p) { return methodText(p.paymentMethod); };
    // The colour takes two steps, method to family and family to ink, so methods of one family
    // share a badge colour.
    method.color = [](const PaymentListItem& p) { return familyColor(methodFamily(p.paymentMethod)); };
    PaymentsModel::Column paid{.headerText = "PAID ON", .cardLabel = "Date"};
    paid.text = [](const PaymentListItem& p) { return BillDetailsValues::localDay(p.paidOn); };
    return {reference, tenant, bill, property, amount, method, paid, PaymentsModel::actionsCell("ACTIONS")};
}

QList<RowAction> PaymentsListTab::rowActions(const PaymentListItem& p)
{
    // A row without an id has nothing to download.
    if (!p.id)
        return {};
    return {{kPaymentsReceipt, QStringLiteral("Download receipt")}};
}

// The one filter is tied to the query's method field. Its options are a function, not a ready
// list, so they are asked for when needed.
FilterSet PaymentsListTab::filters(FilterTarget<PaymentQuery> target)
{
    FilterSet set;
    set.add(target.choice(&PaymentQuery::method,
                          {.key = QStringLiteral("paymentMethod"), .label = QStringLiteral("Method"),
                           .barName = QStringLiteral("Method"), .allText = QStringLiteral("All Methods"),
                           .options = [] { return BillingController::pairsOf(BillingController::paymentMethodOptions()); }}));
    return set;
}

// The list is taken from the controller before the body runs, so the controller must not be null.
PaymentsListTab::PaymentsListTab(BillingController* c, QWidget* parent)
    : QWidget(parent), _list(c->payments()), _filters(filters(FilterTarget<PaymentQuery>::onList(c->payments())))
{
    setObjectName(QStringLiteral("PaymentsListTab"));
    _model = new PaymentsModel(columns(), &PaymentsListTab::rowActions, this);
    ListPageScaffold::Options o{.title = "Payments", .refresh = false, .emptyIcon = "cash",
                                .emptyTitle = "No payments found",
                                .emptyMessage = "Payment history will appear here once payments are recorded"};
    _page = new ListPageScaffold(o, _model, _list, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_page);

    auto* toolbar = new QWidget(this);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    _count = PlainLabel::make(QString(), 13, 400, QColor(0x75, 0x75, 0x75), QStringLiteral("paymentsCount"));
    // The stretch gives the count all spare width, which pushes the wide controls to the right
    // edge.
    row->addWidget(_count, 1);
    // Search and method share this parent so that sync() can hide both in one call while the count
    // stays.
    _wideControls = new QWidget(toolbar);
    auto* controls = new QHBoxLayout(_wideControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    DelayedSearchField::Options so;
    so.placeholder = QStringLiteral("Search payments...");
    so.objectName = QStringLiteral("paymentsSearch");
    so.atOnce = true;
    _search = new DelayedSearchField(so, _wideControls);
    // The bar's field height and padding, so its text shows whole.
    FilterWidgets::fitBarField(_search, 260);
    followListSearch(_search, _list, [c](QString text) { return c->searchPayments(std::move(text)); });
    controls->addWidget(_search);
    row->addWidget(_wideControls);
    _page->setToolbar(toolbar);
    _page->setSearchField(_search);
    // Relies on filters() putting the method first and on its control being a combo box, as the
    // cast is not checked. A filter added ahead of it would break this line, and one added after
    // it would not be laid out here.
    _method = static_cast<QComboBox*>(_filters.barControls(_wideControls).first());
    _method->setPlaceholderText(QStringLiteral("Method"));
    _method->setFixedWidth(180);
    controls->addWidget(_method);

    connect(_model, &ColumnModelBase::rowActionRequested, this, [this, c](int r, const QString& key) {
        if (key != kPaymentsReceipt)
            return;
        // rowActions() offers no receipt for a row without an id; the test here keeps the optional
        // from being read when empty.
        if (const auto id = _model->row(r).id)
            fireAndForget(c->downloadPaymentReceipt(QString::number(*id)), kPaymentsTag);
    });
    // The count line names the list's total, which lands with the page's figures.
    connect(_list->state(), &PagedListState::changed, this, [this] { sync(); });
    connect(_list, &PagedListBase::rowsChanged, this, [this] {
        const QList<PaymentListItem>& rows = _list->rows();
        // A next page on narrow windows keeps the cards' scroll.
        const QList<PaymentListItem>& held = _model->rows();
        // Rows count as a next page when the list has grown and the held first and last rows are
        // still in their places. With 20 held and 40 arriving, rows 0 and 19 are compared and
        // rows.mid(20) adds the last 20; a reload of 20 has not grown and replaces them. The order
        // of the tests matters: the empty check guards first() and last(), and the size check
        // guards at().
        const bool appended = !held.isEmpty() && rows.size() > held.size() && rows.first().id == held.first().id
                              && rows.at(held.size() - 1).id == held.last().id;
        if (appended)
            _model->appendRows(rows.mid(held.size()));
        else
            _model->setRows(rows);
        // The count line uses the number of loaded rows, so it has to follow a change of rows as
        // well as a change of state.
        sync();
    });
    // The method filter and the search are both part of the query, so the control is redrawn and
    // the empty texts are chosen again.
    connect(_list, &PagedListBase::queryChanged, this, [this] {
        _filters.refresh(_wideControls);
        sync();
    });
    // Rows loaded before this tab existed sent their signal to no one here, so they are fetched by
    // hand.
    _model->setRows(_list->rows());
    sync();
    followWidth(this, [this] { sync(); });
}

// Works from the list and the window width alone, so it can be run after any signal and repeated
// without harm.
void PaymentsListTab::sync()
{
    // Takes both figures from the list: the rows loaded so far and the total held in its state.
    _count->setText(shownOfTotalText(int(_list->rows().size()), *_list->state(), QStringLiteral("payments")));
    // The search in force, typed in either layout's field.
    if (_list->searchText().isEmpty())
        _page->setEmptyTexts(QStringLiteral("No payments found"),
                             QStringLiteral("Payment history will appear here once payments are recorded"));
    else
        _page->setEmptyTexts(QStringLiteral("No payments match search"), QString());
    // On narrow windows only the count remains in the toolbar.
    _wideControls->setVisible(Responsive::isWide(this));
}
