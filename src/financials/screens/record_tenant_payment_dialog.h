#pragma once

#include "billing/models/billing_records.h"
#include "foundation/formatting/contact_rules.h"
#include "ui/forms/form_dialog.h"

#include <QColor>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <optional>

class AgentBankingApiService;
class AgentBillingApiService;
class AmountField;
class BankAccountPickers;
class BillingController;
class CreditInfoCard;
class DateTextField;
class PlainLabel;
class QComboBox;
class QPushButton;
class UnpaidBills;
class UnpaidBillsStep;

// Records a tenant's payment in three steps: the tenant, one of their unpaid
// bills (or tenant credit when they have none), then the payment details,
// posted through the registered BillingController. Step 3 opens only once a
// bill load has succeeded. Every way out asks "Cancel Payment"; none works
// while the payment posts (the header says it posts).
class RecordTenantPaymentDialog : public FormDialog {
    Q_OBJECT
public:
    // What an entry of the open bill list shows beside its one-line text.
    enum BillEntryRole {
        BillCodeRole = Qt::UserRole + 40,
        BillBalanceRole,
        BillPropertyRole,
        BillTypeRole,
        BillStatusRole,
        BillStatusColorRole,
    };

    explicit RecordTenantPaymentDialog(const QWidget* context);
    ~RecordTenantPaymentDialog() override;

    // Opens it; after a recording, "Payment recorded successfully", then the
    // payments list again.
    static void show(QWidget* context);

    // outstanding_balance, else amount − total_paid (each 0 when absent).
    static Money outstandingOf(const BillListItem& bill);
    static QColor _getStatusColor(const std::optional<QString>& status);
    // "INV-1 - Ruaka • rent - KSh 3500.00".
    static QString closedBillText(const BillListItem& bill);
    static QString creditText(const QString& amountText);
    // "Cancel Payment": true when the user chose "Yes, Cancel".
    static QCoro::Task<bool> _showCancelDialog();

    bool _willRecordAsCreditOnly() const;
    bool _canCapturePaymentDetails() const;
    // What "Submit Payment" posts, keys in their order.
    FormBody::Body requestBody() const;
    void chooseTenant(qint64 id, const QString& name);
    void chooseMethod(const QString& value);

    QPushButton* tenantField() const { return _tenant; }
    QComboBox* billBox() const { return _billBox; }
    QComboBox* methodBox() const { return _method; }
    BankAccountPickers* pickers() const { return _pickers; }
    AmountField* amountField() const { return _amount; }
    DateTextField* dateField() const { return _date; }
    QWidget* balanceBox() const { return _balance; }
    QWidget* detailsStep() const { return _step3Title; }
    QWidget* billsError() const { return _error; }
    UnpaidBills* unpaidBills() const { return _bills; }
    std::optional<BillListItem> selectedBill() const { return _bill; }
    std::optional<Money> currentBalance() const { return _currentBalance; }

private:
    void _showTenantSearchDialog();
    QCoro::Task<bool> _handleSubmit();
    void _updateProjectedBalance();
    void sync();

    QPointer<BillingController> _billing;
    AgentBillingApiService* _billingApiService;
    AgentBankingApiService* _bankingApiService;
    UnpaidBills* _bills;
    std::optional<QString> _tenantId;
    std::optional<QString> _tenantName;
    std::optional<BillListItem> _bill;
    std::optional<Money> _currentBalance;
    QString _paymentMethod;
    bool _picking = false;

    QPushButton* _tenant = nullptr;
    QWidget* _step2 = nullptr;
    UnpaidBillsStep* _step2Stack = nullptr;
    QWidget* _error = nullptr;
    QWidget* _billPage = nullptr;
    QComboBox* _billBox = nullptr;
    CreditInfoCard* _credit = nullptr;
    QWidget* _step3Title = nullptr;
    QWidget* _billCard = nullptr;
    CreditInfoCard* _credit3 = nullptr;
    QComboBox* _method = nullptr;
    FormField* _methodField = nullptr;
    BankAccountPickers* _pickers = nullptr;
    FormField* _bankField = nullptr;
    FormField* _accountField = nullptr;
    QWidget* _balance = nullptr;
    DateTextField* _date = nullptr;
    AmountField* _amount = nullptr;
    TextField* _reference = nullptr;
    TextField* _notes = nullptr;
};
