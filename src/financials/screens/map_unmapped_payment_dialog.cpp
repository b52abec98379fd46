/*
 * Lets a user tie an unmapped payment to a tenant and a bill, then posts the mapping through the
 * unreconciled payments controller. Choosing a tenant starts a bill load; its changed signal
 * refills the drop-down, clears the chosen bill and calls sync, which decides what is visible and
 * whether the submit button is enabled. Choosing a bill only redraws the projected outcome. The
 * chosen tenant and bill are the shared state that requestBody reads at submit. The tenant picker
 * and the bank load hold the dialog through a QPointer, as it may be gone when they resume.
 */
#include "financials/screens/map_unmapped_payment_dialog.h"

#include "billing/api/agent_billing_api_service.h"
#include "financials/controllers/unpaid_bills.h"
#include "financials/controllers/unreconciled_payments_controller.h"
#include "financials/screens/payment_selection.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/posting_notice.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kMapTag = QStringLiteral("MapUnmappedPaymentDialog");

// Only an absent value becomes "N/A"; one that is present but empty is shown as it is.
QString mapOrNa(const std::optional<QString>& v) { return v.value_or(QStringLiteral("N/A")); }
QString mapMoney(const Money& v) { return QStringLiteral("KSh ") + v.plain(); }

FormDialog::Options mapDialogOptions()
{
    FormDialog::Options o;
    o.title = QStringLiteral("Resolve Unmapped Payment");
    o.submitLabel = QStringLiteral("Map Payment");
    o.cancelLabel = QStringLiteral("Cancel");
    o.maxWidth = 700;
    o.objectName = QStringLiteral("MapUnmappedPaymentDialog");
    o.fallbackMessage = QStringLiteral("Failed to map payment.");
    // Has to be a static method: these options are built as an argument to the base class
    // constructor, before the dialog object exists.
    o.confirmLeave = [] { return MapUnmappedPaymentDialog::_handleCancel(); };
    // No way out while the mapping posts: a user who left could think it cancelled and map it again.
    return o;
}

PlainLabel* mapStepTitle(const QString& text)
{
    return PlainLabel::make(text, 15, 700, ThemeController::current().textPrimary, QStringLiteral("stepHeading"));
}

QLineEdit* mapReadOnly(const QString& text, const QString& name)
{
    auto* e = new QLineEdit(text);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setStyleSheet(UiKit::fieldStyle());
    return e;
}
} // namespace

// Takes the outstanding balance, else the bill's full amount, else zero. A balance that is present
// and zero counts as zero and does not fall back to the amount.
Money MapUnmappedPaymentDialog::dueOf(const BillListItem& bill)
{
    return bill.outstandingBalance.value_or(bill.amount.value_or(Money()));
}

// Works out what the payment would do to the bill, for display only; requestBody sends none of it.
// With 10,000 due, a payment of 4,000 gives "Partially Paid" with 6,000 remaining, 10,000 gives
// "Fully Paid" with 0 remaining, and 12,000 gives "Fully Paid" with an overpayment of 2,000. A
// missing payment amount counts as zero.
MapUnmappedPaymentDialog::Outcome MapUnmappedPaymentDialog::project(const std::optional<Money>& amount,
                                                                    const BillListItem& bill)
{
    Outcome o;
    o.amount = amount.value_or(Money());
    o.due = dueOf(bill);
    const Money difference = o.due - o.amount;
    // Due minus paid falls below zero only when the payment is larger than the debt. The sign is
    // dropped for display because the line's label already says which way it goes.
    if (difference.isNegative()) {
        o.status = QStringLiteral("Fully Paid");
        o.lineLabel = QStringLiteral("Overpayment");
        o.lineAmount = difference.abs();
        o.overpaid = true;
    } else {
        o.status = difference.isPositive() ? QStringLiteral("Partially Paid") : QStringLiteral("Fully Paid");
        o.lineLabel = QStringLiteral("Remaining Balance");
        o.lineAmount = difference;
    }
    return o;
}

QString MapUnmappedPaymentDialog::shortDecimal(const Money& value) { return value.shortest(); }

// Shows the bill's amount and then what is still due. A bill without an outstanding balance shows
// the same figure twice, because dueOf falls back to the amount.
QString MapUnmappedPaymentDialog::billItemText(const BillListItem& bill)
{
    return mapOrNa(bill.billCode) + QStringLiteral(" - KSh ") + shortDecimal(bill.amount.value_or(Money())) +
           QStringLiteral(" (Bal: KSh ") + shortDecimal(dueOf(bill)) + QLatin1Char(')');
}

QString MapUnmappedPaymentDialog::creditText(const std::optional<Money>& amount)
{
    // A missing, zero or negative amount gets the wording without a figure.
    if (amount && amount->isPositive())
        return QStringLiteral("This tenant has no pending bills. The full payment of KSh ") + amount->plain() +
               QStringLiteral(" will be posted as tenant credit and used automatically for future bills.");
    return QStringLiteral("This tenant has no pending bills. The payment will be posted as tenant credit and used "
                          "automatically for future bills.");
}

MapUnmappedPaymentDialog::MapUnmappedPaymentDialog(UnmappedPayment payment, const QWidget* context)
    : FormDialog(mapDialogOptions(), context), _payment(std::move(payment))
{
    // The lookup may find no controller. The dialog still opens then, and _handleSubmit reports
    // the failure when the user tries to post.
    _controller = Registry::instance().tryFind<UnreconciledPaymentsController>();
    _billingApiService = PaymentSelection::service<AgentBillingApiService>();
    _bills = new UnpaidBills(_billingApiService, this);
    const AppTheme theme = ThemeController::current();

    // 1. The payment as the channel reported it (plain text throughout).
    auto* summary = new QFrame();
    summary->setObjectName(QStringLiteral("paymentSummary"));
    summary->setAttribute(Qt::WA_StyledBackground);
    summary->setStyleSheet(QStringLiteral("#paymentSummary { border: 1px solid %1; border-radius: 12px; }")
                               .arg(UiKit::css(theme.divider)));
    auto* s = new QVBoxLayout(summary);
    s->setContentsMargins(16, 14, 16, 14);
    s->setSpacing(6);
    s->addWidget(PlainLabel::make(QStringLiteral("Unmapped Payment Details"), 15, 700, theme.textPrimary,
                                  QStringLiteral("summaryTitle")));
    // Read from the member: the constructor's parameter was moved into it and no longer holds the
    // payment.
    const UnmappedPayment& p = _payment;
    s->addWidget(_buildDetailRow(QStringLiteral("Amount"), mapMoney(p.transactionAmount.value_or(Money())), QStringLiteral("amountRow")));
    s->addWidget(_buildDetailRow(QStringLiteral("Provider"), mapOrNa(p.providerName), QStringLiteral("providerRow")));
    s->addWidget(_buildDetailRow(QStringLiteral("Reference"), mapOrNa(p.providerTransactionCode), QStringLiteral("referenceRow")));
    s->addWidget(_buildDetailRow(QStringLiteral("Customer Name"), mapOrNa(p.customerName), QStringLiteral("customerNameRow")));
    s->addWidget(_buildDetailRow(QStringLiteral("Customer Phone"), mapOrNa(p.customerMobileNumber), QStringLiteral("customerPhoneRow")));
    s->addWidget(_buildDetailRow(QStringLiteral("Narration"), mapOrNa(p.narration), QStringLiteral("narrationRow")));
    s->addWidget(UiKit::divider());
    // Built once and used twice, in the summary here and in the read-only field of step 3, so the
    // two match.
    const QString account = mapOrNa(p.bankAccountName) + QStringLiteral(" (") + mapOrNa(p.bankAccountNumber) + QLatin1Char(')');
    s->addWidget(_buildDetailRow(QStringLiteral("Receiving Bank"), mapOrNa(p.bankName), QStringLiteral("receivingBankRow")));
    s->addWidget(_buildDetailRow(QStringLiteral("Receiving Account"), account, QStringLiteral("receivingAccountRow")));
    s->addWidget(PlainLabel::make(QStringLiteral("Failure Reason: ") + p.reasonDetails.value_or(QStringLiteral("Manual mapping required")),
                                  13, 700, Material::red, QStringLiteral("failureReason"))->wrapped());
    body()->addWidget(summary);

    // 2. The tenant.
    body()->addWidget(mapStepTitle(QStringLiteral("1. Select Target Tenant")));
    body()->addWidget(PlainLabel::make(QStringLiteral("Tenant *"), 13, 600, theme.textPrimary, QStringLiteral("tenantLabel")));
    _tenant = PaymentSelection::tenantControl(QStringLiteral("Select a Tenant"));
    connect(_tenant, &QPushButton::clicked, this, &MapUnmappedPaymentDialog::_showTenantSearchDialog);
    body()->addWidget(_tenant);

    // 3. The bill: a spinner, the load's error, the drop-down with its outcome, or the credit card.
    _step2 = new QWidget();
    _step2->setObjectName(QStringLiteral("billStep"));
    auto* step2 = new QVBoxLayout(_step2);
    step2->setContentsMargins(0, 0, 0, 0);
    step2->setSpacing(8);
    step2->addWidget(mapStepTitle(QStringLiteral("2. Select Bill")));
    // Holds just the drop-down and the outcome card. UnpaidBillsStep below takes it as one of its
    // pages and supplies the error panel and the credit card itself.
    _billPage = new QWidget();
    {
        auto* col = new QVBoxLayout(_billPage);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addWidget(PlainLabel::make(QStringLiteral("Select Bill to Pay *"), 13, 600, theme.textPrimary, QStringLiteral("billLabel")));
        _billBox = new QComboBox();
        _billBox->setObjectName(QStringLiteral("billField"));
        _billBox->setAccessibleName(QStringLiteral("Select Bill to Pay"));
        _billBox->setStyleSheet(UiKit::fieldStyle());
        _billBox->setPlaceholderText(QStringLiteral("Select Bill to Pay"));
        col->addWidget(_billBox);
        _outcome = buildOutcome();
        col->addWidget(_outcome);
    }
    _step2Stack = new UnpaidBillsStep(_bills, _billPage);
    _error = _step2Stack->errorPanel();
    _credit = _step2Stack->creditCard();
    // Set once, since the payment does not change while the dialog is open.
    _credit->setText(creditText(_payment.transactionAmount));
    step2->addWidget(_step2Stack);
    body()->addWidget(_step2);
    // A row's position in the drop-down is the bill's position in the list, so both must keep the
    // same order. The bill is copied, which lets the choice outlive a later change of the list.
    // Index -1, or one past the end, means no bill.
    connect(_billBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QList<BillListItem>& bills = _bills->bills();
        _bill = index >= 0 && index < bills.size() ? std::optional<BillListItem>(bills.at(index)) : std::nullopt;
        showOutcome();
    });
    // A load starts or ends: the entries follow the list and no bill is chosen.
    connect(_bills, &UnpaidBills::changed, this, [this] {
        // Clearing and refilling would otherwise fire currentIndexChanged and run the handler
        // above on a half-built list. Since that handler stays silent, _bill has to be reset by
        // hand below.
        const QSignalBlocker quiet(_billBox);
        _billBox->clear();
        for (const BillListItem& bill : _bills->bills())
            _billBox->addItem(billItemText(bill));
        _billBox->setCurrentIndex(-1);
        _bill.reset();
        // Comes after the reset, so the outcome card is hidden and does not show a bill of the
        // earlier list.
        sync();
        // A load that failed (not one the server refused) is reported; its panel offers "Try Again".
        if (!_bills->isLoading() && !_bills->error().isEmpty() && !_bills->wasRefused())
            fireAndForget(DialogBridge::showErrorDialog(_bills->error(), QStringLiteral("Error")), kMapTag);
    });

    // 4. Where the money landed: fixed by the channel.
    body()->addWidget(mapStepTitle(QStringLiteral("3. Receiving Bank Account")));
    body()->addWidget(PlainLabel::make(QStringLiteral("Bank"), 13, 600, theme.textPrimary));
    body()->addWidget(mapReadOnly(mapOrNa(p.bankName), QStringLiteral("receivingBankField")));
    body()->addWidget(PlainLabel::make(QStringLiteral("Bank Account"), 13, 600, theme.textPrimary));
    body()->addWidget(mapReadOnly(account, QStringLiteral("receivingAccountField")));
    body()->addWidget(PlainLabel::make(QStringLiteral("This is where the payment will be reflected. Resolved automatically "
                                                      "based on the payment channel."),
                                       12, 400, Material::grey600, QStringLiteral("receivingNote"))->wrapped());

    UiKit::styleFilledButton(submitButton(), Material::green600, 10, 14);
    cancelButton()->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(UiKit::css(Material::red)));
    setReportedSubmit([this] { return _handleSubmit(); });
    PostingNotice::add(this);
    // Full screen: "Map Payment" above "Cancel", both the full width, at the end of the form.
    stackButtonsInBody(48);
    // Sets the opening state: with no tenant chosen the bill step is hidden, and so is the outcome
    // card.
    sync();
    fireAndForget(_loadBanks(), kMapTag);
}

MapUnmappedPaymentDialog::~MapUnmappedPaymentDialog() = default;

// Makes one label and value line. The label has a fixed width so the values of the rows line up,
// and sits at the top so it stays beside the first line of a value that wraps. The row has no
// parent until the caller adds it to a layout.
QWidget* MapUnmappedPaymentDialog::_buildDetailRow(const QString& label, const QString& value, const QString& objectName)
{
    auto* row = new QWidget();
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* l = PlainLabel::make(label, 13, 600, Material::grey700, QStringLiteral("rowLabel"));
    l->setFixedWidth(120);
    h->addWidget(l, 0, Qt::AlignTop);
    h->addWidget(PlainLabel::make(value, 13, 400, ThemeController::current().textPrimary, QStringLiteral("rowValue"))->wrapped(), 1);
    return row;
}

// Builds the card with empty labels and keeps no pointers to them. showOutcome finds each one by
// object name, so a name changed here must be changed there too.
QWidget* MapUnmappedPaymentDialog::buildOutcome()
{
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("projectedOutcome"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->addWidget(UiKit::iconLabel(QStringLiteral("chart-line"), QStringLiteral("info-circle"), Material::blue, 18));
    head->addWidget(PlainLabel::make(QStringLiteral("Projected Outcome"), 14, 700, ThemeController::current().textPrimary,
                                     QStringLiteral("outcomeTitle")), 1);
    col->addLayout(head);
    // Adds a row with two labels, named after the argument plus "Label" and "Value":
    // "currentBalance" gives currentBalanceLabel and currentBalanceValue.
    auto line = [col](const QString& name) {
        auto* row = new QHBoxLayout();
        auto* l = PlainLabel::make(QString(), 13, 500, Material::grey700, name + QStringLiteral("Label"));
        auto* v = PlainLabel::make(QString(), 13, 700, ThemeController::current().textPrimary, name + QStringLiteral("Value"));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(l, 1);
        row->addWidget(v);
        col->addLayout(row);
    };
    line(QStringLiteral("currentBalance"));
    line(QStringLiteral("paymentAmount"));
    col->addWidget(UiKit::divider());
    line(QStringLiteral("projectedStatus"));
    line(QStringLiteral("outcomeLine"));
    col->addWidget(PlainLabel::make(QString(), 12, 400, Material::green800, QStringLiteral("overpaymentNote"))->wrapped());
    return card;
}

// Fills the card for the chosen bill, or hides it when there is none. It can run repeatedly, as
// each call rewrites the texts, the note and the colours.
void MapUnmappedPaymentDialog::showOutcome()
{
    _outcome->setVisible(_bill.has_value());
    if (!_bill)
        return;
    const Outcome o = project(_payment.transactionAmount, *_bill);
    // A name that matches no label is passed over without a sign, so a misspelt one shows up only
    // as an empty line on the card.
    const auto set = [this](const char* name, const QString& text) {
        if (auto* l = _outcome->findChild<PlainLabel*>(QLatin1String(name)))
            l->setText(text);
    };
    set("currentBalanceLabel", QStringLiteral("Current Balance"));
    set("currentBalanceValue", mapMoney(o.due));
    set("paymentAmountLabel", QStringLiteral("Payment Amount"));
    set("paymentAmountValue", mapMoney(o.amount));
    set("projectedStatusLabel", QStringLiteral("Projected Status"));
    set("projectedStatusValue", o.status);
    set("outcomeLineLabel", o.lineLabel);
    set("outcomeLineValue", mapMoney(o.lineAmount));
    auto* note = _outcome->findChild<PlainLabel*>(QStringLiteral("overpaymentNote"));
    // Emptied and hidden when nothing is overpaid, so that a note from a bill chosen earlier does
    // not linger.
    note->setText(o.overpaid ? QStringLiteral("The KSh ") + o.lineAmount.plain() +
                                   QStringLiteral(" overpayment will be credited to the tenant ledger for future bills.")
                             : QString());
    note->setVisible(o.overpaid);
    const QColor tint = o.overpaid ? Material::green600 : Material::blue;
    _outcome->setProperty("overpaid", o.overpaid);
    // One tint serves both parts, faint (0.08) for the background and stronger (0.4) for the
    // border. The id selector keeps the border off the labels inside.
    _outcome->setStyleSheet(QStringLiteral("#projectedOutcome { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(UiKit::css(Material::withOpacity(tint, 0.08)), UiKit::css(Material::withOpacity(tint, 0.4))));
}

// Brings the widgets in line with the chosen tenant, the state of the bill load and the chosen
// bill. Before a tenant is chosen the button stays enabled, so pressing it can tell the user what
// is needed; after that it waits for the bills. While a submit is running the button is left as it
// is.
void MapUnmappedPaymentDialog::sync()
{
    const bool chosen = _tenantId.has_value();
    _step2->setVisible(chosen);
    _step2Stack->sync();
    showOutcome();
    // Nothing goes out before the bills are read: a payment must not land as credit by default.
    if (!isBusy())
        submitButton()->setEnabled(!chosen || billsSettled());
}

// Needs both: a load that has finished and none under way, since picking another tenant starts a
// new one. The submit button and _handleSubmit share this test.
bool MapUnmappedPaymentDialog::billsSettled() const { return _bills->hasLoaded() && !_bills->isLoading(); }

// Drops the bill before the new load starts, so a bill of the previous tenant cannot be sent with
// the new one's id. The id is kept as text, the form the load takes, and requestBody turns it back
// into a number.
void MapUnmappedPaymentDialog::chooseTenant(qint64 id, const QString& name)
{
    _tenantId = QString::number(id);
    _tenantName = name;
    _bill.reset();
    PaymentSelection::showTenant(_tenant, QStringLiteral("Select a Tenant"), _tenantName);
    fireAndForget(_bills->load(*_tenantId), kMapTag);
}

void MapUnmappedPaymentDialog::_showTenantSearchDialog()
{
    // Allows one picker at a time: a second click while the first is still open is ignored.
    if (_picking)
        return;
    _picking = true;
    SearchablePickList::Options options = PaymentSelection::tenantPickOptions();
    options.clearButton = true;
    options.cancelButton = true;
    SearchablePickList::Loader loader = PaymentSelection::tenantLoader(&LookupsApiService::registered(), false);
    // The lambda captures nothing and takes what it needs as parameters. Those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    fireAndForget([](QPointer<MapUnmappedPaymentDialog> self, SearchablePickList::Loader loader,
                     SearchablePickList::Options options) -> QCoro::Task<void> {
        const auto item = co_await SearchablePickList::pick(self, loader, options);
        // The dialog may have been destroyed while the picker was open, so this check comes before
        // the first use of a member.
        if (!self)
            co_return;
        // Released before the result is looked at, so the picker can be opened again whatever came
        // back.
        self->_picking = false;
        if (item && item->value.isValid())
            self->chooseTenant(item->value.toLongLong(), item->label);
    }(this, loader, options), kMapTag);
}

// Asks for the banks and discards the answer; only a failure has a visible effect. The receiving
// bank shown in step 3 comes from the payment, so it does not wait for this call.
QCoro::Task<void> MapUnmappedPaymentDialog::_loadBanks()
{
    if (_loadingBanks)
        co_return;
    _loadingBanks = true;
    QPointer<MapUnmappedPaymentDialog> self(this);
    LookupsApiService* api = &LookupsApiService::registered();
    std::exception_ptr failure;
    try {
        (void)co_await api->banks();
    } catch (...) {
        // Kept for later because C++ does not allow co_await inside a catch block; the message is
        // shown once the block has ended.
        failure = std::current_exception();
    }
    // Checked before _loadingBanks is touched. If the dialog is gone, a failure is dropped without
    // a message.
    if (!self)
        co_return;
    _loadingBanks = false;
    if (failure)
        co_await ErrorUtils::showError(failure, QStringLiteral("Failed to load banks."));
}

// Builds the mapping request from the current choices. Tenant "42" with a bill of id 7 and no
// property gives tenant_id 42, bill_id 7 and property_id null. With no bill chosen the last two
// keys are left out altogether, which is not the same as sending them as null.
QJsonObject MapUnmappedPaymentDialog::requestBody() const
{
    QJsonObject b;
    bool whole = false;
    // The flag tells a real number from text that does not parse: toLongLong returns 0 for both
    // "0" and a failure, and a failure must go out as null, not as tenant 0.
    const qint64 tenant = _tenantId.value_or(QString()).toLongLong(&whole);
    b.insert(QStringLiteral("tenant_id"), whole ? QJsonValue(tenant) : QJsonValue(QJsonValue::Null));
    if (_bill) {
        b.insert(QStringLiteral("bill_id"), _bill->id ? QJsonValue(*_bill->id) : QJsonValue(QJsonValue::Null));
        b.insert(QStringLiteral("property_id"),
                 _bill->propertyId ? QJsonValue(*_bill->propertyId) : QJsonValue(QJsonValue::Null));
    }
    return b;
}

// Checks run in the order the user can act on them: the tenant first, then the bills, then what
// the dialog itself needs in order to post. Each failed check returns false before a request is
// made; otherwise the result is whatever mapPayment reports.
QCoro::Task<bool> MapUnmappedPaymentDialog::_handleSubmit()
{
    if (!_tenantId) {
        co_await DialogBridge::showErrorDialog(QStringLiteral("Please select a tenant."), QStringLiteral("Error"));
        co_return false;
    }
    // Returns without a message, as this is a passing state and not a mistake by the user. It
    // repeats the button's own condition, so a submit that arrives while bills are loading is
    // stopped as well.
    if (!billsSettled())
        co_return false;
    // A payment without an inbox id cannot be addressed, and without a controller there is nothing
    // to post through; the user sees the same message for both.
    if (!_payment.inboxPaymentId || !_controller) {
        co_await DialogBridge::showErrorDialog(QStringLiteral("Failed to map payment."), QStringLiteral("Error"));
        co_return false;
    }
    QPointer<UnreconciledPaymentsController> controller = _controller;
    const qint64 id = *_payment.inboxPaymentId;
    // Id and body are taken before the call suspends, so what is posted is what was chosen at the
    // moment of submitting.
    const QJsonObject request = requestBody();
    co_return co_await controller->mapPayment(id, request);
}

QCoro::Task<bool> MapUnmappedPaymentDialog::_handleCancel()
{
    const std::optional<bool> leave = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Yes, Cancel"), QStringLiteral("Are you sure you want to cancel? Any unsaved changes will be lost."),
        QStringLiteral("Cancel Mapping?"), QStringLiteral("No, Keep Editing"));
    // Closing the question without an answer leaves the optional empty, which does not equal true,
    // so the user stays in the form.
    co_return leave == true;
}

// Opens the dialog and returns at once; the rest runs in a coroutine. The payment is copied into
// it, because the caller's reference may not last that long, and the context widget is held
// through a QPointer.
void MapUnmappedPaymentDialog::show(const UnmappedPayment& payment, QWidget* context)
{
    fireAndForget([](UnmappedPayment payment, QPointer<QWidget> context) -> QCoro::Task<void> {
        // Without a context widget no dialog is made.
        if (!context)
            co_return;
        auto* dialog = new MapUnmappedPaymentDialog(payment, context);
        const int result = co_await FormDialog::open(dialog, context);
        // The success message depends on the dialog being accepted; a cancelled one ends here
        // quietly.
        if (result == ModalHost::Accepted)
            co_await DialogBridge::showSuccessDialog(QStringLiteral("Payment successfully mapped and posted!"),
                                                     QStringLiteral("Success"));
    }(payment, context), kMapTag);
}
