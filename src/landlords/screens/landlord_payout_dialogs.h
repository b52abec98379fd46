#pragma once

#include "landlords/models/landlord_form.h"
#include "ui/forms/form_dialog.h"

#include <QMap>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class TextField;
class ToggleSwitch;

// The form of one payout record: add mode without a record, modify mode
// with one. Values typed into fields a method hides stay in the form but
// are not sent.
class LandlordPayoutFormDialog : public FormDialog {
    Q_OBJECT
public:
    LandlordPayoutFormDialog(QString landlordId, std::optional<QVariantMap> existingRecord, QWidget* context = nullptr);

    LandlordPayout::FormValues values() const;
    QComboBox* methodBox() const { return fieldSet()->choiceBox(QStringLiteral("payment_method")); }
    QComboBox* statusBox() const { return fieldSet()->choiceBox(QStringLiteral("status")); }
    ToggleSwitch* primarySwitch() const { return fieldSet()->flag(QStringLiteral("is_primary")); }
    TextField* field(const QString& key) const { return fieldSet()->field(key); }

    // Opens the form; Accepted after a save.
    static QCoro::Task<int> open(QString landlordId, std::optional<QVariantMap> existingRecord, QWidget* context);

private:
    void showMethodFields();

    std::optional<QString> _recordId;
};

namespace LandlordPayoutDialogs {
// "Add New Details" or "Modify Existing", then the form or the picker.
QCoro::Task<void> _showPaymentDetailsActionDialog(QString landlordId, QWidget* context);
QCoro::Task<void> _showModifyPaymentDetailsPickerDialog(QString landlordId, QWidget* context);
// Asks, then deletes through the controller.
QCoro::Task<void> confirmDelete(QString landlordId, QVariantMap record);
}
