/*
 * Holds the audit trail's entries and entity types for the viewer and loads them through the API
 * service. The constructor binds a fetch function to a PagedList, which from then on decides when
 * a page is asked for and how its rows join those held. The entity types go their own way: they
 * are fetched once per call, compared with the held ones and announced by a signal.
 */
#include "system_logs/controllers/system_log_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/http/request_scope.h"
#include "foundation/log.h"
#include "system_logs/api/system_log_api_service.h"

#include <QPointer>
#include <QSet>

using systemlog::SystemLog;

namespace {
const QString kTag = QStringLiteral("SystemLogController");

SystemLogList::Options listOptions()
{
    SystemLogList::Options o;
    o.pageSize = SystemLogController::defaultPageSize;
    o.tag = kTag;
    o.emptyOnNewQuery = true;
    o.texts.logText = QStringLiteral("System log fetch failed: ");
    o.texts.fallback = QStringLiteral("An unexpected error occurred. Please try again.");
    o.texts.keepRows = true;
    o.texts.awaitError = true;
    // A page that moved under the list repeats entries: each shows once.
    o.appendRows = [](QList<SystemLog>& held, const QList<SystemLog>& page) {
        // With ids 9, 8, 7, 6, 5 held and a page of 6, 5, 4, 3, 2, only 4, 3 and 2 are appended.
        QSet<qint64> shown;
        for (const SystemLog& l : held)
            shown.insert(l.id);
        for (const SystemLog& l : page)
            if (!shown.contains(l.id))
                held.append(l);
    };
    return o;
}
}

SystemLogController::SystemLogController()
    : _api(Registry::instance().put(new SystemLogApiService(HttpHelper(HttpHelper::defaultBaseUrl()))))
{
    // Fetches still running when the controller is disposed are aborted with it.
    _api->http().setScope(new RequestScope(this));
    // The closure takes the service pointer alone, so it does not reach through the controller.
    SystemLogApiService* api = _api;
    SystemLogList::Fetch fetch = [api](SystemLogQuery q, int page, int) -> QCoro::Task<FetchedPage<SystemLog>> {
        std::optional<QString> username;
        if (!q.search.isEmpty())
            username = q.search;
        const systemlog::SystemLogResponse reply =
            co_await api->getSystemLogs(page, username, q.startDate, q.endDate, q.entityType);
        // A refused reply is turned into an exception, so the list handles it like a failed
        // request; the server's own message wins over the fixed text.
        if (!reply.success)
            throw AppException(reply.message.isEmpty() ? QStringLiteral("Failed to fetch system logs.") : reply.message);
        FetchedPage<SystemLog> out;
        // A successful reply without data counts as an empty page with default totals.
        out.totals = PageTotals{};
        if (reply.data) {
            out.rows = reply.data->data;
            const systemlog::Pagination& p = reply.data->pagination;
            out.totals = PageTotals{int(p.page), int(p.total), int(p.totalPages)};
        }
        co_return out;
    };
    _logs = new SystemLogList(listOptions(), fetch, this);
}

void SystemLogController::onInit()
{
    // Neither fetch waits for the other, so rows and entity types may arrive in either order.
    fireAndForget(_logs->refresh(), kTag);
    fireAndForget(fetchEntityTypes(), kTag);
}

QCoro::Task<void> SystemLogController::fetchEntityTypes()
{
    // The controller may be destroyed while the request is awaited. Success and failure both pass
    // the check on this guard before a member is touched.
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
        // A failed fetch is only logged, and the types already held stay on offer.
        logLine(QStringLiteral("Error fetching entity types: ") + describeFailure(failure));
        co_return;
    }
    // An unchanged list raises no signal, which spares the listeners a needless rebuild.
    if (_entityTypes != types) {
        _entityTypes = types;
        Q_EMIT entityTypesChanged();
    }
}

void SystemLogController::clear()
{
    _logs->reset();
    if (!_entityTypes.isEmpty()) {
        _entityTypes.clear();
        Q_EMIT entityTypesChanged();
    }
}
