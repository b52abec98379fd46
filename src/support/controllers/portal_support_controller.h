#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The search and filters of a portal's own ticket list (none: not sent).
struct PortalSupportQuery {
    QString search{};
    std::optional<QString> status{};
    std::optional<QString> priority{};
    std::optional<QString> category{};
    bool operator==(const PortalSupportQuery&) const = default;
};
using PortalSupportList = PagedList<QJsonObject, PortalSupportQuery>;

// A landlord's or a tenant's own support tickets: the paged list (five a
// page; a search asks for page 1 at five; a refresh starts over at five;
// appended pages add only ids not held), a new ticket, the ticket open on the
// ticket page with its thread, replies, and the live reload of that ticket.
//
// Only the open ticket is written: an answer (visible or silent) lands when
// its id is the open page's and it answers the newest request for that id.
// A thread replacement keeps the local rows still "sending" or "failed".
// Live events never merge: they reload the ticket silently.
class PortalSupportController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(QList<QJsonObject> supportTickets READ supportTickets NOTIFY supportTicketsChanged)
    Q_PROPERTY(QList<QJsonObject> filteredSupportTickets READ filteredSupportTickets NOTIFY supportTicketsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY pagingChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY filtersChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY isLoadingDetailsChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY filtersChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagingChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pagingChanged)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY pagingChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY pagingChanged)
    Q_PROPERTY(QList<QJsonObject> ticketMessages READ ticketMessages NOTIFY ticketMessagesChanged)
public:
    using Option = QPair<QString, QString>;
    static constexpr int defaultPageSize = 5;

    // What tells the two portals apart.
    struct Portal {
        QString tag;          // "LandlordSupport": the log lines' "[LandlordSupport] "
        QString routePrefix;  // "/landlord/support/"
        QString senderType;   // the local rows' "landlord"
        // A ticket whose answer carries no thread empties the one shown
        // (else the thread shown stays).
        bool emptyThreadWithoutList = false;
    };

    ~PortalSupportController() override;

    // Page 1, unless a ticket's route is current (its page loads the ticket itself).
    void onInit() override;

    static const QList<Option>& statusOptions();
    static const QList<Option>& priorityOptions();
    static const QList<Option>& categoryOptions();

    const Portal& portal() const { return _portal; }

    // --- the list ---
    PortalSupportList* list() const { return _list; }
    QList<QJsonObject> supportTickets() const { return _list->rows(); }
    QList<QJsonObject> filteredSupportTickets() const { return _list->rows(); }
    bool isLoading() const;
    bool isSearching() const { return !searchQuery().isEmpty(); }
    QString searchQuery() const { return _list->query().search; }
    std::optional<QString> selectedStatus() const { return _list->query().status; }
    std::optional<QString> selectedPriority() const { return _list->query().priority; }
    std::optional<QString> selectedCategory() const { return _list->query().category; }
    int currentPage() const;
    int totalPages() const;
    int totalItems() const;
    int pageSize() const;
    // The last list failure as shown, else none.
    std::optional<QString> listError() const;

    // The filters stored without loading (an empty text is none).
    void setSelectedStatus(std::optional<QString> status);
    void setSelectedPriority(std::optional<QString> priority);
    void setSelectedCategory(std::optional<QString> category);

    // Page 1 at the size shown, unless a load runs (the page's first frame).
    QCoro::Task<void> fetchSupportTickets();
    // The text as typed: page 1 at five; empty: a refresh. The text already
    // searched for sends nothing again.
    QCoro::Task<void> searchSupportTickets(QString text);
    // Page 1 at five with the search and filters in force; a load running
    // meanwhile is followed by this one.
    QCoro::Task<void> refreshSupportTickets();
    // Page 1 with the filters stored.
    QCoro::Task<void> applyFilters();
    // The filters back to none, the search kept, then a refresh.
    QCoro::Task<void> clearFilters();
    void goToPage(int page);
    void changePageSize(int size);
    // The next page appended (nothing while a load runs or on the last page).
    QCoro::Task<void> loadNextPage();
    virtual void navigateToSupportTicketDetails(const QString& id) = 0;

    // True once the ticket is created and the list refreshed; failures are shown.
    QCoro::Task<bool> createSupportTicket(QJsonObject body);

    // --- the open ticket ---
    const std::optional<QJsonObject>& selectedTicket() const { return _selected; }
    const QList<QJsonObject>& ticketMessages() const { return _messages; }
    bool isLoadingDetails() const { return _loadingDetails; }
    const QString& openTicketId() const { return _openId; }
    QCoro::Task<void> fetchSupportTicketDetails(QString id);
    // Visible (clears the ticket and its thread first, marks isLoadingDetails,
    // reports failures) or silent (neither, and never a dialog).
    QCoro::Task<void> fetchSupportTicketDetailsWithMode(QString id, bool showLoading);
    // The ticket page went: its ticket is no longer written.
    void closeTicket(const QString& id);

    // --- the thread ---
    QString addLocalReply(const QString& text);
    bool markLocalReply(const QString& clientId, const QString& status);
    // True when the back end took the reply; shows nothing.
    QCoro::Task<bool> replyToTicket(QString id, QString message);

    // --- real-time ---
    void onRealtimeSupportMessage(const QJsonObject& payload);
    virtual void registerActiveDetailController() = 0;
    virtual void unregisterActiveDetailController() = 0;

    // Sign-out: list, filters, open ticket and thread; the active slot emptied.
    void clear();

Q_SIGNALS:
    void supportTicketsChanged();
    void pagingChanged();
    void filtersChanged();
    void selectedTicketChanged();
    void ticketMessagesChanged();
    void isLoadingDetailsChanged();

protected:
    explicit PortalSupportController(Portal portal);

    virtual QCoro::Task<ApiResponse<QJsonObject>> requestTickets(QueryParams query) = 0;
    virtual QCoro::Task<ApiResponse<QJsonObject>> requestTicket(QString id) = 0;
    virtual QCoro::Task<ApiResponse<QJsonObject>> requestCreate(QJsonObject body) = 0;
    virtual QCoro::Task<ApiResponse<QJsonObject>> requestReply(QString id, QJsonObject body) = 0;

    void logLine(const QString& text) const;
    // The slot of the class's open ticket page.
    static void registerIn(QPointer<PortalSupportController>& slot, PortalSupportController* c);
    static void unregisterFrom(QPointer<PortalSupportController>& slot, PortalSupportController* c);
    // The slot's controller, else the registered one once made, else the log line.
    template <class C>
    static void dispatchTo(QPointer<PortalSupportController>& slot, const QString& tag, const QJsonObject& payload)
    {
        PortalSupportController* target = slot.data();
        if (!target) {
            Registry& registry = Registry::instance();
            if (!registry.isMade<C>()) {
                logTagged(tag, QStringLiteral("Realtime ignored: no initialized detail controller"));
                return;
            }
            target = &registry.find<C>();
        }
        target->onRealtimeSupportMessage(payload);
    }
    static void logTagged(const QString& tag, const QString& text);

private:
    void setLoadingDetails(bool loading);
    void setSelected(std::optional<QJsonObject> ticket);
    void replaceThread(const QList<QJsonObject>& arrived);
    LatestRequest& requestsFor(const QString& id);
    QString shownTicketId() const;
    bool isSupportDetailRoute() const;
    bool isCurrentDetailRouteFor(const QString& id) const;

    Portal _portal;
    PortalSupportList* _list;
    std::optional<QJsonObject> _selected;
    QList<QJsonObject> _messages;
    bool _loadingDetails = false;
    QString _openId;
    QString _visibleId;
    std::map<QString, std::unique_ptr<LatestRequest>> _ticketRequests;
};

// The page of one list answer: `items` (a total of 0 and a size of 5), else
// `data` (rows in data.data or data.items, counts in data.pagination, else
// the envelope's), else no rows. A total of 0 with rows is their number; an
// empty list has 0 pages; a page size below 1 gives one page. A row that is
// no object or a count that is no number fails the answer.
FetchedPage<QJsonObject> portalSupportPage(const ApiResponse<QJsonObject>& answer, int requestedPage);
