#pragma once

#include "foundation/money/money.h"

#include <QFrame>
#include <QJsonObject>
#include <QString>
#include <optional>

class DotSpinner;
class PlainLabel;
class QComboBox;

// The pieces the expense forms share: a pick-list with its loading spinner,
// the payment method drop-down, and the balance box of a chosen source.
namespace ExpenseFormParts {
// The pick-list with a small spinner at its end (shown while its rows load).
QWidget* pickRow(QComboBox* box, DotSpinner** spinner);
// "Please select payment method" (no method), "Bank" and "Cash".
QComboBox* methodBox(const QString& objectName);
// An account row's balance: its `current_balance`, else (when
// `availableToo`) its `available_balance`; a number, or a text read as one;
// none when neither reads.
std::optional<Money> balanceOf(const QJsonObject& account, bool availableToo);
// "account_name" (else "name", else "Account"), " - ", "account_number".
QString accountLabel(const QJsonObject& account);
}

// A source's balance beside the amount typed: its label and balance on one
// line, tinted blue, or red with an orange warning line under it once the
// amount is greater than the balance.
class ExpenseBalanceBox : public QFrame {
    Q_OBJECT
public:
    explicit ExpenseBalanceBox(const QString& objectName, QWidget* parent = nullptr);
    // `warning` empty: the amount is covered (blue); else red with the warning.
    void setState(const QString& label, const QString& balance, const QString& warning);
    PlainLabel* labelText() const { return _label; }
    PlainLabel* balanceText() const { return _balance; }
    PlainLabel* warningText() const { return _warning; }
    bool isShort() const { return _short; }

private:
    PlainLabel* _label;
    PlainLabel* _balance;
    QWidget* _warningRow;
    PlainLabel* _warning;
    bool _short = false;
};
