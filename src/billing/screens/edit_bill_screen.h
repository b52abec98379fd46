#pragma once

#include "billing/models/billing_records.h"

#include <QDate>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class AmountField;
class BillingController;
class DateTextField;
class FormDialog;
class QComboBox;
class QWidget;
class TextField;

// The form that changes a bill's amount, type, status, due date and
// description. A page below the desktop width class, a box of at most 560
// from it up. Each pick-list starts at the stored value, so a bill saved
// untouched is sent back exactly as it was.
class EditBillScreen {
public:
    EditBillScreen(BillingController* controller, const Billing& bill, QWidget* context, bool isFullScreen);

    // The choices offered: the fixed list plus the bill's own value when it is not in it.
    static QStringList typeChoices(const Billing& bill);
    static QStringList statusChoices(const Billing& bill);
    // What each pick-list starts at.
    static QString initialType(const Billing& bill);
    static QString initialStatus(const Billing& bill);
    // "partially_paid" reads PARTIALLY PAID.
    static QString choiceLabel(const QString& value);

    FormDialog* dialog() const { return _dialog; }
    AmountField* amountField() const { return _amount; }
    QComboBox* typeBox() const { return _type; }
    QComboBox* statusBox() const { return _status; }
    DateTextField* dueDateField() const { return _due; }
    TextField* descriptionField() const { return _description; }
    // The body "Save Changes" sends.
    QJsonObject body() const;

    // Shows the form as a layer of the window of `context`; true only after a successful save.
    static QCoro::Task<bool> open(QWidget* context, BillingController* controller, Billing bill, bool isFullScreen);

private:
    void syncBusy(bool busy);

    QPointer<BillingController> _c;
    QString _billId;
    FormDialog* _dialog;
    AmountField* _amount;
    QComboBox* _type;
    QComboBox* _status;
    DateTextField* _due;
    TextField* _description;
};
