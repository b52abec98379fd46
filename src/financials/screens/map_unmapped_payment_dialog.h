#pragma once

#include "billing/models/billing_records.h"
#include "billing/models/unmapped_payment.h"
#include "financials/controllers/unreconciled_payments_controller.h"
#include "foundation/money/money.h"
#include "ui/forms/form_dialog.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <optional>

class AgentBillingApiService;
class CreditInfoCard;
class PlainLabel;
class QComboBox;
class QPushButton;
class UnpaidBills;
class UnpaidBillsStep;

// Resolves one channel payment: the tenant who paid, one of their unpaid
// bills (or tenant credit when they have none), then the mapping through the
// registered UnreconciledPaymentsController. Every way out asks "Cancel
// Mapping?", none works while the mapping posts (the header says it posts).
// "Map Payment" is off until the chosen tenant's bills are read: bills still
// loading or that could not be read (reported, with "Try Again") never let
// the payment go as tenant credit.
class MapUnmappedPaymentDialog : public FormDialog {
    Q_OBJECT
public:
    struct Outcome {
        QString status;     // "Fully Paid" / "Partially Paid"
        QString lineLabel;  // "Overpayment" / "Remaining Balance"
        Money lineAmount;
        bool overpaid = false; // green card with the credit note; blue otherwise
        Money due;
        Money amount;
    };

    MapUnmappedPaymentDialog(UnmappedPayment payment, const QWidget* context);
    ~MapUnmappedPaymentDialog() override;

    // Opens it; after a mapping, "Payment successfully mapped and posted!".
    static void show(const UnmappedPayment& payment, QWidget* context);

    // The bill's balance: outstanding_balance, else amount, else 0.
    static Money dueOf(const BillListItem& bill);
    // The bill after the payment (none counting as 0), computed exactly.
    static Outcome project(const std::optional<Money>& amount, const BillListItem& bill);
    // "INV-1 - KSh 15000.0 (Bal: KSh 7500.5)".
    static QString billItemText(const BillListItem& bill);
    // 15000 as "15000.0", 7500.5 as "7500.5".
    static QString shortDecimal(const Money& value);
    static QString creditText(const std::optional<Money>& amount);
    // "Cancel Mapping?": true when the user chose "Yes, Cancel".
    static QCoro::Task<bool> _handleCancel();

    // What "Map Payment" sends.
    QJsonObject requestBody() const;
    void chooseTenant(qint64 id, const QString& name);

    QPushButton* tenantField() const { return _tenant; }
    QComboBox* billBox() const { return _billBox; }
    QWidget* outcomeCard() const { return _outcome; }
    CreditInfoCard* creditCard() const { return _credit; }
    QWidget* billsError() const { return _error; }
    UnpaidBills* unpaidBills() const { return _bills; }
    std::optional<BillListItem> chosenBill() const { return _bill; }
    const UnmappedPayment& payment() const { return _payment; }

private:
    // The chosen tenant's bills are read and no load runs.
    bool billsSettled() const;
    QWidget* _buildDetailRow(const QString& label, const QString& value, const QString& objectName);
    QWidget* buildOutcome();
    void _showTenantSearchDialog();
    QCoro::Task<void> _loadBanks();
    QCoro::Task<bool> _handleSubmit();
    void sync();
    void showOutcome();

    UnmappedPayment _payment;
    QPointer<UnreconciledPaymentsController> _controller;
    AgentBillingApiService* _billingApiService;
    UnpaidBills* _bills;
    std::optional<QString> _tenantId;
    std::optional<QString> _tenantName;
    std::optional<BillListItem> _bill;
    bool _loadingBanks = false;
    bool _picking = false;

    QPushButton* _tenant = nullptr;
    QWidget* _step2 = nullptr;
    UnpaidBillsStep* _step2Stack = nullptr;
    QWidget* _error = nullptr;
    QWidget* _billPage = nullptr;
    QComboBox* _billBox = nullptr;
    QWidget* _outcome = nullptr;
    CreditInfoCard* _credit = nullptr;
};
