#pragma once

#include "foundation/controller/register_controller.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class DepositsLedgerApiService;

// The refund requests list's filters: the text (sent with the next request,
// as typed) and one of the four statuses.
struct RefundRequestQuery {
    QString search;
    std::optional<QString> status;
    bool operator==(const RefundRequestQuery&) const = default;
};
using RefundRequestList = PagedList<QJsonObject, RefundRequestQuery>;

// The agent's refund requests, page by page, with a status filter and a
// search text; registered by its page and kept between visits.
class DepositRefundRequestsController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(QList<QJsonObject> refundRequests READ refundRequests NOTIFY refundRequestsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY pagingChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagingChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pagingChanged)
    Q_PROPERTY(int totalRecords READ totalRecords NOTIFY pagingChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY pagingChanged)
    Q_PROPERTY(QString selectedStatus READ selectedStatusText NOTIFY filtersChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY filtersChanged)
public:
    static constexpr int kPageSize = 5;

    DepositRefundRequestsController();
    ~DepositRefundRequestsController() override;

    // Page 1 at five rows, no filters (not awaited).
    void onInit() override;

    RefundRequestList* list() const { return _list; }
    const QList<QJsonObject>& refundRequests() const { return _list->rows(); }
    bool isLoading() const;
    int currentPage() const;
    int totalPages() const;
    int totalRecords() const;
    int pageSize() const;
    const std::optional<QString>& selectedStatus() const { return _list->query().status; }
    const QString& searchQuery() const { return _list->searchText(); }
    // The four statuses in the order pending, approved, rejected, paid.
    static const QList<ChoiceOption>& statusOptions();
    // A status is chosen or a search text is kept.
    bool hasActiveFilters() const { return selectedStatus().has_value() || !searchQuery().isEmpty(); }

    // A fresh page 1 with the status and the text in force.
    QCoro::Task<void> fetchRefundRequests();
    QCoro::Task<void> loadMoreRefundRequests();
    // Within 1 ... totalPages only.
    void goToPage(int page);
    void changePageSize(int size);
    // The text goes out with the next request; nothing is fetched now.
    void setSearchQuery(QString text);
    // Chooses a status (none: all) and loads page 1.
    QCoro::Task<void> selectStatus(std::optional<QString> status);
    QCoro::Task<void> applyFilters();
    // No status, no text, page 1.
    QCoro::Task<void> clearFilters();
    // The page opens again: the page shown, with the filters kept.
    QCoro::Task<void> reenter();
    // Sign-out.
    void clear();

Q_SIGNALS:
    void refundRequestsChanged();
    void pagingChanged();
    void filtersChanged();

private:
    QString selectedStatusText() const { return selectedStatus().value_or(QString()); }

    RefundRequestList* _list;
};
