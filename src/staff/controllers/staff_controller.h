#pragma once

#include "foundation/list/detail_state.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"
#include "staff/models/staff.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentStaffApiService;

// One choice of the status pick-lists.
struct StaffOption {
    QString value;
    QString label;
};

// The agency's staff administration: the paged, filtered, searchable list,
// the roles, the member of the details page and the changes, each change with
// its own busy flag. Every outcome is reported here through the shared
// dialogs; pages only call and observe.
//
// List loads are numbered: an older answer is dropped, and a search, filter,
// page or refresh asked for while a load runs is sent by one load after it, so
// isLoading stays set until the latest load ends. The details page shows a
// member only while its id is the route's id.
class StaffController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingRoles READ isLoadingRoles NOTIFY rolesChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagingChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pagingChanged)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY pagingChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY pagingChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY detailsChanged)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY busyChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY busyChanged)
    Q_PROPERTY(bool isArchiving READ isArchiving NOTIFY busyChanged)
    Q_PROPERTY(bool isSendingInvite READ isSendingInvite NOTIFY busyChanged)
public:
    StaffController();
    ~StaffController() override;

    // The registered controller; registers it (and its service on the
    // build's base URL) only when none is registered.
    static StaffController& registered();

    // Start-up: the first list load and the roles, not awaited.
    void onInit() override;

    // --- list ---
    const QList<StaffListItem>& staffList() const { return _staffList; }
    bool isLoading() const { return _list->isLoading() || _list->isLoadingMore(); }
    const QString& searchQuery() const { return _searchQuery; }
    int currentPage() const { return _list->page(); }
    int totalPages() const { return _list->totalPages(); }
    int totalItems() const { return _list->total(); }
    int pageSize() const { return _list->pageSize(); }
    int limit() const { return _list->pageSize(); }
    PagedListState* listState() const { return _list; }
    static const QList<StaffOption>& statusOptions();

    const std::optional<QString>& selectedStatus() const { return _selectedStatus; }
    // The chosen role's id, sent as "role_id".
    const std::optional<QString>& selectedRole() const { return _selectedRole; }
    // The pages write a filter, then call applyFilters() or fetchStaff().
    void setSelectedStatus(std::optional<QString> status);
    void setSelectedRole(std::optional<QString> roleId);

    QCoro::Task<void> fetchStaff(int page = 1, bool resetPagination = true, bool forceFetch = false,
                                 bool appendData = false);
    QCoro::Task<void> searchStaff(QString query);
    QCoro::Task<void> clearSearch();
    QCoro::Task<void> refreshStaff();
    QCoro::Task<void> applyFilters();
    QCoro::Task<void> clearFilters();
    // Clears the search and both filters with one load of page 1.
    QCoro::Task<void> resetAll();
    QCoro::Task<void> changePageSize(int size);
    QCoro::Task<void> goToPage(int page);
    void loadNextPage(bool appendData = false);
    void loadPreviousPage();

    // --- roles ---
    const QJsonArray& roles() const { return _roles; }
    bool isLoadingRoles() const { return _isLoadingRoles; }
    QCoro::Task<void> fetchRoles();
    // A role object's name: "name", else "role_name", else "".
    static QString roleName(const QJsonObject& role);
    // The name of the role with this id text, or none.
    std::optional<QString> roleNameOf(const QString& roleId) const;

    // --- details ---
    // The member of the details page, only while its id is the route's id.
    std::optional<Staff> selectedStaff() const;
    bool isLoadingDetails() const { return _details->isLoading(); }
    DetailState* detailState() const { return _details; }
    // A load for another id first drops the member held; an id that is not a
    // whole number sends nothing and reads as not found.
    QCoro::Task<void> fetchStaffDetails(QString id);

    // --- changes (false at once while the same change runs) ---
    bool isCreating() const { return _isCreating; }
    bool isUpdating() const { return _isUpdating; }
    bool isArchiving() const { return _isArchiving || _isConfirmingArchive; }
    bool isSendingInvite() const { return _isSendingInvite; }
    // True only once the success dialog has been closed.
    QCoro::Task<bool> createStaff(QJsonObject data);
    QCoro::Task<bool> updateStaff(QString id, QJsonObject data);
    // Asks first; false when not confirmed or failed.
    QCoro::Task<bool> archiveStaff(QString id, QString name);
    QCoro::Task<bool> sendInvite(QString id);

    // Sign-out: the list, roles, member, filters and term belong to the user.
    void clear();

Q_SIGNALS:
    void isLoadingChanged();
    void listChanged();
    void searchQueryChanged();
    void pagingChanged();
    void filtersChanged();
    void rolesChanged();
    void detailsChanged();
    void busyChanged();

private:
    enum class ListMode { Replace, Append, Search };
    QCoro::Task<void> runList(int page, ListMode mode);
    QCoro::Task<void> loadListOnce(LatestRequest::Ticket ticket);
    void setFlag(bool& flag, bool value);

    AgentStaffApiService* _api;
    PagedListState* _list;
    DetailState* _details;
    QList<StaffListItem> _staffList;
    QString _searchQuery;
    std::optional<QString> _selectedStatus;
    std::optional<QString> _selectedRole;
    int _nextPage = 1;
    ListMode _nextMode = ListMode::Replace;
    QJsonArray _roles;
    bool _isLoadingRoles = false;
    std::optional<Staff> _selected;
    bool _isCreating = false;
    bool _isUpdating = false;
    bool _isArchiving = false;
    bool _isConfirmingArchive = false;
    bool _isSendingInvite = false;
};
