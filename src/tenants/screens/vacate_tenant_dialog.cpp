/*
 * Runs the dialog that vacates a tenant and pays out the deposit in one request. An input with a
 * refund request id pays that approved request; without one the dialog makes a forced vacation,
 * which needs a lease found from the chosen property and unit. User choices go into the _selected
 * members and _paymentMethod, the rebuild methods redraw the boxes from them, and
 * checkBeforeSubmit and payoutBody read them at submit. Property rows come from the shared tenant
 * controller, bank accounts are loaded on demand. The payout's state lives in a shared object, so
 * open can report its result after the dialog has closed.
 */
#include "tenants/screens/vacate_tenant_dialog.h"
#include "foundation/signal_wait.h"

#include "foundation/json_readers.h"

#include "banking/api/agent_banking_api_service.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/registry.h"
#include "services/tenants/tenant_controller.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const char* const kVacateTag = "VacateTenantDialog";

// Cancelling asks for confirmation when the change check finds edits, and a click outside the box
// does not close it, so typed data is not lost by a slip.
FormDialog::Options vacateOptions()
{
    FormDialog::Options o;
    o.title = QStringLiteral("Process Refund & Vacate");
    o.submitLabel = QStringLiteral("Process & Vacate");
    o.maxWidth = 720;
    o.objectName = QStringLiteral("VacateTenantDialog");
    o.discardMessage = QStringLiteral("All entered information will be lost. Are you sure you want to cancel?");
    o.askOnCancel = true;
    o.outsideClickCloses = false;
    // The title's close button stays usable while the payout runs (Cancel does not).
    o.leaveWhileBusy = FormDialog::Options::LeaveWhileBusy::CloseButton;
    return o;
}

// The placeholder is what the box shows while its index is -1, the state the rebuild methods leave
// when no held selection matches an item.
QComboBox* vacateBox(const QString& name, const QString& hint)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setPlaceholderText(hint);
    box->setStyleSheet(UiKit::fieldStyle());
    return box;
}

QWidget* vacateProgress(const QString& name)
{
    auto* holder = new QWidget();
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 8, 0, 8);
    auto* spin = new DotSpinner(Material::blue, 20);
    spin->setObjectName(name);
    row->addWidget(spin, 0, Qt::AlignLeft);
    return holder;
}

// Hands back two pointers: the card as the result and its column layout through col, which the
// caller fills. An invalid fill colour leaves the card's own background, as the locked allocation
// card uses it.
Card* vacateCard(const QColor& fill, const QColor& border, const QString& name, QVBoxLayout** col)
{
    Card* card = UiKit::card(col, 14);
    card->setObjectName(name);
    if (fill.isValid())
        card->setFill(fill);
    card->setBorder(border);
    (*col)->setSpacing(6);
    return card;
}

// The grey box that stands in for the property drop-down when the tenant has nothing to vacate.
QWidget* vacateNoPropertiesBox()
{
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("vacateNoPropertiesBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the border and background to the box itself, so the icon and label
    // inside do not inherit them; it has to match the object name set above.
    box->setStyleSheet(QStringLiteral("#vacateNoPropertiesBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(UiKit::css(Material::withOpacity(Material::grey500, 0.1)),
                                UiKit::css(Material::withOpacity(Material::grey500, 0.3))));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto* icon = UiKit::iconLabel(QStringLiteral("info-circle"), QStringLiteral("info-circle"), Material::grey700, 20);
    icon->setObjectName(QStringLiteral("vacateNoPropertiesIcon"));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* text = PlainLabel::make(QStringLiteral("No properties found for this tenant"), 13, 400, Material::grey700,
                                  QStringLiteral("vacateNoProperties"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return box;
}

// Items stand for whole-number ids; an id that is none gives an item that stands for nothing.
QVariant vacateIdData(const QJsonValue& v)
{
    // A numeric 12 becomes an item holding 12, while a value without a whole number becomes an
    // invalid QVariant, which vacateInt later reads as no selection.
    const auto id = VacateTenantDialog::wholeNumberOf(v);
    return id ? QVariant::fromValue<qint64>(*id) : QVariant();
}

// The reverse of vacateIdData. The validity test matters because toLongLong on an invalid variant
// gives 0, which would look like a real id.
std::optional<qint64> vacateInt(const QVariant& v)
{
    return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}

} // namespace

// Builds the fields from top to bottom in the order they are shown, then fills the boxes and asks
// for the tenant's rows. The starting selections are read from the _input member, as the parameter
// has been moved from, so _input must be declared before them.
VacateTenantDialog::VacateTenantDialog(Input input, const QWidget* context)
    : FormDialog(vacateOptions(), context), _input(std::move(input)), _c(&TenantController::registered()),
      _selectedPropertyId(_input.propertyId), _selectedUnitId(_input.unitId)
{
    Registry& r = Registry::instance();
    // Uses the shared banking service if there is one and otherwise makes its own. _banking is a
    // plain pointer in both cases; _ownBanking only keeps the private one alive for as long as the
    // dialog.
    if (r.isRegistered<AgentBankingApiService>()) {
        _banking = &r.find<AgentBankingApiService>();
    } else {
        _ownBanking = std::make_unique<AgentBankingApiService>(HttpHelper(HttpHelper::defaultBaseUrl()));
        _banking = _ownBanking.get();
    }
    const AppTheme theme = ThemeController::current();
    // The dialog's own title: 18 on a full-screen layout, 20 in the box; the close button in a circle.
    if (auto* title = findChild<PlainLabel*>(QStringLiteral("formTitle")))
        title->styled(isFullScreen() ? 18 : 20, 700, theme.textPrimary);
    if (auto* close = findChild<QToolButton*>(QStringLiteral("closeButton"))) {
        // The radius of 18 below is half of this fixed size, which is what makes the button round;
        // the two have to change together.
        close->setFixedSize(36, 36);
        close->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 18px; }")
                                 .arg(UiKit::css(Material::withOpacity(theme.textPrimary, 0.08))));
    }

    // Summary.
    QVBoxLayout* summaryCol = nullptr;
    Card* summary = vacateCard(Material::withOpacity(Material::green, 0.1), Material::withOpacity(Material::green, 0.3),
                               QStringLiteral("vacateSummaryCard"), &summaryCol);
    summaryCol->addWidget(PlainLabel::make(QStringLiteral("Tenant: ") + _input.tenantName, 15, 700, Material::green800,
                                           QStringLiteral("vacateTenantName")));
    auto* about = PlainLabel::make(QStringLiteral("You are about to vacate this tenant from the unit, make the unit "
                                                  "available, and release the deposit from cash or bank reserves."),
                                   13, 400, theme.textPrimary);
    about->setWordWrap(true);
    summaryCol->addWidget(about);
    body()->addWidget(summary);

    // Allocation.
    if (_input.lockAllocation) {
        QVBoxLayout* col = nullptr;
        Card* locked = vacateCard(QColor(), theme.divider, QStringLiteral("vacateLockedAllocation"), &col);
        col->addWidget(PlainLabel::make(QStringLiteral("Lease Allocation"), 14, 700, theme.textPrimary));
        // The name wins, then the id, then "N/A": with no name and property id 12 the line reads
        // "Property: Property 12". The unit below follows the same steps.
        const QString property = _input.propertyName && !_input.propertyName->isEmpty()
                                     ? *_input.propertyName
                                     : (_input.propertyId ? QStringLiteral("Property %1").arg(*_input.propertyId)
                                                          : QStringLiteral("N/A"));
        const QString unit = _input.unitLabel && !_input.unitLabel->isEmpty()
                                 ? *_input.unitLabel
                                 : (_input.unitId ? QStringLiteral("Unit %1").arg(*_input.unitId) : QStringLiteral("N/A"));
        col->addWidget(PlainLabel::make(QStringLiteral("Property: ") + property, 13, 400, theme.textPrimary,
                                        QStringLiteral("lockedProperty")));
        col->addWidget(PlainLabel::make(QStringLiteral("Unit: ") + unit, 13, 400, theme.textPrimary,
                                        QStringLiteral("lockedUnit")));
        body()->addWidget(locked);
    } else {
        // The order of the pages is fixed: 0 is the progress, 1 the drop-down, 2 the grey box.
        // rebuildProperties and isPropertyDropdownShown use these numbers.
        _propertyStack = new QStackedWidget();
        // Keeps the stack from growing taller than its size hint when the form has height to
        // spare.
        _propertyStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        _propertyBox = vacateBox(QStringLiteral("vacateProperty"), QStringLiteral("Select property"));
        _propertyStack->addWidget(vacateProgress(QStringLiteral("vacatePropertiesLoading")));
        _propertyStack->addWidget(_propertyBox);
        _propertyStack->addWidget(vacateNoPropertiesBox());
        _propertyField = add(new FormField(QStringLiteral("vacatePropertyField"), QStringLiteral("Property *"), _propertyStack));
        // The rule belongs to the drop-down: while loading or with nothing to offer, the submit's own check answers.
        _propertyField->addRule([this] {
            // The || binds before the ?:, so the message appears only when the drop-down is on
            // show and nothing is selected.
            return !isPropertyDropdownShown() || _selectedPropertyId ? QString() : QStringLiteral("Please select a property");
        });
        // activated is emitted for the user's choice and not for setCurrentIndex, so the rebuild
        // methods can restore a selection without coming back through chooseProperty. The other
        // boxes rely on the same.
        connect(_propertyBox, &QComboBox::activated, this, [this](int i) {
            chooseProperty(vacateInt(_propertyBox->itemData(i)));
        });
        _unitBox = vacateBox(QStringLiteral("vacateUnit"), QStringLiteral("Select unit"));
        _unitField = add(new FormField(QStringLiteral("vacateUnitField"), QStringLiteral("Unit to Vacate *"), _unitBox));
        _unitField->setContentsMargins(0, 4, 0, 0); // 16 from the property picker with the form's 12
        // Silent until a property is selected, because the unit field is hidden until then and its
        // message would have no place.
        _unitField->addRule([this] {
            return !_selectedPropertyId || _selectedUnitId ? QString() : QStringLiteral("Please select a unit");
        });
        connect(_unitBox, &QComboBox::activated, this, [this](int i) {
            chooseUnit(vacateInt(_unitBox->itemData(i)));
        });
        // The controller is shared, so these signals may concern another tenant; rebuildProperties
        // reads only what is held for this one. Both signals are needed: one tells of new rows,
        // the other of loading that starts or ends.
        connect(_c, &TenantController::tenantPropertiesUnitsChanged, this, &VacateTenantDialog::rebuildProperties);
        connect(_c, &TenantController::isLoadingPropertiesUnitsChanged, this, &VacateTenantDialog::rebuildProperties);
    }

    // Date and reason.
    DateTextField::Options dateOptions;
    const QDate today = QDate::currentDate();
    // Dates are offered from 365 days before to 365 days after the day the dialog is made.
    dateOptions.firstDate = today.addDays(-365);
    dateOptions.lastDate = today.addDays(365);
    dateOptions.openingDate = [] { return QDate::currentDate(); };
    dateOptions.placeholder = QStringLiteral("YYYY-MM-DD");
    _date = add(new DateTextField(QStringLiteral("vacateDate"), QStringLiteral("Vacate Date *"), dateOptions));
    // Starts with today in the same format _hasUnsavedChanges compares with, so an untouched date
    // is not a change.
    _date->setText(todayText());
    _date->addRule([this] { return _date->text().trimmed().isEmpty() ? QStringLiteral("Vacate date is required") : QString(); });
    TextField::Options reasonOptions;
    reasonOptions.placeholder = QStringLiteral("Add any notes about the vacate and refund processing");
    reasonOptions.lines = 3;
    _reason = addText(QStringLiteral("vacateReason"), QStringLiteral("Reason"), reasonOptions);

    // Refund.
    body()->addWidget(PlainLabel::make(QStringLiteral("Refund Processing"), 15, 700, theme.textPrimary,
                                       QStringLiteral("refundHeading")));
    auto* explain = PlainLabel::make(isRefundRequestMode()
                                         ? QStringLiteral("This payout will use the approved refund request amount and "
                                                          "validate it before processing.")
                                         : QStringLiteral("This payout will create an approved refund record under forced "
                                                          "vacation before releasing the deposit."),
                                     13, 400, Material::grey600, QStringLiteral("refundExplain"));
    explain->setWordWrap(true);
    body()->addWidget(explain);
    FormRules::AmountRules amountRules;
    amountRules.requiredMessage = QStringLiteral("Refund amount is required");
    amountRules.invalidMessage = QStringLiteral("Enter a valid refund amount");
    TextField::Options amountOptions;
    amountOptions.prefix = QStringLiteral("KSh ");
    // The same fallback to an empty text is used in _hasUnsavedChanges; if they differed, an
    // untouched dialog would ask before closing.
    amountOptions.initialText = _input.approvedAmount.value_or(QString());
    amountOptions.note = isRefundRequestMode() ? QStringLiteral("Locked to the approved refund request amount.")
                                               : QStringLiteral("Enter the amount to release from deposit reserves.");
    _amount = addAmount(QStringLiteral("vacateAmount"),
                        isRefundRequestMode() ? QStringLiteral("Approved Amount") : QStringLiteral("Refund Amount"),
                        amountRules, amountOptions);
    // With a refund request the amount was approved beforehand, so it can be read but not edited
    // here.
    if (isRefundRequestMode())
        _amount->lineEdit()->setReadOnly(true);

    _methodBox = vacateBox(QStringLiteral("vacatePayoutSource"), QString());
    // The order matters: choosePaymentMethod sets index 0 for cash and 1 for bank. The item data,
    // not the label, is the value kept in _paymentMethod and sent in the body.
    _methodBox->addItem(QStringLiteral("Cash Reserves"), QStringLiteral("cash"));
    _methodBox->addItem(QStringLiteral("Bank Reserves"), QStringLiteral("bank"));
    _methodBox->setCurrentIndex(0);
    add(new FormField(QStringLiteral("vacatePayoutField"), QStringLiteral("Payout Source"), _methodBox));
    connect(_methodBox, &QComboBox::activated, this, [this](int i) {
        choosePaymentMethod(_methodBox->itemData(i).toString());
    });

    // Pages in fixed order for rebuildBankAccounts: 0 progress, 1 the drop-down, 2 the failure
    // text with its retry button.
    _accountStack = new QStackedWidget();
    _accountStack->addWidget(vacateProgress(QStringLiteral("vacateAccountsLoading")));
    _accountBox = vacateBox(QStringLiteral("vacateBankAccount"), QStringLiteral("Select bank account"));
    _accountStack->addWidget(_accountBox);
    auto* failed = new QWidget();
    auto* failedRow = new QHBoxLayout(failed);
    failedRow->setContentsMargins(0, 0, 0, 0);
    failedRow->addWidget(PlainLabel::make(QStringLiteral("Failed to load bank accounts"), 13, 400, Material::red600,
                                          QStringLiteral("vacateAccountsFailed")));
    auto* retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("vacateAccountsRetry"));
    retry->setFlat(true);
    // Runs the same loader as the first attempt; it clears the failed state itself, so the
    // progress replaces this row at once.
    connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(_loadBankAccounts(), kVacateTag); });
    failedRow->addWidget(retry);
    failedRow->addStretch();
    _accountStack->addWidget(failed);
    _accountField = add(new FormField(QStringLiteral("vacateAccountField"), QStringLiteral("Bank Account"), _accountStack));
    // Applies to bank payouts only; for cash the field is hidden and a missing account is no
    // error.
    _accountField->addRule([this] {
        return _paymentMethod == QLatin1String("bank") && !_selectedBankAccountId ? QStringLiteral("Select a bank account")
                                                                                   : QString();
    });
    connect(_accountBox, &QComboBox::activated, this, [this](int i) {
        _selectedBankAccountId = vacateInt(_accountBox->itemData(i));
    });
    // Sets the account field's visibility and page for the starting payment method; without it the
    // field would show until the first choice.
    rebuildBankAccounts();

    UiKit::styleFilledButton(submitButton(), Material::green600, 10, 14);
    // Only the dialog's own rule tells changes apart (a reason of spaces alone is none).
    for (FormField* f : fields())
        f->setSnapshot({});
    setChangeCheck([this] { return _hasUnsavedChanges(); });
    setFormCheck([this] { return checkBeforeSubmit(); });
    setReportedSubmit([this]() -> QCoro::Task<bool> {
        // An empty id in the input is passed on as no id, in line with isRefundRequestMode.
        const std::optional<QString> requestId = isRefundRequestMode() ? _input.refundRequestId : std::nullopt;
        // Taken from the fields before the wait, so the request does not depend on widgets that
        // may be gone once it runs.
        const QJsonObject payload = payoutBody();
        // Held by the frame: the dialog may be closed while the payout runs.
        const std::shared_ptr<VacatePayout> payout = _payout;
        // Set before the request starts, since open reads this flag to decide whether a closed
        // dialog still has a result to wait for.
        payout->running = true;
        bool ok = false;
        try {
            ok = co_await DepositsLedgerController::registered().markRefundPaid(requestId, payload);
        } catch (...) {
            // A failure by exception has to end the payout too, otherwise open would wait for ever
            // on a dialog closed meanwhile. The exception is then passed on to the form's own
            // handling.
            payout->end(false);
            throw;
        }
        payout->end(ok);
        co_return ok;
    });

    if (!_input.lockAllocation)
        rebuildProperties();
    // Every dialog asks for its own tenant's rows; a load for another tenant is no answer for this one.
    QPointer<TenantController> c(_c);
    const QString tenantId = _input.tenantId;
    QTimer::singleShot(0, this, [c, tenantId] {
        if (c)
            fireAndForget(c->fetchTenantPropertiesAndUnits(tenantId), kVacateTag);
    });
}

VacateTenantDialog::~VacateTenantDialog() = default;

QString VacateTenantDialog::todayText() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// An id that is present but empty counts as none, so such an input is treated as a forced
// vacation.
bool VacateTenantDialog::isRefundRequestMode() const
{
    return _input.refundRequestId && !_input.refundRequestId->isEmpty();
}

std::optional<qint64> VacateTenantDialog::wholeNumberOf(const QJsonValue& value) { return JsonReaders::wholeNumberOf(value); }

// Read from the controller on each call and never stored here, so the boxes and the lease search
// work from the rows held at that moment.
QList<QJsonObject> VacateTenantDialog::propertyRows() const { return _c->tenantPropertiesUnitsFor(_input.tenantId); }

// Takes the lease id given in the input if there is one; otherwise looks for the selected
// property, then the selected unit inside it, and reads that unit's lease. Any gap on the way
// gives no value, which checkBeforeSubmit refuses for a forced vacation.
std::optional<qint64> VacateTenantDialog::_resolvedLeaseId() const
{
    if (_input.leaseId)
        return _input.leaseId;
    if (!_selectedPropertyId || !_selectedUnitId)
        return std::nullopt;
    for (const QJsonObject& property : propertyRows()) {
        // A row whose id is no whole number gives an empty optional, which never equals the
        // selection held here, so it is passed over.
        if (wholeNumberOf(property.value(QStringLiteral("id"))) != _selectedPropertyId)
            continue;
        for (const QJsonValue& u : property.value(QStringLiteral("units")).toArray()) {
            const QJsonObject unit = u.toObject();
            if (wholeNumberOf(unit.value(QStringLiteral("id"))) != _selectedUnitId)
                continue;
            // A null "lease_id" is no lease id: the other spelling answers then.
            QJsonValue lease = unit.value(QStringLiteral("lease_id"));
            if (lease.isNull() || lease.isUndefined())
                lease = unit.value(QStringLiteral("leaseId"));
            return wholeNumberOf(lease);
        }
        // The selected property was found but does not contain the unit; later rows are not
        // searched.
        return std::nullopt;
    }
    return std::nullopt;
}

// Compares each value with what the constructor put there, not with blank: a property given in the
// input is no change until another is picked. A selected bank account counts by itself, even one
// that _loadBankAccounts picked.
bool VacateTenantDialog::_hasUnsavedChanges() const
{
    return _selectedPropertyId != _input.propertyId || _selectedUnitId != _input.unitId || _date->text() != todayText() ||
           !_reason->text().trimmed().isEmpty() ||
           _amount->text().trimmed() != _input.approvedAmount.value_or(QString()) ||
           _paymentMethod != QLatin1String("cash") || _selectedBankAccountId.has_value();
}

// Builds the request from the current choices. With a refund request the body names that request;
// without one it names the tenant and, if found, the lease. The amount travels as the trimmed
// text, not as a number, so no rounding takes place here.
QJsonObject VacateTenantDialog::payoutBody() const
{
    QJsonObject b;
    b.insert(QStringLiteral("payment_method"), _paymentMethod);
    b.insert(QStringLiteral("approved_amount"), _amount->text().trimmed());
    b.insert(QStringLiteral("vacate_tenant"), true);
    b.insert(QStringLiteral("vacate_date"), _date->text().trimmed());
    const QString reason = _reason->text().trimmed();
    // The key is present in both cases: a blank reason is sent as an explicit null.
    b.insert(QStringLiteral("vacate_reason"), reason.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(reason));
    b.insert(QStringLiteral("source_type"),
             isRefundRequestMode() ? QStringLiteral("refund_request") : QStringLiteral("forced_vacation"));
    // The account stays selected when the user goes back from bank to cash, so the method is
    // tested as well; otherwise a cash payout would name a bank account.
    if (_paymentMethod == QLatin1String("bank") && _selectedBankAccountId)
        b.insert(QStringLiteral("bank_account_id"), *_selectedBankAccountId);
    if (isRefundRequestMode()) {
        b.insert(QStringLiteral("refund_request_id"), *_input.refundRequestId);
    } else {
        b.insert(QStringLiteral("tenant_id"), _input.tenantId);
        if (const auto lease = _resolvedLeaseId())
            b.insert(QStringLiteral("lease_id"), *lease);
    }
    return b;
}

// The last check over the whole form; the first failure is reported and ends it. It covers what
// the field rules let pass, such as a submit while the properties still load, when the drop-down's
// rule is silent, or a locked allocation, which has no such fields at all.
bool VacateTenantDialog::checkBeforeSubmit()
{
    // The error dialog is started without waiting for it, because the check has to answer false at
    // once.
    auto refuse = [](const QString& title, const QString& text) {
        fireAndForget(DialogBridge::showErrorDialog(text, title), kVacateTag);
        return false;
    };
    if (!_selectedPropertyId || !_selectedUnitId)
        return refuse(QStringLiteral("Validation Error"), QStringLiteral("Please select a property and unit to vacate."));
    const auto value = FormRules::parseAmount(_amount->text().trimmed());
    // Both tests are needed: text that cannot be read gives no value, while "0" can be read but is
    // not positive.
    if (!value || !value->isPositive())
        return refuse(QStringLiteral("Invalid Amount"), QStringLiteral("Enter a valid approved refund amount."));
    if (_paymentMethod == QLatin1String("bank") && !_selectedBankAccountId)
        return refuse(QStringLiteral("Bank Account Required"), QStringLiteral("Select the bank account to debit for this refund."));
    // A refund request is identified by its own id and sends no lease, so only a forced vacation
    // needs one here.
    if (!isRefundRequestMode() && !_resolvedLeaseId())
        return refuse(QStringLiteral("Lease Required"),
                      QStringLiteral("We could not determine the active lease for the selected unit. Please reselect the "
                                     "tenant allocation and try again."));
    return true;
}

// Anything other than "bank" is taken as cash, so _paymentMethod holds one of two values. The
// box's index is set as well, which keeps it right when the method is called from code.
void VacateTenantDialog::choosePaymentMethod(const QString& method)
{
    _paymentMethod = method == QLatin1String("bank") ? QStringLiteral("bank") : QStringLiteral("cash");
    _methodBox->setCurrentIndex(_paymentMethod == QLatin1String("bank") ? 1 : 0);
    // Accounts are fetched on the first switch to bank, and again on a later one if the earlier
    // load failed or found none. The task starts running inside this call, so the rebuild below
    // already sees the loading flag.
    if (_paymentMethod == QLatin1String("bank") && _bankAccounts.isEmpty())
        fireAndForget(_loadBankAccounts(), kVacateTag);
    rebuildBankAccounts();
}

void VacateTenantDialog::chooseProperty(std::optional<qint64> id)
{
    // A unit belongs to its property, so another property drops it; picking the same property
    // again keeps the unit. This has to run before the new id is stored, or the comparison could
    // not tell them apart.
    if (_selectedPropertyId != id)
        _selectedUnitId.reset();
    _selectedPropertyId = id;
    rebuildUnits();
}

// An item without a usable id brings an empty optional here and so clears the selection.
void VacateTenantDialog::chooseUnit(std::optional<qint64> id) { _selectedUnitId = id; }

bool VacateTenantDialog::isPropertyDropdownShown() const
{
    // The stack does not exist with a locked allocation; the answer is then false.
    return _propertyStack && _propertyStack->currentIndex() == 1;
}

// Redraws the property box from the controller's rows and then the units. It runs at construction
// and on each signal from the controller, and it restores the held selection instead of changing
// it.
void VacateTenantDialog::rebuildProperties()
{
    if (!_propertyBox)
        return;
    const QList<QJsonObject> rows = propertyRows();
    // Tells an empty answer for this tenant from no answer yet; without it the grey box would
    // claim there are no properties before the first load had begun.
    const bool answered = _c->tenantPropertiesUnitsTenantId() == _input.tenantId;
    if (_c->isLoadingPropertiesUnitsFor(_input.tenantId) || (!answered && rows.isEmpty())) {
        // Rows already held stay usable during a reload: the progress shows only when there is
        // nothing to offer. With loading over and an answer in, an empty list leads to page 2, the
        // grey box.
        _propertyStack->setCurrentIndex(rows.isEmpty() ? 0 : 1);
    } else {
        _propertyStack->setCurrentIndex(rows.isEmpty() ? 2 : 1);
    }
    // The label belongs to the drop-down; the progress and the grey box stand alone.
    _propertyField->label()->setVisible(isPropertyDropdownShown());
    // The rule is silent while the drop-down is hidden, so a message left from an earlier check
    // has to be taken away by hand.
    if (!isPropertyDropdownShown())
        _propertyField->setMessage(QString());
    _propertyBox->clear();
    for (const QJsonObject& row : rows) {
        const QJsonValue id = row.value(QStringLiteral("id"));
        const QString name = row.value(QStringLiteral("property_name")).toString();
        // Only for the label of a row without a name: a numeric id 12 gives "Property 12", an id
        // sent as text is used as it stands.
        const QString idText = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
        _propertyBox->addItem(name.isEmpty() ? QStringLiteral("Property ") + idText : name, vacateIdData(id));
    }
    // Cleared first, so the placeholder shows unless the loop below finds the held property.
    _propertyBox->setCurrentIndex(-1);
    for (int i = 0; i < _propertyBox->count(); ++i)
        if (vacateInt(_propertyBox->itemData(i)) == _selectedPropertyId && _selectedPropertyId)
            _propertyBox->setCurrentIndex(i);
    // The units come from the same rows, so they are redrawn after them and not left showing older
    // ones.
    rebuildUnits();
}

// Fills the unit box from the selected property's units and restores the held unit. Without a
// property the field is hidden and the box stays empty.
void VacateTenantDialog::rebuildUnits()
{
    if (!_unitBox)
        return;
    _unitField->setVisible(_selectedPropertyId.has_value());
    _unitBox->clear();
    for (const QJsonObject& property : propertyRows()) {
        if (!_selectedPropertyId || wholeNumberOf(property.value(QStringLiteral("id"))) != _selectedPropertyId)
            continue;
        for (const QJsonValue& u : property.value(QStringLiteral("units")).toArray()) {
            const QJsonObject unit = u.toObject();
            const QJsonValue id = unit.value(QStringLiteral("id"));
            const QString idText = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
            QString label = unit.value(QStringLiteral("unit_label")).toString();
            if (label.isEmpty())
                label = QStringLiteral("Unit ") + idText;
            const QString code = unit.value(QStringLiteral("unit_code")).toString();
            // The code is added only when there is one: label "Unit 7" with code "B7" reads "Unit
            // 7 (B7)", without a code just "Unit 7".
            if (!code.isEmpty())
                label += QStringLiteral(" (") + code + QLatin1Char(')');
            _unitBox->addItem(label, vacateIdData(id));
        }
    }
    _unitBox->setCurrentIndex(-1);
    // _selectedUnitId is tested first for the same reason as with the properties: an item without
    // an id must not match an empty selection.
    for (int i = 0; i < _unitBox->count(); ++i)
        if (_selectedUnitId && vacateInt(_unitBox->itemData(i)) == _selectedUnitId)
            _unitBox->setCurrentIndex(i);
}

// Redraws the account field from the payment method, the two load flags and the list. Loading wins
// over failure, so a retry shows the progress.
void VacateTenantDialog::rebuildBankAccounts()
{
    _accountField->setVisible(_paymentMethod == QLatin1String("bank"));
    _accountStack->setCurrentIndex(_isLoadingBankAccounts ? 0 : (_bankAccountsFailed ? 2 : 1));
    _accountBox->clear();
    for (const BankAccount& a : _bankAccounts) {
        const QString label = a.bankName.value_or(QStringLiteral("Bank")) + QStringLiteral(" - ") +
                              a.accountName.value_or(QStringLiteral("Account")) + QStringLiteral(" (") +
                              a.accountNumber.value_or(QStringLiteral("N/A")) + QLatin1Char(')');
        // The id can be dereferenced because _loadBankAccounts keeps only accounts that have one.
        _accountBox->addItem(label, QVariant::fromValue(*a.id));
    }
    _accountBox->setCurrentIndex(-1);
    for (int i = 0; i < _accountBox->count(); ++i)
        if (_selectedBankAccountId && _accountBox->itemData(i).toLongLong() == *_selectedBankAccountId)
            _accountBox->setCurrentIndex(i);
}

// Loads the accounts once at a time, showing the progress meanwhile, and then redraws the field. A
// failure ends in the failed page with its retry button and not in an exception to the caller.
QCoro::Task<void> VacateTenantDialog::_loadBankAccounts()
{
    if (_isLoadingBankAccounts)
        co_return;
    QPointer<VacateTenantDialog> self(this);
    _isLoadingBankAccounts = true;
    _bankAccountsFailed = false;
    rebuildBankAccounts();
    // Taken from the member before the wait, along with local results, so nothing of the dialog is
    // read until self has been checked.
    AgentBankingApiService* banking = _banking;
    QList<BankAccount> rows;
    bool failed = false;
    try {
        rows = co_await banking->getAllBankAccounts(100);
    } catch (...) {
        // Only noted here; the members are written after the check below, since the dialog may
        // have been destroyed during the wait.
        failed = true;
    }
    if (!self)
        co_return;
    _bankAccounts.clear();
    // An account without an id could not be named in the payout, so it is not offered. After a
    // failure rows is empty and the list ends up empty too.
    for (const BankAccount& a : rows)
        if (a.id)
            _bankAccounts.append(a);
    // Preselects the first account but leaves an earlier choice alone.
    if (!_selectedBankAccountId && !_bankAccounts.isEmpty())
        _selectedBankAccountId = _bankAccounts.first().id;
    _bankAccountsFailed = failed;
    _isLoadingBankAccounts = false;
    rebuildBankAccounts();
    Q_EMIT bankAccountsChanged();
}

// Shows the dialog and gives true only when the payout succeeded, whether the dialog stayed open
// to the end or was closed while the payout ran.
QCoro::Task<bool> VacateTenantDialog::open(Input input, QWidget* context)
{
    // Worked out before input is moved into the dialog, as it is still needed for the notice at
    // the end.
    const bool requestMode = input.refundRequestId && !input.refundRequestId->isEmpty();
    auto* dialog = new VacateTenantDialog(std::move(input), context);
    // Taken before the wait: the dialog may be gone when it ends, while this shared pointer keeps
    // the payout's state readable.
    const std::shared_ptr<VacatePayout> payout = dialog->_payout;
    const int result = co_await FormDialog::open(dialog, context);
    if (result != ModalHost::Accepted) {
        // No payout is under way, so there is nothing to wait for: a plain cancel gives false, and
        // so does closing the dialog after a failed attempt.
        if (!payout->running)
            co_return payout->succeeded;
        // Closed while the payout ran: the caller still gets its outcome (and
        // reloads its lists), only the dialog's notice is dropped.
        auto wait = nextSignal(payout.get(), &VacatePayout::ended);
        co_await wait;
        co_return payout->succeeded;
    }
    // Not waited for, so the caller can reload its list while the notice is still on screen.
    fireAndForget(DialogBridge::showSuccessDialog(requestMode ? QStringLiteral("Refund processed and tenant vacated successfully.")
                                                             : QStringLiteral("Forced vacation refund processed successfully."),
                                                 QStringLiteral("Processed")),
                  kVacateTag);
    co_return true;
}
