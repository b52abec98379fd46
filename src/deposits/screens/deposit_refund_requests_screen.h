#pragma once

#include "deposits/screens/deposits_choice_page.h"

class DepositRefundRequestsController;
class QComboBox;

// The agent's refund requests: the desk's choice register over the status,
// drawn as a chip in the table.
class DepositRefundRequestsScreen : public DepositsChoicePage {
    Q_OBJECT
public:
    explicit DepositRefundRequestsScreen(QWidget* parent = nullptr);

    DepositRefundRequestsController* controller() const;
    QComboBox* statusBox() const;

    static QList<ColumnTableModel<QJsonObject>::Column> columns();
    // The details route of a row.
    static QString detailsRoute(const QJsonObject& row);
};
