#include "support/controllers/support_desk_controller.h"

#include "foundation/list/paged_list_state.h"
#include "support/controllers/open_support_ticket.h"

void SupportDeskController::follow(PagedListState* paging, OpenSupportTicket* ticket)
{
    _paging = paging;
    _ticket = ticket;
    connect(_paging, &PagedListState::changed, this, &SupportDeskController::pagingChanged);
    connect(_ticket, &OpenSupportTicket::messagesChanged, this, &SupportDeskController::ticketMessagesChanged);
    connect(_ticket, &OpenSupportTicket::loadingChanged, this, &SupportDeskController::isLoadingDetailsChanged);
}

bool SupportDeskController::isLoading() const { return _paging->isLoading() || _paging->isLoadingMore(); }
int SupportDeskController::currentPage() const { return _paging->page(); }
int SupportDeskController::totalPages() const { return _paging->totalPages(); }
int SupportDeskController::totalItems() const { return _paging->total(); }
int SupportDeskController::pageSize() const { return _paging->pageSize(); }

const QList<QJsonObject>& SupportDeskController::ticketMessages() const { return _ticket->messages(); }
bool SupportDeskController::isLoadingDetails() const { return _ticket->isLoading(); }
const QString& SupportDeskController::openTicketId() const { return _ticket->openId(); }
void SupportDeskController::closeTicket(const QString& id) { _ticket->close(id); }

QString SupportDeskController::addLocalReply(const QString& text) { return _ticket->addLocalReply(text); }

bool SupportDeskController::markLocalReply(const QString& clientId, const QString& status)
{
    return _ticket->markLocalReply(clientId, status);
}
