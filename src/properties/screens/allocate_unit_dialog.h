#pragma once

#include "foundation/money/money.h"
#include "properties/controllers/allocation_input.h"
#include "ui/forms/form_dialog.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class BankAccountPickers;
class DateTextField;
class PlainLabel;
class PropertyController;
class QComboBox;
class QPushButton;
class QWidget;
class TextField;

// Places a tenant in a vacant unit under a new lease, or moves one to another
// unit: the kit's form frame at most 600 wide, closed only by Cancel or the
// close button (no question). Opened by PropertyController::showAllocationDialog
// in one of three configurations: unit first (the tenant is picked), tenant
// first and relocation (the property and unit are picked). A deposit paid now
// needs its payment method ("No Payment (Bill Only)" included): without one
// the amount would go out as nothing paid, so the method field refuses it.
class AllocateUnitDialog : public FormDialog {
    Q_OBJECT
public:
    AllocateUnitDialog(PropertyController* controller, AllocationDialogInput input, const QWidget* context);
    ~AllocateUnitDialog() override;

    // True when the dialog closed after a successful submission.
    static QCoro::Task<bool> open(AllocationDialogInput input, QWidget* context);

    static QString titleFor(const AllocationDialogInput& input);
    static QString subtitleFor(const AllocationDialogInput& input);

    // The sixteen keys, every one present.
    QJsonObject requestBody() const;

    // Choices, as the controls make them.
    void chooseTenant(std::optional<QString> id);
    void chooseProperty(std::optional<QString> id);
    void chooseUnit(std::optional<QString> id);
    QCoro::Task<void> _showTenantSearchDialog();

    std::optional<QString> chosenTenant() const { return _tenantId; }
    std::optional<QString> chosenProperty() const { return _propertyId; }
    std::optional<QString> chosenUnit() const { return _unitId; }
    Money requiredDeposit() const { return _requiredDeposit; }
    const QList<QJsonObject>& unitOptions() const { return _units; }
    bool isLoadingUnits() const { return _loadingUnits; }

    QPushButton* tenantButton() const { return _tenantButton; }
    PlainLabel* tenantEmail() const { return _tenantEmail; }
    QComboBox* propertyBox() const { return _propertyBox; }
    QComboBox* unitBox() const { return _unitBox; }
    TextField* rent() const { return _rent; }
    TextField* depositPaid() const { return _deposit; }
    PlainLabel* requiredDepositLine() const { return _requiredLine; }
    QComboBox* billingBox() const { return _billingBox; }
    TextField* dueDay() const { return _dueDay; }
    QComboBox* rentMethodBox() const { return _rentMethod; }
    QComboBox* depositMethodBox() const { return _depositMethod; }
    BankAccountPickers* rentBank() const { return _rentBank; }
    BankAccountPickers* depositBank() const { return _depositBank; }
    DateTextField* startDate() const { return _start; }
    DateTextField* endDate() const { return _end; }

    // The value and label a drop-down reads from an option row.
    static std::optional<QString> optionValue(const QJsonObject& row);
    static QString optionLabel(const QJsonObject& row);

private:
    QCoro::Task<void> _fetchUnits(QString propertyId);
    QCoro::Task<bool> _handleSubmit();
    bool checkBeforeSubmit();
    void syncTenant();
    void syncMethods();
    void fillUnitBox();

    PropertyController* _controller;
    AllocationDialogInput _input;
    std::optional<QString> _tenantId;
    std::optional<QString> _propertyId;
    std::optional<QString> _unitId;
    QList<QJsonObject> _units;
    bool _loadingUnits = false;
    Money _requiredDeposit;

    FormField* _tenantField = nullptr;
    QPushButton* _tenantButton = nullptr;
    PlainLabel* _tenantEmail = nullptr;
    FormField* _propertyField = nullptr;
    QComboBox* _propertyBox = nullptr;
    FormField* _unitField = nullptr;
    QComboBox* _unitBox = nullptr;
    QWidget* _unitsLoading = nullptr;
    TextField* _rent = nullptr;
    TextField* _deposit = nullptr;
    PlainLabel* _requiredLine = nullptr;
    QComboBox* _billingBox = nullptr;
    TextField* _dueDay = nullptr;
    QComboBox* _rentMethod = nullptr;
    QComboBox* _depositMethod = nullptr;
    BankAccountPickers* _rentBank = nullptr;
    BankAccountPickers* _depositBank = nullptr;
    QWidget* _rentBankRow = nullptr;
    QWidget* _depositBankRow = nullptr;
    FormField* _rentBankField = nullptr;
    FormField* _rentAccountField = nullptr;
    FormField* _depositBankField = nullptr;
    FormField* _depositAccountField = nullptr;
    DateTextField* _start = nullptr;
    DateTextField* _end = nullptr;
};
