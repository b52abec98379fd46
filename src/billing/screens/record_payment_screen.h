#pragma once

#include "foundation/money/money.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class LookupsApiService;
class AmountField;
class BankAccountPickers;
class BillingController;
class DateTextField;
class FormDialog;
class FormField;
class PlainLabel;
class QComboBox;
class QWidget;
class TextField;

// The form that records a payment against one bill: its outstanding balance,
// the method (cash, or a bank and one of its accounts), the day, the amount
// ("max" fills in the balance), a reference and notes. A page on mobile
// widths, a box otherwise. It reads only the bill whose id is `billId`; until
// that bill is here its balance counts as 0 (every amount is confirmed).
// Cancel and the close button work while the payment is being recorded: the
// payment still goes through, without the notice or the bill's new fetch.
class RecordPaymentScreen {
public:
    RecordPaymentScreen(BillingController* controller, LookupsApiService* lookups, QString billId,
                        QWidget* context, bool isFullScreen);

    static bool isBankPaymentMethod(const QString& method);

    FormDialog* dialog() const { return _dialog; }
    PlainLabel* balanceLabel() const { return _balance; }
    QComboBox* methodBox() const { return _method; }
    BankAccountPickers* pickers() const { return _pickers; }
    DateTextField* dateField() const { return _date; }
    AmountField* amountField() const { return _amount; }
    TextField* referenceField() const { return _reference; }
    TextField* notesField() const { return _notes; }
    // The balance of the bill of `billId`; none until that bill is held.
    std::optional<Money> outstanding() const;
    QJsonObject body(const Money& amount) const;
    void chooseMethod(const QString& value);

    // Shows the form as a layer of the window of `context`. After a recorded
    // payment: "Payment recorded successfully", then the bill is fetched again.
    static QCoro::Task<void> open(QWidget* context, BillingController* controller, QString billId, bool isFullScreen);

private:
    void syncBill();
    void syncBanks();
    QCoro::Task<bool> submit();

    QPointer<BillingController> _c;
    QString _billId;
    QString _paymentMethod = QStringLiteral("cash");
    FormDialog* _dialog;
    PlainLabel* _balance;
    QComboBox* _method;
    BankAccountPickers* _pickers;
    FormField* _bankField;
    FormField* _accountField;
    QWidget* _bankRing;
    QWidget* _accountRing;
    DateTextField* _date;
    AmountField* _amount;
    TextField* _reference;
    TextField* _notes;
};
