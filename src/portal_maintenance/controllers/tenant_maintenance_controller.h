#pragma once

#include "foundation/list/detail_state.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "maintenance/api/maintenance_attachment_uploader.h"
#include "maintenance/models/maintenance_records.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class TenantApiService;

// The tenant's request list is asked for with its search text (empty: none)
// and its status and priority filters (none: not sent).
struct TenantMaintenanceQuery {
    QString search{};
    std::optional<QString> status{}, priority{};
    bool operator==(const TenantMaintenanceQuery&) const = default;
};
using TenantMaintenanceList = PagedList<MaintenanceListItem, TenantMaintenanceQuery>;

// Everything the tenant portal knows of the signed-in tenant's own
// maintenance requests: one page of them (five a page, no other size), the
// search text and the two filters, the request of the details page, the
// allocated properties and units of the form, and the uploads and creation
// of a request. Screens read it and call its operations; it alone calls
// TenantApiService and shows the outcome in the shared dialogs.
//
// Two row lists: `loadedRequests`, the rows the last page load brought, and
// the list's rows, the rows shown, which a search alone also fills.
// Loads and searches share one latest-request line: a search, filter choice
// or clear asked for while a load runs is loaded once after it, and only the
// newest request's answer, error and end of loading count. An unforced
// page load or page move while a load runs sends nothing.
class TenantMaintenanceController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY queryChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY queryChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY selectedMaintenanceChanged)

public:
    struct Option {
        QString value;
        QString label;
    };
    static constexpr int pageSize = 5;

    TenantMaintenanceController();
    ~TenantMaintenanceController() override;

    // The first page load, not awaited.
    void onInit() override;

    static const QList<Option>& statusOptions();
    static const QList<Option>& priorityOptions();

    // The request list: the rows shown and their paging.
    TenantMaintenanceList* requests() const { return _requests; }
    const QList<MaintenanceListItem>& loadedRequests() const { return _requests->listedRows(); }
    bool isSearching() const { return _isSearching; }
    const QString& searchQuery() const { return _requests->searchText(); }
    const std::optional<QString>& selectedStatus() const { return _requests->query().status; }
    const std::optional<QString>& selectedPriority() const { return _requests->query().priority; }
    // Stored at once; applyFilters loads with them.
    void setSelectedStatus(std::optional<QString> status);
    void setSelectedPriority(std::optional<QString> priority);

    // Page `page` (page 1 with resetPagination); with append and a page above 1
    // the page after the last loaded is added. Sends nothing while a load
    // runs unless forced.
    QCoro::Task<void> fetchMaintenance(int page = 1, bool resetPagination = true, bool forceFetch = false, bool append = false);
    QCoro::Task<void> refreshMaintenance(bool forceFetch = false);
    // The text as typed; an empty one reloads page 1 (not forced).
    QCoro::Task<void> searchMaintenance(QString text);
    QCoro::Task<void> applyFilters();
    // Both filters to none, page 1; the search text stays.
    QCoro::Task<void> clearFilters();
    // The search and both filters to none with one reload (the search field's clear icon).
    QCoro::Task<void> clearSearchAndFilters();
    QCoro::Task<void> goToPage(int page);
    QCoro::Task<void> loadNextPage(bool append = false);
    QCoro::Task<void> loadPreviousPage();

    // "/tenant/maintenance/<id>", the id as one path segment.
    void navigateToMaintenanceDetails(const QString& id);

    // The request of `state`'s route: the newest load wins, and a record
    // shows only while its id is the route's; an id that is no whole number
    // sends nothing and reads as not found.
    QCoro::Task<void> fetchMaintenanceDetails(QString id, DetailState* state);
    // The selected request only when it is the one with `id` (the route's).
    std::optional<Maintenance> selectedMaintenanceFor(const QString& id) const;
    const std::optional<Maintenance>& selectedMaintenance() const { return _selectedMaintenance; }
    bool isLoadingDetails() const { return _detailsRunning > 0; }

    // True after the success dialog was closed and the forced reload ended.
    QCoro::Task<bool> createMaintenanceRequest(QJsonObject body);
    // Raises the uploader's failure and shows nothing.
    QCoro::Task<QList<QJsonObject>> uploadMaintenanceAttachments(QList<MaintenancePickedFile> files, QStringList visibilities,
                                                                QJsonValue propertyId, QJsonValue unitId);
    // The allocated properties (the map entries of the answer, in order);
    // on failure the error is shown, not awaited, and the list is empty.
    QCoro::Task<QList<QJsonObject>> getMyTenantPropertiesAndUnits();

    // Sign-out: rows, paging, filters, search and the selected request; answers in flight dropped.
    void clear();

Q_SIGNALS:
    // The list's query, or whether a search is on, changed.
    void queryChanged();
    void selectedMaintenanceChanged();

private:
    bool isBusy() const { return _requests->state()->isBusy(); }

    TenantApiService* _api;
    TenantMaintenanceList* _requests;
    bool _isSearching = false;
    std::optional<Maintenance> _selectedMaintenance;
    int _detailsRunning = 0;
};
