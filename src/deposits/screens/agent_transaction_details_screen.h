#pragma once

#include "ui/list/scrolled_detail_page.h"

#include <QJsonObject>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class DepositsLedgerController;

// One movement on a tenant's deposit: the header with its number, type chip,
// amount and balance after, the transaction and tenant cards, and a drawer of
// two actions that are not available yet. It shows the transaction only
// while it is the route's.
class AgentTransactionDetailsScreen : public ScrolledDetailPage {
    Q_OBJECT
public:
    explicit AgentTransactionDetailsScreen(QString transactionId, QWidget* parent = nullptr);

    // The route's transaction, when it is the one shown.
    std::optional<QJsonObject> transaction() const;

    // "Transaction #" and the id, or "N/A" without one.
    static QString titleFor(const QJsonObject& transaction);

    QCoro::Task<void> reload() override;
    QCoro::Task<void> openActions() override;

protected:
    std::optional<QString> recordTitle() const override;
    void fill(QVBoxLayout* col, bool wide) override;

private:
    QString _id;
    QPointer<DepositsLedgerController> _c;
};
