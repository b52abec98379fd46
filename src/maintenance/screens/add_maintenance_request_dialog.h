#pragma once

#include "maintenance/api/maintenance_attachments.h"
#include "ui/forms/form_dialog.h"

#include <QJsonObject>
#include <QList>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class MaintenanceController;
class PickField;
class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace agent {

class RequestPickers;

// The agent's form for logging a maintenance request: title, description,
// priority, requester, property and unit, cost estimate, vendor and
// attachments, uploaded before the request is created. Picked files stay
// uploaded across a failed create: a retry with the same files, visibility
// and place sends the payloads again instead of uploading twice.
class AddMaintenanceRequestDialog : public FormDialog {
    Q_OBJECT
public:
    // The platform's multi-file picker (the 14 extensions); tests install their own.
    using FilePicker = std::function<QCoro::Task<QList<MaintenancePickedFile>>(QWidget* context)>;
    static void setFilePicker(FilePicker picker);
    // Runs the installed picker (the request page's document dialog picks through it too).
    static QCoro::Task<QList<MaintenancePickedFile>> pickFiles(QWidget* context);
    static const QStringList& attachmentExtensions();
    // The platform's file dialog over those extensions, each file read whole.
    static QCoro::Task<QList<MaintenancePickedFile>> nativePick(QWidget* context);

    explicit AddMaintenanceRequestDialog(const QWidget* context);

    // Opens the dialog; true after a successful create.
    static QCoro::Task<bool> open(QWidget* context);

    // The request body as it would be sent now (without `documents`).
    QJsonObject requestBody() const;
    bool _hasUnsavedChanges() const;
    const QList<MaintenancePickedFile>& pickedFiles() const { return _files; }
    QCoro::Task<void> _pickAttachments();
    void _removeAttachment(int index);
    void chooseProperty(const QVariant& id, const QString& label);
    void chooseVendor(const QVariant& id, const QString& label);
    QComboBox* unitBox() const { return _unit; }
    QComboBox* visibilityBox() const { return _visibility; }
    PickField* propertyField() const { return _property; }
    PickField* vendorField() const { return _vendor; }
    bool isSubmitting() const { return _submitting; }

    // "1.5 KB": the byte count over 1024 with one decimal.
    static QString sizeText(qint64 bytes);
    // The cost field's check: empty passes; blanks alone, text, "nan" and "inf" are no number.
    static QString costMessage(const QString& text);

private:
    QCoro::Task<bool> _submit();
    void rebuildAttachments();
    void refillUnits();
    void syncCreate();
    void dropUploads();

    MaintenanceController* _controller;
    TextField* _title;
    TextField* _description;
    TextField* _cost;
    QComboBox* _priority;
    QComboBox* _requestedBy;
    RequestPickers* _pickers;
    PickField* _property;
    QComboBox* _unit;
    PickField* _vendor;
    QPushButton* _attach;
    QVBoxLayout* _attachmentRows;
    QComboBox* _visibility;
    FormField* _visibilityField;
    QList<MaintenancePickedFile> _files;
    bool _submitting = false;
    // Payloads of files already uploaded and the inputs they were made for.
    MaintenanceUploadKeeper _uploads;
};

} // namespace agent
