#pragma once

#include "maintenance/models/maintenance_records.h"
#include "ui/forms/form_dialog.h"

#include <QJsonObject>
#include <optional>
#include <qcoro/qcorotask.h>

class ChoiceField;
class LandlordMaintenanceController;
class MaintenanceAttachmentsSection;

namespace landlord {

// The landlord's request form, shared by the add and edit dialogs: title,
// priority and status, property and unit ids, description, cost estimate,
// vendor name and phone, and attachments with one visibility. Checked on
// submit only. The body keeps the form's key order, blanks as null and
// "documents" only with files; files are uploaded first (their payloads kept
// for a retry with the same files, visibility and place), and the form
// closes only once the controller's create or update answered true.
class MaintenanceRequestForm : public FormDialog {
    Q_OBJECT
public:
    // The request as it would be sent now (without "documents"), in the form's key order.
    QJsonObject requestBody() const;
    QStringList requestKeys() const;
    MaintenanceAttachmentsSection* attachments() const { return _attachments; }
    bool isSubmitting() const { return _submitting; }

    // A typed id: the whole number it reads as, else none (a blank or any other text).
    static std::optional<qint64> typedId(const QString& text);

protected:
    MaintenanceRequestForm(const Options& options, const QWidget* context, const QString& bandTitle, const QString& bandSubtitle);
    // Fills the fields from a stored request (the edit dialog).
    void fill(const Maintenance& request);
    // Sends the body (with "documents" when files are picked) through `send`.
    using Send = std::function<QCoro::Task<bool>(QJsonObject)>;
    void setSend(Send send) { _send = std::move(send); }
    LandlordMaintenanceController* controller() const { return _controller; }

private:
    QCoro::Task<bool> submitForm();
    void syncSubmit();

    LandlordMaintenanceController* _controller;
    TextField* _title;
    ChoiceField* _priority;
    ChoiceField* _status;
    TextField* _propertyId;
    TextField* _unitId;
    TextField* _description;
    TextField* _cost;
    TextField* _vendorName;
    TextField* _vendorPhone;
    MaintenanceAttachmentsSection* _attachments;
    Send _send;
    bool _submitting = false;
};

// Raises a new request: the whole window under 1025 px (a page with its close
// button at its start), a box of 60 % of the window's width from there up.
class AddMaintenanceRequestDialog : public MaintenanceRequestForm {
    Q_OBJECT
public:
    explicit AddMaintenanceRequestDialog(const QWidget* context);
    // Opens the form; true after a successful create.
    static QCoro::Task<bool> open(QWidget* context);
};

// Changes one request; always a box. Its existing documents stay as they are;
// new files are uploaded and added.
class EditMaintenanceRequestDialog : public MaintenanceRequestForm {
    Q_OBJECT
public:
    EditMaintenanceRequestDialog(const QWidget* context, const Maintenance& request, bool outsideClickCloses);
    static QCoro::Task<bool> open(QWidget* context, Maintenance request, bool outsideClickCloses = false);

private:
    QString _id;
};

} // namespace landlord
