#pragma once

#include "banking/models/banking_records.h"
#include "ui/list/column_table_model.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BankingController;
class ListPageScaffold;
class QComboBox;
class QPushButton;

using BankAccountsModel = ColumnTableModel<BankAccount>;

// The agency's bank accounts, of all banks or of one, with the create and
// edit dialogs (BankAccountDialogs) and the status toggle. Accounts are never deleted here.
class BankAccountsSection : public QWidget {
    Q_OBJECT
public:
    explicit BankAccountsSection(BankingController* controller, QWidget* parent = nullptr);

    ListPageScaffold* page() const { return _page; }
    BankAccountsModel* model() const { return _model; }
    QComboBox* bankFilter() const { return _bankFilter; }
    QPushButton* inactiveChip() const { return _inactive; }

private:
    void fillBankFilter();

    QPointer<BankingController> _controller;
    BankAccountsModel* _model;
    ListPageScaffold* _page;
    QComboBox* _bankFilter;
    QPushButton* _inactive;
};
