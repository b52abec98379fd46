#pragma once

#include "deposits/screens/deposits_choice_page.h"

#include <qcoro/qcorotask.h>

class DepositTransactionsController;
class QComboBox;
class QToolButton;

// The movements on tenants' deposits: the desk's choice register over the
// transaction type, with the download after "Reset" and the export.
class DepositTransactionsScreen : public DepositsChoicePage {
    Q_OBJECT
public:
    explicit DepositTransactionsScreen(QWidget* parent = nullptr);

    DepositTransactionsController* controller() const;
    QComboBox* typeBox() const;
    QToolButton* downloadButton() const { return _download; }

    static QList<ColumnTableModel<QJsonObject>::Column> columns();
    // The details route of a row.
    static QString detailsRoute(const QJsonObject& row);

    // "Export Deposit Transactions": the format, then the file.
    QCoro::Task<void> openExport();

private:
    QToolButton* _download;
};
