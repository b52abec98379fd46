/*
 * Builds the tenant billing page for one section; its columns, its row actions and the list it
 * shows all follow from the TenantBillingSection given to the constructor. The constructor takes
 * the shared controller and that controller's list for the section, connects the list's signals,
 * shows the rows already there and then starts refresh(). A fetch hands nothing back to the page:
 * the list signals a change, and syncRows() and syncTitle() copy it into the model and the
 * heading. Clicks on a row come in through rowAction(), which sorts them by the keys that
 * billingActionsOf() gave out.
 */
#include "tenant_portal/screens/tenant_billing_section_screen.h"

#include "foundation/async.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "tenant_portal/screens/tenant_account_statement_screen.h"
#include "tenant_portal/screens/tenant_billing_dialogs.h"
#include "tenant_portal/screens/tenant_billing_downloads.h"
#include "tenant_portal/screens/tenant_billing_look.h"
#include "tenant_portal/screens/vacate_refund_dialog.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

using namespace TenantBillingText;
using Column = TenantBillingModel::Column;

const QString kBillingPageTag = QStringLiteral("TenantBillingPage");

// The header keeps its own capitals because headerUpper is off. The text function is run with the
// row's JSON object, so a cell holds no value of its own.
Column billingText(const QString& header, std::function<QString(const QJsonObject&)> text)
{
    return TenantBillingModel::withText({.headerUpper = false, .headerText = header}, std::move(text));
}

// The lambda keeps the bare pointer, not a copy of the characters, so key must outlive the
// columns. String literals do; a temporary buffer would not. The same holds for the other helpers
// taking a key.
std::function<QString(const QJsonObject&)> billingField(const char* key)
{
    return [key](const QJsonObject& r) { return textOr(r, QLatin1String(key), QStringLiteral("-")); };
}

std::function<QString(const QJsonObject&)> billingMoney(const char* key)
{
    return [key](const QJsonObject& r) { return money(amountOf(r.value(QLatin1String(key)))); };
}

// Serves the account statement's amount and running balance, whose sign has to be shown; the other
// sections use billingMoney().
std::function<QString(const QJsonObject&)> billingSigned(const char* key)
{
    return [key](const QJsonObject& r) { return signedMoney(amountOf(r.value(QLatin1String(key)))); };
}

std::function<QString(const QJsonObject&)> billingDate(const char* key)
{
    return [key](const QJsonObject& r) { return formatDate(r.value(QLatin1String(key))); };
}

std::function<QString(const QJsonObject&)> billingWord(const char* key)
{
    return [key](const QJsonObject& r) { return capitalize(r.value(QLatin1String(key))); };
}

// Text and colour are both worked out from the same field, but the colour is looked up by the word
// as sent, before capitalize() changes it. A row without the field gets "-" for both.
Column billingChip(const QString& header, const char* key)
{
    Column c = billingText(header, [key](const QJsonObject& r) {
        return capitalize(std::optional<QString>(textOf(r.value(QLatin1String(key))).value_or(QStringLiteral("-"))));
    });
    c.badge = true;
    c.color = [key](const QJsonObject& r) {
        return TenantBillingLook::statusColour(textOf(r.value(QLatin1String(key))).value_or(QStringLiteral("-")));
    };
    return c;
}

// Starts from the model's own actions cell and only turns off the upper-case header, so that it
// matches the headers made by billingText().
Column billingActions(const QString& header)
{
    Column c = TenantBillingModel::actionsCell(header);
    c.headerUpper = false;
    return c;
}

// The keys are shared by three places: the base page's action callback, the row buttons made in
// the constructor, and rowAction(), which compares them as text. A key renamed or added here needs
// the same change in rowAction(), or the click is ignored.
QList<RowAction> billingActionsOf(TenantBillingSection section)
{
    switch (section) {
    case TenantBillingSection::leases:
        // Every lease may be ended, whatever its status.
        return {{.key = QStringLiteral("view"), .text = QStringLiteral("View details"), .icon = QStringLiteral("eye")},
                {.key = QStringLiteral("terminate"), .text = QStringLiteral("Terminate lease"), .color = Material::red600,
                 .icon = QStringLiteral("door-exit")}};
    // Bills have no actions, which is why columns() gives them no actions column and the
    // constructor adds no row buttons.
    case TenantBillingSection::bills: return {};
    case TenantBillingSection::payments:
        return {{.key = QStringLiteral("view"), .text = QStringLiteral("View details"), .icon = QStringLiteral("eye")},
                {.key = QStringLiteral("receipt"), .text = QStringLiteral("Download receipt"),
                 .icon = QStringLiteral("download")}};
    case TenantBillingSection::account:
        return {{.key = QStringLiteral("view"), .text = QStringLiteral("View transaction details"),
                 .icon = QStringLiteral("eye")}};
    }
    // Reached only by a value that is none of the four enumerators.
    return {};
}

} // namespace

QString TenantBillingSectionScreen::title(TenantBillingSection section)
{
    switch (section) {
    case TenantBillingSection::leases: return QStringLiteral("Leases");
    case TenantBillingSection::bills: return QStringLiteral("Bills");
    case TenantBillingSection::payments: return QStringLiteral("Payments");
    // Leaves the switch for the last return, so the function returns a title on every path.
    case TenantBillingSection::account: break;
    }
    return QStringLiteral("Account Statement");
}

// Static, so the constructor can call it while the base class is still being built. A section's
// actions column must go with billingActionsOf(): present for leases, payments and account, absent
// for bills.
QList<TenantBillingModel::Column> TenantBillingSectionScreen::columns(TenantBillingSection section)
{
    switch (section) {
    case TenantBillingSection::leases:
        return {billingText(QStringLiteral("Lease Code"), billingField("lease_code")),
                billingText(QStringLiteral("Property / Unit"),
                            [](const QJsonObject& r) {
                                return textOr(r, QStringLiteral("property_name"), QStringLiteral("-")) + QStringLiteral(" / ") +
                                       textOr(r, QStringLiteral("unit_label"), QStringLiteral("-"));
                            }),
                billingChip(QStringLiteral("Status"), "lease_status"),
                billingText(QStringLiteral("Rent"), billingMoney("rent_amount")),
                billingText(QStringLiteral("Deposit"), billingMoney("deposit_amount")),
                billingText(QStringLiteral("Start Date"), billingDate("lease_start_date")),
                billingText(QStringLiteral("End Date"), billingDate("lease_end_date")),
                billingActions(QStringLiteral("Actions"))};
    case TenantBillingSection::bills:
        return {billingText(QStringLiteral("Bill Code"), billingField("bill_code")),
                billingText(QStringLiteral("Type"), billingWord("bill_type")),
                billingText(QStringLiteral("Amount"), billingMoney("amount")),
                billingText(QStringLiteral("Due Date"), billingDate("due_date")),
                billingChip(QStringLiteral("Status"), "status")};
    case TenantBillingSection::payments:
        // The reference is worked out from the whole row by paymentReference() rather than read
        // from one field, so the function itself is passed as the text source.
        return {billingText(QStringLiteral("Reference"), &paymentReference),
                billingText(QStringLiteral("Method"), billingWord("payment_method")),
                billingText(QStringLiteral("Amount"), billingMoney("amount")),
                billingText(QStringLiteral("Paid On"), billingDate("paid_on")),
                billingText(QStringLiteral("Bill"), billingField("bill_code")),
                billingActions(QStringLiteral("Actions"))};
    case TenantBillingSection::account: break;
    }
    Column description = billingText(QStringLiteral("Description"), billingField("description"));
    // Account entries go through formatDateTime(), while the date columns of the other sections
    // use formatDate().
    return {billingText(QStringLiteral("Date"),
                        [](const QJsonObject& r) { return formatDateTime(r.value(QStringLiteral("created_at"))); }),
            billingText(QStringLiteral("Entry Type"), billingWord("entry_type")),
            description,
            billingText(QStringLiteral("Amount"), billingSigned("amount")),
            billingText(QStringLiteral("Balance After"), billingSigned("balance_after")),
            billingActions(QStringLiteral("View"))};
}

// Use this rather than the constructor: the constructor also accepts account, but would give the
// plain list page instead of the statement screen. The parent is passed on and owns the page as
// usual in Qt.
TenantBillingSectionScreen* TenantBillingSectionScreen::make(TenantBillingSection section, QWidget* parent)
{
    if (section == TenantBillingSection::account)
        return new TenantAccountStatementScreen(parent);
    return new TenantBillingSectionScreen(section, parent);
}

// The base class is built before _section is set, so the columns and the action callback use the
// parameter. The callback copies section and does not need the page.
TenantBillingSectionScreen::TenantBillingSectionScreen(TenantBillingSection section, QWidget* parent)
    : ColumnListPage(QStringLiteral("TenantBillingSectionScreen"), columns(section),
                     [section](const QJsonObject&) { return billingActionsOf(section); }, parent),
      _section(section)
{
    // The registered controller, never a second one.
    TenantBillingController::registered();
    _controller = Registry::instance().hold<TenantBillingController>();
    TenantBillingController* c = _controller.get();
    // Null without a controller. The QPointer also turns null if the list is destroyed first,
    // hence the checks wherever _list is used.
    _list = c ? c->list(section) : nullptr;

    ListPageScaffold::Options o;
    o.title = title(section);
    o.loadingRow = true;
    o.tableKeepsHeader = true;
    o.errorsReportedElsewhere = true;
    // Appended pages under a pager naming the last one: the page it names, alone.
    o.reloadPageOnWiden = true;
    o.emptyTitle = QStringLiteral("No records found");
    o.emptyIcon = TenantBillingLook::icon(section);
    place(new ListPageScaffold(o, _model, static_cast<PagedListBase*>(_list.data()), this));
    // The title label is made here and has to exist before syncRows() runs below, because
    // syncTitle() writes to it without a check.
    _page->setTitleWidget(buildTitleWidget());

    QStringList keys;
    for (const RowAction& a : billingActionsOf(section))
        keys << a.key;
    // Empty for bills, so their table gets no buttons.
    if (!keys.isEmpty())
        showRowButtons(_page->table(), keys, QStringLiteral("tenant-%1-row").arg(sectionName(section)));
    // The card is worked out from the model's current row whenever the delegate asks, so it needs
    // no update when rows change. A view does not own its delegate; the parent given here deletes
    // it.
    _page->cards()->setItemDelegate(new AccentCardDelegate(
        [this](int row) { return TenantBillingLook::card(_section, _model->row(row)); }, _page->cards()));
    _page->loadMoreRow()->setObjectName(QStringLiteral("tenant-%1-load-more").arg(sectionName(section)));

    // New rows renew the table and the title. A change of the paging state alone renews only the
    // title, leaving the model untouched.
    if (_list) {
        connect(_list, &PagedListBase::rowsChanged, this, &TenantBillingSectionScreen::syncRows);
        connect(_list->state(), &PagedListState::changed, this, &TenantBillingSectionScreen::syncTitle);
    }
    // The button is looked up when the focus is wanted, not now.
    PageFocus::setFirst(this, [this]() -> QWidget* { return _page->headerButton(QStringLiteral("refreshButton")); });
    // The list belongs to the shared controller and may already hold rows; they are shown at once
    // instead of after the fetch.
    syncRows();
    // Started last, so the signals are connected before any result can arrive.
    fireAndForget(refresh(), kBillingPageTag);
}

TenantBillingSectionScreen::~TenantBillingSectionScreen() = default;

// The row is kept in _titleRow so that titleRow() can offer it for more widgets; the label's
// stretch pushes those to the right. The label stays empty until syncTitle().
QWidget* TenantBillingSectionScreen::buildTitleWidget()
{
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("tenantBillingTitle"));
    _titleRow = new QHBoxLayout(holder);
    _titleRow->setContentsMargins(0, 0, 0, 0);
    _titleLabel = PlainLabel::make(QString(), 20, 700, ThemeController::current().textPrimary,
                                   QStringLiteral("tenantBillingTitleText"));
    _titleRow->addWidget(_titleLabel, 1);
    return holder;
}

void TenantBillingSectionScreen::syncRows()
{
    if (!_list)
        return;
    _model->showRows(_list->rows());
    syncTitle();
}

// The number is the state's total, not the count of rows in the model: a total of 57 reads "Bills
// (57)" even when fewer rows are loaded. Without a list it is 0.
void TenantBillingSectionScreen::syncTitle()
{
    const int total = _list ? _list->state()->total() : 0;
    _titleLabel->setText(title(_section) + QStringLiteral(" (") + QString::number(total) + QStringLiteral(")"));
}

// Reads the page's members before the co_await and none after it. Keep that order, since the page
// may be closed while the fetch is running.
QCoro::Task<void> TenantBillingSectionScreen::refresh()
{
    TenantBillingController* c = _controller.get();
    if (!c)
        co_return;
    TenantBillingFetch how;
    how.reset = true;
    co_await c->fetch(_section, 1, how);
}

// Sorts by key first and by section second. The receipt and terminate branches return even when
// they do nothing, so neither key can reach the details dialogs below.
void TenantBillingSectionScreen::rowAction(const QJsonObject& r, const QString& action)
{
    if (action == QLatin1String("receipt")) {
        if (TenantBillingController* c = _controller.get())
            fireAndForget(TenantBillingDownloads::downloadReceipt(this, c, r), kBillingPageTag);
        return;
    }
    if (action == QLatin1String("terminate")) {
        // Checked again here although only leases offer the key, so no other section's row can
        // open the termination dialog.
        if (_section == TenantBillingSection::leases)
            fireAndForget(TerminateLeaseConfirmationDialog::open(this, r), kBillingPageTag);
        return;
    }
    if (action != QLatin1String("view"))
        return;
    using Kind = TenantBillingDetailsDialog::Kind;
    // The section decides which kind of details the dialog shows for the row. Bills offer no
    // "view", so their case does nothing.
    switch (_section) {
    case TenantBillingSection::leases: fireAndForget(TenantBillingDetailsDialog::show(Kind::Lease, r, this), kBillingPageTag); break;
    case TenantBillingSection::payments:
        fireAndForget(TenantBillingDetailsDialog::show(Kind::Payment, r, this), kBillingPageTag);
        break;
    case TenantBillingSection::account: fireAndForget(TenantBillingDetailsDialog::show(Kind::Entry, r, this), kBillingPageTag); break;
    case TenantBillingSection::bills: break;
    }
}
