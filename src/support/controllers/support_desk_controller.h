#pragma once

#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class OpenSupportTicket;

// What the agency's desk controller and the portals' share: the ticket open
// on the details page (an OpenSupportTicket) with its thread. Their signals
// are the controller's; the ticket list's paging is read from the list.
class SupportDeskController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY isLoadingDetailsChanged)
    Q_PROPERTY(QList<QJsonObject> ticketMessages READ ticketMessages NOTIFY ticketMessagesChanged)
public:
    static constexpr int defaultPageSize = 5;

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
    void ticketMessagesChanged();
    void isLoadingDetailsChanged();

protected:
    SupportDeskController() = default;
    // The open ticket, made by the controller.
    void follow(OpenSupportTicket* ticket);
    // One filter of the list's query stored without loading (an empty text is none).
    template <class Row, class Query>
    static void storeFilter(PagedList<Row, Query>* list, std::optional<QString> Query::*filter, std::optional<QString> value)
    {
        Query q = list->query();
        q.*filter = value && !value->isEmpty() ? std::move(value) : std::nullopt;
        list->storeFilters(q);
    }

private:
    OpenSupportTicket* _ticket = nullptr;
};
