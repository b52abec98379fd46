#pragma once

#include "foundation/controller/register_controller.h"
#include "foundation/http/http_types.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class ExportFlow;
struct ExportSpec;

// The transactions list's filters: the text (sent with the next request, as
// typed) and one of the transaction types.
struct DepositTransactionQuery {
    QString search;
    std::optional<QString> transactionType;
    bool operator==(const DepositTransactionQuery&) const = default;
};
using DepositTransactionList = PagedList<QJsonObject, DepositTransactionQuery>;

// The movements on tenants' deposits, page by page, with a type filter, a
// search text and the list as a file; registered by its page and kept
// between visits.
class DepositTransactionsController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(QList<QJsonObject> transactions READ transactions NOTIFY transactionsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY pagingChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagingChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pagingChanged)
    Q_PROPERTY(int totalRecords READ totalRecords NOTIFY pagingChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY pagingChanged)
    Q_PROPERTY(QString selectedTransactionType READ selectedTypeText NOTIFY filtersChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY filtersChanged)
public:
    static constexpr int kPageSize = 5;
    // The export asks for every matching row at once.
    static constexpr const char* kExportLimit = "100000";

    DepositTransactionsController();
    ~DepositTransactionsController() override;

    // Page 1 at five rows, no filters (not awaited).
    void onInit() override;

    DepositTransactionList* list() const { return _list; }
    ExportFlow* exportFlow() const { return _export; }
    const QList<QJsonObject>& transactions() const { return _list->rows(); }
    bool isLoading() const;
    int currentPage() const;
    int totalPages() const;
    int totalRecords() const;
    int pageSize() const;
    const std::optional<QString>& selectedTransactionType() const { return _list->query().transactionType; }
    const QString& searchQuery() const { return _list->searchText(); }
    // The four types in the order charge, credit, refund, adjustment.
    static const QList<ChoiceOption>& typeOptions();
    // A type is chosen or a search text is kept.
    bool hasActiveFilters() const { return selectedTransactionType().has_value() || !searchQuery().isEmpty(); }

    // A fresh page 1 with the type and the text in force.
    QCoro::Task<void> fetchTransactions();
    QCoro::Task<void> loadMoreTransactions();
    // Within 1 ... totalPages only.
    void goToPage(int page);
    void changePageSize(int size);
    // The text goes out with the next request; nothing is fetched now.
    void setSearchQuery(QString text);
    // Chooses a type (none: all) and loads page 1.
    QCoro::Task<void> selectTransactionType(std::optional<QString> type);
    QCoro::Task<void> applyFilters();
    // No type, no text, page 1.
    QCoro::Task<void> clearFilters();
    // The page opens again: the page shown, with the filters kept.
    QCoro::Task<void> reenter();

    // Every row the filters match as a file in `format` ("excel", "pdf",
    // "csv"); true when it was saved. A second call while one runs sends nothing.
    QCoro::Task<bool> exportTransactions(QString format);
    // The filters as a list page and the export send them, after page and limit.
    static QueryParams filterQuery(const DepositTransactionQuery& q);
    static ExportSpec exportSpec();

    // Sign-out.
    void clear();

Q_SIGNALS:
    void transactionsChanged();
    void pagingChanged();
    void filtersChanged();

private:
    QString selectedTypeText() const { return selectedTransactionType().value_or(QString()); }

    DepositTransactionList* _list;
    ExportFlow* _export;
};
