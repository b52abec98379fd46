#pragma once

#include "foundation/controller/register_controller.h"
#include "foundation/list/choice_register.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The agent's refund requests, page by page, with a status filter and a
// search text; registered by its page and kept between visits.
class DepositRefundRequestsController : public ChoiceRegister {
    Q_OBJECT
    Q_PROPERTY(QString selectedStatus READ selectedStatusText NOTIFY filtersChanged)
public:
    static constexpr int kPageSize = 5;

    DepositRefundRequestsController();

    const std::optional<QString>& selectedStatus() const { return selectedChoice(); }
    // The four statuses in the order pending, approved, rejected, paid.
    static const QList<ChoiceOption>& statusOptions();

    QCoro::Task<void> fetchRefundRequests() { return refresh(); }
    QCoro::Task<void> loadMoreRefundRequests() { return loadMore(); }
    // Chooses a status (none: all) and loads page 1.
    QCoro::Task<void> selectStatus(std::optional<QString> status) { return choose(std::move(status)); }

private:
    QString selectedStatusText() const { return selectedStatus().value_or(QString()); }
};
