/*
 * Turns chat actions into HTTP requests and their replies into one Response type. Each method
 * builds a path, a query or a JSON body, and nearly all hand the started request to envelope(),
 * which waits for it and unpacks the body; uploadToS3 is the exception and goes to a given URL
 * through StorageUpload. Paths that contain a caller's id go through pathWithId(), which throws
 * before a request is made if the id is refused. isUsable() and readList() then help interpret a
 * reply, and the only state the requests share is the HTTP helper.
 */
#include "chat/api/chat_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/storage_upload.h"

#include <QPair>

namespace {

const QString kPrefixText = QLatin1String(ChatApiService::kPrefix);

// Joins the two texts as they stand, so each tail has to bring its own leading slash.
QString chatPath(const QString& tail) { return kPrefixText + tail; }

// An ordered query written behind the path's "?", each key and value encoded.
QString withChatQuery(const QString& path, const QList<QPair<QString, QString>>& keys)
{
    // A list of pairs keeps the keys in the order given, which a sorted map would not: chatType
    // "group" and page 1 become "?chatType=group&page=1". The path must not carry a query already,
    // and an empty list still leaves a bare "?" at the end.
    QStringList parts;
    for (const auto& [key, value] : keys)
        parts << formEncode(key) + QLatin1Char('=') + formEncode(value);
    return path + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

// Shared by the history and the media requests. The first three keys are sent every time; the
// group and partner keys appear only when given, so an absent id is left out and not sent as 0.
// For chatType "direct", page 2, limit 20, partner 7 of type "tenant" the order is chatType, page,
// limit, partnerType, partnerId. Nothing here stops a caller from giving both a group and a
// partner.
QList<QPair<QString, QString>> chatConversationQuery(const QString& chatType, int page, int limit,
                                                 std::optional<qint64> groupId, std::optional<qint64> partnerId,
                                                 const QString& partnerType)
{
    QList<QPair<QString, QString>> keys{{QStringLiteral("chatType"), chatType},
                                        {QStringLiteral("page"), QString::number(page)},
                                        {QStringLiteral("limit"), QString::number(limit)}};
    if (groupId)
        keys.append({QStringLiteral("groupId"), QString::number(*groupId)});
    if (!partnerType.isEmpty())
        keys.append({QStringLiteral("partnerType"), partnerType});
    if (partnerId)
        keys.append({QStringLiteral("partnerId"), QString::number(*partnerId)});
    return keys;
}

// "?page=N&limit=20" as literal text, as the list endpoints are asked.
QString chatPageSuffix(int page)
{
    // Brings its own "?", so it can only be added to a path that has no query yet.
    return QStringLiteral("?page=") + QString::number(page) + QStringLiteral("&limit=")
        + QString::number(ChatApiService::kListLimit);
}

// The messages of the exception pathWithId() throws; each caller passes the one that names its
// kind of id.
const QString kGroupRefusal = QStringLiteral("Invalid group ID");
const QString kMessageRefusal = QStringLiteral("Invalid message ID");
const QString kUserRefusal = QStringLiteral("Invalid user ID");

QString chatQueryText(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A whole number held as a double is written without a fraction, so an id of 5.0 goes out as
    // "5". A value such as 2.5 fails the comparison and falls through to the ordinary text
    // conversion.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return v.toString();
}

} // namespace

ChatApiService::ChatApiService(HttpHelper http) : _http(std::move(http)) {}

// Asks for an explicit success and for data that is neither absent nor null. An empty array or
// object still passes, so usable does not mean there is something in it. Check this before
// dereferencing data.
bool ChatApiService::isUsable(const Response& response)
{
    return response.success == true && response.data && !response.data->isNull() && !response.data->isUndefined();
}

// Accepts two shapes of data: a bare array of rows, or an object with the rows under "data", such
// as {"data": [...], "hasMore": true}. Any other shape gives a usable page without rows, which a
// caller can tell from a failed reply by the usable flag.
ChatApiService::ListPage ChatApiService::readList(const Response& response)
{
    ListPage page;
    if (!isUsable(response))
        return page;
    page.usable = true;
    const QJsonValue data = *response.data;
    QJsonArray rows;
    if (data.isObject()) {
        const QJsonValue inner = data.toObject().value(QStringLiteral("data"));
        if (inner.isArray())
            rows = inner.toArray();
    } else if (data.isArray()) {
        rows = data.toArray();
    }
    // Entries that are not objects are dropped without an error, so the page can hold fewer rows
    // than were sent.
    for (const QJsonValue& v : rows)
        if (v.isObject())
            page.rows.append(v.toObject());
    // The flag on the reply itself wins, even when it is false and the one inside data is true.
    // The inner flag has to be a real JSON true: 1 or the text "true" counts as false. With a bare
    // array and no flag on the reply, hasMore keeps its default.
    if (response.hasMore)
        page.hasMore = *response.hasMore;
    else if (data.isObject())
        page.hasMore = data.toObject().value(QStringLiteral("hasMore")) == QJsonValue(true);
    return page;
}

// Puts the id between fixed parts: before {"groups"}, id "12" and after {"members"} give groups,
// 12, members in that order behind the prefix. Only the id is checked as an integer; the other
// parts go in as literals, so they must be fixed words or already checked by the caller.
QString ChatApiService::pathWithId(const QStringList& before, const QString& id, const QStringList& after,
                                   const QString& refusal)
{
    ApiPath path(kPrefixText);
    for (const QString& part : before)
        path.lit(part);
    path.intId(id);
    for (const QString& part : after)
        path.lit(part);
    const auto text = path.path();
    // An id that was not accepted shows up only here, as a path without text. The exception
    // carries the caller's message, and since the callers are coroutines it reaches whoever awaits
    // them.
    if (!text)
        throw AppException(refusal);
    return *text;
}

// The common end of the JSON requests. It takes the task by value and moves it into the wait, so a
// request can be passed in directly and is used once. Nothing is caught here: an exception from
// the request or from the response handler goes on to the caller.
QCoro::Task<ChatApiService::Response> ChatApiService::envelope(QCoro::Task<HttpResponse> request)
{
    const HttpResponse response = co_await std::move(request);
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    // The converter hands data back untouched, as its shape differs from one endpoint to the next;
    // readList() and generateUploadUrl() look into it later.
    Response reply = Response::fromJson(body, [](const QJsonValue& v) { return v; });
    // `data` is kept as sent: a null stays a null, only an absent one is none.
    if (body.contains(QStringLiteral("data")) && body.value(QStringLiteral("data")).isNull())
        reply.data = QJsonValue(QJsonValue::Null);
    co_return reply;
}

QCoro::Task<ChatApiService::Response> ChatApiService::getChatList(int page)
{
    co_return co_await envelope(_http.get(chatPath(QStringLiteral("/list")) + chatPageSuffix(page)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::getGroupList(int page)
{
    co_return co_await envelope(_http.get(chatPath(QStringLiteral("/groups/list")) + chatPageSuffix(page)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::getGroupMembers(QString groupId, int page)
{
    // Built before the request starts, so a bad group id never reaches the network. The page
    // suffix is added afterwards, as it is not a path part.
    const QString path = pathWithId({QStringLiteral("groups")}, groupId, {QStringLiteral("members")}, kGroupRefusal);
    co_return co_await envelope(_http.get(path + chatPageSuffix(page)));
}

// Always asks for kListLimit messages a page, whereas getChatMedia() lets the caller set the
// limit. The strings are taken by value, as in the other requests, so that they outlive the
// caller's own during the wait.
QCoro::Task<ChatApiService::Response> ChatApiService::getChatHistory(QString chatType, std::optional<qint64> groupId,
                                                                     int page, std::optional<qint64> partnerId,
                                                                     QString partnerType)
{
    const QString path =
        withChatQuery(chatPath(QStringLiteral("/history")),
                  chatConversationQuery(chatType, page, kListLimit, groupId, partnerId, partnerType));
    co_return co_await envelope(_http.get(path));
}

QCoro::Task<ChatApiService::Response> ChatApiService::sendMessage(QJsonObject body)
{
    co_return co_await envelope(_http.post(chatPath(QStringLiteral("/send")), QJsonValue(body)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::markAsRead(QJsonObject body)
{
    co_return co_await envelope(_http.post(chatPath(QStringLiteral("/read")), QJsonValue(body)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::getChatMedia(QString chatType, std::optional<qint64> groupId,
                                                                   int limit, int page,
                                                                   std::optional<qint64> partnerId,
                                                                   QString partnerType)
{
    // The limit and the page stand in the opposite order in this method's own parameters. Both are
    // plain ints, so a swap would compile and quietly ask for the wrong page.
    const QString path =
        withChatQuery(chatPath(QStringLiteral("/media")), chatConversationQuery(chatType, page, limit, groupId, partnerId, partnerType));
    co_return co_await envelope(_http.get(path));
}

QCoro::Task<ChatApiService::Response> ChatApiService::getContactDetails(QString type, QString id)
{
    // The type becomes a literal part of the path, so it is held to this fixed list first. The
    // match is exact and case-sensitive: "Tenant" is refused.
    static const QStringList kTypes{QStringLiteral("agent_staff"), QStringLiteral("landlord"), QStringLiteral("tenant")};
    if (!kTypes.contains(type))
        throw AppException(QStringLiteral("Invalid user type"));
    const QString path = pathWithId({QStringLiteral("contact-details"), type}, id, {}, kUserRefusal);
    co_return co_await envelope(_http.get(path));
}

QCoro::Task<QJsonObject> ChatApiService::generateUploadUrl(QString fileName, qint64 fileSize, QString fileType)
{
    const QJsonObject body{{QStringLiteral("file_name"), fileName},
                           {QStringLiteral("file_type"), fileType},
                           {QStringLiteral("file_size"), fileSize}};
    const Response reply =
        co_await envelope(_http.post(chatPath(QStringLiteral("/attachments/generate-upload-url")), QJsonValue(body)));
    // Unlike most methods here, this one returns the inner object and not the Response, so it has
    // to judge the reply itself. Data that is present but not an object, such as an array, counts
    // as a failure too; the exception then carries the server's message if there is one.
    if (isUsable(reply) && reply.data->isObject())
        co_return reply.data->toObject();
    throw AppException(reply.message.value_or(QStringLiteral("Failed to generate upload URL")));
}

// Sent as a POST with the key in the body, though it asks for a deletion.
QCoro::Task<ChatApiService::Response> ChatApiService::deleteFailedUploadFile(QString s3Key)
{
    const QJsonObject body{{QStringLiteral("s3Key"), s3Key}};
    co_return co_await envelope(_http.post(chatPath(QStringLiteral("/attachments/failed-upload")), QJsonValue(body)));
}

QCoro::Task<void> ChatApiService::uploadToS3(QString contentType, QString filePath, QString url)
{
    // Bypasses both the HTTP helper and envelope(), so the URL is used whole, without the chat
    // prefix, and there is no Response to examine afterwards.
    co_await StorageUpload::putFile(url, filePath, contentType);
}

QCoro::Task<ChatApiService::Response> ChatApiService::blockDirectUser(QString partnerType, qint64 partnerId)
{
    // The partner is named by type and id together, as in the other direct chat requests. The id
    // goes out as a JSON number here, while clearDirectChat() writes it as text for its query.
    const QJsonObject body{{QStringLiteral("partnerType"), partnerType}, {QStringLiteral("partnerId"), partnerId}};
    co_return co_await envelope(_http.post(chatPath(QStringLiteral("/direct/block")), QJsonValue(body)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::unblockDirectUser(QString partnerType, qint64 partnerId)
{
    const QJsonObject body{{QStringLiteral("partnerType"), partnerType}, {QStringLiteral("partnerId"), partnerId}};
    co_return co_await envelope(_http.post(chatPath(QStringLiteral("/direct/unblock")), QJsonValue(body)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::reportDirectUser(QString partnerType, qint64 partnerId,
                                                                       QString reason)
{
    const QJsonObject body{{QStringLiteral("partnerType"), partnerType},
                           {QStringLiteral("partnerId"), partnerId},
                           {QStringLiteral("reason"), reason}};
    co_return co_await envelope(_http.post(chatPath(QStringLiteral("/direct/report")), QJsonValue(body)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::clearDirectChat(QString partnerType, qint64 partnerId)
{
    // A DELETE without a body: the partner travels in the query, which the HTTP helper is left to
    // write.
    const QueryParams query{{QStringLiteral("partnerType"), partnerType},
                            {QStringLiteral("partnerId"), QString::number(partnerId)}};
    co_return co_await envelope(_http.deleteRequest(chatPath(QStringLiteral("/direct/clear")), query));
}

QCoro::Task<ChatApiService::Response> ChatApiService::createGroup(QString groupName, QJsonArray members)
{
    const QJsonObject body{{QStringLiteral("groupName"), groupName}, {QStringLiteral("members"), members}};
    co_return co_await envelope(_http.post(chatPath(QStringLiteral("/groups")), QJsonValue(body)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::deleteGroup(QString groupId)
{
    const QString path = pathWithId({QStringLiteral("groups")}, groupId, {}, kGroupRefusal);
    co_return co_await envelope(_http.deleteRequest(path));
}

QCoro::Task<ChatApiService::Response> ChatApiService::addGroupMember(QJsonObject body)
{
    // Shares its path with removeGroupMember(); the verb tells them apart. The details travel in
    // the JSON body here and in the query there.
    co_return co_await envelope(_http.post(chatPath(QStringLiteral("/groups/members")), QJsonValue(body)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::removeGroupMember(QueryParams params)
{
    // The query is written into the path here, not handed to deleteRequest() as clearDirectChat()
    // does, so the values take the form chatQueryText() gives them and the keys keep the order in
    // which params yields them.
    QList<QPair<QString, QString>> keys;
    for (const auto& [key, value] : params)
        keys.append({key, chatQueryText(value)});
    co_return co_await envelope(_http.deleteRequest(withChatQuery(chatPath(QStringLiteral("/groups/members")), keys)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::toggleGroupAdmin(QJsonObject body)
{
    co_return co_await envelope(_http.post(chatPath(QStringLiteral("/groups/members/toggle-admin")), QJsonValue(body)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::editMessage(QString messageId, QJsonObject body)
{
    // Editing and deleting a message use the same path and differ only in the verb, PATCH or
    // DELETE.
    const QString path = pathWithId({QStringLiteral("message")}, messageId, {}, kMessageRefusal);
    co_return co_await envelope(_http.patch(path, QJsonValue(body)));
}

QCoro::Task<ChatApiService::Response> ChatApiService::deleteMessage(QString messageId)
{
    const QString path = pathWithId({QStringLiteral("message")}, messageId, {}, kMessageRefusal);
    co_return co_await envelope(_http.deleteRequest(path));
}

QCoro::Task<ChatApiService::Response> ChatApiService::getMessageReadReceipts(QString messageId)
{
    // The id sits in the middle of this path, which is what the separate list of parts after it is
    // for.
    const QString path = pathWithId({QStringLiteral("message")}, messageId, {QStringLiteral("read-receipts")},
                                    kMessageRefusal);
    co_return co_await envelope(_http.get(path));
}
