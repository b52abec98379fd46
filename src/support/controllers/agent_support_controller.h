#pragma once

#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "staff/models/staff.h"
#include "support/controllers/support_desk_controller.h"
#include "support/models/support_ticket.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentSupportApiService;

// The queue's search and its three filters (none: not sent).
struct SupportQueueQuery {
    QString search{};
    std::optional<QString> status{};
    std::optional<QString> requestType{};
    std::optional<QString> userType{};
    bool operator==(const SupportQueueQuery&) const = default;
};
using SupportQueueList = PagedList<SupportTicketRow, SupportQueueQuery>;

// A value and the label shown for it.
using SupportOption = QPair<QString, QString>;

// The agency's support desk: the queue of tenant and landlord tickets (one
// PagedList, five a page; a refresh goes back to five; appended pages add
// only ids not held), the ticket open on the details page with its thread,
// the staff offered for assignment, the four changes and the replies that
// arrive over the real-time channel.
//
// The open ticket is an OpenSupportTicket (only the newest answer for the
// page's id lands; local rows in flight survive a reload); a pushed message
// is merged into it at once, then the ticket reloads silently.
class AgentSupportController : public SupportDeskController {
    Q_OBJECT
    Q_PROPERTY(QList<QJsonObject> supportRequests READ supportRequests NOTIFY supportRequestsChanged)
    Q_PROPERTY(QList<QJsonObject> filteredSupportRequests READ filteredSupportRequests NOTIFY supportRequestsChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY filtersChanged)
    Q_PROPERTY(bool isLoadingStaff READ isLoadingStaff NOTIFY assignableStaffChanged)
public:
    AgentSupportController();
    ~AgentSupportController() override;

    // Page 1, unless a ticket's route is current (its page loads the ticket itself).
    void onInit() override;

    static const QList<SupportOption>& statusOptions();
    static const QList<SupportOption>& requestTypeOptions();
    static const QList<SupportOption>& userTypeOptions();

    // --- the queue ---
    SupportQueueList* queue() const { return _queue; }
    QList<QJsonObject> supportRequests() const;
    QList<QJsonObject> filteredSupportRequests() const { return supportRequests(); }
    // The rows with the records read from them when their answer arrived.
    const QList<SupportTicketRow>& supportRequestModels() const { return _queue->rows(); }
    QString searchQuery() const { return _queue->query().search; }
    std::optional<QString> selectedStatus() const { return _queue->query().status; }
    std::optional<QString> selectedRequestType() const { return _queue->query().requestType; }
    std::optional<QString> selectedUserType() const { return _queue->query().userType; }

    // The three filters stored without loading (an empty text is none).
    void setSelectedStatus(std::optional<QString> status);
    void setSelectedRequestType(std::optional<QString> type);
    void setSelectedUserType(std::optional<QString> type);
    // The text as typed (spaces are sent), page 1.
    QCoro::Task<void> searchSupportRequests(QString text);
    // Page 1 with the search and filters in force.
    QCoro::Task<void> applyFilters();
    // Search and filters back to none, page 1; the page size stays.
    QCoro::Task<void> clearFilters();
    // The next page appended (nothing while a load runs or on the last page).
    QCoro::Task<void> loadNextPage();
    // Page 1 at five rows with the query in force.
    QCoro::Task<void> refreshSupportRequests();
    // `page` in place of the rows; appending, the page after the last one loaded (the queue does the work).
    QCoro::Task<void> fetchSupportRequests(int page = 1, bool append = false)
    {
        return append ? _queue->loadMore() : _queue->showPage(page);
    }
    void goToPage(int page);
    void changePageSize(int size);
    // The ticket's page (the id as text).
    void navigateToSupportRequestDetails(const QString& id);

    // --- the open ticket ---
    const std::optional<QJsonObject>& selectedRequest() const;
    std::optional<SupportTicket> selectedRequestModel() const;
    QCoro::Task<void> fetchSupportRequestDetails(QString id);
    // Visible (`showLoading`: clears the ticket and its thread first, marks
    // isLoadingDetails, reports failures) or silent (neither).
    QCoro::Task<void> fetchSupportRequestDetailsWithMode(QString id, bool showLoading);

    // --- the thread ---
    // The reply sent on its own (true when the back end accepted it); shows nothing.
    QCoro::Task<bool> replyToTicket(QString id, QString message);

    // --- staff ---
    const QList<StaffListItem>& assignableStaff() const { return _staff; }
    bool isLoadingStaff() const { return _loadingStaff; }
    // One load at a time; a search asked for during a load runs after it.
    QCoro::Task<void> fetchAssignableStaff(std::optional<QString> search = std::nullopt);

    // --- changes: true on success ---
    QCoro::Task<bool> assignSupportRequest(QString id, QString notes, qint64 staffId);
    QCoro::Task<bool> reassignSupportRequest(QString id, QString notes, qint64 staffId);
    QCoro::Task<bool> updateSupportRequestStatus(QString id, QString status, QString resolutionNotes);

    // --- real-time ---
    // The open ticket page's controller, else the registered one once made.
    static void dispatchRealtimeSupportMessage(const QJsonObject& payload);
    void onRealtimeSupportMessage(const QJsonObject& payload);
    void registerActiveDetailController();
    void unregisterActiveDetailController();
    static AgentSupportController* activeDetailController();
    // Ids whose silent refresh runs.
    const QSet<QString>& pendingSilentRefreshIds() const { return _pendingSilent; }

    // Sign-out: queue, filters, open ticket, thread, staff and pending refreshes; the active slot emptied.
    void clear();

    static AgentSupportController& registered() { return Registry::instance().find<AgentSupportController>(); }

Q_SIGNALS:
    void supportRequestsChanged();
    void filtersChanged();
    void selectedRequestChanged();
    void assignableStaffChanged();

private:
    void mergeRealtimeMessage(const QJsonObject& payload);
    void refreshSupportRequestDetailsSilently(const QString& id);
    QCoro::Task<void> silentRefresh(QString id);
    QCoro::Task<void> loadStaffOnce(LatestRequest::Ticket ticket);
    QCoro::Task<bool> assignment(QString id, QString notes, qint64 staffId, bool reassign);

    AgentSupportApiService* _api;
    SupportQueueList* _queue;
    QList<StaffListItem> _staff;
    bool _loadingStaff = false;
    std::optional<QString> _staffSearch;
    LatestRequest _staffRequests;
    QSet<QString> _pendingSilent;
};
