/*
 * Builds a form that gathers a tenant, a bill or none, and the payment details, and turns them
 * into one request for BillingController. The constructor creates the widgets once; afterwards
 * sync() shows, hides and fills them from shared state: tenant id, bill, payment method and bank
 * account balance. Choosing a tenant starts a bill load, whose change signal refills the bill
 * list, while choosing a bill, method or account updates the state and ends in sync(). Submitting
 * asks first when the amount exceeds the bill's balance, then posts what requestBody() assembles.
 */
#include "financials/screens/record_tenant_payment_dialog.h"

#include "banking/api/agent_banking_api_service.h"
#include "billing/api/agent_billing_api_service.h"
#include "billing/controllers/billing_controller.h"
#include "financials/controllers/unpaid_bills.h"
#include "financials/screens/payment_selection.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "lookups/bank_picker_source.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/posting_notice.h"
#include "ui/forms/form_rules.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/tinted_box.h"
#include "ui/widgets/ui_kit.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <tuple>

namespace {
const QString kRecordTag = QStringLiteral("RecordTenantPaymentDialog");

QString recordMoney(const Money& v) { return v.format(QStringLiteral("KSh "), 2, false, Money::Sign::afterPrefix); }

// Keeps what stands before the "T" of the ISO text, so 2024-05-01T08:30:00 gives 2024-05-01. An
// absent date gives an empty string, which sync() then leaves out of the bill's facts.
QString recordDay(const std::optional<JsonDateTime>& d)
{
    return d ? d->toIsoString().section(QLatin1Char('T'), 0, 0) : QString();
}

FormDialog::Options recordDialogOptions()
{
    FormDialog::Options o;
    o.title = QStringLiteral("Record Tenant Payment");
    o.submitLabel = QStringLiteral("Submit Payment");
    o.cancelLabel = QStringLiteral("Cancel");
    o.maxWidth = 700;
    o.objectName = QStringLiteral("RecordTenantPaymentDialog");
    o.fallbackMessage = QStringLiteral("An error occurred while recording payment.");
    // The options are built before the dialog object exists, so the lambda captures nothing and
    // calls a static method.
    o.confirmLeave = [] { return RecordTenantPaymentDialog::_showCancelDialog(); };
    // No way out while the payment posts: a user who left could think it cancelled and record it again.
    return o;
}

PlainLabel* recordStepTitle(const QString& text, const QString& name)
{
    return PlainLabel::make(text, 15, 700, ThemeController::current().textPrimary, name);
}

// An account of the chosen bank as its drop-down reads it.
QJsonObject recordAccountRow(const BankAccount& a)
{
    // An absent name and an empty one are treated alike: the account number stands in, and the
    // word "Account" when that is missing too, so the entry is not blank.
    QString name = a.accountName.value_or(QString());
    if (name.isEmpty())
        name = a.accountNumber.value_or(QString());
    if (name.isEmpty())
        name = QStringLiteral("Account");
    // The balance travels inside the row because the pickers hand back the chosen row, not the
    // BankAccount. The constructor's handler for their changed signal reads it under this same
    // key. An absent balance is written as zero.
    QJsonObject row{{QStringLiteral("name"), name}, {QStringLiteral("current_balance"), a.currentBalance.value_or(Money()).toJson()}};
    // The id key is present even without an id, holding null.
    row.insert(QStringLiteral("id"), a.id ? QJsonValue(*a.id) : QJsonValue(QJsonValue::Null));
    return row;
}
// An entry of the open bill list: the code and the balance (bold, red) on the
// first line, the property over the bill type at the left and the status chip
// at the right below. The first entry ("Please select a bill") stays one line.
class RecordBillEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // sizeHint() and paint() both take their fonts from here, so the height that is reserved
    // matches the text that is drawn.
    static QFont entryFont(int px, int weight) { return AppFonts::font(px, weight); }
    // Only bills are given data under BillCodeRole. A bill without a code still gets "N/A" there,
    // so it counts as a bill, while the prompt entry returns an invalid variant.
    static bool isBill(const QModelIndex& index) { return index.data(RecordTenantPaymentDialog::BillCodeRole).isValid(); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!isBill(index))
            return size;
        // Adds up the layout of paint(): 8 px margin, code line, 4 px gap, property line, 2 px
        // gap, type line, 8 px margin. With line heights of 16, 15 and 14 that makes 8 + 16 + 4 +
        // 15 + 2 + 14 + 8 = 67. A change to the spacing here or in paint() needs the same change
        // in the other, or text is cut off.
        const int h = 8 + QFontMetrics(entryFont(13, 700)).height() + 4 + QFontMetrics(entryFont(12, 400)).height() + 2 +
                      QFontMetrics(entryFont(11, 400)).height() + 8;
        return QSize(size.width(), std::max(size.height(), h));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!isBill(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws just the entry's panel, including its selected or hovered look. Text and
        // icon are emptied because the content is painted by hand below.
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear();
        o.icon = QIcon();
        // An option may come without a widget; the application's style then does the drawing.
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, painter, widget);
        const AppTheme theme = ThemeController::current();
        // The view uses the same painter for its other entries, so the fonts, pens and render hint
        // set below must be undone by the restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect area = option.rect.adjusted(12, 8, -12, -8);
        const QFont codeFont = entryFont(13, 700), propertyFont = entryFont(12, 400), typeFont = entryFont(11, 400);
        const QFontMetrics codeMetrics(codeFont), propertyMetrics(propertyFont), typeMetrics(typeFont);

        // The balance is measured first because it is drawn in full, and the code is shortened to
        // what remains. In an area 300 px wide with a balance of 80 px, the code gets 300 - 80 -
        // 12 = 208 px.
        const QString balance = index.data(RecordTenantPaymentDialog::BillBalanceRole).toString();
        const int balanceWidth = codeMetrics.horizontalAdvance(balance);
        painter->setFont(codeFont);
        painter->setPen(Material::red);
        const QRect first(area.left(), area.top(), area.width(), codeMetrics.height());
        painter->drawText(first, Qt::AlignRight | Qt::AlignVCenter, balance);
        painter->setPen(theme.textPrimary);
        painter->drawText(first.adjusted(0, 0, -balanceWidth - 12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          codeMetrics.elidedText(index.data(RecordTenantPaymentDialog::BillCodeRole).toString(), Qt::ElideRight,
                                                 std::max(0, first.width() - balanceWidth - 12)));

        // The status chip: its colour on a tint of it.
        const QString status = index.data(RecordTenantPaymentDialog::BillStatusRole).toString();
        const QColor color = index.data(RecordTenantPaymentDialog::BillStatusColorRole).value<QColor>();
        const QFont chipFont = entryFont(10, 700);
        const QFontMetrics chipMetrics(chipFont);
        // QRect::bottom() is top + height - 1, so adding 5 leaves the 4 px gap counted in
        // sizeHint(). A first line at 8 with height 16 has its bottom at 23, and the next line
        // starts at 28, which is 24 + 4.
        const int top = first.bottom() + 5;
        // The height of the property and type lines with their gap; the chip is centred in it.
        const int lower = propertyMetrics.height() + 2 + typeMetrics.height();
        // Stays 0 for a bill without a status, so the two lower lines can use the room the chip
        // would take.
        int chipWidth = 0;
        if (!status.isEmpty()) {
            // The extra 16 px are 8 on each side of the text.
            chipWidth = chipMetrics.horizontalAdvance(status) + 16;
            // QRect::right() is left + width - 1, hence the + 1 that lets the chip end at the
            // area's edge. With right at 311 and a chip 60 px wide, it starts at 252 and ends at
            // 311. Vertically, a lower part of 31 px and a text height of 13 give a chip of 19 px
            // with (31 - 13 - 6) / 2 = 6 px above it.
            const QRect chip(area.right() - chipWidth + 1, top + (lower - chipMetrics.height() - 6) / 2, chipWidth,
                             chipMetrics.height() + 6);
            QPainterPath path;
            path.addRoundedRect(QRectF(chip), 6, 6);
            painter->fillPath(path, Material::withOpacity(color, 0.1));
            painter->setFont(chipFont);
            painter->setPen(color);
            painter->drawText(chip, Qt::AlignCenter, status);
        }
        // The 12 px gap is taken off with or without a chip: 300 px with a chip of 60 leaves 228
        // for the text. The lower bound of 0 covers an area too narrow for both.
        const int textWidth = std::max(0, area.width() - chipWidth - 12);
        painter->setFont(propertyFont);
        painter->setPen(Material::grey600);
        painter->drawText(QRect(area.left(), top, textWidth, propertyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          propertyMetrics.elidedText(index.data(RecordTenantPaymentDialog::BillPropertyRole).toString(), Qt::ElideRight, textWidth));
        painter->setFont(typeFont);
        painter->drawText(QRect(area.left(), top + propertyMetrics.height() + 2, textWidth, typeMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          typeMetrics.elidedText(index.data(RecordTenantPaymentDialog::BillTypeRole).toString(), Qt::ElideRight, textWidth));
        painter->restore();
    }
};
} // namespace

// The one source of a bill's balance here: the list, the bill card, "max" and the check before
// posting all use it. A balance of zero counts as present and is returned as it is.
Money RecordTenantPaymentDialog::outstandingOf(const BillListItem& bill)
{
    if (bill.outstandingBalance)
        return *bill.outstandingBalance;
    // The difference is not clamped: an amount of 3000 with 3200 paid gives -200, which sync()
    // shows in green like a settled bill.
    return bill.amount.value_or(Money()) - bill.totalPaid.value_or(Money());
}

// Compares in lower case, so "Overdue" and "overdue" get the same colour. An absent or unlisted
// status is grey.
QColor RecordTenantPaymentDialog::_getStatusColor(const std::optional<QString>& status)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("paid"))
        return Material::green600;
    if (s == QLatin1String("partially_paid"))
        return Material::orange;
    if (s == QLatin1String("pending"))
        return Material::blue;
    if (s == QLatin1String("overdue"))
        return Material::red;
    return Material::grey600;
}

// The text of the closed box, and of an entry for code that reads only the display text. A bill
// without a type loses the bullet as well: "INV-1 - Ruaka - KSh 3500.00". Without code and
// property it begins "N/A - No Property".
QString RecordTenantPaymentDialog::closedBillText(const BillListItem& bill)
{
    QString text = bill.billCode.value_or(QStringLiteral("N/A")) + QStringLiteral(" - ") +
                   bill.propertyName.value_or(QStringLiteral("No Property"));
    const QString type = bill.billType.value_or(QString());
    if (!type.isEmpty())
        text += QStringLiteral(" • ") + type;
    return text + QStringLiteral(" - KSh ") + outstandingOf(bill).plain();
}

// Names the sum only when the text parses to an amount above zero. Empty, unreadable, zero and
// negative input get the general sentence instead, so the card has text before anything is typed.
QString RecordTenantPaymentDialog::creditText(const QString& amountText)
{
    const std::optional<Money> amount = FormRules::parseAmount(amountText.trimmed());
    if (amount && amount->isPositive())
        return QStringLiteral("The full payment of KSh ") + amount->plain() +
               QStringLiteral(" will be recorded as tenant credit and automatically used for future bills.");
    return QStringLiteral("This tenant has no pending bills, so any payment you record now will be saved as tenant "
                          "credit and automatically used for future bills.");
}

QCoro::Task<bool> RecordTenantPaymentDialog::_showCancelDialog()
{
    const std::optional<bool> leave = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Yes, Cancel"), QStringLiteral("Are you sure you want to cancel? All entered information will be lost."),
        QStringLiteral("Cancel Payment"), QStringLiteral("No, Continue"));
    // An empty optional does not equal true, so a question closed without an answer counts as
    // staying in the form.
    co_return leave == true;
}

RecordTenantPaymentDialog::RecordTenantPaymentDialog(const QWidget* context)
    : FormDialog(recordDialogOptions(), context)
{
    // The controller must be registered before find() asks for it, so the dialog also works when
    // no other screen has registered one yet.
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<BillingController>())
        registry.lazyPut<BillingController>();
    _billing = &registry.find<BillingController>();
    _billingApiService = PaymentSelection::service<AgentBillingApiService>();
    _bankingApiService = PaymentSelection::service<AgentBankingApiService>();
    _bills = new UnpaidBills(_billingApiService, this);
    const AppTheme theme = ThemeController::current();

    // Step 1: the tenant.
    body()->addWidget(recordStepTitle(QStringLiteral("1. Select Tenant"), QStringLiteral("step1Title")));
    body()->addWidget(PlainLabel::make(QStringLiteral("Tenant *"), 13, 600, theme.textPrimary, QStringLiteral("tenantLabel")));
    _tenant = PaymentSelection::tenantControl(QStringLiteral("Select a Tenant"));
    connect(_tenant, &QPushButton::clicked, this, &RecordTenantPaymentDialog::_showTenantSearchDialog);
    body()->addWidget(_tenant);

    // Step 2: the bill.
    _step2 = new QWidget();
    // Steps 1 and 3 put their widgets straight into the body. Step 2 has a container, which sync()
    // hides as a whole until a tenant is chosen.
    _step2->setObjectName(QStringLiteral("billStep"));
    auto* step2 = new QVBoxLayout(_step2);
    step2->setContentsMargins(0, 0, 0, 0);
    step2->addWidget(recordStepTitle(QStringLiteral("2. Select Unpaid Bill"), QStringLiteral("step2Title")));
    _billPage = new QWidget();
    {
        auto* col = new QVBoxLayout(_billPage);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(PlainLabel::make(QStringLiteral("Bill *"), 13, 600, theme.textPrimary, QStringLiteral("billLabel")));
        _billBox = new QComboBox();
        _billBox->setObjectName(QStringLiteral("billField"));
        _billBox->setAccessibleName(QStringLiteral("Bill"));
        _billBox->setStyleSheet(UiKit::fieldStyle());
        // The delegate paints the entries of the open list only; the closed box draws the entry's
        // display text, which is why each bill carries both that text and the separate roles.
        _billBox->setItemDelegate(new RecordBillEntryDelegate(_billBox));
        col->addWidget(_billBox);
    }
    // Wraps the bill page and supplies the error panel and the credit card for step 2. Its own
    // sync() is called from the dialog's.
    _step2Stack = new UnpaidBillsStep(_bills, _billPage);
    _error = _step2Stack->errorPanel();
    _credit = _step2Stack->creditCard();
    step2->addWidget(_step2Stack);
    body()->addWidget(_step2);

    // Step 3: the payment.
    _step3Title = recordStepTitle(QStringLiteral("3. Payment Details"), QStringLiteral("step3Title"));
    body()->addWidget(_step3Title);
    _billCard = TintedBox::make(QStringLiteral("billInfoCard"), Material::withOpacity(Material::blue, 0.08), Material::blue, 12);
    {
        auto* row = new QHBoxLayout(_billCard);
        row->setContentsMargins(14, 12, 14, 12);
        auto* icon = UiKit::iconLabel(QStringLiteral("receipt"), QStringLiteral("receipt"), Qt::white, 20);
        icon->setFixedSize(36, 36);
        icon->setAlignment(Qt::AlignCenter);
        icon->setAttribute(Qt::WA_StyledBackground);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(UiKit::css(Material::blue)));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout();
        col->addWidget(PlainLabel::make(QStringLiteral("Outstanding Balance"), 12, 400, Material::grey600));
        // This label and the next start empty. sync() finds them by object name and uses the
        // result without a null check, so a name changed here must be changed there too.
        col->addWidget(PlainLabel::make(QString(), 22, 700, Material::red, QStringLiteral("billOutstanding")));
        col->addWidget(PlainLabel::make(QString(), 12, 400, Material::grey600, QStringLiteral("billFacts"))->wrapped());
        row->addLayout(col, 1);
    }
    body()->addWidget(_billCard);
    // Step 3's counterpart of the credit card in step 2, with the same sentence. It takes the
    // place of the bill card when no bill is chosen.
    _credit3 = new CreditInfoCard();
    _credit3->setObjectName(QStringLiteral("creditInfoCardDetails"));
    body()->addWidget(_credit3);

    _method = new QComboBox();
    _method->setObjectName(QStringLiteral("paymentMethodField"));
    _method->setStyleSheet(UiKit::fieldStyle());
    _method->addItem(QStringLiteral("Please select a payment method"), QString());
    for (const BillingOption& option : BillingController::paymentMethodOptions())
        _method->addItem(option.label, option.value);
    _methodField = add(new FormField(QStringLiteral("paymentMethodField"), QStringLiteral("Payment Method *"), _method));
    // A rule returns the message to show, or an empty string when the field is in order. This one
    // tests _paymentMethod rather than the box, so the two must be kept together through
    // chooseMethod().
    _methodField->addRule([this] {
        return _paymentMethod.isEmpty() ? QStringLiteral("Please select a payment method") : QString();
    });
    // activated comes from a user's choice and not from setCurrentIndex(), so chooseMethod() can
    // move the box itself without being called again.
    connect(_method, &QComboBox::activated, this, [this](int index) { chooseMethod(_method->itemData(index).toString()); });

    BankAccountPickers::Options pick;
    pick.allBanks = QStringLiteral("Please select a bank");
    pick.allAccounts = QStringLiteral("Please select a bank account");
    pick.banksFailure = QStringLiteral("Failed to load banks.");
    pick.accountsFailure = QStringLiteral("Failed to load bank accounts.");
    pick.keepBanksOnFailure = true;
    // The loader captures the service instead of this, so it reads no member of the dialog while a
    // request is under way.
    AgentBankingApiService* banking = _bankingApiService;
    pick.accountsLoader = [banking](qint64 bank) -> QCoro::Task<QList<QJsonObject>> {
        const QList<BankAccount> accounts = co_await banking->getBankAccountsByBankId(bank, 100);
        QList<QJsonObject> rows;
        for (const BankAccount& a : accounts)
            rows.append(recordAccountRow(a));
        co_return rows;
    };
    _pickers = new BankAccountPickers(bankPickerSource(), pick, this);
    // Both bank rules pass for any other method; otherwise the hidden bank fields would block a
    // cash payment with messages nobody sees.
    const auto isBank = [this] { return _paymentMethod.toLower() == QLatin1String("bank"); };
    _bankField = add(new FormField(QStringLiteral("bankPicker"), QStringLiteral("Bank *"), _pickers->banks()));
    _bankField->addRule([this, isBank] {
        return isBank() && !_pickers->bank() ? QStringLiteral("Please select a bank") : QString();
    });
    _accountField = add(new FormField(QStringLiteral("accountPicker"), QStringLiteral("Bank Account *"), _pickers->accounts()));
    _accountField->addRule([this, isBank] {
        return isBank() && !_pickers->account() ? QStringLiteral("Please select a bank account") : QString();
    });
    // Separates two cases: with no account chosen _currentBalance is empty and the balance box
    // disappears, while an account without a numeric balance counts as 0 and keeps the box.
    connect(_pickers, &BankAccountPickers::changed, this, [this] {
        const std::optional<QJsonObject> row = _pickers->accountRow();
        // A number only, as before: anything else reads as 0.
        const QJsonValue balance = row ? row->value(QStringLiteral("current_balance")) : QJsonValue();
        _currentBalance = row ? std::optional<Money>(balance.isDouble() ? Money::read(balance).value_or(Money()) : Money())
                              : std::nullopt;
        sync();
    });

    _balance = TintedBox::make(QStringLiteral("balanceBox"), Material::withOpacity(Material::green600, 0.08), Material::green600, 10);
    {
        auto* col = new QVBoxLayout(_balance);
        col->setContentsMargins(12, 10, 12, 10);
        // The second string of each tuple is the object name under which sync() looks up the value
        // label. The projected line is the bold one.
        for (const auto& [label, name, bold] : {std::tuple{"Current Balance:", "currentBalanceValue", false},
                                                std::tuple{"Projected Balance:", "projectedBalanceValue", true}}) {
            auto* row = new QHBoxLayout();
            row->addWidget(PlainLabel::make(QLatin1String(label), 13, bold ? 700 : 400, theme.textPrimary), 1);
            row->addWidget(PlainLabel::make(QString(), 13, bold ? 700 : 500, bold ? Material::green800 : theme.textPrimary,
                                            QLatin1String(name)));
            col->addLayout(row);
        }
    }
    body()->addWidget(_balance);

    DateTextField::Options dates;
    dates.firstDate = QDate(2000, 1, 1);
    dates.lastDate = QDate::currentDate();
    dates.calendarButton = true;
    // requestBody() posts this field's text as paid_on, so the display format is also the format
    // that is sent.
    dates.format = QStringLiteral("yyyy-MM-dd");
    _date = add(new DateTextField(QStringLiteral("paymentDateField"), QStringLiteral("Payment Date *"), dates));
    _date->setDate(QDate::currentDate());
    _date->addRule([this] { return _date->text().trimmed().isEmpty() ? QStringLiteral("Please select payment date") : QString(); });

    FormRules::AmountRules amountRules;
    amountRules.requiredMessage = QStringLiteral("Please enter payment amount");
    amountRules.invalidMessage = QStringLiteral("Please enter a valid amount");
    TextField::Options amountOptions;
    amountOptions.placeholder = QStringLiteral("0.00");
    amountOptions.suffix = QStringLiteral("KES");
    _amount = add(new AmountField(QStringLiteral("amountField"), QStringLiteral("Payment Amount *"), amountRules, amountOptions));
    // "max" is matched in any letter case and needs a chosen bill. With 3500 outstanding the field
    // then reads 3500.00.
    connect(_amount, &TextField::textChanged, this, [this](const QString& text) {
        // "max" writes the chosen bill's balance.
        if (_bill && text.toLower() == QLatin1String("max")) {
            _amount->setText(outstandingOf(*_bill).plain());
            return;
        }
        _updateProjectedBalance();
    });
    TextField::Options referenceOptions;
    referenceOptions.placeholder = QStringLiteral("Transaction ID, Check #, etc.");
    _reference = addText(QStringLiteral("referenceField"), QStringLiteral("Reference Number (Optional)"), referenceOptions);
    TextField::Options notesOptions;
    notesOptions.placeholder = QStringLiteral("Additional payment details...");
    notesOptions.lines = 3;
    _notes = addText(QStringLiteral("notesField"), QStringLiteral("Notes (Optional)"), notesOptions);

    // Entry 0 is the prompt, so a bill's place in the list is one less than its index: index 2 is
    // bills.at(1). This relies on the box being filled in the order of bills(). Choosing the
    // prompt clears the bill and sets the amount to zero.
    connect(_billBox, &QComboBox::activated, this, [this](int index) {
        const QList<BillListItem>& bills = _bills->bills();
        // _bill holds a copy, so it does not dangle when the loader replaces its list.
        _bill = index >= 1 && index <= bills.size() ? std::optional<BillListItem>(bills.at(index - 1)) : std::nullopt;
        _amount->setText((_bill ? outstandingOf(*_bill) : Money()).plain());
        sync();
    });
    connect(_bills, &UnpaidBills::changed, this, [this] {
        // A new load makes the earlier bill and its amount meaningless, as they may belong to
        // another tenant. Both are dropped before the list is rebuilt.
        if (_bills->isLoading()) {
            _bill.reset();
            _amount->setText(QString());
        }
        // Clearing and refilling moves the current index along the way. The blocker holds back the
        // box's signals until this handler ends, so no listener sees a half-filled list.
        const QSignalBlocker quiet(_billBox);
        _billBox->clear();
        _billBox->addItem(QStringLiteral("Please select a bill"));
        for (const BillListItem& bill : _bills->bills()) {
            _billBox->addItem(closedBillText(bill));
            // addItem() appends, so the new entry is the last one. The roles set on it are what
            // RecordBillEntryDelegate reads.
            const int i = _billBox->count() - 1;
            _billBox->setItemData(i, bill.billCode.value_or(QStringLiteral("N/A")), RecordTenantPaymentDialog::BillCodeRole);
            _billBox->setItemData(i, recordMoney(outstandingOf(bill)), RecordTenantPaymentDialog::BillBalanceRole);
            _billBox->setItemData(i, bill.propertyName.value_or(QStringLiteral("N/A")), RecordTenantPaymentDialog::BillPropertyRole);
            _billBox->setItemData(i, QStringLiteral("Type: ") + bill.billType.value_or(QString()), RecordTenantPaymentDialog::BillTypeRole);
            _billBox->setItemData(i, bill.status.value_or(QString()).toUpper(), RecordTenantPaymentDialog::BillStatusRole);
            _billBox->setItemData(i, _getStatusColor(bill.status), RecordTenantPaymentDialog::BillStatusColorRole);
        }
        _billBox->setCurrentIndex(0);
        sync();
    });

    UiKit::styleFilledButton(submitButton(), Material::green600, 10, 14);
    setReportedSubmit([this] { return _handleSubmit(); });
    PostingNotice::add(this);
    // Sets the opening state: no tenant, so steps 2 and 3 are hidden and the submit button is
    // disabled. It has to come last because sync() uses nearly all the widgets made above.
    sync();
}

RecordTenantPaymentDialog::~RecordTenantPaymentDialog() = default;

// True when a tenant is chosen and the loader reports that there is nothing to pay against.
// requestBody() then has no bill to name.
bool RecordTenantPaymentDialog::_willRecordAsCreditOnly() const { return _tenantId && _bills->creditOnly(); }

// Decides both whether step 3 is shown and whether _handleSubmit() goes on. A finished load is not
// enough: a tenant with unpaid bills must also have one of them chosen, while a tenant without
// bills passes through the credit case.
bool RecordTenantPaymentDialog::_canCapturePaymentDetails() const
{
    return _tenantId && !_bills->isLoading() && _bills->hasLoaded() && (_bill || _willRecordAsCreditOnly());
}

// The tenant is stored before the load starts because the handler of UnpaidBills::changed runs
// sync(), which reads _tenantId. There is no sync() here; the widgets follow once that signal
// arrives.
void RecordTenantPaymentDialog::chooseTenant(qint64 id, const QString& name)
{
    _tenantId = QString::number(id);
    _tenantName = name;
    PaymentSelection::showTenant(_tenant, QStringLiteral("Select a Tenant"), _tenantName);
    fireAndForget(_bills->load(*_tenantId), kRecordTag);
}

void RecordTenantPaymentDialog::chooseMethod(const QString& value)
{
    _paymentMethod = value;
    // The balance belongs to an account chosen under the earlier method, so it must not carry
    // over.
    _currentBalance.reset();
    // findData() gives -1 for a value that is not listed, and the box then returns to the prompt
    // at 0.
    const int index = _method->findData(value);
    _method->setCurrentIndex(index < 0 ? 0 : index);
    // Bank again: the banks are read anew; a failed read keeps the ones listed.
    if (value.toLower() == QLatin1String("bank"))
        _pickers->reloadBanks();
    else
        _pickers->clearChoice();
    sync();
}

// Typing an amount changes the projected balance only for a bank payment with a known account
// balance; sync() does the sum.
void RecordTenantPaymentDialog::_updateProjectedBalance()
{
    if (_paymentMethod.toLower() == QLatin1String("bank") && _currentBalance)
        sync();
}

// Brings the widgets in line with the state. It reads the dialog's members without changing them,
// so handlers can call it after any update and repeated calls give the same result.
void RecordTenantPaymentDialog::sync()
{
    const bool chosen = _tenantId.has_value();
    _step2->setVisible(chosen);
    _step2Stack->sync();
    const QString creditSentence = creditText(_amount->text());
    _credit->setText(creditSentence);
    _credit3->setText(creditSentence);

    const bool details = _canCapturePaymentDetails();
    _step3Title->setVisible(details);
    // Details are open only with a bill or in the credit case, so exactly one of the bill card and
    // the credit card is shown with them.
    _billCard->setVisible(details && _bill);
    _credit3->setVisible(details && !_bill);
    if (_bill) {
        const Money due = outstandingOf(*_bill);
        auto* outstanding = _billCard->findChild<PlainLabel*>(QStringLiteral("billOutstanding"));
        outstanding->setText(recordMoney(due));
        // Red only while something is owed; zero or less is green.
        outstanding->styled(22, 700, due.isPositive() ? Material::red : Material::green600);
        QStringList facts;
        // Leaves out a fact without a value together with its label, so a bill with just a code
        // and a type reads "Bill: INV-1   Type: rent".
        const auto fact = [&facts](const char* label, const QString& value) {
            if (!value.isEmpty())
                facts << QLatin1String(label) + value;
        };
        fact("Bill: ", _bill->billCode.value_or(QString()));
        fact("Property: ", _bill->propertyName.value_or(QString()));
        fact("Type: ", _bill->billType.value_or(QString()));
        fact("Due: ", recordDay(_bill->dueDate));
        fact("Issued: ", recordDay(_bill->createdAt));
        _billCard->findChild<PlainLabel*>(QStringLiteral("billFacts"))->setText(facts.join(QStringLiteral("   ")));
    }
    const bool bank = _paymentMethod.toLower() == QLatin1String("bank");
    // The casts give the list one element type, which a braced list in a range-for needs.
    for (QWidget* w : {static_cast<QWidget*>(_methodField), static_cast<QWidget*>(_date), static_cast<QWidget*>(_amount),
                       static_cast<QWidget*>(_reference), static_cast<QWidget*>(_notes)})
        w->setVisible(details);
    _bankField->setVisible(details && bank);
    _accountField->setVisible(details && bank);
    // Each box is disabled while its list is loading, so nothing can be picked from entries about
    // to be replaced.
    _pickers->banks()->setEnabled(!_pickers->loadingBanks());
    _pickers->accounts()->setEnabled(!_pickers->loadingAccounts());
    _balance->setVisible(details && bank && _currentBalance.has_value());
    if (_currentBalance) {
        // Text that does not parse counts as 0, so the projected balance then equals the current
        // one. A payment adds to the account: 10000 with 2500 typed projects 12500.
        const Money typed = FormRules::parseAmount(_amount->text().trimmed()).value_or(Money());
        const Money current = *_currentBalance;
        _balance->findChild<PlainLabel*>(QStringLiteral("currentBalanceValue"))->setText(recordMoney(current));
        _balance->findChild<PlainLabel*>(QStringLiteral("projectedBalanceValue"))->setText(recordMoney(current + typed));
    }
    // During a submit the button is left alone; a refresh arriving then would otherwise enable it
    // again and allow a second post.
    if (!isBusy())
        submitButton()->setEnabled(details);
}

void RecordTenantPaymentDialog::_showTenantSearchDialog()
{
    // A second click while the list is open or opening must not start another pick.
    if (_picking)
        return;
    _picking = true;
    SearchablePickList::Options options = PaymentSelection::tenantPickOptions();
    options.initialsAvatars = true;
    SearchablePickList::Loader loader = PaymentSelection::tenantLoader(&LookupsApiService::registered(), true);
    // The lambda is a coroutine, so it takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would live in the temporary lambda and be gone after the first
    // suspension.
    fireAndForget([](QPointer<RecordTenantPaymentDialog> self, SearchablePickList::Loader loader,
                     SearchablePickList::Options options) -> QCoro::Task<void> {
        const auto item = co_await SearchablePickList::pick(self, loader, options);
        // The dialog may have been destroyed while the list was open; the QPointer is then null
        // and no member may be touched.
        if (!self)
            co_return;
        // Reset before looking at the result, so a cancelled pick also lets the field be clicked
        // again.
        self->_picking = false;
        if (item && item->value.isValid())
            self->chooseTenant(item->value.toLongLong(), item->label);
    }(this, loader, options), kRecordTag);
}

FormBody::Body RecordTenantPaymentDialog::requestBody() const
{
    // Notes and reference are always sent, as null when left empty.
    const auto orNull = [](const QString& text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); };
    FormBody::Body b;
    b.append({QStringLiteral("tenant_id"), _tenantId.value_or(QString())});
    b.append({QStringLiteral("amount"), FormRules::parseAmount(_amount->text().trimmed()).value_or(Money()).toJson()});
    b.append({QStringLiteral("payment_method"), _paymentMethod});
    b.append({QStringLiteral("paid_on"), _date->text().trimmed()});
    b.append({QStringLiteral("notes"), orNull(_notes->value())});
    b.append({QStringLiteral("reference_number"), orNull(_reference->value())});
    // Without a bill the key is left out altogether, not sent as null.
    if (_bill && _bill->id)
        b.append({QStringLiteral("bill_id"), QString::number(*_bill->id)});
    // The bank ids are sent for a bank payment only, and each only when it has been chosen.
    if (_paymentMethod.toLower() == QLatin1String("bank")) {
        if (const auto bank = _pickers->bank())
            b.append({QStringLiteral("bank_id"), *bank});
        if (const auto account = _pickers->account())
            b.append({QStringLiteral("bank_account_id"), *account});
    }
    return b;
}

// Gives false when the form is not ready or the user declines, and otherwise the result of
// recordPayment().
QCoro::Task<bool> RecordTenantPaymentDialog::_handleSubmit()
{
    if (!_canCapturePaymentDetails() || !_billing)
        co_return false;
    QPointer<RecordTenantPaymentDialog> self(this);
    const Money amount = FormRules::parseAmount(_amount->text().trimmed()).value_or(Money());
    // Equal amounts pass without a question: 3500.00 on a balance of 3500.00 goes straight on,
    // 3500.01 asks. A credit payment has no bill and so no limit to compare with.
    if (_bill && amount > outstandingOf(*_bill)) {
        const QString text = QStringLiteral("The payment amount (KSh ") + amount.plain() +
                             QStringLiteral(") exceeds the outstanding balance (KSh ") +
                             outstandingOf(*_bill).plain() + QStringLiteral("). Do you want to proceed?");
        const std::optional<bool> proceed = co_await DialogBridge::showConfirmDialog(
            QStringLiteral("Proceed"), text, QStringLiteral("Amount Exceeds Outstanding"), QStringLiteral("Cancel"));
        // self is tested first because the dialog can be gone when the answer arrives. A question
        // closed without an answer counts as a refusal.
        if (!self || proceed != true)
            co_return false;
    }
    // The request is complete before the post is awaited, and no field is read after that, so
    // later edits cannot change what is sent.
    const QJsonObject request = FormBody::toObject(requestBody());
    QPointer<BillingController> billing = _billing;
    co_return co_await billing->recordPayment(request);
}

void RecordTenantPaymentDialog::show(QWidget* context)
{
    // The context is passed as a QPointer parameter for the same reason as in
    // _showTenantSearchDialog(): it lives in the coroutine's frame and turns null if the widget
    // goes away.
    fireAndForget([](QPointer<QWidget> context) -> QCoro::Task<void> {
        if (!context)
            co_return;
        auto* dialog = new RecordTenantPaymentDialog(context);
        const int result = co_await FormDialog::open(dialog, context);
        // Any result other than Accepted ends here, without a message or a refresh.
        if (result != ModalHost::Accepted)
            co_return;
        co_await DialogBridge::showSuccessDialog(QStringLiteral("Payment recorded successfully"), QStringLiteral("Success"));
        // The controller is looked up again instead of kept from the dialog, and if none is
        // registered by now the refresh is skipped. The refresh starts only after the success
        // message has been closed, and nothing waits for it.
        if (BillingController* billing = Registry::instance().tryFind<BillingController>())
            fireAndForget(billing->payments()->refresh(), kRecordTag);
    }(context), kRecordTag);
}
