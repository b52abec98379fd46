/*
 * Builds the tenant's page of deposit records on top of the paged list held by
 * TenantDepositsController. The constructor creates the model, the scaffold with its table and
 * cards, and the labels, then wires signals so that a change in the list, its state or the totals
 * runs sync(), which copies the controller's data into the model and the labels. The table's
 * columns and the card delegate both format rows of that one model. A row action arrives through
 * the model's signal at openRefund(), which looks the row up and opens the refund form.
 */
#include "tenant_portal/screens/my_deposits_screen.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "tenant_portal/controllers/tenant_deposits_controller.h"
#include "tenant_portal/models/tenant_deposits_text.h"
#include "tenant_portal/screens/vacate_refund_dialog.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/tinted_box.h"
#include "ui/widgets/ui_kit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using MdModel = ColumnTableModel<NumberedDeposit>;
namespace T = TenantDepositsText;

const QString kMdTag = QStringLiteral("MyDeposits");
// Shared by the table, the cards and the totals so that one kind of money keeps one colour: green
// for paid and the held total, red for unpaid, blue for refunded; indigo marks the refund action.
const QColor kMdGreen(0x16, 0xA3, 0x4A);
const QColor kMdRed(0xDC, 0x26, 0x26);
const QColor kMdBlue(0x25, 0x63, 0xEB);
const QColor kMdIndigo(0x63, 0x66, 0xF1);
const QString kMdDash = QStringLiteral("\u2014");

// A value that is present but empty counts as missing too, so a cell never ends up blank where a
// dash is expected.
QString mdOrDash(const std::optional<QString>& s) { return s && !s->isEmpty() ? *s : kMdDash; }

// The position of each column matters outside this function: the constructor sets the chip
// delegate by index.
QList<MdModel::Column> mdColumns()
{
    using Col = MdModel::Column;
    // Lifts a function of Deposit to one of NumberedDeposit. The function is captured by value, so
    // the column can keep calling it after this helper has gone out of scope.
    auto text = [](auto f) { return [f](const NumberedDeposit& r) { return f(r.deposit); }; };
    Col number{.headerText = "#"};
    number.text = [](const NumberedDeposit& r) { return QString::number(r.number); };
    number.onCard = false;
    Col property{.headerText = "Property", .weight = QFont::DemiBold};
    property.text = text([](const Deposit& d) { return mdOrDash(d.propertyName); });
    property.subText = text([](const Deposit& d) { return d.propertyCode.value_or(QString()); });
    Col unit{.headerText = "Unit"};
    // The label wins over the code whenever it is set; the dash appears when the chosen one is
    // missing or empty.
    unit.text = text([](const Deposit& d) { return mdOrDash(d.unitLabel ? d.unitLabel : d.unitCode); });
    Col lease{.headerText = "Lease"};
    lease.text = text([](const Deposit& d) { return mdOrDash(d.leaseCode); });
    lease.subText = text([](const Deposit& d) { return d.leaseStatus ? T::leaseBadge(*d.leaseStatus) : QString(); });
    Col required{.headerText = "Required"};
    required.text = text([](const Deposit& d) { return T::amount(d.requiredAmount); });
    Col paid{.headerText = "Paid"};
    paid.text = text([](const Deposit& d) { return T::amount(d.paidAmount); });
    paid.color = [](const NumberedDeposit&) { return kMdGreen; };
    Col balance{.headerText = "Balance"};
    balance.text = text([](const Deposit& d) { return T::amount(T::heldOf(d)); });
    Col unpaid{.headerText = "Unpaid"};
    unpaid.text = text([](const Deposit& d) { return T::amount(T::unpaidOf(d)); });
    // An invalid QColor means no colour of its own, so the amount turns red just when
    // T::unpaidIsDue() holds.
    unpaid.color = [](const NumberedDeposit& r) { return T::unpaidIsDue(r.deposit) ? kMdRed : QColor(); };
    Col status{.headerText = "Status"};
    status.text = text([](const Deposit& d) { return T::statusText(d.status); });
    status.color = [](const NumberedDeposit& r) { return QColor(T::statusColour(r.deposit.status)); };
    // The chip's fill is the status colour at 12 percent opacity, while its text keeps the full
    // colour. StatusChipDelegate is the reader of this value, so the column needs that delegate.
    status.value = [](const NumberedDeposit& r) {
        QColor fill(T::statusColour(r.deposit.status));
        fill.setAlphaF(0.12);
        return StatusChipDelegate::colours(fill, QColor(T::statusColour(r.deposit.status)));
    };
    Col created{.headerText = "Created"};
    created.text = text([](const Deposit& d) { return T::day(d.createdAt); });
    created.color = [](const NumberedDeposit&) { return Material::grey600; };
    // Counting from 0, "#" is 0 and Status is 8. Putting a column in front of Status means
    // changing the index given to setItemDelegateForColumn() as well.
    return {number, property, unit, lease, required, paid, balance, unpaid, status, created, MdModel::actionsCell("Action")};
}

// The row is not looked at: a deposit without a lease gets the action too, and openRefund()
// answers with an error dialog instead of the form.
QList<RowAction> mdActions(const NumberedDeposit&)
{
    RowAction refund;
    refund.key = QStringLiteral("refund");
    refund.text = QStringLiteral("Request Refund");
    refund.color = kMdIndigo;
    refund.colorText = true;
    return {refund};
}

// A summary card: an icon in a tinted circle, the upper-case label and the amount.
QWidget* mdSummaryCard(const QString& name, const QString& label, const QString& icon, const QColor& colour, PlainLabel** value)
{
    const AppTheme theme = ThemeController::current();
    QFrame* card = TintedBox::make(name, theme.cardColor, theme.divider, 12);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto* badge = UiKit::iconLabel(icon, QStringLiteral("wallet"), colour, 20);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    // Half of the fixed 40 px side, which turns the square badge into a circle.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(UiKit::css(tint)));
    row->addWidget(badge);
    auto* col = new QVBoxLayout();
    col->setSpacing(2);
    col->addWidget(PlainLabel::make(label, 11, 600, Material::grey600));
    *value = PlainLabel::make(QString(), 18, 700, theme.textPrimary, name + QStringLiteral("Amount"));
    // The caller keeps this label through the out parameter, because the amount is not known yet;
    // sync() writes it later.
    col->addWidget(*value);
    row->addLayout(col, 1);
    return card;
}

} // namespace

MyDepositsScreen::MyDepositsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MyDepositsScreen"));
    // Held in a QPointer, which reads as null once the controller is destroyed; sync() and
    // openRefund() test it before use.
    _c = &TenantDepositsController::registered();
    TenantDepositsController* c = _c;
    const AppTheme theme = ThemeController::current();

    _model = new MdModel(mdColumns(), mdActions, this);
    ListPageScaffold::Options o;
    o.title = QStringLiteral("My Deposits");
    o.pageSizeSelector = false;
    o.keepRowsOnError = true;
    o.errorsReportedElsewhere = true;
    o.emptyIcon = QStringLiteral("wallet");
    o.emptyTitle = QStringLiteral("No Deposits Found");
    o.emptyMessage = QStringLiteral("Your deposit records will appear here once your\n"
                                    "landlord or agent registers a deposit against your lease.");
    o.emptyActionText = QStringLiteral("Refresh");
    // The scaffold takes the model and the controller's list together, so the model has to exist
    // by now. Rows do not pass from the list to the model by themselves here; sync() carries them
    // over.
    _page = new ListPageScaffold(o, _model, c->myDepositList(), this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);

    // The emblem, "My Deposits" and the count.
    auto* heading = new QWidget();
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(12);
    auto* emblem = UiKit::iconLabel(QStringLiteral("wallet"), QStringLiteral("wallet"), Material::white, 22);
    emblem->setFixedSize(44, 44);
    emblem->setAlignment(Qt::AlignCenter);
    emblem->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #6366F1, stop:1 #8B5CF6);"
                                         " border-radius: 12px;"));
    headingRow->addWidget(emblem);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(PlainLabel::make(QStringLiteral("My Deposits"), 18, 700, theme.textPrimary, QStringLiteral("myDepositsTitle")));
    _count = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("myDepositsCount"));
    titles->addWidget(_count);
    headingRow->addLayout(titles);
    _page->setTitleWidget(heading);

    auto* totals = new QWidget();
    totals->setObjectName(QStringLiteral("myDepositsTotals"));
    auto* totalsRow = new QHBoxLayout(totals);
    totalsRow->setContentsMargins(0, 0, 0, 0);
    totalsRow->setSpacing(12);
    // The card's amount label is stored in _held, and the next card's in _unpaid. Both must be set
    // before the first sync(), which writes to them unchecked. Equal stretch gives the two cards
    // the same share of the width.
    totalsRow->addWidget(mdSummaryCard(QStringLiteral("totalHeldCard"), QStringLiteral("TOTAL HELD"), QStringLiteral("wallet"),
                                     kMdGreen, &_held), 1);
    totalsRow->addWidget(mdSummaryCard(QStringLiteral("totalUnpaidCard"), QStringLiteral("TOTAL UNPAID"),
                                     QStringLiteral("alert-circle"), kMdRed, &_unpaid), 1);
    _page->setToolbar(totals);

    // Column 8 is Status in mdColumns(). Qt views do not take ownership of a delegate, so the
    // table is made its parent.
    _page->table()->setItemDelegateForColumn(8, new StatusChipDelegate(_page->table()));
    auto* cards = new AccentCardDelegate(
        [this](int row) {
            AccentCard card;
            // A row outside the model gives an empty card instead of an out-of-range read.
            if (row < 0 || row >= _model->rowCount())
                return card;
            const Deposit& d = _model->row(row).deposit;
            card.accent = QColor(T::statusAccentFrom(d.status));
            card.accentEnd = QColor(T::statusAccentTo(d.status));
            // A missing or empty name becomes words here, where the table shows a dash.
            card.title = d.propertyName && !d.propertyName->isEmpty() ? *d.propertyName : QStringLiteral("Unknown Property");
            card.subtitle = (d.unitLabel ? d.unitLabel : d.unitCode).value_or(QString());
            card.badge = T::statusText(d.status);
            card.badgeColour = QColor(T::statusColour(d.status));
            card.badgeDot = true;
            // The Lease row appears when either part is known. With a code alone the line is just
            // that code; the two spaces come in only between two parts.
            if (d.leaseCode || d.leaseStatus) {
                QStringList lease;
                if (d.leaseCode)
                    lease << *d.leaseCode;
                if (d.leaseStatus)
                    lease << T::leaseBadge(*d.leaseStatus);
                card.rows.append({QStringLiteral("Lease"), lease.join(QStringLiteral("  "))});
                // rowColours runs parallel to rows, so every row appended needs a colour appended
                // in the same place, even an invalid one for the default.
                card.rowColours.append(d.leaseStatus ? QColor(T::leaseColour(*d.leaseStatus)) : QColor());
            }
            card.rows.append({QStringLiteral("Created"), T::day(d.createdAt)});
            card.rowColours.append(QColor());
            card.buttons = {{.key = QStringLiteral("refund"), .text = QStringLiteral("Request Vacation & Refund"), .colour = kMdIndigo}};
            card.buttonsFullWidth = true;
            // Uses the same heldOf(), unpaidOf() and unpaidIsDue() as the table's columns, so both
            // views agree on the figures and on when unpaid is red.
            card.panel = {{QStringLiteral("Required"), T::cardAmount(d, d.requiredAmount)},
                          {QStringLiteral("Paid"), T::cardAmount(d, d.paidAmount), kMdGreen},
                          {QStringLiteral("Balance"), T::cardAmount(d, T::heldOf(d))},
                          {QStringLiteral("Unpaid"), T::cardAmount(d, T::unpaidOf(d)), T::unpaidIsDue(d) ? kMdRed : QColor()}};
            // A missing or zero refund adds no fifth cell to the panel.
            if (d.refundedAmount && d.refundedAmount->isPositive())
                card.panel.append({QStringLiteral("Refunded"), T::cardAmount(d, d.refundedAmount), kMdBlue});
            return card;
        },
        _page->cards());
    _page->cards()->setItemDelegate(cards);

    // The action's key is ignored because mdActions() offers a single one; a second action would
    // need a branch on it here.
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        fireAndForget(openRefund(row), kMdTag);
    });
    connect(_page, &ListPageScaffold::emptyActionRequested, this, [c] { fireAndForget(c->refreshMyDeposits(), kMdTag); });
    // One load may raise more than one of these signals. That costs a repeated run but changes
    // nothing, since sync() rewrites everything from the controller's present state.
    connect(c->myDepositList(), &PagedListBase::rowsChanged, this, &MyDepositsScreen::sync);
    connect(c->myDepositList()->state(), &PagedListState::changed, this, &MyDepositsScreen::sync);
    connect(c, &TenantDepositsController::totalsChanged, this, &MyDepositsScreen::sync);
    // Shows what the controller already holds before the fetch below is queued, so a page built
    // again need not start empty.
    sync();
    // The first page once the page shows.
    fireAndForgetLater(this, c, [](TenantDepositsController* t) { return t->fetchMyDeposits(); }, kMdTag);
}

void MyDepositsScreen::sync()
{
    if (!_c)
        return;
    QList<NumberedDeposit> rows;
    const QList<Deposit> records = _c->myDepositList()->rows();
    rows.reserve(records.size());
    // "#" counts from 1 on every page, as the records arrive.
    for (int i = 0; i < records.size(); ++i)
        rows.append({i + 1, records.at(i)});
    // Replaces all rows at once, so a row index kept from before this call may now mean another
    // deposit.
    _model->showRows(rows);
    // The count comes from the list's state, not from the rows just shown: with total() at 37 it
    // reads "37 deposit record(s)" however many rows there are.
    _count->setText(QStringLiteral("%1 deposit record(s)").arg(_c->myDepositList()->state()->total()));
    _held->setText(T::amount(_c->totalHeld()));
    _unpaid->setText(T::amount(_c->totalUnpaid()));
}

QCoro::Task<void> MyDepositsScreen::openRefund(int row)
{
    if (!_c || row < 0 || row >= _model->rowCount())
        co_return;
    // Copied rather than referenced: the coroutine suspends below, and sync() may replace the
    // model's rows while a dialog is open.
    const Deposit d = _model->row(row).deposit;
    if (!d.leaseId) {
        // Named locals live in the coroutine's frame and so last until the dialog has been
        // answered.
        const QString message = QStringLiteral("No lease associated with this deposit.");
        const QString title = QStringLiteral("Error");
        co_await DialogBridge::showErrorDialog(message, title);
        co_return;
    }
    VacateRefund::Request request;
    request.leaseId = d.leaseId;
    // The amount asked for is worked out by refundAmountOf(), not taken from one field of the
    // record.
    request.amount = T::refundAmountOf(d);
    const QString name = QStringLiteral("myDepositRefundDialog");
    co_await VacateRefund::open(this, _c, request, name);
}
