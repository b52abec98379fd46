#pragma once

#include "foundation/controller/change_operation.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"
#include "landlords/models/landlord.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentLandlordApiService;

// One choice of a landlord form's drop-down.
struct LandlordOption {
    QString value;
    QString label;
};

// The landlord register and the landlord open on its details page, with one
// busy flag per change. Every outcome is reported here, through the shared
// dialogs; the pages only call and observe.
//
// List loads are numbered: an older answer is dropped, and a search, filter
// or page asked for while a load runs is sent by one fresh load after it.
// The details page shows a landlord only while its id is the route's id.
class LandlordController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY searchQueryChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagingChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pagingChanged)
    Q_PROPERTY(int totalLandlords READ totalLandlords NOTIFY pagingChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY pagingChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY detailsChanged)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY busyChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY busyChanged)
    Q_PROPERTY(bool isArchiving READ isArchiving NOTIFY busyChanged)
    Q_PROPERTY(bool isSavingPaymentDetails READ isSavingPaymentDetails NOTIFY busyChanged)
    Q_PROPERTY(bool isDeletingPaymentDetails READ isDeletingPaymentDetails NOTIFY busyChanged)
public:
    LandlordController();
    ~LandlordController() override;

    // The registered controller; registers it (and its service on the
    // build's base URL) only when none is registered.
    static LandlordController& registered();

    // Start-up: the first list load, not awaited.
    void onInit() override;

    // --- list ---
    const QList<LandlordListItem>& landlords() const { return _landlords; }
    const QList<LandlordListItem>& filteredLandlords() const { return _filteredLandlords; }
    bool isLoading() const { return _list->isLoading() || _list->isLoadingMore(); }
    bool isSearching() const { return !_searchQuery.isEmpty(); }
    const QString& searchQuery() const { return _searchQuery; }
    int currentPage() const { return _list->page(); }
    int totalPages() const { return _list->totalPages(); }
    int totalLandlords() const { return _list->total(); }
    int pageSize() const { return _list->pageSize(); }
    int limit() const { return _list->pageSize(); }
    const std::optional<QString>& selectedStatus() const { return _selectedStatus; }
    // The list page writes the filter, then calls applyFilters().
    void setSelectedStatus(std::optional<QString> status);
    PagedListState* listState() const { return _list; }

    static const QList<LandlordOption>& statusOptions();
    static const QList<LandlordOption>& contactModeOptions();

    QCoro::Task<void> fetchLandlords(int page = 1, bool resetPagination = true, bool appendData = false,
                                     bool forceFetch = false);
    QCoro::Task<void> searchLandlords(QString query);
    QCoro::Task<void> clearSearch();
    QCoro::Task<void> applyFilters();
    QCoro::Task<void> clearFilters();
    QCoro::Task<void> refreshLandlords();
    void loadNextPage(bool appendData = false);
    void loadPreviousPage();
    QCoro::Task<void> goToPage(int page);
    QCoro::Task<void> changePageSize(int size);

    // --- details ---
    // The landlord of the details page, only while its id is the route's id.
    std::optional<Landlord> selectedLandlord() const;
    const QList<QVariantMap>& paymentDetails() const { return _paymentDetails; }
    bool isLoadingDetails() const { return _details->isLoading(); }
    DetailState* detailState() const { return _details; }
    // A load for another id first drops the landlord held; an id that is
    // not an integer sends nothing and reads as not found.
    QCoro::Task<void> fetchLandlordDetails(QString id);
    // Silent: a failure keeps the list as it was.
    QCoro::Task<void> fetchLandlordPaymentDetails(QString landlordId);

    // --- changes (false at once while the same change runs) ---
    bool isCreating() const { return _isCreating; }
    bool isUpdating() const { return _isUpdating; }
    bool isArchiving() const { return _isArchiving; }
    bool isSavingPaymentDetails() const { return _isSavingPaymentDetails; }
    bool isDeletingPaymentDetails() const { return _isDeletingPaymentDetails; }
    QCoro::Task<bool> createLandlord(QJsonObject body);
    QCoro::Task<bool> updateLandlord(QString id, QJsonObject body);
    QCoro::Task<bool> archiveLandlord(QString id);
    QCoro::Task<bool> saveLandlordPaymentDetails(QString landlordId, QJsonObject body,
                                                 std::optional<QString> recordId = std::nullopt);
    QCoro::Task<bool> deleteLandlordPaymentDetails(QString landlordId, QString recordId);

    // Sign-out: the register belongs to the user who was signed in.
    void clear();

Q_SIGNALS:
    void isLoadingChanged();
    void listChanged();
    void searchQueryChanged();
    void pagingChanged();
    void selectedStatusChanged();
    void detailsChanged();
    void paymentDetailsChanged();
    void busyChanged();

private:
    enum class ListMode { Replace, Append, Search };
    // Queues one list load with these values; coalesced with a running one.
    QCoro::Task<void> runList(int page, ListMode mode);
    QCoro::Task<void> loadListOnce(LatestRequest::Ticket ticket);
    // A change on its own busy flag, with the failure, refusal and success texts of `action`.
    ChangeOperation change(bool* flag, const QString& action, const QString& refused, const QString& succeeded);
    void setPaymentDetails(QList<QVariantMap> details);

    AgentLandlordApiService* _api;
    PagedListState* _list;
    DetailState* _details;
    QList<LandlordListItem> _landlords;
    QList<LandlordListItem> _filteredLandlords;
    QString _searchQuery;
    std::optional<QString> _selectedStatus;
    int _nextPage = 1;
    ListMode _nextMode = ListMode::Replace;
    std::optional<Landlord> _selected;
    QList<QVariantMap> _paymentDetails;
    bool _isCreating = false;
    bool _isUpdating = false;
    bool _isArchiving = false;
    bool _isSavingPaymentDetails = false;
    bool _isDeletingPaymentDetails = false;
};
