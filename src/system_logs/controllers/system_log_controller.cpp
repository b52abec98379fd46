#include "system_logs/controllers/system_log_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/request_scope.h"
#include "foundation/log.h"
#include "system_logs/api/system_log_api_service.h"

#include <QPointer>
#include <QSet>
#include <qcoro/qcorosignal.h>

using systemlog::Pagination;
using systemlog::SystemLog;

SystemLogController::SystemLogController()
    : _api(Registry::instance().put(new SystemLogApiService(HttpHelper(HttpHelper::defaultBaseUrl()))))
{
    // Fetches still running when the controller is disposed are aborted with it.
    _api->http().setScope(new RequestScope(this));
}

void SystemLogController::onInit()
{
    fireAndForget(fetchSystemLogs(), QStringLiteral("SystemLogController"));
    fireAndForget(fetchEntityTypes(), QStringLiteral("SystemLogController"));
}

void SystemLogController::setLoading(bool v)
{
    if (_loading != v) {
        _loading = v;
        Q_EMIT isLoadingChanged(v);
    }
}

void SystemLogController::setLogs(QList<SystemLog> logs)
{
    if (_logs != logs) {
        _logs = std::move(logs);
        Q_EMIT logsChanged();
    }
}

void SystemLogController::setPagination(std::optional<Pagination> p)
{
    if (_pagination != p) {
        _pagination = p;
        Q_EMIT paginationChanged();
    }
}

QCoro::Task<void> SystemLogController::fetchSystemLogs(int page, std::optional<int> limit, bool append)
{
    const Fetch fetch{page, limit.value_or(_pageSize), append};
    if (_loading) {
        if (append)
            co_return;
        // The running answer is stale; this one runs when it ends.
        _latest.begin();
        _pending = fetch;
        co_return;
    }
    co_await runFetches(fetch);
}

QCoro::Task<void> SystemLogController::runFetches(Fetch next)
{
    QPointer<SystemLogController> self(this);
    setLoading(true);
    std::exception_ptr dialogFailure;
    for (;;) {
        const LatestRequest::Ticket ticket = _latest.begin();
        std::exception_ptr failure;
        std::optional<QString> refused;
        try {
            // Arguments as named locals: GCC 12 mishandles temporaries of a
            // conditional expression inside a co_await.
            std::optional<QString> username;
            if (!_username.isEmpty())
                username = _username;
            const std::optional<QString> start = _startDate, end = _endDate, type = _entityType;
            const systemlog::SystemLogResponse reply =
                co_await _api->getSystemLogs(next.page, username, start, end, type);
            if (!self)
                co_return;
            if (ticket.isCurrent()) {
                if (!reply.success) {
                    refused = reply.message.isEmpty() ? QStringLiteral("Failed to fetch system logs.") : reply.message;
                } else if (!reply.data) {
                    if (!next.append)
                        setLogs({});
                    setPagination(std::nullopt);
                } else {
                    if (next.append) {
                        QSet<qint64> shown;
                        for (const SystemLog& l : _logs)
                            shown.insert(l.id);
                        QList<SystemLog> merged = _logs;
                        for (const SystemLog& l : reply.data->data)
                            if (!shown.contains(l.id))
                                merged.append(l);
                        setLogs(std::move(merged));
                    } else {
                        setLogs(reply.data->data);
                    }
                    setPagination(reply.data->pagination);
                    _pageSize = next.limit;
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        const bool current = ticket.isCurrent();
        if (current && (refused || (failure && !isRequestAborted(failure)))) {
            try {
                if (refused)
                    co_await ErrorUtils::showError(std::make_exception_ptr(AppException(*refused)),
                                                   QStringLiteral("Failed to fetch system logs."));
                else
                    co_await ErrorUtils::showError(failure, QStringLiteral("An unexpected error occurred. Please try again."));
            } catch (...) {
                dialogFailure = std::current_exception();
            }
            if (!self)
                co_return;
        }
        if (dialogFailure || !_pending)
            break;
        next = *_pending;
        _pending.reset();
    }
    _pending.reset();
    setLoading(false);
    if (dialogFailure)
        std::rethrow_exception(dialogFailure);
}

QCoro::Task<void> SystemLogController::fetchEntityTypes()
{
    QPointer<SystemLogController> self(this);
    std::exception_ptr failure;
    QStringList types;
    try {
        types = co_await _api->getDistinctEntityTypes();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        logLine(QStringLiteral("Error fetching entity types: ") + describeFailure(failure));
        co_return;
    }
    if (_entityTypes != types) {
        _entityTypes = types;
        Q_EMIT entityTypesChanged();
    }
}

void SystemLogController::startFirstPage()
{
    fireAndForget(fetchSystemLogs(1, _pageSize, false), QStringLiteral("SystemLogController"));
}

void SystemLogController::setUsernameFilter(const QString& text)
{
    _username = text;
    Q_EMIT filtersChanged();
    resetPagination();
    startFirstPage();
}

void SystemLogController::clearUsernameFilter()
{
    _username.clear();
    Q_EMIT filtersChanged();
    startFirstPage();
}

void SystemLogController::setDateFilter(std::optional<QString> start, std::optional<QString> end)
{
    _startDate = std::move(start);
    _endDate = std::move(end);
    Q_EMIT filtersChanged();
    resetPagination();
    startFirstPage();
}

void SystemLogController::storeEntityTypeFilter(std::optional<QString> type)
{
    _entityType = std::move(type);
    Q_EMIT filtersChanged();
}

void SystemLogController::setEntityTypeFilter(std::optional<QString> type)
{
    storeEntityTypeFilter(std::move(type));
    resetPagination();
    startFirstPage();
}

void SystemLogController::resetPagination()
{
    setLogs({});
    setPagination(std::nullopt);
}

QCoro::Task<void> SystemLogController::refreshLogs()
{
    QPointer<SystemLogController> self(this);
    _pageSize = defaultPageSize;
    resetPagination();
    co_await fetchSystemLogs(1, defaultPageSize, false);
    // Folded into a running fetch: done when the fetches end.
    while (self && self->_loading)
        co_await qCoro(self.data(), &SystemLogController::isLoadingChanged);
}

void SystemLogController::goToPage(int page)
{
    if (!_pagination || page < 1 || page > _pagination->totalPages)
        return;
    fireAndForget(fetchSystemLogs(page, std::nullopt, false), QStringLiteral("SystemLogController"));
}

void SystemLogController::loadNextPage(bool append)
{
    if (!_pagination || _pagination->page >= _pagination->totalPages || _loading)
        return;
    fireAndForget(fetchSystemLogs(int(_pagination->page) + 1, std::nullopt, append), QStringLiteral("SystemLogController"));
}

void SystemLogController::loadPreviousPage()
{
    if (!_pagination || _pagination->page <= 1)
        return;
    fireAndForget(fetchSystemLogs(int(_pagination->page) - 1, std::nullopt, false), QStringLiteral("SystemLogController"));
}

void SystemLogController::clear()
{
    _latest.invalidate();
    _pending.reset();
    setLogs({});
    setPagination(std::nullopt);
    _username.clear();
    _startDate.reset();
    _endDate.reset();
    _entityType.reset();
    _pageSize = defaultPageSize;
    Q_EMIT filtersChanged();
    if (!_entityTypes.isEmpty()) {
        _entityTypes.clear();
        Q_EMIT entityTypesChanged();
    }
}
