/*
 * Runs the ticket calls of one desk: work out the path, send the request, decode the envelope. The
 * base path and the not-found text are set at construction and shared by the calls.
 */
#include "support/api/support_ticket_service.h"

#include "support/api/support_envelopes.h"

SupportTicketService::SupportTicketService(HttpHelper http, QString basePath, QString notFound)
    : _http(std::move(http)), _basePath(std::move(basePath)), _notFound(std::move(notFound))
{
}

QCoro::Task<ApiResponse<QJsonValue>> SupportTicketService::getList(QueryParams query)
{
    co_return co_await SupportEnvelopes::values(_http.get(_basePath, query));
}

QCoro::Task<ApiResponse<QJsonValue>> SupportTicketService::getTicket(QString id)
{
    // This is a coroutine, so the exception for a bad id comes out where the task is awaited, not
    // from the plain call.
    const QString path = SupportEnvelopes::ticketPath(_basePath, id, {}, _notFound);
    co_return co_await SupportEnvelopes::values(_http.get(path));
}

QCoro::Task<ApiResponse<QJsonValue>> SupportTicketService::postNew(QJsonObject body)
{
    co_return co_await SupportEnvelopes::values(_http.post(_basePath, QJsonValue(body)));
}

// The arguments are taken by value so that the coroutine owns them while it is suspended;
// references could outlive the caller's objects.
QCoro::Task<ApiResponse<QJsonValue>> SupportTicketService::postTo(QString id, QString action, QJsonObject body)
{
    const QString path = SupportEnvelopes::ticketPath(_basePath, id, action, _notFound);
    co_return co_await SupportEnvelopes::values(_http.post(path, QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonValue>> SupportTicketService::patchTo(QString id, QString action, QJsonObject body)
{
    const QString path = SupportEnvelopes::ticketPath(_basePath, id, action, _notFound);
    co_return co_await SupportEnvelopes::values(_http.patch(path, QJsonValue(body)));
}
