#pragma once

#include "foundation/list/latest_request.h"
#include "foundation/registry.h"
#include "system_logs/models/system_log.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class SystemLogApiService;

// The system log viewer's state: the entries shown, the server's paging, the
// filters and the entity types offered. Pages either replace the entries or
// are appended to them (duplicates dropped by id). A filter, refresh or page
// change while a fetch runs is fetched once that fetch ends, and the running
// fetch's answer is dropped.
class SystemLogController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    static constexpr int defaultPageSize = 5;

    // Makes and registers its own API service (the registered one when present).
    SystemLogController();

    // Page 1 and the entity types, not awaited.
    void onInit() override;

    const QList<systemlog::SystemLog>& logs() const { return _logs; }
    const std::optional<systemlog::Pagination>& pagination() const { return _pagination; }
    bool isLoading() const { return _loading; }
    const QStringList& entityTypes() const { return _entityTypes; }
    const QString& usernameFilter() const { return _username; }
    const std::optional<QString>& startDateFilter() const { return _startDate; }
    const std::optional<QString>& endDateFilter() const { return _endDate; }
    const std::optional<QString>& entityTypeFilter() const { return _entityType; }
    int pageSize() const { return _pageSize; }
    bool hasActiveFilters() const { return _startDate.has_value() || _entityType.has_value(); }

    // One page. An append asked for while a fetch runs does nothing; any
    // other fetch then runs once the running one ends, with the filters in
    // force then.
    QCoro::Task<void> fetchSystemLogs(int page = 1, std::optional<int> limit = std::nullopt, bool append = false);
    QCoro::Task<void> fetchEntityTypes();

    // Each empties the list and fetches page 1.
    void setUsernameFilter(const QString& text);
    void setDateFilter(std::optional<QString> start, std::optional<QString> end);
    void setEntityTypeFilter(std::optional<QString> type);
    // The search emptied: page 1 without a search; the shown entries stay
    // until the answer replaces them.
    void clearUsernameFilter();
    // Only stores it (the filter sheet's "Clear all" fetches once, after).
    void storeEntityTypeFilter(std::optional<QString> type);

    void resetPagination();
    // Page 1 with the same filters; completes when that fetch has completed.
    QCoro::Task<void> refreshLogs();
    void goToPage(int page);
    void loadNextPage(bool append = true);
    void loadPreviousPage();

    // Sign-out: entries, paging, filters and entity types; answers in flight dropped.
    void clear();

Q_SIGNALS:
    void logsChanged();
    void paginationChanged();
    void isLoadingChanged(bool);
    void entityTypesChanged();
    void filtersChanged();

private:
    struct Fetch {
        int page = 1;
        int limit = defaultPageSize;
        bool append = false;
    };
    QCoro::Task<void> runFetches(Fetch first);
    void setLoading(bool v);
    void setLogs(QList<systemlog::SystemLog> logs);
    void setPagination(std::optional<systemlog::Pagination> p);
    void startFirstPage();

    SystemLogApiService* _api;
    LatestRequest _latest;
    std::optional<Fetch> _pending;
    QList<systemlog::SystemLog> _logs;
    std::optional<systemlog::Pagination> _pagination;
    bool _loading = false;
    QStringList _entityTypes;
    QString _username;
    std::optional<QString> _startDate, _endDate, _entityType;
    int _pageSize = defaultPageSize;
};
