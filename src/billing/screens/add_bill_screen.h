#pragma once

#include "billing/controllers/billing_controller.h"
#include "foundation/list/latest_request.h"
#include "ui/forms/searchable_pick_list.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class AmountField;
class BillingController;
class FormDialog;
class FormField;
class PickField;
class QComboBox;
class DotSpinner;
class QWidget;
class TextField;

// The manual bill form: a tenant, one of the tenant's properties and units
// (which fixes the lease), a bill type, the amount, the due date and an
// optional description, posted with the status "issued".
class AddBillScreen {
public:
    AddBillScreen(BillingController* controller, QWidget* context, bool isFullScreen);

    FormDialog* dialog() const { return _dialog; }
    PickField* tenantField() const { return _tenant; }
    QComboBox* propertyBox() const { return _property; }
    QComboBox* unitBox() const { return _unit; }
    QComboBox* typeBox() const { return _type; }
    AmountField* amountField() const { return _amount; }
    TextField* dueDateField() const { return _due; }
    TextField* descriptionField() const { return _description; }

    // The body as it is sent; none while a tenant, property or unit is missing.
    std::optional<QJsonObject> body() const;
    // Chooses a tenant as its picker does (a name from the row it came from).
    void chooseTenant(const QString& id, const QString& name);
    void clearTenant();
    void chooseProperty(const QString& id);
    void chooseUnit(const QString& id);

    // Opens the form as a layer of the window of `context` (owned by it).
    static AddBillScreen* open(QWidget* context, BillingController* controller, bool isFullScreen);
    static QString tenantName(const QJsonObject& row);
    // The tenant dialog's rows: those whose id is a whole number.
    static QList<SearchablePickList::Item> tenantItems(const QList<QJsonObject>& rows);

    // The light tenant list loads as the form opens; "Create Bill" waits for it and for the leases.
    bool isLoadingOptions() const { return _loadingOptions; }
    bool isLoadingLeases() const { return _loadingUnits; }
    const QList<QJsonObject>& tenants() const { return _tenants; }

private:
    void loadOptions();
    void loadUnits(QString tenantId);
    void syncBusy();

    QPointer<BillingController> _c;
    FormDialog* _dialog;
    PickField* _tenant;
    FormField* _tenantRow;
    QComboBox* _property;
    QComboBox* _unit;
    QComboBox* _type;
    AmountField* _amount;
    TextField* _due;
    TextField* _description;
    QString _tenantId;
    QList<QJsonObject> _properties;
    QList<QJsonObject> _units;
    QString _leaseId;
    bool _hasLease = false;
    bool _loadingUnits = false;
    bool _loadingOptions = false;
    QList<QJsonObject> _tenants;
    DotSpinner* _loadBar = nullptr;
    LatestRequest _unitsLatest;
};
