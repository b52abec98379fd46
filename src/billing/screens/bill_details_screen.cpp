/*
 * Shows one bill as a scrolling page of cards and runs the actions offered on it. The bill, its
 * items and its payments live in the billing controller; the page keeps just the bill's id and
 * draws while the controller holds that bill. A load request starts a fetch, the controller's
 * change signals lead to rebuild(), and rebuild() throws the old cards away and makes new ones.
 * Actions come from the drawer or from the payments card and run as coroutines, so the page can be
 * destroyed while one is suspended: code that touches it after a wait checks a QPointer first.
 */
#include "billing/screens/bill_details_screen.h"

#include "billing/controllers/billing_controller.h"
#include "billing/screens/bill_details_values.h"
#include "billing/screens/edit_bill_screen.h"
#include "billing/screens/record_payment_screen.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/actions_drawer.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <qcoro/qcorotimer.h>

namespace {
namespace bdv = BillDetailsValues;

const QString kBillDetailsTag = QStringLiteral("BillDetailsScreen");
const QString kBillsLocation = QStringLiteral("/agent/billing/bills");
// A tile's action starts once the drawer has gone.
constexpr std::chrono::milliseconds kTileDelay{100};

// Gives the sections one look and hands back two things: the card to place and, through `col`, the
// layout to fill. Callers pass in a null layout pointer, so UiKit::card() must set it before the
// spacing line reads through it.
Card* bdsCard(QVBoxLayout** col, int inset, const QString& name)
{
    Card* c = UiKit::card(col, inset);
    c->setRadius(16);
    c->setObjectName(name);
    (*col)->setSpacing(12);
    return c;
}

PlainLabel* bdsTitle(const QString& text)
{
    return PlainLabel::make(text, 18, 700, ThemeController::current().textPrimary);
}

// An icon, a small caption and the value under it.
QWidget* bdsInfoRow(const QString& icon, const QString& caption, const QString& value, const QString& name)
{
    auto* row = new QWidget();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(UiKit::iconLabel(icon, QStringLiteral("circle"), Material::grey600, 20), 0, Qt::AlignTop);
    auto* v = new QVBoxLayout();
    v->setSpacing(2);
    v->addWidget(PlainLabel::make(caption, 12, 400, Material::grey600));
    auto* text = PlainLabel::make(value, 15, 600, ThemeController::current().textPrimary, name);
    // A long property or tenant name wraps onto more lines instead of forcing the card wider.
    text->setWordWrap(true);
    v->addWidget(text);
    h->addLayout(v, 1);
    return row;
}

// `large` marks the closing line of the summary: caption 16 at weight 700 and figure 20 at 800,
// against 14 at 500 and 15 at 600 for the others. The stretch between them pushes the figure to
// the right edge. `name` goes to the figure's label, not to the row.
QWidget* bdsAmountRow(const QString& caption, const Money& amount, const QColor& color, bool large, const QString& name)
{
    auto* row = new QWidget();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(PlainLabel::make(caption, large ? 16 : 14, large ? 700 : 500, ThemeController::current().textPrimary));
    h->addStretch();
    h->addWidget(PlainLabel::make(bdv::money(amount), large ? 20 : 15, large ? 800 : 600, color, name));
    return row;
}

QWidget* bdsHeader(const Billing& bill, bool wide)
{
    QVBoxLayout* col = nullptr;
    Card* card = bdsCard(&col, wide ? 24 : 20, QStringLiteral("billHeader"));
    auto* h = new QHBoxLayout();
    h->setSpacing(16);
    auto* badge = UiKit::iconLabel(QStringLiteral("receipt"), QStringLiteral("file-text"), Material::blue, 28);
    badge->setFixedSize(52, 52);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(UiKit::css(Material::blue50)));
    h->addWidget(badge);
    auto* names = new QVBoxLayout();
    names->setSpacing(4);
    // A bill without a code reads "N/A" here, while rebuild() gives the page title an empty string
    // in the same case.
    names->addWidget(PlainLabel::make(bill.billCode.value_or(QStringLiteral("N/A")), wide ? 24 : 20, 700,
                                      ThemeController::current().textPrimary, QStringLiteral("billHeaderCode")));
    names->addWidget(PlainLabel::make(bdv::typeLabel(bill.billType), 14, 500, Material::grey600,
                                      QStringLiteral("billHeaderType")));
    h->addLayout(names, 1);
    const bdv::ChipColors colors = bdv::statusColors(bill.status);
    auto* chip = PlainLabel::make(QStringLiteral("\u25CF  ") + bdv::statusText(bill.status), 12, 700, colors.ink,
                                  QStringLiteral("billStatusChip"));
    // setStyleSheet() replaces the whole sheet, so the label's own text is put in front to keep
    // its font and ink. The added part is bare declarations with no selector, which relies on the
    // existing sheet having the same form. The arg() call binds to the added literal alone, so a
    // percent sign in the label's sheet is left as it is.
    chip->setStyleSheet(chip->styleSheet()
                        + QStringLiteral("background: %1; border: 1px solid %2; border-radius: 14px; padding: 4px 12px;")
                              .arg(UiKit::css(colors.fill), UiKit::css(colors.border)));
    h->addWidget(chip, 0, Qt::AlignVCenter);
    col->addLayout(h);
    return card;
}

// Absent values are treated in two ways: tenant and property keep their row and read "N/A", while
// the unit row is left out. The fallback covers an absent value only; a name that is present but
// empty is shown empty.
QWidget* bdsInfoCard(const Billing& bill, bool wide)
{
    QVBoxLayout* col = nullptr;
    Card* card = bdsCard(&col, wide ? 24 : 20, QStringLiteral("billInfoCard"));
    col->addWidget(bdsTitle(QStringLiteral("Bill Information")));
    col->addWidget(bdsInfoRow(QStringLiteral("user"), QStringLiteral("Tenant"), bill.tenantName.value_or(QStringLiteral("N/A")),
                              QStringLiteral("billInfoTenant")));
    col->addWidget(bdsInfoRow(QStringLiteral("building"), QStringLiteral("Property"),
                              bill.propertyName.value_or(QStringLiteral("N/A")), QStringLiteral("billInfoProperty")));
    if (bill.unitLabel)
        col->addWidget(bdsInfoRow(QStringLiteral("door"), QStringLiteral("Unit"), *bill.unitLabel,
                                  QStringLiteral("billInfoUnit")));
    col->addWidget(bdsInfoRow(QStringLiteral("calendar"), QStringLiteral("Due Date"), bdv::dateText(bill.dueDate),
                              QStringLiteral("billInfoDueDate")));
    col->addWidget(bdsInfoRow(QStringLiteral("clock"), QStringLiteral("Created"), bdv::dateText(bill.createdAt),
                              QStringLiteral("billInfoCreated")));
    // Both tests are needed: an absent description must not be dereferenced, and an empty one
    // would leave a divider and a caption with nothing under them.
    if (bill.description && !bill.description->isEmpty()) {
        col->addWidget(UiKit::divider());
        col->addWidget(PlainLabel::make(QStringLiteral("Description"), 12, 400, Material::grey600));
        auto* text = PlainLabel::make(*bill.description, 14, 400, ThemeController::current().textPrimary,
                                      QStringLiteral("billInfoDescription"));
        text->setWordWrap(true);
        col->addWidget(text);
    }
    // Takes up spare height, so the rows stay together at the top if the card is made taller than
    // its content.
    col->addStretch();
    return card;
}

// An absent total or paid amount is shown as a default Money. The outstanding figure is not
// subtracted here but comes from the same helpers that decide whether the bill is payable.
QWidget* bdsAmountCard(const Billing& bill, bool wide)
{
    QVBoxLayout* col = nullptr;
    Card* card = bdsCard(&col, wide ? 24 : 20, QStringLiteral("billAmountCard"));
    col->addWidget(bdsTitle(QStringLiteral("Amount Summary")));
    col->addWidget(bdsAmountRow(QStringLiteral("Total Amount"), bill.amount.value_or(Money()), Material::blue, false,
                                QStringLiteral("billTotalAmount")));
    col->addWidget(bdsAmountRow(QStringLiteral("Paid Amount"), bill.paidAmount.value_or(Money()), Material::green600, false,
                                QStringLiteral("billPaidAmount")));
    col->addWidget(UiKit::divider());
    // The colour follows payable(), not the figure itself: red while the bill takes payments,
    // green otherwise. It therefore agrees with whether "Record Payment" is offered.
    col->addWidget(bdsAmountRow(QStringLiteral("Outstanding"), bdv::outstanding(bill),
                                bdv::payable(bill) ? Material::red600 : Material::green600, true,
                                QStringLiteral("billOutstanding")));
    col->addStretch();
    return card;
}

QWidget* bdsItemsSection(const QList<QJsonObject>& items, bool wide)
{
    QVBoxLayout* col = nullptr;
    Card* card = bdsCard(&col, wide ? 24 : 20, QStringLiteral("billItemsSection"));
    col->addWidget(bdsTitle(QStringLiteral("Bill Items")));
    if (items.isEmpty())
        col->addWidget(PlainLabel::make(QStringLiteral("No bill items available."), 14, 400, Material::grey600,
                                        QStringLiteral("billItemsEmpty")));
    const AppTheme theme = ThemeController::current();
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject& item = items[i];
        auto* tile = new QWidget();
        // The index makes the tile's name unique within the section, billItem0 for the first. The
        // labels inside share their names from tile to tile, so a lookup has to go through the
        // tile.
        tile->setObjectName(QStringLiteral("billItem%1").arg(i));
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(12, 10, 12, 10);
        auto* v = new QVBoxLayout();
        // The items are raw JSON, so the type is checked: an absent, null or numeric description
        // reads "N/A", while an empty string stays empty.
        const QJsonValue description = item.value(QLatin1String("description"));
        v->addWidget(PlainLabel::make(description.isString() ? description.toString() : QStringLiteral("N/A"), 14, 700,
                                      theme.textPrimary, QStringLiteral("billItemDescription")));
        v->addWidget(PlainLabel::make(QStringLiteral("Qty: ") + bdv::quantityText(item) + QStringLiteral(" x ")
                                          + bdv::unitPrice(item).shown(),
                                      12, 400, Material::grey600, QStringLiteral("billItemQuantity")));
        h->addLayout(v, 1);
        h->addWidget(PlainLabel::make(bdv::money(bdv::lineAmount(item)), 14, 700, theme.textPrimary,
                                      QStringLiteral("billItemAmount")));
        col->addWidget(tile);
    }
    return card;
}

// `onRecord` set: the bill takes payments, and the section offers "Record Payment".
QWidget* bdsPaymentsSection(const QList<QJsonObject>& payments, bool wide, const std::function<void()>& onRecord)
{
    QVBoxLayout* col = nullptr;
    Card* card = bdsCard(&col, wide ? 24 : 20, QStringLiteral("billPaymentsSection"));
    auto* head = new FlowLayout(0, 12, 8);
    head->addWidget(bdsTitle(QStringLiteral("Payment History")));
    if (onRecord) {
        auto* record = new QPushButton(QStringLiteral("Record Payment"));
        record->setObjectName(QStringLiteral("billPaymentsRecordButton"));
        record->setFlat(true);
        record->setCursor(Qt::PointingHandCursor);
        record->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(UiKit::css(Material::green600)));
        // The connection stores its own copy of `onRecord`, so the caller's function object may go
        // out of scope after the build. With the button as context, the connection ends when the
        // button is deleted.
        QObject::connect(record, &QPushButton::clicked, record, onRecord);
        head->addWidget(record);
    }
    col->addLayout(head);
    const AppTheme theme = ThemeController::current();
    if (payments.isEmpty()) {
        col->addWidget(UiKit::iconLabel(QStringLiteral("cash-off"), QStringLiteral("cash"), Material::grey400, 40), 0,
                       Qt::AlignHCenter);
        auto* none = PlainLabel::make(QStringLiteral("No payments recorded yet"), 14, 500, Material::grey600,
                                      QStringLiteral("billPaymentsEmpty"));
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none);
        // An empty history on a payable bill has two record buttons, this one and the one beside
        // the title. They run the same function and are told apart by object name.
        if (onRecord) {
            auto* record = new QPushButton(QStringLiteral("Record Payment"));
            record->setObjectName(QStringLiteral("billPaymentsEmptyRecordButton"));
            UiKit::styleFilledButton(record, Material::green600, 10, 14);
            QObject::connect(record, &QPushButton::clicked, record, onRecord);
            col->addWidget(record, 0, Qt::AlignHCenter);
        }
    }
    // Payments appear in the order the controller gives them; nothing is sorted here.
    for (int i = 0; i < payments.size(); ++i) {
        const QJsonObject& p = payments[i];
        auto* tile = new QWidget();
        tile->setObjectName(QStringLiteral("billPayment%1").arg(i));
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(12);
        h->addWidget(UiKit::iconLabel(QStringLiteral("cash"), QStringLiteral("circle"), Material::green600, 24));
        auto* v = new QVBoxLayout();
        v->addWidget(PlainLabel::make(bdv::paymentReference(p), 14, 700, theme.textPrimary,
                                      QStringLiteral("billPaymentReference")));
        // The date joins the method on one line only if there is one. A payment by "Cash" with no
        // date reads just "Cash", with no bullet left hanging.
        QString line = bdv::paymentMethod(p);
        if (const auto date = bdv::paymentDate(p))
            line += QStringLiteral("  \u2022  ") + *date;
        v->addWidget(PlainLabel::make(line, 12, 400, Material::grey600, QStringLiteral("billPaymentMethod")));
        h->addLayout(v, 1);
        h->addWidget(PlainLabel::make(bdv::money(bdv::paymentAmount(p)), 14, 700, Material::green600,
                                      QStringLiteral("billPaymentAmount")));
        col->addWidget(tile);
    }
    return card;
}

} // namespace

// The order of the steps matters. The scaffold and the scroll area must exist before rebuild()
// uses them, the signals are connected before start() so that a load request raised there is
// heard, and `_wide` is set before the first build reads it.
BillDetailsScreen::BillDetailsScreen(QString billId, QWidget* parent)
    : QWidget(parent), _billId(std::move(billId)), _c(&Registry::instance().find<BillingController>())
{
    followTheme(this);
    setObjectName(QStringLiteral("BillDetailsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    DetailPageScaffold::Options o;
    o.title = QStringLiteral("Bill Details");
    o.notFoundText = QStringLiteral("Bill not found");
    o.notFoundRetry = QStringLiteral("Retry");
    o.notFoundIcon = QStringLiteral("file-off");
    o.hideSingleTab = true;
    _scaffold = new DetailPageScaffold(o, _c->billDetailState(), this);
    outer->addWidget(_scaffold);
    // The empty widget is a placeholder; rebuild() takes it out and puts the real content in.
    _scroll = UiKit::transparentScroll(new QWidget());
    _scroll->setObjectName(QStringLiteral("billDetailsScroll"));
    _scaffold->addTab(QStringLiteral("Details"), _scroll);
    _scaffold->setActionsHandler([this] { openActions(); }, QStringLiteral("More Actions"));

    connect(_scaffold, &DetailPageScaffold::loadRequested, this,
            [this] { fireAndForget(_c->fetchBillDetails(_billId), kBillDetailsTag); });
    connect(_scaffold, &DetailPageScaffold::backRequested, this, [this] { fireAndForget(backToBills(), kBillDetailsTag); });
    // Two signals lead to the same redraw, one for the bill and one for the load state, so a
    // single fetch may redraw more than once. rebuild() must stay harmless to repeat.
    connect(_c, &BillingController::selectedBillChanged, this, &BillDetailsScreen::rebuild);
    connect(_c->billDetailState(), &DetailState::changed, this, &BillDetailsScreen::rebuild);
    // The page has not been laid out yet, so the width is judged by the parent where there is one.
    _wide = Responsive::isWide(parent ? parent : this);
    _scaffold->start();
    // Draws at once instead of waiting for a signal, which matters when the controller already
    // holds this bill.
    rebuild();
    followWidth(this, [this] { widthCrossed(); });
}

// Lists the keys of the drawer's tiles under the same conditions and in the same order as
// runDrawer() builds them, so a change to one must be made in the other. A held bill that is
// neither editable nor payable gives three: refresh, receipt and back. A bill that is not held
// gives none.
QStringList BillDetailsScreen::drawerTiles() const
{
    if (!_c->holdsBill(_billId))
        return {};
    QStringList tiles;
    if (bdv::editable(*_c->selectedBill()))
        tiles << QLatin1String(kEditTile);
    if (bdv::payable(*_c->selectedBill()))
        tiles << QLatin1String(kRecordTile);
    return tiles << QLatin1String(kRefreshTile) << QLatin1String(kReceiptTile) << QLatin1String(kBackTile);
}

// Replaces the whole content instead of updating labels. While the bill is not held, the title is
// emptied and a blank widget is shown, so another bill's data never appears under this page's id.
void BillDetailsScreen::rebuild()
{
    const bool held = _c->holdsBill(_billId);
    // `held` is tested first because selectedBill() is dereferenced right after it.
    _scaffold->setTitle(held && _c->selectedBill()->billCode ? *_c->selectedBill()->billCode : QString());
    // The place in the bill is kept when the page is drawn again (a width switch, a refreshed bill).
    const int at = _scroll->verticalScrollBar()->value();
    // Drawn anew from inside its own buttons' signals: the old content goes once they return.
    if (QWidget* old = _scroll->takeWidget())
        old->deleteLater();
    _scroll->setWidget(held ? buildContent() : new QWidget());
    // The old position can be set only once the new content is in place. If that content is
    // shorter, the scroll bar limits the value to its own range.
    if (held)
        _scroll->verticalScrollBar()->setValue(at);
    // The tiles were made for a bill that is no longer held, so an open drawer is closed. The
    // pointer is reset by runDrawer() when its wait ends.
    if (_drawer && !held)
        _drawer->close(ModalHost::Dismissed);
}

// The bill must be held, since selectedBill() is dereferenced without a test. The reference is
// good for the whole build because nothing here suspends.
QWidget* BillDetailsScreen::buildContent()
{
    const Billing& bill = *_c->selectedBill();
    auto* column = new QWidget();
    column->setObjectName(QStringLiteral("billDetailsContent"));
    if (_wide)
        column->setMaximumWidth(1200);
    auto* col = new QVBoxLayout(column);
    const int pad = _wide ? 24 : 16;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(24);
    col->addWidget(bdsHeader(bill, _wide));
    // Both cards are made before the layout is chosen because their order differs: side by side,
    // the information comes first; stacked, the amounts come first, so a narrow page shows what is
    // owed without scrolling past the details.
    QWidget* info = bdsInfoCard(bill, _wide);
    QWidget* amounts = bdsAmountCard(bill, _wide);
    if (_wide) {
        auto* row = new QHBoxLayout();
        row->setSpacing(16);
        // Two parts to one, whatever the cards' own widths.
        for (QWidget* card : {info, amounts})
            card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
        // In a column at its full 1200 pixels, the padding leaves 1152 and the gap 1136, so the
        // cards get about 757 and 379.
        row->addWidget(info, 2, Qt::AlignTop);
        row->addWidget(amounts, 1, Qt::AlignTop);
        col->addLayout(row);
    } else {
        auto* stack = new QVBoxLayout();
        stack->setSpacing(16);
        stack->addWidget(amounts);
        stack->addWidget(info);
        col->addLayout(stack);
    }
    col->addWidget(bdsItemsSection(_c->billItems(), _wide));
    // Left empty for a bill that takes no payments, which is how the payments section knows to
    // leave its buttons out.
    std::function<void()> onRecord;
    if (bdv::payable(bill))
        onRecord = [this] { openRecordPayment(); };
    col->addWidget(bdsPaymentsSection(_c->billPayments(), _wide, onRecord));
    col->addStretch();

    // The width limit sits on the inner column, so an outer widget is needed to fill the scroll
    // area around it. Given 1600 pixels, the column takes 1200 and 200 stay free on each side.
    auto* centre = new QWidget();
    auto* h = new QHBoxLayout(centre);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(column, 1);
    return centre;
}

// A press is ignored while a drawer is open, so two cannot be stacked, and also while the bill is
// not held, because runDrawer() reads it without a test.
void BillDetailsScreen::openActions()
{
    if (_drawer || !_c->holdsBill(_billId))
        return;
    fireAndForget(runDrawer(), kBillDetailsTag);
}

QCoro::Task<void> BillDetailsScreen::runDrawer()
{
    QPointer<BillDetailsScreen> self(this);
    // Read only before the wait below. Once the coroutine has been suspended, the controller may
    // have changed its bill, so this reference must not be used after that point.
    const Billing& bill = *_c->selectedBill();
    QList<ActionsDrawer::Tile> tiles;
    if (bdv::editable(bill))
        tiles.append({QLatin1String(kEditTile), QStringLiteral("Edit Bill"),
                      QStringLiteral("Update amount, due date, status and notes"), QStringLiteral("edit"), Material::orange});
    if (bdv::payable(bill))
        tiles.append({QLatin1String(kRecordTile), QStringLiteral("Record Payment"), QStringLiteral("Apply payment to this bill"),
                      QStringLiteral("cash"), Material::green600});
    tiles.append({QLatin1String(kRefreshTile), QStringLiteral("Refresh Details"), QStringLiteral("Reload latest bill information"),
                  QStringLiteral("refresh"), Material::blue});
    tiles.append({QLatin1String(kReceiptTile), QStringLiteral("Download Latest Receipt"),
                  QStringLiteral("Download receipt for most recent payment"), QStringLiteral("download"), Material::indigo});
    tiles.append({QLatin1String(kBackTile), QStringLiteral("Back To Bills"), QStringLiteral("Return to bills list"),
                  QStringLiteral("arrow-left"), Material::grey600, true});
    ActionsDrawer::Options o;
    o.title = QStringLiteral("Actions");
    o.subtitle = bill.billCode.value_or(QStringLiteral("Bill Management"));
    o.objectName = QStringLiteral("billActionsDrawer");
    o.panelObjectName = QStringLiteral("billActionsPanel");
    // The drawer is reported through `_drawer` while it is open, which lets openActions() refuse a
    // second one and rebuild() close this one. The page may be gone when the wait ends, so `self`
    // is tested before the member is written.
    const std::optional<QString> chosen = co_await ActionsDrawer::choose(this, tiles, o, &_drawer);
    if (!self)
        co_return;
    _drawer = nullptr;
    // No choice means no action. The tiles reflect the bill as it was when the drawer opened, so
    // the edit, payment and receipt actions check it again.
    if (chosen)
        co_await runTile(*chosen);
}

// The key is taken by value so that the coroutine owns it through the delay; a reference could
// outlive its string. A key that matches no tile does nothing.
QCoro::Task<void> BillDetailsScreen::runTile(QString key)
{
    QPointer<BillDetailsScreen> self(this);
    co_await QCoro::sleepFor(kTileDelay);
    if (!self)
        co_return;
    if (key == QLatin1String(kEditTile))
        co_await editBill();
    else if (key == QLatin1String(kRecordTile))
        openRecordPayment();
    else if (key == QLatin1String(kRefreshTile))
        co_await refreshDetails();
    else if (key == QLatin1String(kReceiptTile))
        co_await downloadLatestReceipt();
    else if (key == QLatin1String(kBackTile))
        co_await backToBills();
}

// Serves both the scaffold's back button and the drawer tile. The list is refreshed before the
// route changes, so leaving waits for that call. If the page is destroyed meanwhile, no navigation
// follows, since the user may already be elsewhere.
QCoro::Task<void> BillDetailsScreen::backToBills()
{
    QPointer<BillDetailsScreen> self(this);
    co_await _c->refreshBills();
    if (!self)
        co_return;
    RouterDelegate::goBackTo(kBillsLocation);
}

// Nothing of the page is touched after the wait, so no QPointer is needed. The redraw comes from
// the signals connected in the constructor.
QCoro::Task<void> BillDetailsScreen::refreshDetails()
{
    co_await _c->fetchBillDetails(_billId);
}

QCoro::Task<void> BillDetailsScreen::downloadLatestReceipt()
{
    // Only the bill of this route is acted on.
    if (!_c->holdsBill(_billId))
        co_return;
    const std::optional<QString> id = BillDetailsValues::latestReceiptId(_c->billPayments());
    // Without a receipt id there is nothing to download, so the user gets a message and the
    // coroutine ends before `id` is dereferenced.
    if (!id) {
        co_await DialogBridge::showErrorDialog(QStringLiteral("No payment receipt is available for this bill yet."),
                                               QStringLiteral("No Receipt"));
        co_return;
    }
    co_await _c->downloadPaymentReceipt(*id);
}

// Reached from the drawer after its delay and from the payment section's buttons. The bill can
// change between drawing and clicking, so both conditions are tested again here.
void BillDetailsScreen::openRecordPayment()
{
    if (!_c->holdsBill(_billId) || !bdv::payable(*_c->selectedBill()))
        return;
    // The page does not wait for the form: the form fetches the bill again itself.
    fireAndForget(RecordPaymentScreen::open(this, _c, _billId, Responsive::isMobile(this)), kBillDetailsTag);
}

QCoro::Task<void> BillDetailsScreen::editBill()
{
    if (!_c->holdsBill(_billId) || !bdv::editable(*_c->selectedBill()))
        co_return;
    QPointer<BillDetailsScreen> self(this);
    // A copy, not a reference: the form stays open across the wait, and the controller may replace
    // its selected bill in that time.
    const Billing bill = *_c->selectedBill();
    const bool saved = co_await EditBillScreen::open(this, _c, bill, !Responsive::isWide(this));
    // The message is shown only after a save and only if the page still exists; a form closed
    // without saving ends silently.
    if (saved && self)
        co_await DialogBridge::showSuccessDialog(QStringLiteral("Bill updated successfully"), QStringLiteral("Success"));
}

// Redraws only when the page passes from wide to narrow or back, so resizing within one layout
// costs no rebuild. `_wide` is updated first because buildContent() reads it for the padding and
// the order of the cards.
void BillDetailsScreen::widthCrossed()
{
    const bool wide = Responsive::isWide(this);
    if (wide != _wide) {
        _wide = wide;
        rebuild();
    }
}
