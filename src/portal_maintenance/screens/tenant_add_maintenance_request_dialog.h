#pragma once

#include "maintenance/api/maintenance_attachment_uploader.h"
#include "portal_maintenance/screens/maintenance_attachments_section.h"
#include "ui/forms/form_dialog.h"

#include <QFont>
#include <QJsonObject>
#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QPushButton;
class TenantMaintenanceController;

namespace tenant {

// The tenant's form for raising a maintenance request for one of the units
// allocated to her: title, property and unit (the first ones chosen once
// the allocations arrive), priority, description and attachments, uploaded
// before the request is created. Submit stays off while the allocations
// load, while a submission runs and when there are none. Cancel and the
// close button always ask first and stay usable during a submission, which
// then runs on and still reports its outcome. A retry with the same files,
// visibility, property and unit sends the payloads already uploaded.
class AddMaintenanceRequestDialog : public FormDialog {
    Q_OBJECT
public:
    explicit AddMaintenanceRequestDialog(const QWidget* context);

    // Opens the form as a layer an outside click does not close; true after a creation.
    static QCoro::Task<bool> open(QWidget* context);

    // `_toInt`: an integer, another number truncated, an integer text; else none.
    static std::optional<qint64> toInt(const QJsonValue& value);
    static QString propertyLabel(const QJsonObject& property);
    static QString unitLabel(const QJsonObject& unit);
    // The request body as it would be sent now (without `documents`).
    QJsonObject requestBody() const;

    const QList<QJsonObject>& properties() const { return _properties; }
    bool isLoadingProperties() const { return _loadingProperties; }
    bool isSubmitting() const { return _submitting; }
    std::optional<qint64> selectedPropertyId() const { return _propertyId; }
    std::optional<qint64> selectedUnitId() const { return _unitId; }
    const QList<MaintenancePickedFile>& pickedFiles() const { return _attachments->files(); }
    QComboBox* propertyBox() const { return _property; }
    QComboBox* unitBox() const { return _unit; }
    QComboBox* priorityBox() const { return _priority; }
    QComboBox* visibilityBox() const { return _attachments->visibilityBox(); }
    QPushButton* uploadButton() const { return _attachments->pickButton(); }
    MaintenanceAttachmentsSection* attachments() const { return _attachments; }
    TextField* titleField() const { return _title; }
    TextField* descriptionField() const { return _description; }

    QCoro::Task<void> _pickAttachments();
    void _removeAttachment(int index);
    void chooseProperty(int index);

private:
    QCoro::Task<void> loadProperties();
    QCoro::Task<bool> _submit();
    QList<QJsonObject> unitsOfSelectedProperty() const;
    void fillProperties();
    void fillUnits();
    void syncSubmit();
    void syncShape();

    TenantMaintenanceController* _controller;
    TextField* _title;
    TextField* _description;
    QComboBox* _property;
    QComboBox* _unit;
    QComboBox* _priority;
    MaintenanceAttachmentsSection* _attachments;
    QList<QJsonObject> _properties;
    std::optional<qint64> _propertyId;
    std::optional<qint64> _unitId;
    bool _loadingProperties = false;
    bool _submitting = false;
    std::optional<QFont> _labelFont;
};

} // namespace tenant
