#pragma once

#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "system_logs/models/system_log.h"

#include <QObject>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class SystemLogApiService;

// What the system log is fetched with: the user search (empty: none) and the
// date range and entity type filters (none: not sent).
struct SystemLogQuery {
    QString search{};
    std::optional<QString> startDate{}, endDate{}, entityType{};
    bool operator==(const SystemLogQuery&) const = default;
};
using SystemLogList = PagedList<systemlog::SystemLog, SystemLogQuery>;

// The system log viewer's state: the entries as one PagedList (five a page,
// appended pages skip entries already shown, a failed fetch keeps what is
// shown and its dialog holds the list busy until closed; a new search,
// filter or refresh empties the list first) and the entity types offered.
class SystemLogController : public QObject, public Lifecycle {
    Q_OBJECT
public:
    static constexpr int defaultPageSize = 5;

    // Makes and registers its own API service (the registered one when present).
    SystemLogController();

    // Page 1 and the entity types, not awaited.
    void onInit() override;

    SystemLogList* logs() const { return _logs; }
    const QStringList& entityTypes() const { return _entityTypes; }
    QCoro::Task<void> fetchEntityTypes();
    // Sign-out: entries, paging, filters and entity types; answers in flight dropped.
    void clear();

Q_SIGNALS:
    void entityTypesChanged();

private:
    SystemLogApiService* _api;
    SystemLogList* _logs;
    QStringList _entityTypes;
};
