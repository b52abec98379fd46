#pragma once

#include "banking/models/banking_records.h"
#include "ui/list/column_table_model.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BankingController;
class FormDialog;
class ListPageScaffold;
class QComboBox;
class QPushButton;

using BankAccountsModel = ColumnTableModel<BankAccount>;

// The agency's bank accounts, of all banks or of one, with the create and
// edit dialogs and the status toggle. Accounts are never deleted here.
class BankAccountsSection : public QWidget {
    Q_OBJECT
public:
    explicit BankAccountsSection(BankingController* controller, QWidget* parent = nullptr);

    ListPageScaffold* page() const { return _page; }
    BankAccountsModel* model() const { return _model; }
    QComboBox* bankFilter() const { return _bankFilter; }
    QPushButton* inactiveChip() const { return _inactive; }

    // The amount rule of the account dialogs: empty passes; not a number,
    // negative, or above 10^15 is refused with its message.
    static QString amountRule(const QString& text);
    // "500.0" for 500: at least one fractional digit.
    static QString plainNumber(double value);
    static FormDialog* makeCreateDialog(BankingController* controller, QWidget* context);
    static FormDialog* makeEditDialog(BankingController* controller, const BankAccount& account, QWidget* context);

private:
    void fillBankFilter();

    QPointer<BankingController> _controller;
    BankAccountsModel* _model;
    ListPageScaffold* _page;
    QComboBox* _bankFilter;
    QPushButton* _inactive;
};
