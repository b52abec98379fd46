#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "support/api/support_envelopes.h"
#include "support/controllers/open_support_ticket.h"
#include "support/controllers/support_desk_controller.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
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
// The open ticket is an OpenSupportTicket, as on the agency's desk (only
// the newest answer for the page's id lands; local rows in flight survive a
// reload). Live events never merge: they reload the ticket silently.
class PortalSupportController : public SupportDeskController {
    Q_OBJECT
    Q_PROPERTY(QList<QJsonObject> supportTickets READ supportTickets NOTIFY supportTicketsChanged)
    Q_PROPERTY(QList<QJsonObject> filteredSupportTickets READ filteredSupportTickets NOTIFY supportTicketsChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY filtersChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY filtersChanged)
public:
    using Option = QPair<QString, QString>;

    // The portal's four support calls.
    struct Requests {
        std::function<QCoro::Task<ApiResponse<QJsonObject>>(QueryParams query)> tickets;
        std::function<QCoro::Task<ApiResponse<QJsonObject>>(QString id)> ticket;
        std::function<QCoro::Task<ApiResponse<QJsonObject>>(QJsonObject body)> create;
        std::function<QCoro::Task<ApiResponse<QJsonObject>>(QString id, QJsonObject body)> reply;

        // The calls of a service that names them as both portals' do; a service
        // that answers values as sent is read as objects here.
        template <class Api>
        static Requests of(Api* api)
        {
            return {[api](QueryParams q) -> QCoro::Task<ApiResponse<QJsonObject>> {
                        co_return SupportEnvelopes::objectsOf(co_await api->getSupportTickets(std::move(q)));
                    },
                    [api](QString id) -> QCoro::Task<ApiResponse<QJsonObject>> {
                        co_return SupportEnvelopes::objectsOf(co_await api->getSupportTicketById(std::move(id)));
                    },
                    [api](QJsonObject body) -> QCoro::Task<ApiResponse<QJsonObject>> {
                        co_return SupportEnvelopes::objectsOf(co_await api->createSupportTicket(std::move(body)));
                    },
                    [api](QString id, QJsonObject body) -> QCoro::Task<ApiResponse<QJsonObject>> {
                        co_return SupportEnvelopes::objectsOf(co_await api->replyToSupportTicket(std::move(id), std::move(body)));
                    }};
        }
    };

    // What tells the two portals apart.
    struct Portal {
        QString tag;          // "LandlordSupport": the log lines' "[LandlordSupport] "
        QString routePrefix;  // "/landlord/support/"
        QString (*detailPath)(const QString& id) = nullptr; // the ticket page's route
        QString senderType;   // the local rows' "landlord"
        // A ticket whose answer carries no thread empties the one shown
        // (else the thread shown stays).
        bool emptyThreadWithoutList = false;
        Requests requests;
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
    bool isSearching() const { return !searchQuery().isEmpty(); }
    QString searchQuery() const { return _list->query().search; }
    std::optional<QString> selectedStatus() const { return _list->query().status; }
    std::optional<QString> selectedPriority() const { return _list->query().priority; }
    std::optional<QString> selectedCategory() const { return _list->query().category; }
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
    // The ticket's page.
    void navigateToSupportTicketDetails(const QString& id);

    // True once the ticket is created and the list refreshed; failures are shown.
    QCoro::Task<bool> createSupportTicket(QJsonObject body);

    // --- the open ticket ---
    const std::optional<QJsonObject>& selectedTicket() const;
    QCoro::Task<void> fetchSupportTicketDetails(QString id);
    // Visible (clears the ticket and its thread first, marks isLoadingDetails,
    // reports failures) or silent (neither, and never a dialog).
    QCoro::Task<void> fetchSupportTicketDetailsWithMode(QString id, bool showLoading);

    // --- the thread ---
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
    void filtersChanged();
    void selectedTicketChanged();

protected:
    explicit PortalSupportController(Portal portal);

    void logLine(const QString& text) const;
    // The slot of the class's open ticket page.
    static void registerIn(QPointer<PortalSupportController>& slot, PortalSupportController* c);
    static void unregisterFrom(QPointer<PortalSupportController>& slot, PortalSupportController* c);
    // The slot's controller, else the registered one once made, else the log line.
    template <class C>
    static void dispatchTo(QPointer<PortalSupportController>& slot, const QString& tag, const QJsonObject& payload)
    {
        dispatchSupportPush<C>(slot.data(), QStringLiteral("[") + tag + QStringLiteral("] "), payload);
    }
    static void logTagged(const QString& tag, const QString& text);

private:
    Portal _portal;
    PortalSupportList* _list;
};

// One portal's controller class (`Self`): the class-wide slot of its open
// ticket page (`Self::activeSlot()`), the push dispatch to it, and its lookup.
template <class Self>
class PortalSupportDesk : public PortalSupportController {
public:
    void registerActiveDetailController() override { registerIn(Self::activeSlot(), this); }
    void unregisterActiveDetailController() override { unregisterFrom(Self::activeSlot(), this); }
    // The open ticket page's controller, else the registered one once made.
    static void dispatchRealtimeSupportMessage(const QJsonObject& payload)
    {
        dispatchTo<Self>(Self::activeSlot(), Self::portalTag(), payload);
    }
    static Self* activeDetailController() { return static_cast<Self*>(Self::activeSlot().data()); }
    static Self& registered() { return Registry::instance().find<Self>(); }

protected:
    using PortalSupportController::PortalSupportController;
};

// The page of one list answer: `items` (a total of 0 and a size of 5), else
// `data` (rows in data.data or data.items, counts in data.pagination, else
// the envelope's), else no rows. A total of 0 with rows is their number; an
// empty list has 0 pages; a page size below 1 gives one page. A row that is
// no object or a count that is no number fails the answer.
FetchedPage<QJsonObject> portalSupportPage(const ApiResponse<QJsonObject>& answer, int requestedPage);
