#pragma once

#include "records/tenants/vacate_input.h"
#include "ui/list/scrolled_detail_page.h"
#include "ui/forms/form_dialog.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DepositsLedgerController;
class TextField;

// The review of a pending refund request: the requested amount, the amount
// to approve and the decision notes, then "Approve" or "Reject". While the
// review runs both are off and the layer keeps Esc and outside clicks out;
// a failure keeps the dialog and its entries.
class RefundReviewDialog : public FormDialog {
    Q_OBJECT
public:
    RefundReviewDialog(DepositsLedgerController* controller, QJsonObject request, const QWidget* context);

    TextField* amountField() const { return _amount; }
    TextField* notesField() const { return _notes; }
    QPushButton* approveButton() const { return _approve; }
    QPushButton* rejectButton() const { return _reject; }
    QPushButton* dialogCancelButton() const { return _cancelButton; }
    // "approved" or "rejected": what the last press asked for.
    const QString& decision() const { return _decision; }

    // The decision once the review went through; none when left.
    static QCoro::Task<std::optional<QString>> ask(DepositsLedgerController* controller, QJsonObject request, QWidget* context);

private:
    void press(const QString& decision);

    QPointer<DepositsLedgerController> _c;
    QString _id;
    QString _decision;
    TextField* _amount;
    TextField* _notes;
    QPushButton* _cancelButton;
    QPushButton* _approve;
    QPushButton* _reject;
};

// One refund request of the agent's desk: its header and the request,
// tenant and lease cards, and the actions its status allows (review when
// pending, the payout through the vacate dialog when approved). It shows and
// acts on the request only while it is the route's.
class AgentRefundRequestDetailsScreen : public ScrolledDetailPage {
    Q_OBJECT
public:
    explicit AgentRefundRequestDetailsScreen(QString refundRequestId, QWidget* parent = nullptr);

    // The route's request, when it is the one shown.
    std::optional<QJsonObject> request() const;

    // The drawer's actions for a status ("review", "process" or none).
    static QStringList actionsFor(const QString& status);
    // What the payout opens the vacate dialog with.
    static VacateInput payoutInput(const QJsonObject& request);

    QCoro::Task<void> reload() override;
    QCoro::Task<void> openActions() override;
    // The drawer's actions, each on the request of that moment.
    QCoro::Task<void> review();
    QCoro::Task<void> processRefund();

protected:
    std::optional<QString> recordTitle() const override;
    void fill(QVBoxLayout* col, bool wide) override;

private:
    QString _id;
    QPointer<DepositsLedgerController> _c;
};
