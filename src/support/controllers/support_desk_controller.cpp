/*
 * Passes the desk's ticket calls on to one OpenSupportTicket and re-emits two of its signals as
 * the controller's own. follow has to run first: the pointer starts null and the other methods
 * dereference it.
 */
#include "support/controllers/support_desk_controller.h"

#include "support/controllers/open_support_ticket.h"

void SupportDeskController::follow(OpenSupportTicket* ticket)
{
    _ticket = ticket;
    // Signal to signal, so views bound to this controller's properties update without a slot in
    // between.
    connect(_ticket, &OpenSupportTicket::messagesChanged, this, &SupportDeskController::ticketMessagesChanged);
    connect(_ticket, &OpenSupportTicket::loadingChanged, this, &SupportDeskController::isLoadingDetailsChanged);
}

const QList<QJsonObject>& SupportDeskController::ticketMessages() const { return _ticket->messages(); }
bool SupportDeskController::isLoadingDetails() const { return _ticket->isLoading(); }
const QString& SupportDeskController::openTicketId() const { return _ticket->openId(); }
void SupportDeskController::closeTicket(const QString& id) { _ticket->close(id); }

QString SupportDeskController::addLocalReply(const QString& text) { return _ticket->addLocalReply(text); }

bool SupportDeskController::markLocalReply(const QString& clientId, const QString& status)
{
    return _ticket->markLocalReply(clientId, status);
}
