#pragma once

#include "landlords/models/landlord_form.h"

#include <QMap>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BusyButton;
class LandlordController;
class QComboBox;
class TextField;
class ToggleSwitch;

// The form of one payout record: add mode without a record, modify mode
// with one. Values typed into fields a method hides stay in the form but
// are not sent.
class LandlordPayoutFormDialog : public QWidget {
    Q_OBJECT
public:
    LandlordPayoutFormDialog(QString landlordId, std::optional<QVariantMap> existingRecord, QWidget* parent = nullptr);

    LandlordPayout::FormValues values() const;
    QComboBox* methodBox() const { return _method; }
    QComboBox* statusBox() const { return _status; }
    ToggleSwitch* primarySwitch() const { return _primary; }
    TextField* field(const QString& key) const { return _fields.value(key); }
    BusyButton* submitButton() const { return _submit; }

    QCoro::Task<void> submit();
    // Opens the form; Accepted after a save.
    static QCoro::Task<int> open(QString landlordId, std::optional<QVariantMap> existingRecord, QWidget* context);

private:
    void showMethodFields();

    QString _landlordId;
    std::optional<QString> _recordId;
    QString _storedMethod;
    QString _storedStatus;
    LandlordController* _controller;
    QComboBox* _method;
    QComboBox* _status;
    ToggleSwitch* _primary;
    QMap<QString, TextField*> _fields;
    BusyButton* _submit;
};

namespace LandlordPayoutDialogs {
// "Add New Details" or "Modify Existing", then the form or the picker.
QCoro::Task<void> _showPaymentDetailsActionDialog(QString landlordId, QWidget* context);
QCoro::Task<void> _showModifyPaymentDetailsPickerDialog(QString landlordId, QWidget* context);
// Asks, then deletes through the controller.
QCoro::Task<void> confirmDelete(QString landlordId, QVariantMap record);
}
