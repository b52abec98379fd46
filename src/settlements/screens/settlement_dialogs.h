#pragma once

#include "foundation/money/money.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BankAccountPickers;
class CashApiService;
class FormDialog;
class LandlordSettlementsController;
class PlainLabel;
class QComboBox;
class TextField;

// The approve dialog: "Approve settlement #<id>?" with optional notes.
namespace SettlementApproveDialog {
FormDialog* make(LandlordSettlementsController* controller, qint64 settlementId, QWidget* context);
// Opens it; after an approval the success dialog. Completes when it has closed.
QCoro::Task<void> open(QWidget* context, LandlordSettlementsController* controller, qint64 settlementId);
}

// The payout of one approved settlement, by bank from a chosen account or in
// cash, with the chosen source's balance beside the net payable. A cash
// payout is checked against a balance that is known: while it loads the
// payout waits, and an unknown balance refuses it.
class SettlementPayoutForm : public QObject {
    Q_OBJECT
public:
    // The form inside `dialog` for the settlement `row`.
    SettlementPayoutForm(FormDialog* dialog, LandlordSettlementsController* controller, QJsonObject row);

    static FormDialog* make(LandlordSettlementsController* controller, const QJsonObject& row, QWidget* context);
    // Opens it; after a payout the success dialog. Completes when it has closed.
    static QCoro::Task<void> open(QWidget* context, LandlordSettlementsController* controller, QJsonObject row);

    QComboBox* methodBox() const { return _method; }
    BankAccountPickers* pickers() const { return _pickers; }
    TextField* notesField() const { return _notes; }
    PlainLabel* balanceLine() const { return _balance; }
    PlainLabel* verdictLine() const { return _verdict; }
    QWidget* cashBox() const { return _cashBox; }
    PlainLabel* cashValue() const { return _cashValue; }
    PlainLabel* cashLine() const { return _cashLine; }
    QWidget* cashSpinner() const { return _cashSpinner; }

    // "bank", "cash" or empty.
    QString method() const { return _chosenMethod; }
    Money netPayable() const { return _net; }
    // The chosen account's balance: current, else available, else balance; 0 when none.
    Money accountBalance() const;
    static Money accountBalanceOf(const std::optional<QJsonObject>& account);
    bool cashLoading() const { return _cashLoading; }
    std::optional<Money> cashBalance() const { return _cash; }
    // The first check that fails, in the order they run; empty when all pass.
    QString failedCheck() const;

    // Choosing a method clears the bank and the account; "cash" reads the balance again.
    void chooseMethod(const QString& method);

private:
    void sync();
    void loadCash();

    QPointer<FormDialog> _dialog;
    QPointer<LandlordSettlementsController> _c;
    QJsonObject _row;
    Money _net;
    QString _chosenMethod;
    QComboBox* _method;
    BankAccountPickers* _pickers;
    QWidget* _bankRow;
    QWidget* _bankSpinner;
    QWidget* _accountSpinner;
    QWidget* _bankField;
    QWidget* _accountField;
    PlainLabel* _balance;
    PlainLabel* _verdict;
    QWidget* _cashBox;
    PlainLabel* _cashValue;
    PlainLabel* _cashLine;
    QWidget* _cashSpinner;
    TextField* _notes;
    CashApiService* _cashApi;
    bool _cashLoading = false;
    std::optional<Money> _cash = Money();
    quint64 _cashRequest = 0;
};
