#pragma once

#include "banking/models/banking_records.h"
#include "records/tenants/vacate_input.h"
#include "ui/forms/form_dialog.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentBankingApiService;
class AmountField;
class DateTextField;
class FormField;
class PlainLabel;
class QComboBox;
class QPushButton;
class QStackedWidget;
class TenantController;
class TextField;

// The payout of one vacate dialog, apart from the dialog: closed while the
// payout runs, the dialog is gone but its opener still learns the outcome.
class VacatePayout : public QObject {
    Q_OBJECT
public:
    bool running = false;
    bool succeeded = false;
    void end(bool ok)
    {
        running = false;
        succeeded = ok;
        Q_EMIT ended();
    }
Q_SIGNALS:
    void ended();
};

// Ends a tenant's lease of a unit and pays the deposit refund out in one
// step. With a refund request id it settles that approved request (the
// amount is locked); otherwise it is a forced vacation with the amount
// entered. Only the dialog's own tenant's properties and units are offered.
class VacateTenantDialog : public FormDialog {
    Q_OBJECT
public:
    using Input = VacateInput;

    VacateTenantDialog(Input input, const QWidget* context);
    ~VacateTenantDialog() override;

    // True after a payout; the "Processed" dialog follows.
    static QCoro::Task<bool> open(Input input, QWidget* context);

    bool isRefundRequestMode() const;
    // The lease to close: the input's, else the chosen unit's "lease_id" or
    // "leaseId" (a whole number, or text holding one).
    std::optional<qint64> _resolvedLeaseId() const;
    static std::optional<qint64> wholeNumberOf(const QJsonValue& value);
    bool _hasUnsavedChanges() const;
    // The payout body, keys in the order the back end documents.
    QJsonObject payoutBody() const;
    // The whole-form checks after the field rules, each with its dialog.
    bool checkBeforeSubmit();
    QCoro::Task<void> _loadBankAccounts();

    std::optional<qint64> selectedPropertyId() const { return _selectedPropertyId; }
    std::optional<qint64> selectedUnitId() const { return _selectedUnitId; }
    std::optional<qint64> selectedBankAccountId() const { return _selectedBankAccountId; }
    const QString& paymentMethod() const { return _paymentMethod; }
    void choosePaymentMethod(const QString& method);
    void chooseProperty(std::optional<qint64> id);
    void chooseUnit(std::optional<qint64> id);
    // The property drop-down is up (not its progress, nor the "no properties" box).
    bool isPropertyDropdownShown() const;
    const QList<BankAccount>& bankAccounts() const { return _bankAccounts; }
    bool isLoadingBankAccounts() const { return _isLoadingBankAccounts; }
    bool bankAccountsFailed() const { return _bankAccountsFailed; }

    DateTextField* vacateDate() const { return _date; }
    TextField* reason() const { return _reason; }
    AmountField* amount() const { return _amount; }
    QComboBox* propertyBox() const { return _propertyBox; }
    QComboBox* unitBox() const { return _unitBox; }
    QComboBox* methodBox() const { return _methodBox; }
    QComboBox* bankAccountBox() const { return _accountBox; }
    // The property and unit rows of this dialog's tenant only.
    QList<QJsonObject> propertyRows() const;

Q_SIGNALS:
    void bankAccountsChanged();

private:
    void rebuildProperties();
    void rebuildUnits();
    void rebuildBankAccounts();
    static QString todayText();

    Input _input;
    const std::shared_ptr<VacatePayout> _payout = std::make_shared<VacatePayout>();
    TenantController* _c;
    AgentBankingApiService* _banking;
    std::unique_ptr<AgentBankingApiService> _ownBanking;
    std::optional<qint64> _selectedPropertyId;
    std::optional<qint64> _selectedUnitId;
    std::optional<qint64> _selectedBankAccountId;
    QString _paymentMethod = QStringLiteral("cash");
    QList<BankAccount> _bankAccounts;
    bool _isLoadingBankAccounts = false;
    bool _bankAccountsFailed = false;

    FormField* _propertyField = nullptr;
    QStackedWidget* _propertyStack = nullptr;
    QComboBox* _propertyBox = nullptr;
    FormField* _unitField = nullptr;
    QComboBox* _unitBox = nullptr;
    DateTextField* _date = nullptr;
    TextField* _reason = nullptr;
    AmountField* _amount = nullptr;
    QComboBox* _methodBox = nullptr;
    FormField* _accountField = nullptr;
    QStackedWidget* _accountStack = nullptr;
    QComboBox* _accountBox = nullptr;
};
