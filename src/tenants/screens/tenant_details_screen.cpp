/*
 * Shows one tenant in six tabs and starts the actions that can be taken on it. The record comes
 * from the controller through tenant(), and rebuild() draws the title and the overview, leases and
 * deposits tabs from it; bills, payments and the account statement live in ledgers of the
 * controller, which syncLedgers() copies into the table models. Change signals from the controller
 * and the detail state trigger both paths. The actions drawer turns the record into entries, and
 * the chosen entry opens a dialog. Much of this work runs in coroutines that can outlast the page,
 * so code that touches the page after a wait first checks a QPointer to it.
 */
#include "tenants/screens/tenant_details_screen.h"

#include "billing/controllers/billing_controller.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/downloads/download_names.h"
#include "foundation/formatting/string_format.h"
#include "foundation/http/api_path.h"
#include "foundation/http/http_response.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "properties/controllers/property_controller.h"
#include "reports/controllers/reports_controller.h"
#include "services/tenants/tenant_controller.h"
#include "services/tenants/tenant_ledger.h"
#include "tenants/screens/edit_tenant_dialog.h"
#include "tenants/screens/tenant_details_text.h"
#include "tenants/screens/vacate_tenant_dialog.h"
#include "ui/dialogs/busy_confirm_dialog.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/column_table_model.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/actions_drawer.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/scroll_hint_tab_strip.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QDate>
#include <QJsonDocument>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using TenantRowModel = ColumnTableModel<QJsonObject>;
namespace tdt = TenantDetailsText;

namespace {

// Passed with each fireAndForget call on this page, so the coroutines started here share one tag.
const char* const kTenantPageTag = "TenantDetailsScreen";

QScrollArea* tdScroll(const QString& name)
{
    auto* scroll = new QScrollArea();
    scroll->setObjectName(name);
    // Makes the content follow the width of the viewport; without it the column would keep its own
    // preferred size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

// Replaces the scroll's content with a fresh column.
QVBoxLayout* tdFreshColumn(QScrollArea* scroll)
{
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    // takeWidget gives ownership back to the caller, so the old content is deleted here with all
    // its children. On the first call it returns null, and deleting null does nothing. Pointers to
    // widgets from an earlier build are dangling after this line.
    delete scroll->takeWidget();
    scroll->setWidget(content);
    return col;
}

// The value label is named after the card with "Value" added, so the card "statUnits" holds a
// label "statUnitsValue".
QWidget* tdStatCard(const QString& label, const QString& value, const QColor& color, const QString& icon,
                    const QString& name)
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 14);
    card->setObjectName(name);
    col->addWidget(UiKit::iconLabel(icon, icon, color, 24), 0, Qt::AlignHCenter);
    auto* v = PlainLabel::make(value, 18, 700, color, name + QStringLiteral("Value"));
    v->setAlignment(Qt::AlignCenter);
    col->addWidget(v);
    auto* l = PlainLabel::make(label, 12, 400, Material::grey600);
    l->setAlignment(Qt::AlignCenter);
    col->addWidget(l);
    return card;
}

// Builds one titled card from label and value pairs, in the order in which they come. It knows
// nothing of the tenant, so what is shown is decided by whoever fills the rows.
QWidget* tdInfoCard(const QString& title, const QString& icon, const tdt::Rows& rows, const QString& name)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(name);
    auto* head = new QHBoxLayout();
    head->addWidget(UiKit::iconLabel(icon, icon, theme.primary, 20));
    head->addWidget(PlainLabel::make(title, 15, 700, theme.textPrimary), 1);
    col->addLayout(head);
    for (const auto& [label, value] : rows) {
        auto* row = new QHBoxLayout();
        auto* l = PlainLabel::make(label, 13, 400, Material::grey600);
        // Each row is a layout of its own, so a fixed label width is what lines the values up
        // below one another.
        l->setFixedWidth(130);
        row->addWidget(l);
        auto* v = PlainLabel::make(value, 13, 500, theme.textPrimary, QStringLiteral("row_") + label);
        // The value label also carries the row's label as its accessible name, because the value
        // alone would not tell a screen reader what it belongs to.
        v->setAccessibleName(label);
        row->addWidget(v, 1);
        col->addLayout(row);
    }
    return card;
}

// Unlike tdDashOrText and tdNaOrText this adds no placeholder of its own; a missing key gives
// whatever textOf makes of an undefined value.
QString tdText(const QJsonObject& row, const char* key) { return tdt::textOf(row.value(QLatin1String(key))); }

// Describes the bills table as functions from a JSON row to text and colour. A column may have a
// second wording in cardText, and the order of the returned list is the order of the columns.
QList<TenantRowModel::Column> billColumns()
{
    TenantRowModel::Column code{.headerText = QStringLiteral("Bill Code"), .weight = QFont::DemiBold};
    code.text = [](const QJsonObject& r) { return tdt::dashOr(r.value(QStringLiteral("bill_code"))); };
    // The card wording has its own placeholder: a row without a bill code reads "N/A" here, while
    // the table wording leaves the choice to dashOr.
    code.cardText = [](const QJsonObject& r) {
        const QString c = tdText(r, "bill_code");
        return tdt::isAbsent(r.value(QStringLiteral("bill_code"))) ? QStringLiteral("N/A") : c;
    };
    TenantRowModel::Column type{.headerText = QStringLiteral("Type")};
    // The second argument is the fallback for a bill without a type: a dash in the table wording
    // and the word "Bill" in the card wording.
    type.text = [](const QJsonObject& r) { return tdt::billTypeText(r, QStringLiteral("-")); };
    type.cardText = [](const QJsonObject& r) { return tdt::billTypeText(r, QStringLiteral("Bill")); };
    TenantRowModel::Column description{.headerText = QStringLiteral("Description"), .onCard = false};
    description.text = [](const QJsonObject& r) { return tdt::billDescriptionText(r); };
    TenantRowModel::Column property{.headerText = QStringLiteral("Property"), .onCard = true};
    property.text = [](const QJsonObject& r) {
        const auto part = [&](const char* key) {
            return tdt::isAbsent(r.value(QLatin1String(key))) ? QStringLiteral("N/A") : tdText(r, key);
        };
        return part("property_name") + QStringLiteral(" / Unit ") + part("unit_label");
    };
    TenantRowModel::Column amount{.headerText = QStringLiteral("Amount"), .alignment = Qt::AlignRight | Qt::AlignVCenter};
    // The table formats the amount with formatCurrency and the card wording with wholeShillings,
    // so the same bill can read differently in the two.
    amount.text = [](const QJsonObject& r) { return tdt::formatCurrency(r.value(QStringLiteral("amount"))); };
    amount.cardText = [](const QJsonObject& r) { return tdt::wholeShillings(r.value(QStringLiteral("amount"))); };
    TenantRowModel::Column outstanding{.headerText = QStringLiteral("Outstanding")};
    outstanding.text = [](const QJsonObject& r) { return tdt::wholeShillings(r.value(QStringLiteral("outstanding_balance"))); };
    outstanding.color = [](const QJsonObject& r) {
        return tdt::amountOf(r.value(QStringLiteral("outstanding_balance"))).isPositive() ? Material::red : Material::green;
    };
    TenantRowModel::Column due{.headerText = QStringLiteral("Due Date")};
    due.text = [](const QJsonObject& r) { return tdt::formatDateStr(r.value(QStringLiteral("due_date"))); };
    TenantRowModel::Column status{.headerText = QStringLiteral("Status"), .badge = true};
    status.text = [](const QJsonObject& r) {
        const QJsonValue s = r.value(QStringLiteral("status"));
        // An absent status is replaced by "-" before badgeLabel sees it, so the optional handed
        // over holds a text in both cases. Both branches name the optional type because the two
        // sides of ?: need a common type.
        return tdt::badgeLabel(tdt::isAbsent(s) ? std::optional<QString>(QStringLiteral("-")) : std::optional<QString>(tdt::textOf(s)));
    };
    // The colour is chosen from the status as received and not from the label, so rewording the
    // label leaves the colour as it is.
    status.color = [](const QJsonObject& r) { return tdt::badgeColor(tdText(r, "status")); };
    // The table shows six columns; the property and outstanding columns are for the cards.
    return {code, type, description, amount, due, status};
}

// Describes the payments table, ending in a cell for row actions.
QList<TenantRowModel::Column> paymentColumns()
{
    TenantRowModel::Column code{.headerText = QStringLiteral("Payment Code"), .weight = QFont::DemiBold};
    code.text = [](const QJsonObject& r) { return tdt::dashOr(r.value(QStringLiteral("payment_code"))); };
    TenantRowModel::Column method{.headerText = QStringLiteral("Method")};
    method.text = [](const QJsonObject& r) { return tdt::methodText(r); };
    // The card wording passes the same method text through valueInWords; the table shows it
    // unchanged.
    method.cardText = [](const QJsonObject& r) { return valueInWords(tdt::methodText(r)); };
    TenantRowModel::Column amount{.headerText = QStringLiteral("Amount"), .alignment = Qt::AlignRight | Qt::AlignVCenter};
    amount.text = [](const QJsonObject& r) { return tdt::formatCurrency(r.value(QStringLiteral("amount"))); };
    amount.cardText = [](const QJsonObject& r) { return tdt::wholeShillings(r.value(QStringLiteral("amount"))); };
    // The row is ignored: payment amounts have one colour whatever their value or sign.
    amount.color = [](const QJsonObject&) { return Material::green600; };
    TenantRowModel::Column paid{.headerText = QStringLiteral("Paid On")};
    paid.text = [](const QJsonObject& r) { return tdt::formatDateStr(r.value(QStringLiteral("paid_on"))); };
    TenantRowModel::Column reference{.headerText = QStringLiteral("Reference")};
    reference.text = [](const QJsonObject& r) { return tdt::dashOr(r.value(QStringLiteral("reference_number"))); };
    TenantRowModel::Column property{.headerText = QStringLiteral("Property / Unit")};
    property.text = [](const QJsonObject& r) {
        return tdt::dashOr(r.value(QStringLiteral("property_name"))) + QStringLiteral(" / ") +
               tdt::dashOr(r.value(QStringLiteral("unit_label")));
    };
    // The last cell offers what the row-action function given to the model in the constructor
    // returns for that row, so a payment without an id gets an empty one.
    return {code, method, amount, paid, reference, property, TenantRowModel::actionsCell(QStringLiteral("Actions"))};
}

// Describes the account statement. Its rows are charges and payments in one list, so the type, the
// colour and the card's sign are derived from the entry by the helpers in tdt.
QList<TenantRowModel::Column> accountColumns()
{
    TenantRowModel::Column date{.headerText = QStringLiteral("Date")};
    date.text = [](const QJsonObject& r) { return tdt::formatDateTimeStr(r.value(QStringLiteral("created_at"))); };
    TenantRowModel::Column type{.headerText = QStringLiteral("Entry Type"), .weight = QFont::DemiBold};
    type.text = [](const QJsonObject& r) { return tdt::entryTypeText(r); };
    TenantRowModel::Column reference{.headerText = QStringLiteral("Reference")};
    // The flag separates the two wordings of the reference: false for the table, true for the
    // card. The entry details dialog also passes true.
    reference.text = [](const QJsonObject& r) { return tdt::referenceText(r, false); };
    reference.cardText = [](const QJsonObject& r) { return tdt::referenceText(r, true); };
    TenantRowModel::Column description{.headerText = QStringLiteral("Description")};
    description.text = [](const QJsonObject& r) {
        const QJsonValue d = r.value(QStringLiteral("description"));
        return tdt::isAbsent(d) ? QStringLiteral("\u2014") : tdt::textOf(d);
    };
    TenantRowModel::Column amount{.headerText = QStringLiteral("Amount"), .alignment = Qt::AlignRight | Qt::AlignVCenter,
                                  .weight = QFont::DemiBold};
    // As received in the table; charges negated on the cards.
    amount.text = [](const QJsonObject& r) { return tdt::formatSignedCurrency(r.value(QStringLiteral("amount"))); };
    amount.cardText = [](const QJsonObject& r) { return tdt::formatSignedCurrency(tdt::displayAmount(r)); };
    // Coloured by the kind of entry and not by the sign of the number, so an entry keeps its
    // colour although the table and the card may show its amount with opposite signs.
    amount.color = [](const QJsonObject& r) { return tdt::entryAmountColor(tdt::entryKind(r)); };
    TenantRowModel::Column after{.headerText = QStringLiteral("Balance After"), .alignment = Qt::AlignRight | Qt::AlignVCenter};
    after.text = [](const QJsonObject& r) { return tdt::formatSignedCurrency(r.value(QStringLiteral("balance_after"))); };
    // The card wording converts the value with amountOf first, while the table hands the raw JSON
    // value to the formatter.
    after.cardText = [](const QJsonObject& r) {
        return tdt::formatSignedCurrency(tdt::amountOf(r.value(QStringLiteral("balance_after"))));
    };
    return {date, type, reference, description, amount, after, TenantRowModel::actionsCell(QStringLiteral("Actions"))};
}

// Gives the text of a value, or a long dash when it is absent. Lease codes use it; property and
// unit names go through tdNaOrText, which says "N/A" instead.
QString tdDashOrText(const QJsonObject& row, const char* key)
{
    const QJsonValue v = row.value(QLatin1String(key));
    return tdt::isAbsent(v) ? QStringLiteral("\u2014") : tdt::textOf(v);
}

QString tdNaOrText(const QJsonObject& row, const char* key)
{
    const QJsonValue v = row.value(QLatin1String(key));
    return tdt::isAbsent(v) ? QStringLiteral("N/A") : tdt::textOf(v);
}

// A missing status becomes "unknown", so the result holds a value on both paths. It is an optional
// because that is what the badge helpers are given.
std::optional<QString> tdLeaseStatus(const QJsonObject& lease)
{
    const QJsonValue status = lease.value(QStringLiteral("lease_status"));
    return tdt::isAbsent(status) ? std::optional<QString>(QStringLiteral("unknown")) : std::optional<QString>(tdt::textOf(status));
}

// Describes the leases table for wide windows. Narrow windows build their own cards in
// rebuildLeases from the same helpers, so a change of wording may be needed in both places.
QList<TenantRowModel::Column> leaseColumns()
{
    TenantRowModel::Column place{.headerText = QStringLiteral("Property / Unit")};
    // One cell holds two lines, for example "Palm Court" above "Unit: A3", and a missing name
    // turns into "N/A" in its own line without affecting the other.
    place.text = [](const QJsonObject& l) {
        return tdNaOrText(l, "property_name") + QStringLiteral("\n") + QStringLiteral("Unit: ") + tdNaOrText(l, "unit_label");
    };
    place.decoration = [](const QJsonObject&) {
        return QVariant(UiKit::icon(QStringLiteral("building"), QStringLiteral("building"), Material::blue, 18));
    };
    TenantRowModel::Column code{.headerText = QStringLiteral("Lease Code")};
    code.text = [](const QJsonObject& l) { return tdDashOrText(l, "lease_code"); };
    TenantRowModel::Column rent{.headerText = QStringLiteral("Rent Amount")};
    rent.text = [](const QJsonObject& l) { return tdt::formatCurrency(l.value(QStringLiteral("rent_amount"))); };
    TenantRowModel::Column deposit{.headerText = QStringLiteral("Deposit")};
    deposit.text = [](const QJsonObject& l) { return tdt::formatCurrency(l.value(QStringLiteral("deposit_amount"))); };
    TenantRowModel::Column frequency{.headerText = QStringLiteral("Frequency")};
    frequency.text = [](const QJsonObject& l) { return tdt::frequencyText(l); };
    TenantRowModel::Column start{.headerText = QStringLiteral("Start Date")};
    start.text = [](const QJsonObject& l) { return tdt::formatDateStr(l.value(QStringLiteral("lease_start_date"))); };
    TenantRowModel::Column status{.headerText = QStringLiteral("Status"), .badge = true};
    status.text = [](const QJsonObject& l) { return tdt::badgeLabel(tdLeaseStatus(l)); };
    // Goes through tdLeaseStatus like the text, so a lease without a status gets the colour of
    // "unknown" and the label and colour cannot disagree.
    status.color = [](const QJsonObject& l) { return tdt::badgeColor(tdLeaseStatus(l).value_or(QString())); };
    TenantRowModel::Column end{.headerText = QStringLiteral("End Date / Time")};
    end.text = [](const QJsonObject& l) { return tdt::leaseEndText(l); };
    return {place, code, rent, deposit, frequency, start, status, end};
}

// The unit a move leaves, as text as it came (none when absent).
std::optional<QString> tdLeaseUnitId(const QJsonObject& lease)
{
    const QJsonValue id = lease.value(QStringLiteral("unit_id"));
    return tdt::isAbsent(id) ? std::nullopt : std::optional<QString>(tdt::textOf(id));
}

} // namespace

// Members are initialised in the order of their declaration, so _tenantId has to be declared
// before _detail, and _detail before _follow, which takes it. The initialisers read _tenantId and
// not the parameter, which has been moved from by then.
TenantDetailsScreen::TenantDetailsScreen(QString tenantId, QWidget* parent)
    : QWidget(parent), _tenantId(std::move(tenantId)), _c(&TenantController::registered()),
      _detail(new DetailState(_tenantId, DetailState::integerIds(), this)),
      _follow(new FollowedDetail(_detail, [this] { return _c->selectedTenantFor(_tenantId).has_value(); }, this))
{
    setObjectName(QStringLiteral("TenantDetailsScreen"));
    followTheme(this);
    _export = new ExportFlow(nullptr, this);
    // The parent is measured here, and the page itself later in updateWidthClass, which rebuilds
    // when its answer differs from this one.
    _wide = Responsive::isWide(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The scaffold is built on _detail, the same state that tenant() and syncTabStrip ask, so the
    // frame and the tab contents follow one source.
    _scaffold = new DetailPageScaffold({.title = QStringLiteral("Tenant Details"), .notFoundText = QStringLiteral("Tenant not found"),
                                        .notFoundRetry = QStringLiteral("Retry"), .tabIconsAbove = true,
                                        .notFoundIcon = QStringLiteral("user")},
                                       _detail);
    outer->addWidget(_scaffold);

    _overview = tdScroll(QStringLiteral("tenantOverviewTab"));
    _leases = tdScroll(QStringLiteral("tenantLeasesTab"));
    _deposits = tdScroll(QStringLiteral("tenantDepositsTab"));

    // The models are children of the page and not of a view. They outlive the leases table, which
    // is thrown away on each rebuild, and they exist before the ledger lists that take them.
    _leasesModel = new TenantRowModel(leaseColumns(), {}, this);
    _billsModel = new TenantRowModel(billColumns(), {}, this);
    // A payment without an id offers no receipt, because the id is what downloadReceipt sends.
    _paymentsModel = new TenantRowModel(paymentColumns(), [](const QJsonObject& r) {
        if (tdt::isAbsent(r.value(QStringLiteral("id"))))
            return QList<RowAction>{};
        return QList<RowAction>{{QStringLiteral("receipt"), QStringLiteral("Download Receipt")}};
    }, this);
    _accountModel = new TenantRowModel(accountColumns(), [](const QJsonObject&) {
        return QList<RowAction>{{QStringLiteral("view"), QStringLiteral("View details")}};
    }, this);
    // ledgerList also records the title label of each list in _ledgerTitles, so the three calls
    // have to come before the first syncLedgers, which writes the counts.
    _bills = ledgerList(QStringLiteral("No bills found"), QStringLiteral("Refresh bills"), QStringLiteral("receipt"), _billsModel,
                        _c->billsLedger());
    _payments = ledgerList(QStringLiteral("No payments found"), QStringLiteral("Refresh payments"), QStringLiteral("credit-card"),
                           _paymentsModel, _c->paymentsLedger());
    _account = ledgerList(QStringLiteral("No tenant account entries found"), QStringLiteral("Refresh statement"),
                          QStringLiteral("list-details"), _accountModel, _c->accountLedger());
    // Narrow cards: accent bar, icon tile and the split panel.
    const auto cardsOf = [](ListPageScaffold* list, TenantRowModel* model, AccentCard (*card)(const QJsonObject&)) {
        // Cards differ in height: a row shows only when it has text.
        list->cards()->setUniformItemSizes(false);
        // The delegate asks for a card by row number, and the range test answers with a blank card
        // when the model holds no such row: with five rows, row 5 is already outside. The model is
        // captured by pointer, so the card is made from the rows held at that moment.
        list->cards()->setItemDelegate(new AccentCardDelegate([model, card](int row) {
            return row >= 0 && row < model->rows().size() ? card(model->row(row)) : AccentCard{};
        }, list->cards()));
    };
    // Each list gets its own function from row to card; the delegate around it is the same for all
    // three.
    cardsOf(_bills, _billsModel, &tdt::billCard);
    cardsOf(_payments, _paymentsModel, &tdt::paymentCard);
    cardsOf(_account, _accountModel, &tdt::entryCard);

    // The balance panel above the statement.
    {
        QVBoxLayout* col = nullptr;
        Card* panel = UiKit::card(&col, 12);
        panel->setObjectName(QStringLiteral("tenantBalancePanel"));
        auto* row = new QHBoxLayout();
        row->addWidget(UiKit::iconLabel(QStringLiteral("wallet"), QStringLiteral("wallet"), ThemeController::current().primary, 20));
        row->addWidget(PlainLabel::make(QStringLiteral("Current Balance: "), 14, 600, ThemeController::current().textPrimary));
        // Starts without text. syncLedgers fills in the amount and replaces the colour, both for
        // the first time further down in this constructor.
        _balance = PlainLabel::make(QString(), 15, 700, Material::green, QStringLiteral("tenantBalanceValue"));
        row->addWidget(_balance, 1);
        auto* download = UiKit::iconButton(QStringLiteral("download"), QStringLiteral("download"),
                                           QStringLiteral("Download Statement"), ThemeController::current().primary);
        download->setObjectName(QStringLiteral("downloadStatementButton"));
        download->setAccessibleName(QStringLiteral("Download Statement"));
        connect(download, &QToolButton::clicked, this, [this] { fireAndForget(downloadStatement(), kTenantPageTag); });
        row->addWidget(download);
        col->addLayout(row);
        // The panel is the toolbar of the account list, outside the three scroll areas that
        // rebuild() empties, so _balance stays valid for as long as that list does.
        _account->setToolbar(panel);
    }

    const auto tabIcon = [](const char* name) {
        const QString icon = QString::fromLatin1(name);
        return UiKit::icon(icon, icon, ThemeController::current().primary, 20);
    };
    _scaffold->addTab(QStringLiteral("Overview"), _overview, tabIcon("layout-dashboard"));
    _scaffold->addTab(QStringLiteral("Leases"), _leases, tabIcon("file-text"));
    _scaffold->addTab(QStringLiteral("Bills"), _bills, tabIcon("receipt"));
    _scaffold->addTab(QStringLiteral("Payments"), _payments, tabIcon("credit-card"));
    _scaffold->addTab(QStringLiteral("Deposits"), _deposits, tabIcon("wallet"));
    _scaffold->addTab(QStringLiteral("Tenant Account"), _account, tabIcon("list-details"));
    _scaffold->tabs()->setAccessibleName(QStringLiteral("Tenant sections"));
    _scaffold->tabs()->setUsesScrollButtons(true);
    // Narrow windows: the tabs as a strip at the bottom with its scroll hint.
    _tabStrip = new ScrollHintTabStrip(_scaffold->tabs());
    outer->addWidget(_tabStrip);
    // Sets the first visibility of the bar and the strip, and needs both of them to exist, which
    // is why it comes after the strip is added.
    syncTabStrip();
    _scaffold->setActionsHandler([this] { openActionsDrawer(); }, QStringLiteral("Actions"));

    // The scaffold asks for the record through this signal, and the page answers with reload().
    // The result comes back through the signals connected below.
    connect(_scaffold, &DetailPageScaffold::loadRequested, this, [this] { fireAndForget(reload(), kTenantPageTag); });
    connect(_scaffold, &DetailPageScaffold::backRequested, this, [] { RouterDelegate::goBackTo(QStringLiteral("/agent/tenants")); });
    connect(_detail, &DetailState::changed, this, &TenantDetailsScreen::rebuild);
    // The follow object is brought up to date first, because rebuild() reads the tenant through
    // _detail, which the follow object was given to work on.
    connect(_c, &TenantController::selectedTenantChanged, this, [this] {
        _follow->sync();
        rebuild();
    });
    // One slot serves all three signals. It refreshes all three lists each time, so it does not
    // need to know which ledger changed.
    connect(_c, &TenantController::tenantBillsChanged, this, &TenantDetailsScreen::syncLedgers);
    connect(_c, &TenantController::tenantPaymentsChanged, this, &TenantDetailsScreen::syncLedgers);
    connect(_c, &TenantController::tenantAccountChanged, this, &TenantDetailsScreen::syncLedgers);

    // The key of the action is ignored because a payment row has a single action. The row is
    // checked against the current rows before its id is read.
    connect(_paymentsModel, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        if (row >= 0 && row < _paymentsModel->rows().size())
            fireAndForget(downloadReceipt(tdt::textOf(_paymentsModel->row(row).value(QStringLiteral("id")))), kTenantPageTag);
    });
    // Account rows also have one action, so its key is not looked at; a row outside the current
    // list is dropped.
    connect(_accountModel, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        if (row >= 0 && row < _accountModel->rows().size())
            showEntryDetails(_accountModel->row(row));
    });

    // Shows what the controller already holds for this tenant, or empty lists, before anything is
    // requested.
    syncLedgers();
    rebuild();
    // Comes after the connections, since a signal emitted before its slot is connected is lost.
    _scaffold->start();
    // The sub-ledgers load beside the record; an id that is no whole number sends nothing.
    if (ApiPath::isIntegerId(_tenantId)) {
        // None of the three is awaited, so they run independently of one another and of the
        // record. Their rows arrive through the change signals connected above.
        fireAndForget(_c->fetchTenantAccountStatement(_tenantId), kTenantPageTag);
        fireAndForget(_c->fetchTenantPayments(_tenantId), kTenantPageTag);
        fireAndForget(_c->fetchTenantBills(_tenantId), kTenantPageTag);
    }
    followWidth(this, [this] { updateWidthClass(); });
}

// An open drawer is closed as dismissed, so that it does not stay behind when its page goes.
// Without an open drawer there is nothing to do.
TenantDetailsScreen::~TenantDetailsScreen()
{
    if (_drawer)
        _drawer->close(ModalHost::Dismissed);
}

void TenantDetailsScreen::updateWidthClass()
{
    const bool wide = Responsive::isWide(this);
    // Resizing within the same width class ends here. Without this test each step of a resize
    // would throw away and rebuild three tabs.
    if (wide == _wide)
        return;
    // Has to be stored before the two calls below, because both read _wide to choose their layout.
    _wide = wide;
    syncTabStrip();
    rebuild();
}

// Picks which of the two tab controls is visible. A wide window has the bar of the tab widget; a
// narrow one has the strip, and that only while a record is showing. A narrow window that is still
// loading therefore shows neither.
void TenantDetailsScreen::syncTabStrip()
{
    const bool record = _detail->isShowing();
    _scaffold->tabs()->tabBar()->setVisible(_wide);
    _tabStrip->setVisible(!_wide && record);
}

// Builds the list for one ledger: rows come from the model, paging state from the ledger, and the
// requests of the list go back to the ledger. Bills, payments and the account statement differ
// just in the arguments. The caller stores the returned list and adds it to a tab.
ListPageScaffold* TenantDetailsScreen::ledgerList(const QString& emptyTitle, const QString& refreshTip, const QString& icon,
                                                  ColumnTableModel<QJsonObject>* model, TenantLedger* ledger)
{
    ListPageScaffold::Options o;
    o.title = QString();
    o.emptyTitle = emptyTitle;
    // The header row stays over an empty table; a failed load keeps the rows
    // held (its dialog says what went wrong).
    o.tableKeepsHeader = true;
    o.errorsReportedElsewhere = true;
    auto* list = new ListPageScaffold(o, model, ledger->state());
    // The button is looked up by name and may not be there; in that case the list keeps working
    // without the tooltip.
    if (QToolButton* refresh = list->headerButton(QStringLiteral("refreshButton"))) {
        refresh->setToolTip(refreshTip);
        refresh->setAccessibleName(refreshTip);
    }
    // The page's section header beside the refresh button; its count follows the server's total.
    QWidget* header = tdt::sectionHeader(QString(), icon);
    // The label is looked up by its name first, then as any PlainLabel in the header. It is
    // renamed and stored under its ledger for syncLedgers. If neither search finds one, nothing is
    // stored and the count is left out.
    PlainLabel* heading = header->findChild<PlainLabel*>(QStringLiteral("sectionTitle"));
    if (!heading)
        heading = header->findChild<PlainLabel*>();
    if (heading) {
        heading->setObjectName(QStringLiteral("ledgerTitle"));
        _ledgerTitles.insert(ledger, heading);
    }
    list->setTitleWidget(header);
    list->setEmptyPanel(tdt::emptyState(emptyTitle, icon));
    // The lambdas below capture the id by value and the ledger by pointer, and not the page, so a
    // fetch that is under way does not reach back into this widget.
    const QString id = _tenantId;
    TenantLedger* l = ledger;
    connect(list, &ListPageScaffold::refreshRequested, this, [l, id] { fireAndForget(l->refresh(id), kTenantPageTag); });
    // Retry asks for the page the ledger names at the time of the click, not for the one it had
    // when the list was built.
    connect(list, &ListPageScaffold::retryRequested, this, [l, id] { fireAndForget(l->fetch(id, l->page()), kTenantPageTag); });
    connect(list, &ListPageScaffold::pageRequested, this, [l, id](int page) { fireAndForget(l->fetch(id, page), kTenantPageTag); });
    connect(list, &ListPageScaffold::pageSizeRequested, this,
            [l, id](int size) { fireAndForget(l->changePageSize(id, size), kTenantPageTag); });
    connect(list, &ListPageScaffold::loadMoreRequested, this, [l, id] { fireAndForget(l->loadNext(id), kTenantPageTag); });
    return list;
}

// The single way to the record for this page. It takes both an agreeing _detail and a selected
// tenant for this id, and gives nothing otherwise, so callers must be ready for nullopt. The
// result is a copy, which stays usable across a wait even if the controller moves on to another
// tenant.
std::optional<Tenant> TenantDetailsScreen::tenant() const
{
    if (!_detail->matches(_tenantId))
        return std::nullopt;
    return _c->selectedTenantFor(_tenantId);
}

QCoro::Task<void> TenantDetailsScreen::reload()
{
    TenantController* c = _c;
    const QString id = _tenantId;
    // The fetch captures the controller and the id rather than the page. It is a named local so
    // that it lives in the coroutine frame for the whole wait.
    const FollowedDetail::Fetch fetch = [c, id] { return c->fetchTenantDetails(id); };
    co_await _follow->reload(fetch);
}

// Draws again everything that depends on the record. The ledger tabs are not touched here; they
// belong to syncLedgers. Since the three tabs are emptied and refilled, no pointer to a widget
// inside them may be kept from one call to the next.
void TenantDetailsScreen::rebuild()
{
    syncTabStrip();
    const auto t = tenant();
    const QString name = t ? t->fullName() : QString();
    // The fixed title serves both while there is no tenant and for a tenant whose name is empty.
    _scaffold->setTitle(name.isEmpty() ? QStringLiteral("Tenant Details") : name);
    rebuildOverview();
    rebuildLeases();
    rebuildDeposits();
}

// Clears the tab before looking for the tenant, so when the record is gone the old details
// disappear and an empty column remains.
void TenantDetailsScreen::rebuildOverview()
{
    QVBoxLayout* col = tdFreshColumn(_overview);
    const auto t = tenant();
    if (!t)
        return;
    auto* stats = new QHBoxLayout();
    stats->setSpacing(12);
    // A missing count is shown as 0 here, so the card does not tell "none" from "not sent".
    stats->addWidget(tdStatCard(QStringLiteral("Active Properties"), QString::number(t->propertiesCount.value_or(0)),
                                Material::blue, QStringLiteral("building"), QStringLiteral("statProperties")), 1);
    stats->addWidget(tdStatCard(QStringLiteral("Occupied Units"), QString::number(t->unitsCount.value_or(0)),
                                Material::green, QStringLiteral("home"), QStringLiteral("statUnits")), 1);
    stats->addWidget(tdStatCard(QStringLiteral("Total Balance"), tdt::totalBalanceText(*t), tdt::totalBalanceColor(*t),
                                QStringLiteral("wallet"), QStringLiteral("statBalance")), 1);
    col->addLayout(stats);
    QWidget* personal = tdInfoCard(QStringLiteral("Personal Information"), QStringLiteral("user"), tdt::personalRows(*t),
                                   QStringLiteral("personalCard"));
    QWidget* contact = tdInfoCard(QStringLiteral("Contact Information"), QStringLiteral("phone"), tdt::contactRows(*t),
                                  QStringLiteral("contactCard"));
    // The two cards are built before this choice because they are the same in both layouts; just
    // their arrangement changes with the width.
    if (_wide) {
        auto* pair = new QHBoxLayout();
        pair->setSpacing(12);
        // Aligned to the top so that the card with fewer rows keeps its own height and is not
        // stretched to match its neighbour.
        pair->addWidget(personal, 1, Qt::AlignTop);
        pair->addWidget(contact, 1, Qt::AlignTop);
        col->addLayout(pair);
    } else {
        col->addWidget(personal);
        col->addWidget(contact);
    }
    // Notes that are missing and notes that are empty are treated alike: no card is added, rather
    // than one with a heading and no text.
    if (t->notes && !t->notes->isEmpty()) {
        QVBoxLayout* notesCol = nullptr;
        Card* notes = UiKit::card(&notesCol, 16);
        notes->setObjectName(QStringLiteral("notesCard"));
        notesCol->addWidget(PlainLabel::make(QStringLiteral("Notes"), 15, 700, ThemeController::current().textPrimary));
        auto* text = PlainLabel::make(*t->notes, 13, 400, ThemeController::current().textPrimary, QStringLiteral("notesText"));
        text->setWordWrap(true);
        notesCol->addWidget(text);
        col->addWidget(notes);
    }
    // Takes up the space left over, so the cards stay at the top with their natural height.
    col->addStretch();
}

// Fills the leases tab and the leases model together. Wide windows get a table on the model;
// narrow ones get one card for each lease, built straight from the rows.
void TenantDetailsScreen::rebuildLeases()
{
    QVBoxLayout* col = tdFreshColumn(_leases);
    const auto t = tenant();
    // No tenant and a tenant without a leases field both give an empty array; the two cases are
    // separated below, where the first leaves the tab blank and the second shows "No leases
    // found".
    const QJsonArray leases = t ? t->leases.value_or(QJsonArray()) : QJsonArray();
    QList<QJsonObject> rows;
    for (const QJsonValue& v : leases)
        rows.append(v.toObject());
    // Set before the test for a tenant, so the model is emptied too when the record goes away. The
    // table that showed the old rows has already been deleted with the old column at this point.
    _leasesModel->setRows(rows);
    if (!t)
        return;
    // The rows were made one for one from this array, an entry that is no object becoming an empty
    // row, so the number in the title agrees with what is listed.
    col->addWidget(tdt::sectionHeader(QStringLiteral("Leases (%1)").arg(leases.size()), QStringLiteral("file-text")));
    if (leases.isEmpty()) {
        col->addWidget(tdt::emptyState(QStringLiteral("No leases found"), QStringLiteral("file-text")));
        col->addStretch();
        return;
    }
    if (_wide) {
        // One panel holding the table, as tall as its rows.
        QVBoxLayout* panelCol = nullptr;
        Card* panel = UiKit::card(&panelCol, 0);
        panel->setObjectName(QStringLiteral("leasesPanel"));
        auto* table = new ListTableView();
        table->setObjectName(QStringLiteral("leasesTable"));
        table->setAccessibleName(QStringLiteral("Leases"));
        // A view does not take ownership of its model, so the next rebuild can delete this table
        // and leave the model intact.
        table->setModel(_leasesModel);
        table->setIconSize(QSize(18, 18));
        // The table is given its full height next, and the surrounding scroll area does the
        // scrolling; a bar of its own would be a second one inside the first.
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Header height plus one default row height for each lease, plus 4 pixels. With a 40 pixel
        // header and 50 pixel rows, three leases give 40 + 50 * 3 + 4 = 194. It counts on rows
        // keeping the default height; taller ones would be cut off, as there is no scroll bar.
        table->setFixedHeight(table->horizontalHeader()->minimumHeight() + table->verticalHeader()->defaultSectionSize() * int(rows.size()) + 4);
        panelCol->addWidget(table);
        col->addWidget(panel);
        col->addStretch();
        return;
    }
    const AppTheme theme = ThemeController::current();
    // The order of these pairs is the order in which the footer grid below fills, three to a line.
    auto pairs = [](const QJsonObject& l) {
        return tdt::Rows{{QStringLiteral("Rent"), tdt::formatCurrency(l.value(QStringLiteral("rent_amount")))},
                         {QStringLiteral("Lease Code"), tdDashOrText(l, "lease_code")},
                         {QStringLiteral("Frequency"), tdt::frequencyText(l)},
                         {QStringLiteral("Deposit"), tdt::formatCurrency(l.value(QStringLiteral("deposit_amount")))},
                         {QStringLiteral("Start Date"), tdt::formatDateStr(l.value(QStringLiteral("lease_start_date")))},
                         {QStringLiteral("Ended At"), tdt::leaseEndText(l)}};
    };
    int n = 0;
    for (const QJsonObject& lease : rows) {
        QVBoxLayout* cardCol = nullptr;
        Card* card = UiKit::card(&cardCol, 14);
        // Numbered from 0 in the order of the array, so the second lease is "leaseCard1". The
        // numbers say nothing about the lease itself and shift when the list changes.
        card->setObjectName(QStringLiteral("leaseCard%1").arg(n++));
        // The card's column has no spacing; nested rows would inherit it.
        cardCol->setSpacing(12);
        auto* head = new QHBoxLayout();
        head->setSpacing(12);
        auto* tile = UiKit::iconLabel(QStringLiteral("building"), QStringLiteral("building"), Qt::white, 22);
        tile->setFixedSize(44, 44);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);"
                                           "border-radius: 12px;")
                                .arg(UiKit::css(Material::blue), UiKit::css(Material::blue800)));
        head->addWidget(tile);
        auto* titles = new QVBoxLayout();
        titles->setSpacing(4);
        titles->addWidget(PlainLabel::make(tdNaOrText(lease, "property_name"), 14, 700, theme.textPrimary,
                                           QStringLiteral("leaseProperty")));
        auto* unitRow = new QHBoxLayout();
        unitRow->setSpacing(6);
        unitRow->addWidget(UiKit::iconLabel(QStringLiteral("door"), QStringLiteral("home"), Material::grey600, 14));
        unitRow->addWidget(PlainLabel::make(QStringLiteral("Unit ") + tdNaOrText(lease, "unit_label"), 12, 400, Material::grey600,
                                            QStringLiteral("leaseUnit")));
        unitRow->addWidget(tdt::statusBadge(tdLeaseStatus(lease)));
        unitRow->addStretch();
        titles->addLayout(unitRow);
        head->addLayout(titles, 1);
        cardCol->addLayout(head);
        auto* footer = new QWidget();
        footer->setObjectName(QStringLiteral("leaseFooter"));
        // Asks Qt to draw the background from the style sheet. The sheet that follows selects the
        // footer by its object name, which keeps the fill and the rounded corners from being
        // applied to the labels inside.
        footer->setAttribute(Qt::WA_StyledBackground);
        footer->setStyleSheet(QStringLiteral("#leaseFooter { background: %1; border-radius: 10px; }")
                                  .arg(UiKit::css(Material::withOpacity(theme.textPrimary, 0.04))));
        auto* grid = new QGridLayout(footer);
        grid->setContentsMargins(12, 10, 12, 10);
        int i = 0;
        for (const auto& [label, value] : pairs(lease)) {
            auto* box = new QVBoxLayout();
            box->addWidget(PlainLabel::make(label, 11, 400, Material::grey600));
            auto* valueLabel = PlainLabel::make(value, 13, 600, theme.textPrimary, QStringLiteral("lease_") + label);
            valueLabel->setAccessibleName(label);
            box->addWidget(valueLabel);
            grid->addLayout(box, i / 3, i % 3);
            ++i;
        }
        cardCol->addWidget(footer);
        col->addWidget(card);
    }
    col->addStretch();
}

// Fills the deposits tab with cards at all widths; there is no table form, so _wide plays no part
// here.
void TenantDetailsScreen::rebuildDeposits()
{
    QVBoxLayout* col = tdFreshColumn(_deposits);
    const auto t = tenant();
    if (!t)
        return;
    // A deposits field that is missing is handled like an empty list and leads to the "No deposits
    // found" panel.
    const QJsonArray deposits = t->deposits.value_or(QJsonArray());
    col->addWidget(tdt::sectionHeader(QStringLiteral("Deposits (%1)").arg(deposits.size()), QStringLiteral("wallet")));
    if (deposits.isEmpty()) {
        col->addWidget(tdt::emptyState(QStringLiteral("No deposits found"), QStringLiteral("wallet")));
        col->addStretch();
        return;
    }
    const AppTheme theme = ThemeController::current();
    int n = 0;
    for (const QJsonValue& v : deposits) {
        // The wording, the amount and its colour are worked out in depositCard; the code below
        // just places them. An array entry that is no object is passed on as an empty object and
        // still gets a card.
        const tdt::DepositCardText d = tdt::depositCard(v.toObject());
        QVBoxLayout* cardCol = nullptr;
        Card* card = UiKit::card(&cardCol, 14);
        card->setObjectName(QStringLiteral("depositCard%1").arg(n++));
        auto* row = new QHBoxLayout();
        row->addWidget(UiKit::iconLabel(QStringLiteral("wallet"), QStringLiteral("wallet"), Material::blue, 22));
        auto* middle = new QVBoxLayout();
        middle->addWidget(PlainLabel::make(d.title, 14, 700, theme.textPrimary, QStringLiteral("depositTitle")));
        // The lease line is left out when the deposit names no lease, and the "since" line then
        // moves up below the title.
        if (d.lease)
            middle->addWidget(PlainLabel::make(*d.lease, 12, 400, Material::grey600, QStringLiteral("depositLease")));
        middle->addWidget(PlainLabel::make(d.since, 12, 400, Material::grey600, QStringLiteral("depositSince")));
        row->addLayout(middle, 1);
        auto* right = new QVBoxLayout();
        auto* amount = PlainLabel::make(d.balance, 16, 700, d.balanceColour, QStringLiteral("depositBalance"));
        amount->setAlignment(Qt::AlignRight);
        right->addWidget(amount);
        auto* cur = PlainLabel::make(d.currency, 11, 400, Material::grey600, QStringLiteral("depositCurrency"));
        cur->setAlignment(Qt::AlignRight);
        right->addWidget(cur);
        row->addLayout(right);
        cardCol->addLayout(row);
        col->addWidget(card);
    }
    col->addStretch();
}

// Copies the controller's ledgers into the models, titles and balance of this page. It can run at
// any time and as often as needed, since it sets everything from the current state and adds
// nothing to what was there.
void TenantDetailsScreen::syncLedgers()
{
    struct One {
        ListPageScaffold* list;
        TenantRowModel* model;
        TenantLedger* ledger;
        QString title;
    };
    // Each line ties a list to its model, its ledger and its title pattern, so one loop treats
    // them alike. A further ledger tab would need a line here as well as its ledgerList call.
    const One all[] = {{_bills, _billsModel, _c->billsLedger(), QStringLiteral("Bills (%1)")},
                       {_payments, _paymentsModel, _c->paymentsLedger(), QStringLiteral("Payments (%1)")},
                       {_account, _accountModel, _c->accountLedger(), QStringLiteral("Tenant Account Statement (%1)")}};
    for (const One& one : all) {
        // Another tenant's rows are never shown here.
        const bool ours = one.ledger->holds(_tenantId);
        one.model->setRows(ours ? one.ledger->rows() : QList<QJsonObject>{});
        // The number is the ledger's total and not the count of the rows held: with 20 of 57 bills
        // loaded the title reads "Bills (57)". It is 0 while the ledger holds another tenant. A
        // ledger without a stored label gives null and is skipped.
        if (PlainLabel* heading = _ledgerTitles.value(one.ledger))
            heading->setText(one.title.arg(ours ? one.ledger->total() : 0));
        // Comes last, so that the list refreshes with the new rows already in the model.
        one.list->refreshView();
    }
    const bool ours = _c->accountLedger()->holds(_tenantId);
    // The balance follows the same test as the rows: while the account ledger is not this
    // tenant's, a default Money is shown in place of someone else's figure.
    const Money balance = ours ? _c->tenantAccountBalance() : Money();
    _balance->setText(tdt::formatSignedCurrency(balance));
    _balance->setStyleSheet(QStringLiteral("color:%1;").arg(UiKit::css(tdt::balanceColor(balance))));
}

// Derives the drawer from the record alone, without touching the page. Entries of one section must
// stand together, because runDrawer starts a section wherever the name changes. A tenant who is
// not archived and has two active leases gets seven entries: edit, allocate, two moves, two
// vacates and archive.
QList<TenantDrawerEntry> TenantDetailsScreen::drawerEntries(const Tenant& tenant)
{
    QList<TenantDrawerEntry> out;
    const QString management = QStringLiteral("Management");
    // Empty when the record has no id. runDrawerEntry later puts the id of the route in its place
    // before the vacate dialog opens.
    const QString tenantId = tenant.id ? QString::number(*tenant.id) : QString();
    const QString name = tenant.fullName();
    out.append({management, QStringLiteral("edit"), QStringLiteral("Edit Tenant"), {}, QStringLiteral("edit"), Material::orange});
    // The status is compared in lower case, so "Archived" hides the entry as well. A tenant
    // without a status compares as empty text and is still offered a unit.
    if (tenant.status.value_or(QString()).toLower() != QLatin1String("archived"))
        out.append({management, QStringLiteral("allocate"), QStringLiteral("Allocate Unit"), {}, QStringLiteral("home"),
                    Material::green});
    // Collected once because two loops use it: all moves come first and all vacates after them. A
    // single loop would mix the two sections.
    QList<QJsonObject> active;
    for (const QJsonValue& v : tenant.leases.value_or(QJsonArray())) {
        const QJsonObject lease = v.toObject();
        // Compared in lower case, so "Active" counts too. Leases with another status can be
        // neither moved nor vacated from here.
        if (tdt::textOf(lease.value(QStringLiteral("lease_status"))).toLower() == QLatin1String("active"))
            active.append(lease);
    }
    // Keeps "absent" apart from empty text, so the dialogs receive nullopt when the lease has no
    // such value.
    const auto textOrNone = [](const QJsonObject& lease, const char* key) -> std::optional<QString> {
        const QJsonValue v = lease.value(QLatin1String(key));
        return tdt::isAbsent(v) ? std::nullopt : std::optional<QString>(tdt::textOf(v));
    };
    for (const QJsonObject& lease : active) {
        TenantDrawerEntry e{QStringLiteral("Relocation (Move Room)"), QStringLiteral("move"),
                            QStringLiteral("Move from ") + tdText(lease, "unit_label"), lease, QStringLiteral("arrows-move"),
                            QColor(0x448AFF)};
        // The unit being left travels with the entry, so the lease does not have to be searched
        // again after the choice. With several active leases it is what tells one move from
        // another.
        e.fromUnitId = tdLeaseUnitId(lease);
        e.fromUnitLabel = textOrNone(lease, "unit_label");
        out.append(e);
    }
    for (const QJsonObject& lease : active) {
        TenantDrawerEntry e{QStringLiteral("Departure (Vacate Room)"), QStringLiteral("vacate"),
                            QStringLiteral("Vacate from ") + tdText(lease, "unit_label"), lease, QStringLiteral("logout"),
                            Material::orange};
        // The vacate dialog is filled from the lease in advance. Ids go through wholeNumberOf and
        // names through textOrNone, each field by itself, so one missing value does not affect the
        // others.
        VacateTenantDialog::Input input;
        input.tenantId = tenantId;
        input.tenantName = name;
        input.propertyId = VacateTenantDialog::wholeNumberOf(lease.value(QStringLiteral("property_id")));
        input.propertyName = textOrNone(lease, "property_name");
        input.unitId = VacateTenantDialog::wholeNumberOf(lease.value(QStringLiteral("unit_id")));
        input.unitLabel = textOrNone(lease, "unit_label");
        input.leaseId = VacateTenantDialog::wholeNumberOf(lease.value(QStringLiteral("lease_id")));
        input.lockAllocation = false;
        e.vacate = std::move(input);
        out.append(e);
    }
    out.append({QStringLiteral("Danger Zone"), QStringLiteral("archive"), QStringLiteral("Archive Tenant"), {},
                QStringLiteral("archive"), Material::red});
    return out;
}

void TenantDetailsScreen::openActionsDrawer()
{
    // The drawer needs a loaded tenant, and one that is already open must not be opened a second
    // time; in both cases the click has no effect.
    if (!tenant() || _drawer)
        return;
    fireAndForget(runDrawer(), kTenantPageTag);
}

// Shows the drawer, waits for the choice and runs it. The entries are fixed when it opens, so a
// reload in the meantime does not change what a tile stands for.
QCoro::Task<void> TenantDetailsScreen::runDrawer()
{
    // The page can be destroyed while the drawer is open. This pointer turns null then, and the
    // coroutine can tell.
    QPointer<TenantDetailsScreen> self(this);
    const auto t = tenant();
    if (!t)
        co_return;
    const QList<TenantDrawerEntry> entries = drawerEntries(*t);
    QList<ActionsDrawer::Tile> tiles;
    QString section;
    for (int i = 0; i < entries.size(); ++i) {
        const TenantDrawerEntry& e = entries[i];
        // A divider before every section but the first.
        const bool divider = !section.isEmpty() && e.section != section;
        // Remembered after the comparison above it. On the first pass it is still empty, which is
        // why the first section gets no divider.
        section = e.section;
        // The index makes the key unique when several entries share an action. With edit at 0 and
        // allocate at 1, two moves become "drawer_move2" and "drawer_move3".
        ActionsDrawer::Tile tile{QStringLiteral("drawer_") + e.key + QString::number(i), e.text, QString(), e.icon, e.colour, divider};
        tile.section = e.section;
        tiles.append(tile);
    }
    ActionsDrawer::Options o;
    o.title = t->fullName();
    o.fallbackTitle = QStringLiteral("Tenant Details");
    o.personHeader = true;
    o.headerTint = 0.05;
    o.dividerHeight = 32;
    o.objectName = QStringLiteral("tenantActionsDrawer");
    o.panelObjectName = QStringLiteral("tenantActionsPanel");
    // The address of _drawer is handed over so that the open drawer is known to openActionsDrawer,
    // which then refuses a second one, and to the destructor, which closes it.
    const std::optional<QString> chosen = co_await ActionsDrawer::choose(this, tiles, o, &_drawer);
    // Tested before any member is used; if the page is gone, even clearing _drawer would write to
    // freed memory.
    if (!self)
        co_return;
    // Cleared after a choice and after a dismissal alike, so that the drawer can be opened again.
    _drawer = nullptr;
    if (!chosen)
        co_return;
    // There is one tile for each entry in the same order, so the position of the chosen tile is
    // also that of its entry.
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles[i].key == *chosen)
            runDrawerEntry(entries[i]);
}

// Starts the action behind an entry without waiting for it. The tenant is read again here because
// the record may have changed or gone while the drawer was open; without one, nothing is started.
void TenantDetailsScreen::runDrawerEntry(const TenantDrawerEntry& entry)
{
    // Only on the route's own tenant, as loaded now.
    const auto t = tenant();
    if (!t)
        return;
    const QString name = t->fullName();
    if (entry.key == QLatin1String("edit")) {
        // The dialog takes the tenant by value, so it keeps its own copy after this function
        // returns.
        fireAndForget(EditTenantDialog::open(*t, this), kTenantPageTag);
    } else if (entry.key == QLatin1String("allocate")) {
        fireAndForget(Registry::instance().find<PropertyController>().showAllocateTenantDialog(_tenantId, name), kTenantPageTag);
    } else if (entry.key == QLatin1String("move")) {
        // The same dialog as for allocating, called with true and with the unit the tenant is
        // leaving. Both unit values may be nullopt if the lease did not have them.
        fireAndForget(Registry::instance().find<PropertyController>().showAllocateTenantDialog(
                          _tenantId, name, true, entry.fromUnitId, entry.fromUnitLabel),
                      kTenantPageTag);
    } else if (entry.key == QLatin1String("vacate") && entry.vacate) {
        // Copied because the entry is const and the input is moved on. The tenant id is then set
        // to that of the page, which the record's own id, possibly empty, does not override.
        VacateTenantDialog::Input input = *entry.vacate;
        input.tenantId = _tenantId;
        fireAndForget(vacate(std::move(input)), kTenantPageTag);
    } else if (entry.key == QLatin1String("archive")) {
        fireAndForget(archive(), kTenantPageTag);
    }
}

// Opens the vacate dialog and fetches the record again after success, so that the leases, counts
// and balance shown here follow. A cancelled dialog fetches nothing.
QCoro::Task<void> TenantDetailsScreen::vacate(VacateTenantDialog::Input input)
{
    QPointer<TenantDetailsScreen> self(this);
    const bool done = co_await VacateTenantDialog::open(std::move(input), this);
    // The page is tested first, since both _c and _tenantId are read through it after the wait.
    if (self && done)
        co_await _c->fetchTenantDetails(_tenantId);
}

// Asks for confirmation and archives while the dialog stays open. The controller and the id are
// copied to locals, so the archive call works without the page.
QCoro::Task<void> TenantDetailsScreen::archive()
{
    const auto t = tenant();
    // Stops a second confirmation while one is open. The flag is set before the first wait, so no
    // other call can slip in between the test and the setting.
    if (!t || _archiveAsked)
        co_return;
    QPointer<TenantDetailsScreen> self(this);
    TenantController* c = _c;
    const QString id = _tenantId;
    _archiveAsked = true;
    BusyConfirm::Options o;
    o.title = QStringLiteral("Archive Tenant");
    o.message = QStringLiteral("Are you sure you want to archive ") + t->fullName() +
                QStringLiteral("? This cannot be undone and requires all leases to be terminated first.");
    o.confirmColour = Material::red;
    o.objectName = QStringLiteral("archiveTenantDialog");
    // An archive already running (from the list) shows as a busy "Confirm".
    BusyConfirm::followBusy(o, c, &TenantController::isArchiving, &TenantController::isArchivingChanged);
    // Open while the archive runs; it closes on either answer. The action is a
    // named value: GCC 12 mishandles a temporary's lifetime inside a co_await.
    const std::function<QCoro::Task<bool>()> run = [c, id] { return c->archiveTenant(id); };
    co_await BusyConfirm::ask(this, o, run);
    // Lets the question be asked again, whether it was confirmed or not. If the page has gone
    // there is no flag left to reset.
    if (self)
        _archiveAsked = false;
}

// Describes the download in a spec and leaves the running of it to ExportFlow. The callbacks
// capture the id by value, and the spec, format and fetch are locals that stay in the coroutine
// frame until it ends.
QCoro::Task<void> TenantDetailsScreen::downloadStatement()
{
    const QString id = _tenantId;
    ExportSpec spec;
    spec.loadingText = QStringLiteral("Preparing download...");
    spec.statusErrorPrefix = QStringLiteral("Failed to download file (");
    spec.statusErrorSuffix = QStringLiteral(")");
    spec.errorPrefix = QStringLiteral("Failed to download tenant statement: ");
    spec.errorTitle = QStringLiteral("Download Error");
    // Runs with the response in hand, because the extension depends on the content type the server
    // sent. A response without that header is named as a PDF.
    spec.nameFor = [id](const HttpResponse& response) {
        QString type = QString::fromUtf8(response.header("content-type"));
        if (type.isEmpty())
            type = QStringLiteral("application/pdf");
        // Named by the id as a number: the route "012" saves tenant_statement_12_...
        const auto number = ApiPath::strictInteger(id);
        // An id that does not parse as a whole number is used as it stands.
        const QString nameId = number ? QString::number(*number) : id;
        // The name is put through sanitizeOr before it is used, with a plain file name as the
        // fallback.
        return DownloadNames::sanitizeOr(tdt::statementFileName(nameId, QDate::currentDate(), tdt::statementExtension(type)),
                                         QStringLiteral("tenant_statement.pdf"));
    };
    // The period is an optional that holds a default Period, which is not the same as passing
    // nullopt: it states a choice explicitly instead of leaving it open.
    ExportFlow::Fetch fetch = [id] {
        // The whole statement: a period chosen on the Reports page does not trim it.
        const std::optional<ReportsController::Period> whole = ReportsController::Period{};
        return ReportsController::registered().downloadTenantStatement(id, QStringLiteral("pdf"), whole);
    };
    const ExportFormat pdf{QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("pdf")};
    co_await _export->runFetched(spec, pdf, fetch);
}

// The id is taken by value because the caller passes a temporary and does not wait; a reference
// would dangle once the coroutine suspends.
QCoro::Task<void> TenantDetailsScreen::downloadReceipt(QString paymentId)
{
    // With no id there is no receipt to ask for, so this ends without a message.
    if (paymentId.isEmpty())
        co_return;
    // Declared outside the try block so that the download can be awaited after it. The block
    // covers getting hold of the controller and nothing else.
    BillingController* billing = nullptr;
    try {
        Registry& r = Registry::instance();
        // The billing controller may not have been registered when this page is in use. The test
        // keeps an existing registration as it is.
        if (!r.isRegistered<BillingController>())
            r.lazyPut<BillingController>();
        billing = &r.find<BillingController>();
    } catch (...) {
        // A failure here happens before the download starts, so it is written to the log and the
        // coroutine ends without a dialog.
        logLine(QStringLiteral("Error downloading receipt: ") + describeFailure(std::current_exception()));
        co_return;
    }
    // The download reports its own failures.
    co_await billing->downloadPaymentReceipt(paymentId);
}

// Shows one account entry in a modal. The labels are filled from the entry before the dialog is
// shown, so a later refresh of the ledger does not change an open dialog.
void TenantDetailsScreen::showEntryDetails(const QJsonObject& entry)
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("entryDetailsDialog"));
    // Wide windows get a fixed width; in narrow ones the content is left free to fit the space
    // there is.
    if (_wide)
        content->setFixedWidth(450);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    auto* head = new QHBoxLayout();
    head->addWidget(PlainLabel::make(QStringLiteral("Entry Details"), 17, 700, theme.textPrimary), 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary);
    close->setObjectName(QStringLiteral("entryDetailsClose"));
    head->addWidget(close);
    col->addLayout(head);
    col->addWidget(UiKit::divider());
    const auto kind = tdt::entryKind(entry);
    // Uses the card wording of the statement, including displayAmount, so the amount can have the
    // opposite sign to the one in the table row that was clicked.
    const tdt::Rows rows{{QStringLiteral("Type"), tdt::entryTypeText(entry)},
                         {QStringLiteral("Date"), tdt::formatDateTimeStr(entry.value(QStringLiteral("created_at")))},
                         {QStringLiteral("Reference"), tdt::referenceText(entry, true)},
                         {QStringLiteral("Amount"), tdt::formatSignedCurrency(tdt::displayAmount(entry))},
                         {QStringLiteral("Balance After"),
                          tdt::formatSignedCurrency(tdt::amountOf(entry.value(QStringLiteral("balance_after"))))}};
    for (const auto& [label, value] : rows) {
        auto* row = new QHBoxLayout();
        row->addWidget(PlainLabel::make(label, 13, 400, Material::grey600));
        // The amount is picked out by its label to get the colour of the entry's kind; renaming
        // that label in the rows above would lose the colour.
        auto* v = PlainLabel::make(value, 13, 600, label == QLatin1String("Amount") ? tdt::entryAmountColor(kind) : theme.textPrimary,
                                   QStringLiteral("entry_") + label);
        v->setAlignment(Qt::AlignRight);
        row->addWidget(v, 1);
        col->addLayout(row);
    }
    col->addWidget(PlainLabel::make(QStringLiteral("Description"), 13, 600, theme.textPrimary));
    // Kept out of the rows because it can be long: it gets the full width and wraps. An absent
    // description is replaced by a sentence, while an empty one is shown empty.
    const QJsonValue d = entry.value(QStringLiteral("description"));
    auto* description = PlainLabel::make(tdt::isAbsent(d) ? QStringLiteral("No description provided.") : tdt::textOf(d), 13, 400,
                                         theme.textPrimary, QStringLiteral("entryDescription"));
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:8px;padding:8px;}")
                                   .arg(UiKit::css(Material::blue50)));
    col->addWidget(description);
    UiKit::dialogSurface(content, QStringLiteral("entryDetailsDialog"), QStringLiteral("Entry Details"), 20);
    ModalHost::Options o;
    o.barrierDismissible = true;
    // The host is looked up at the time of the click, because the content has not been put into
    // one when this is connected. With content as the context object the connection ends when the
    // content is deleted.
    connect(close, &QToolButton::clicked, content, [content] {
        if (ModalHost* host = ModalHost::hostOf(content))
            host->finish(ModalHost::Rejected);
    });
    // The answer is not used: closing by the button or by a click outside leads to nothing
    // further, so there is nothing to wait for.
    fireAndForget(DialogUtils::showDialog(content, o, this), kTenantPageTag);
}
