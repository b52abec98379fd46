#pragma once

#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class OpenSupportTicket;
class PagedListState;

// What the agency's desk controller and the portals' share: the paging
// figures of their ticket list and the ticket open on the details page
// (an OpenSupportTicket) with its thread. Their signals are the controller's.
class SupportDeskController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY pagingChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY isLoadingDetailsChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagingChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pagingChanged)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY pagingChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY pagingChanged)
    Q_PROPERTY(QList<QJsonObject> ticketMessages READ ticketMessages NOTIFY ticketMessagesChanged)
public:
    static constexpr int defaultPageSize = 5;

    // --- the list ---
    // A replacing or an appending load runs.
    bool isLoading() const;
    int currentPage() const;
    int totalPages() const;
    int totalItems() const;
    int pageSize() const;

    // --- the open ticket ---
    OpenSupportTicket* openTicket() const { return _ticket; }
    const QList<QJsonObject>& ticketMessages() const;
    bool isLoadingDetails() const;
    // The id of the ticket the details page shows (empty: none).
    const QString& openTicketId() const;
    // The ticket page went: its ticket is no longer written.
    void closeTicket(const QString& id);

    // --- the thread ---
    // Appends the local row of a reply being sent; its client id.
    QString addLocalReply(const QString& text);
    // Marks the local row of `clientId`; false when it is no longer in the thread.
    bool markLocalReply(const QString& clientId, const QString& status);

Q_SIGNALS:
    void pagingChanged();
    void ticketMessagesChanged();
    void isLoadingDetailsChanged();

protected:
    SupportDeskController() = default;
    // The list's paging and the open ticket, both made by the controller.
    void follow(PagedListState* paging, OpenSupportTicket* ticket);
    // One filter of the list's query stored without loading (an empty text is none).
    template <class Row, class Query>
    static void storeFilter(PagedList<Row, Query>* list, std::optional<QString> Query::*filter, std::optional<QString> value)
    {
        Query q = list->query();
        q.*filter = value && !value->isEmpty() ? std::move(value) : std::nullopt;
        list->storeFilters(q);
    }

private:
    PagedListState* _paging = nullptr;
    OpenSupportTicket* _ticket = nullptr;
};
