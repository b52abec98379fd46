#pragma once

#include "maintenance/models/maintenance_records.h"
#include "ui/forms/form_dialog.h"

#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class MaintenanceController;
class QComboBox;
class QPushButton;
class ToggleSwitch;

// The one form that adds a maintenance vendor (no vendor) or edits one. It
// checks on Save only, builds the body and hands it to `onSubmit` (the
// opener's controller call, which reports its own failures); it closes with
// true only after `onSubmit` answered true.
class VendorFormDialog : public FormDialog {
    Q_OBJECT
public:
    using OnSubmit = std::function<QCoro::Task<bool>(QJsonObject)>;

    VendorFormDialog(QString title, std::optional<MaintenanceVendor> vendor, OnSubmit onSubmit, const QWidget* context);
    ~VendorFormDialog() override;

    // Shows the dialog in the window of `context`; true when the vendor was saved.
    static QCoro::Task<bool> open(QString title, std::optional<MaintenanceVendor> vendor, OnSubmit onSubmit,
                                  QWidget* context);

    // The create form (no vendor) or the edit form, saving through the
    // controller's createVendor / updateVendor; true when it saved.
    static QCoro::Task<bool> openFor(MaintenanceController* controller, std::optional<MaintenanceVendor> vendor,
                                     QWidget* context);

    // The eight keys in their order, blank optional fields as null.
    QJsonObject requestBody() const;
    QStringList bodyKeys() const;
    const QStringList& selectedServices() const { return _selectedServices; }
    const QString& status() const { return _status; }
    bool _hasUnsavedChanges() const;

private:
    void toggleTrade(const QString& trade, QPushButton* chip);
    void styleChip(QPushButton* chip, bool chosen) const;
    bool checkTrades();
    QCoro::Task<bool> save();

    std::optional<MaintenanceVendor> _vendor;
    OnSubmit _onSubmit;
    TextField* _nameController;
    TextField* _contactNameController;
    TextField* _emailController;
    TextField* _phoneController;
    TextField* _notesController;
    QString _status;
    QStringList _selectedServices;
    bool _supportsEmergencyJobs = false;
    QComboBox* _statusBox = nullptr;
    ToggleSwitch* _emergency = nullptr;
};
