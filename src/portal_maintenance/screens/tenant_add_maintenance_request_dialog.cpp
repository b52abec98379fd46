/*
 * Builds the form, loads the tenant's properties with their units, and turns the chosen values and
 * picked files into one create call. The chosen ids live in _propertyId and _unitId; the two combo
 * boxes are refilled from them, and the validation rules and the request body read the ids, not
 * the boxes. Loading and submitting are coroutines that can outlive the dialog, so both check a
 * QPointer before touching members after a wait. The submit button follows the loading flag, the
 * submitting flag and the property list through syncSubmit, which has to run after a change to one
 * of them.
 */
#include "portal_maintenance/screens/tenant_add_maintenance_request_dialog.h"

#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "portal_maintenance/controllers/tenant_maintenance_controller.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tenant {

namespace {

const QString kTenantFormTag = QStringLiteral("tenant::AddMaintenanceRequestDialog");

QComboBox* tenantCombo(const QString& objectName)
{
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    box->setStyleSheet(UiKit::fieldStyle());
    return box;
}

FormDialog::Options tenantFormOptions()
{
    FormDialog::Options o;
    o.title = QStringLiteral("New Maintenance Request");
    o.submitLabel = QStringLiteral("Submit");
    o.objectName = QStringLiteral("TenantAddMaintenanceRequestDialog");
    o.maxWidth = 600;
    o.maxHeight = 750;
    o.boxOnTablet = true;
    o.windowRoom = 80;
    o.band.shown = true;
    o.band.subtitle = QStringLiteral("Report a maintenance issue in your property");
    o.band.icon = QStringLiteral("tool");
    o.band.fallbackIcon = QStringLiteral("tool");
    o.outsideClickCloses = false;
    // Cancel and the close button stay usable while a request is sent; it is sent all the same.
    o.leaveWhileBusy = FormDialog::Options::LeaveWhileBusy::CancelAndClose;
    o.confirmLeave = FormDialog::Options::cancelQuestion(QStringLiteral("Cancel Maintenance Request"));
    return o;
}

} // namespace

std::optional<qint64> AddMaintenanceRequestDialog::toInt(const QJsonValue& value) { return JsonReaders::_toInt(value); }

// The first usable of name, code and id wins. A blank name counts as missing, and a numeric code
// such as 12 is turned into "12" through QVariant. With only {"id": 7} the label is "Property 7";
// without a readable id it is "Property 0".
QString AddMaintenanceRequestDialog::propertyLabel(const QJsonObject& p)
{
    const QJsonValue name = p.value(QStringLiteral("property_name"));
    if (name.isString() && !name.toString().trimmed().isEmpty())
        return name.toString();
    const QJsonValue code = p.value(QStringLiteral("property_code"));
    if (!code.isUndefined() && !code.isNull())
        return code.isString() ? code.toString() : code.toVariant().toString();
    return QStringLiteral("Property %1").arg(toInt(p.value(QStringLiteral("id"))).value_or(0));
}

// Same order as propertyLabel: a label that is not blank, then the code, then "Unit" with the id,
// or 0 when the id cannot be read.
QString AddMaintenanceRequestDialog::unitLabel(const QJsonObject& u)
{
    const QJsonValue label = u.value(QStringLiteral("unit_label"));
    if (label.isString() && !label.toString().trimmed().isEmpty())
        return label.toString();
    const QJsonValue code = u.value(QStringLiteral("unit_code"));
    if (!code.isUndefined() && !code.isNull())
        return code.isString() ? code.toString() : code.toVariant().toString();
    return QStringLiteral("Unit %1").arg(toInt(u.value(QStringLiteral("id"))).value_or(0));
}

AddMaintenanceRequestDialog::AddMaintenanceRequestDialog(const QWidget* context)
    : FormDialog(tenantFormOptions(), context)
{
    // The controller is registered before it is looked up, so find has an entry to return.
    Registry::instance().lazyPut<TenantMaintenanceController>();
    _controller = &Registry::instance().find<TenantMaintenanceController>();
    const AppTheme theme = ThemeController::current();

    TextField::Options titleOptions;
    titleOptions.placeholder = QStringLiteral("Enter maintenance request title");
    titleOptions.requiredMessage = QStringLiteral("Title is required");
    titleOptions.maxLength = 190;
    titleOptions.maxLengthMessage = QStringLiteral("Must not exceed 190 characters");
    _title = addText(QStringLiteral("tenantTitleField"), QStringLiteral("Title *"), titleOptions);

    _property = tenantCombo(QStringLiteral("tenantPropertyField"));
    FormField* propertyField = add(new FormField(QStringLiteral("tenantPropertyField"), QStringLiteral("Property *"), _property));
    // The rule tests the stored id, not the box, so code that changes the selection must keep
    // _propertyId in step. An empty string means the field passes.
    propertyField->addRule([this] { return _propertyId ? QString() : QStringLiteral("Property is required"); });
    _unit = tenantCombo(QStringLiteral("tenantUnitField"));
    FormField* unitField = add(new FormField(QStringLiteral("tenantUnitField"), QStringLiteral("Unit *"), _unit));
    unitField->addRule([this] { return _unitId ? QString() : QStringLiteral("Unit is required"); });
    _priority = tenantCombo(QStringLiteral("tenantPriorityField"));
    for (const auto& o : TenantMaintenanceController::priorityOptions())
        _priority->addItem(o.label, o.value);
    // "medium" is looked up by its data value, not by its label or position. If the options lacked
    // it, findData would give -1, nothing would be selected and the rule below would report the
    // priority as missing.
    _priority->setCurrentIndex(_priority->findData(QStringLiteral("medium")));
    FormField* priorityField = add(new FormField(QStringLiteral("tenantPriorityField"), QStringLiteral("Priority *"), _priority));
    priorityField->addRule([this] {
        return _priority->currentData().toString().isEmpty() ? QStringLiteral("Priority is required") : QString();
    });
    TextField::Options descriptionOptions;
    descriptionOptions.placeholder = QStringLiteral("Describe the maintenance issue in detail (optional)");
    descriptionOptions.lines = 5;
    _description = addText(QStringLiteral("tenantDescriptionField"), QStringLiteral("Description"), descriptionOptions);

    body()->addWidget(UiKit::sectionHeading(QStringLiteral("Attachments")));
    MaintenanceAttachmentsSection::Texts files;
    files.pick = QStringLiteral("Upload Files");
    files.pickMore = QStringLiteral("Upload More Files");
    files.redRemove = true;
    _attachments = new MaintenanceAttachmentsSection(this, files);
    _attachments->pickButton()->setIcon(UiKit::icon(QStringLiteral("upload"), QStringLiteral("upload"), theme.primary, 18));

    // QComboBox emits activated only for a choice made by the user, so setting the index while the
    // boxes are filled does not come back into chooseProperty.
    connect(_property, &QComboBox::activated, this, [this](int index) { chooseProperty(index); });
    connect(_unit, &QComboBox::activated, this, [this] {
        const QVariant v = _unit->currentData();
        // Without a current entry the data is an invalid QVariant; it must become an empty id,
        // because toLongLong would turn it into 0 and the unit rule would pass.
        _unitId = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    });
    // The whole window below 600 px: smaller labels and no subtitle.
    connect(this, &FormDialog::layoutChanged, this, &AddMaintenanceRequestDialog::syncShape);
    // Applied once by hand so that the first layout is right without waiting for a layoutChanged
    // signal.
    syncShape();
    setReportedSubmit([this]() { return _submit(); });
    connect(this, &FormDialog::busyChanged, this, [this] { syncSubmit(); });
    syncSubmit();
    // Started last: a QCoro task runs at once up to its first suspension, and loadProperties works
    // on the boxes and the submit button created above.
    fireAndForget(loadProperties(), kTenantFormTag);
}

QCoro::Task<bool> AddMaintenanceRequestDialog::open(QWidget* context)
{
    auto* dialog = new AddMaintenanceRequestDialog(context);
    co_return co_await FormDialog::open(dialog, context) == ModalHost::Accepted;
}

QCoro::Task<void> AddMaintenanceRequestDialog::loadProperties()
{
    // The dialog may be closed and destroyed during the wait; the guarded pointer tells, and no
    // member may be used once it is null.
    QPointer<AddMaintenanceRequestDialog> self(this);
    _loadingProperties = true;
    syncSubmit();
    const QList<QJsonObject> properties = co_await _controller->getMyTenantPropertiesAndUnits();
    if (!self)
        co_return;
    _properties = properties;
    _loadingProperties = false;
    // The selection is settled before the boxes are filled, because fillProperties and fillUnits
    // pick their current entry from these ids. A first property without units leaves _unitId
    // empty, so the unit rule holds the form back until another property is chosen.
    _propertyId.reset();
    _unitId.reset();
    if (!_properties.isEmpty()) {
        _propertyId = toInt(_properties.first().value(QStringLiteral("id")));
        const QList<QJsonObject> units = unitsOfSelectedProperty();
        if (!units.isEmpty())
            _unitId = toInt(units.first().value(QStringLiteral("id")));
    }
    fillProperties();
    fillUnits();
    syncSubmit();
}

// Gives an empty list when nothing is chosen, when no property has the chosen id, or when its
// "units" is not an array. Elements that are not objects are skipped, and with duplicate ids only
// the first property counts.
QList<QJsonObject> AddMaintenanceRequestDialog::unitsOfSelectedProperty() const
{
    QList<QJsonObject> out;
    if (!_propertyId)
        return out;
    for (const QJsonObject& p : _properties) {
        if (toInt(p.value(QStringLiteral("id"))) != _propertyId)
            continue;
        const QJsonValue units = p.value(QStringLiteral("units"));
        if (units.isArray())
            for (const QJsonValue& u : units.toArray())
                if (u.isObject())
                    out.append(u.toObject());
        break;
    }
    return out;
}

void AddMaintenanceRequestDialog::fillProperties()
{
    // Clearing a combo box and adding its first entry both move the current index; the blocker
    // keeps these passing states from being signalled.
    const QSignalBlocker quiet(_property);
    _property->clear();
    // A property without a readable id is left out of the box, since it could not be selected or
    // sent, but it stays in _properties.
    for (const QJsonObject& p : _properties)
        if (const std::optional<qint64> id = toInt(p.value(QStringLiteral("id"))))
            _property->addItem(propertyLabel(p), *id);
    // Index -1 shows no entry, which is how an empty id must look; otherwise Qt would leave the
    // first entry selected.
    _property->setCurrentIndex(_propertyId ? _property->findData(*_propertyId) : -1);
}

void AddMaintenanceRequestDialog::fillUnits()
{
    const QSignalBlocker quiet(_unit);
    _unit->clear();
    const QList<QJsonObject> units = unitsOfSelectedProperty();
    for (const QJsonObject& u : units)
        if (const std::optional<qint64> id = toInt(u.value(QStringLiteral("id"))))
            _unit->addItem(unitLabel(u), *id);
    _unit->setCurrentIndex(_unitId ? _unit->findData(*_unitId) : -1);
    _unit->setEnabled(!units.isEmpty());
}

// Also callable directly with an index, which is why the property box is refilled to follow the
// new id. The old unit belongs to the previous property, so it is replaced by the first unit of
// the new one, or cleared if there is none. An index outside the list clears both ids.
void AddMaintenanceRequestDialog::chooseProperty(int index)
{
    const QVariant v = _property->itemData(index);
    _propertyId = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    const QList<QJsonObject> units = unitsOfSelectedProperty();
    _unitId = units.isEmpty() ? std::nullopt : toInt(units.first().value(QStringLiteral("id")));
    fillProperties();
    fillUnits();
}

void AddMaintenanceRequestDialog::syncShape()
{
    const bool whole = isFullScreen();
    if (auto* subtitle = findChild<QWidget*>(QStringLiteral("formSubtitle")))
        subtitle->setVisible(!whole);
    for (FormField* field : fields()) {
        QWidget* label = field->label();
        if (!label)
            continue;
        // The original font is kept before the first change, and each pass starts from that copy.
        // Returning from full screen thus restores the normal size instead of keeping 12 points.
        if (!_labelFont)
            _labelFont = label->font();
        QFont font = *_labelFont;
        if (whole)
            font.setPointSizeF(12);
        label->setFont(font);
    }
}

void AddMaintenanceRequestDialog::syncSubmit()
{
    // A spinner in place of the text while the allocations load.
    BusyButton* submit = submitButton();
    // While the form itself is busy the button is left as it is; the busyChanged connection calls
    // this again when that state ends.
    if (isBusy())
        return;
    submit->setBusy(_loadingProperties);
    submit->setEnabled(!_loadingProperties && !_submitting && !_properties.isEmpty());
}

QCoro::Task<void> AddMaintenanceRequestDialog::_pickAttachments() { co_await _attachments->pick(); }

void AddMaintenanceRequestDialog::_removeAttachment(int index) { _attachments->remove(index); }

// Missing ids and a blank description are sent as JSON null, and title and description are
// trimmed: a description of three spaces becomes null, " Leak " as a title becomes "Leak". The
// status is fixed to "pending".
QJsonObject AddMaintenanceRequestDialog::requestBody() const
{
    const QString description = _description->text().trimmed();
    return QJsonObject{
        {QStringLiteral("property_id"), _propertyId ? QJsonValue(*_propertyId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("unit_id"), _unitId ? QJsonValue(*_unitId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("title"), _title->text().trimmed()},
        {QStringLiteral("description"), description.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(description)},
        {QStringLiteral("priority"), _priority->currentData().toString()},
        {QStringLiteral("status"), QStringLiteral("pending")},
    };
}

QCoro::Task<bool> AddMaintenanceRequestDialog::_submit()
{
    QPointer<AddMaintenanceRequestDialog> self(this);
    // Taken as a local, and captured by the upload callback in place of `this`, so that the create
    // call below does not read a member of a dialog closed in the meantime.
    TenantMaintenanceController* controller = _controller;
    _submitting = true;
    _attachments->setSubmitting(true);
    syncSubmit();
    // The submission works on what was picked when it started; a retry with
    // the same files, visibility, property and unit sends the payloads kept.
    MaintenanceUploadKeeper::Upload upload = [controller](QList<MaintenancePickedFile> files, QStringList visibilities,
                                                          QJsonValue propertyId, QJsonValue unitId) {
        return controller->uploadMaintenanceAttachments(files, visibilities, propertyId, unitId);
    };
    const std::optional<QJsonObject> body = co_await _attachments->withDocuments(requestBody(), upload);
    // Reported by the controller, also when the form was closed meanwhile.
    const bool ok = body && co_await controller->createMaintenanceRequest(*body);
    if (!self)
        co_return ok;
    _submitting = false;
    _attachments->setSubmitting(false);
    syncSubmit();
    co_return ok;
}

} // namespace tenant
