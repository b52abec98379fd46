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

// The agency's banks: the list kit bound to the controller's banks, the
// create and edit dialog, the status toggle and the delete confirmation.
class BanksSection : public QWidget {
    Q_OBJECT
public:
    using BanksModel = ColumnTableModel<Bank>;
    // "Active" / "Inactive" (not translated).
    static QString _buildStatusChip(bool active);
    // Create (no bank) or edit (the bank).
    static FormDialog* makeBankDialog(BankingController* controller, std::optional<Bank> bank, QWidget* context);

    explicit BanksSection(BankingController* controller, QWidget* parent = nullptr);
    ListPageScaffold* page() const { return _page; }
    BanksModel* model() const { return _model; }
    QCoro::Task<void> openBankDialog(std::optional<Bank> bank);
    QCoro::Task<void> confirmDelete(Bank bank);

private:
    QPointer<BankingController> _controller;
    BanksModel* _model;
    ListPageScaffold* _page;
};
