#pragma once

#include "foundation/list/detail_state.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "maintenance/api/maintenance_attachment_uploader.h"
#include "maintenance/models/maintenance_records.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class LandlordApiService;

// What the landlord's request list is fetched with: the search as typed
// (empty: none) and the status, priority and property filters (none: not sent).
struct LandlordMaintenanceQuery {
    QString search{};
    std::optional<QString> status{}, priority{}, propertyId{};
    bool operator==(const LandlordMaintenanceQuery&) const = default;
};
using LandlordMaintenanceList = PagedList<MaintenanceListItem, LandlordMaintenanceQuery>;

// The landlord portal's maintenance desk: one page of the requests on the
// landlord's properties (a PagedList, five a page; a page size only counts
// when the server used 5, 10, 20 or 50), the request the request page shows,
// and the landlord's changes. Searches, filters and clears asked for while a
// page loads are loaded once after it with the latest values; page moves and
// size changes during a load do nothing. Only the newest details load lands.
// Create, update and delete show their outcome themselves, wait for the
// success dialog, then reload page 1 of five (an update also the request).
class LandlordMaintenanceController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY selectedMaintenanceChanged)

public:
    struct Option {
        QString value;
        QString label;
    };
    static constexpr int defaultPageSize = 5;

    LandlordMaintenanceController();
    ~LandlordMaintenanceController() override;

    // The first page, not awaited.
    void onInit() override;

    static const QList<Option>& statusOptions();
    static const QList<Option>& priorityOptions();
    // The page sizes the server may impose.
    static const QList<int>& pageSizes();
    // Whether the landlord may delete a request, as the back end decides it:
    // one he asked for himself, until the agency works on it (under way or
    // done, or `agencyTookItUp`: a vendor of its directory or an approval).
    static bool mayDelete(const std::optional<QString>& requestedBy, const std::optional<QString>& status,
                          bool agencyTookItUp = false);
    static bool mayDelete(const Maintenance& request);

    // ---- the list ----
    // The rows and the paging are the list's.
    LandlordMaintenanceList* list() const { return _list; }
    const QString& searchQuery() const { return _list->searchText(); }
    const std::optional<QString>& selectedStatus() const { return _list->query().status; }
    const std::optional<QString>& selectedPriority() const { return _list->query().priority; }
    const std::optional<QString>& selectedPropertyId() const { return _list->query().propertyId; }
    // A filter is set, or the search holds more than blanks.
    bool hasFiltersApplied() const;

    struct Fetch {
        int page = 1;
        std::optional<int> pageLimit{};
        bool append = false;
        bool forceFetch = false;
        bool resetPagination = true;
    };
    // One page; an unforced fetch while a page loads does nothing.
    QCoro::Task<void> fetchMaintenance(Fetch fetch);
    QCoro::Task<void> fetchMaintenance() { return fetchMaintenance(Fetch()); }
    QCoro::Task<void> searchMaintenance(QString text);
    QCoro::Task<void> clearSearch();
    // Page 1 with these filters and the search in force.
    QCoro::Task<void> applyFilters(std::optional<QString> status, std::optional<QString> priority);
    // No search and no filters, page 1.
    QCoro::Task<void> clearFilters();
    void goToPage(int page);
    // The page after the current one; `append` adds its rows below those shown.
    void loadNextPage(bool append = false);
    void loadPreviousPage();
    void changePageSize(int size);
    // Page 1 of five with the search and filters in force.
    QCoro::Task<void> refreshMaintenance();

    // ---- the request page ----
    DetailState* details() const { return _details; }
    const std::optional<Maintenance>& selectedMaintenance() const { return _selected; }
    // The selected request only when it is the one with `id` (the route's).
    std::optional<Maintenance> selectedMaintenanceFor(const QString& id) const;
    bool isLoadingDetails() const { return _details->isLoading(); }
    // Loads `id` into selectedMaintenance; the newest call wins.
    QCoro::Task<void> fetchMaintenanceDetails(QString id);
    // The whole request of a list row, for its edit dialog (selectedMaintenance
    // stays as it is); none after a failure, which is shown.
    QCoro::Task<std::optional<Maintenance>> loadRequestForEdit(QString id);

    // ---- changes ----
    QCoro::Task<bool> createMaintenanceRequest(QJsonObject body);
    QCoro::Task<bool> updateMaintenanceRequest(QString id, QJsonObject body);
    // A second delete of an id already being deleted does nothing.
    QCoro::Task<void> deleteMaintenanceRequest(QString id);
    bool isDeleting(const QString& id) const { return _deleting.contains(id); }
    QCoro::Task<QList<QJsonObject>> uploadMaintenanceAttachments(QList<MaintenancePickedFile> files, QStringList visibilities,
                                                                 QJsonValue propertyId, QJsonValue unitId);
    void navigateToMaintenanceDetails(const QString& id);

    // Sign-out: rows, paging, filters, search and the selected request go.
    void clear();

Q_SIGNALS:
    void selectedMaintenanceChanged();
    void deletingChanged();

private:
    // A page or a further page loads.
    bool isLoading() const;
    int pageSize() const;
    QCoro::Task<void> reloadShownRequest(QString id);

    LandlordApiService* _api;
    LandlordMaintenanceList* _list;
    DetailState* _details;
    std::optional<Maintenance> _selected;
    QSet<QString> _deleting;
};
