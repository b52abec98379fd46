#include "billing/screens/payments_list_tab.h"

#include "billing/controllers/billing_controller.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/responsive.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kPaymentsTag = QStringLiteral("billing");
const QString kPaymentsReceipt = QStringLiteral("receipt");

QString paymentsDate(const std::optional<JsonDateTime>& d)
{
    // The value's own day, without a change of zone.
    return d ? d->at.date().toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("N/A");
}
}

QString PaymentsListTab::methodFamily(const std::optional<QString>& method)
{
    const QString m = method.value_or(QString()).toLower();
    if (m == QLatin1String("cash"))
        return QStringLiteral("green");
    if (m == QLatin1String("bank_transfer") || m == QLatin1String("bank"))
        return QStringLiteral("blue");
    if (m == QLatin1String("paybill"))
        return QStringLiteral("teal");
    if (m == QLatin1String("mpesa_manual") || m == QLatin1String("mobile_money"))
        return QStringLiteral("orange");
    if (m == QLatin1String("check") || m == QLatin1String("cheque"))
        return QStringLiteral("purple");
    if (m == QLatin1String("adjustment"))
        return QStringLiteral("brown");
    if (m == QLatin1String("card"))
        return QStringLiteral("indigo");
    return QStringLiteral("grey");
}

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

QString PaymentsListTab::methodText(const std::optional<QString>& method)
{
    return method ? QString(*method).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper() : QStringLiteral("N/A");
}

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
        return p.amount ? QStringLiteral("KSh ") + QString::number(*p.amount, 'f', 2) : QStringLiteral("N/A");
    };
    amount.cardText = [](const PaymentListItem& p) {
        return QStringLiteral("KSh ") + QString::number(qint64(std::llround(p.amount.value_or(0))));
    };
    amount.color = [](const PaymentListItem&) { return QColor(0x2E, 0x7D, 0x32); };
    PaymentsModel::Column method{.headerText = "METHOD", .badge = true, .cardLabel = "Method"};
    method.text = [](const PaymentListItem& p) { return methodText(p.paymentMethod); };
    method.color = [](const PaymentListItem& p) { return familyColor(methodFamily(p.paymentMethod)); };
    PaymentsModel::Column paid{.headerText = "PAID ON", .cardLabel = "Date"};
    paid.text = [](const PaymentListItem& p) { return paymentsDate(p.paidOn); };
    return {reference, tenant, bill, property, amount, method, paid, PaymentsModel::actionsCell("ACTIONS")};
}

QList<RowAction> PaymentsListTab::rowActions(const PaymentListItem& p)
{
    // A row without an id has nothing to download.
    if (!p.id)
        return {};
    return {{kPaymentsReceipt, QStringLiteral("Download receipt")}};
}

PaymentsListTab::PaymentsListTab(BillingController* c, QWidget* parent) : QWidget(parent), _c(c)
{
    setObjectName(QStringLiteral("PaymentsListTab"));
    _model = new PaymentsModel(columns(), &PaymentsListTab::rowActions, this);
    ListPageScaffold::Options o{.title = "Payments", .refresh = false, .emptyIcon = "cash",
                                .emptyTitle = "No payments found",
                                .emptyMessage = "Payment history will appear here once payments are recorded"};
    _page = new ListPageScaffold(o, _model, c->paymentsState(), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_page);

    auto* toolbar = new QWidget(this);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    _count = PlainLabel::make(QString(), 13, 400, QColor(0x75, 0x75, 0x75), QStringLiteral("paymentsCount"));
    row->addWidget(_count, 1);
    _wideControls = new QWidget(toolbar);
    auto* controls = new QHBoxLayout(_wideControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    _search = new QLineEdit(_wideControls);
    _search->setObjectName(QStringLiteral("paymentsSearch"));
    _search->setPlaceholderText(QStringLiteral("Search payments..."));
    _search->setAccessibleName(QStringLiteral("Search payments..."));
    _search->setClearButtonEnabled(true);
    _search->setFixedWidth(260);
    _search->addAction(UiKit::icon(QStringLiteral("search"), QStringLiteral("search"), QColor(0x75, 0x75, 0x75), 16),
                       QLineEdit::LeadingPosition);
    _search->setText(c->paymentSearchQuery());
    controls->addWidget(_search);
    _method = new QComboBox(_wideControls);
    _method->setObjectName(QStringLiteral("paymentsMethodBox"));
    _method->setAccessibleName(QStringLiteral("Method"));
    _method->setPlaceholderText(QStringLiteral("Method"));
    _method->setFixedWidth(180);
    _method->addItem(QStringLiteral("All Methods"), QString());
    for (const BillingOption& opt : BillingController::paymentMethodOptions())
        _method->addItem(opt.label, opt.value);
    controls->addWidget(_method);
    row->addWidget(_wideControls);
    _page->setToolbar(toolbar);
    _page->setSearchField(_search);

    _debounce = new QTimer(this);
    _debounce->setSingleShot(true);
    _debounce->setInterval(int(Durations::current().kit.listSearchDebounce.count()));
    // Only a text that differs from the search in force reloads: a click or a caret move does nothing.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == _c->paymentSearchQuery())
            return;
        if (text.isEmpty())
            fireAndForget(_c->clearPaymentSearch(), kPaymentsTag);
        else
            fireAndForget(_c->searchPayments(text), kPaymentsTag);
        _debounce->start();
    });
    connect(_debounce, &QTimer::timeout, this, [this] {
        if (_search->text() != _c->paymentSearchQuery())
            fireAndForget(_c->searchPayments(_search->text()), kPaymentsTag);
    });
    connect(_method, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        _c->setPaymentMethodFilter(_method->itemData(i).toString());
        fireAndForget(_c->applyPaymentFilters(), kPaymentsTag);
    });
    connect(_page, &ListPageScaffold::pageRequested, this,
            [this](int p) { fireAndForget(_c->fetchPayments(p, false), kPaymentsTag); });
    connect(_page, &ListPageScaffold::pageSizeRequested, this,
            [this](int s) { fireAndForget(_c->setPaymentPageSize(s), kPaymentsTag); });
    connect(_page, &ListPageScaffold::loadMoreRequested, this,
            [this] { fireAndForget(_c->loadNextPaymentPage(true), kPaymentsTag); });
    connect(_page, &ListPageScaffold::retryRequested, this,
            [this] { fireAndForget(_c->fetchPayments(1, true, false, true), kPaymentsTag); });
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int r, const QString& key) {
        if (key != kPaymentsReceipt)
            return;
        if (const auto id = _model->row(r).id)
            fireAndForget(_c->downloadPaymentReceipt(QString::number(*id)), kPaymentsTag);
    });

    connect(c, &BillingController::paymentsChanged, this, [this] {
        const QList<PaymentListItem>& rows = _c->filteredPayments();
        // A next page on narrow windows keeps the cards' scroll.
        const QList<PaymentListItem>& held = _model->rows();
        const bool appended = !held.isEmpty() && rows.size() > held.size() && rows.first().id == held.first().id
                              && rows.at(held.size() - 1).id == held.last().id;
        if (appended)
            _model->appendRows(rows.mid(held.size()));
        else
            _model->setRows(rows);
        _page->refreshView();
        sync();
    });
    connect(c, &BillingController::paymentFiltersChanged, this, &PaymentsListTab::sync);
    connect(c, &BillingController::paymentSearchQueryChanged, this, [this] {
        if (!_search->hasFocus() && _search->text() != _c->paymentSearchQuery()) {
            const QSignalBlocker block(_search);
            _search->setText(_c->paymentSearchQuery());
        }
        sync();
    });
    _model->setRows(c->filteredPayments());
    sync();
    followWidth(this, [this] { widthCrossed(); });
}

void PaymentsListTab::sync()
{
    const QSignalBlocker block(_method);
    const int at = _method->findData(_c->paymentMethodFilter());
    _method->setCurrentIndex(at < 0 ? 0 : at);
    _count->setText(QString::number(_c->filteredPayments().size()) + QStringLiteral(" payments"));
    // The search in force, typed in either layout's field.
    if (_c->paymentSearchQuery().isEmpty())
        _page->setEmptyTexts(QStringLiteral("No payments found"),
                             QStringLiteral("Payment history will appear here once payments are recorded"));
    else
        _page->setEmptyTexts(QStringLiteral("No payments match search"), QString());
    _wideControls->setVisible(Responsive::isDesktop(this) || Responsive::isLargeDesktop(this));
}

void PaymentsListTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sync();
}

void PaymentsListTab::widthCrossed()
{
    sync();
}
