#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/http_types.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The chat's one door to the back end: the paths, query keys and bodies of
// every chat endpoint under kPrefix, and the upload of an attachment's bytes
// to the pre-signed storage address the back end hands out. It keeps no
// state and shows nothing. Every answer is the envelope with `data` exactly
// as sent (null included) and the top-level `hasMore`, `total` and `meta`;
// a `success` false comes back as an envelope for the caller to judge.
// Ids that go into a path are taken as text and must be integers: any other
// text sends nothing and raises.
class ChatApiService {
public:
    using Response = ApiResponse<QJsonValue>;
    static constexpr const char* kPrefix = "/api/global/communications/chats";
    // The list pages the back end serves, in rows.
    static constexpr int kListLimit = 20;

    explicit ChatApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }

    // The rows of a list answer (chat list, groups, members, history): only
    // an answer with `success` true and a `data` is usable; rows from
    // `data.data` or a bare `data` array; more pages when the top-level
    // `hasMore` says so, else `data.hasMore`, else not.
    struct ListPage {
        bool usable = false;
        QList<QJsonObject> rows{};
        bool hasMore = false;
    };
    static ListPage readList(const Response& response);
    // `success` is true and a `data` was sent (null counts as none).
    static bool isUsable(const Response& response);

    QCoro::Task<Response> getChatList(int page);
    QCoro::Task<Response> getGroupList(int page);
    QCoro::Task<Response> getGroupMembers(QString groupId, int page);
    // Newest message first. The partner keys are left out when absent (an
    // empty type too), the group id when absent.
    QCoro::Task<Response> getChatHistory(QString chatType, std::optional<qint64> groupId, int page,
                                         std::optional<qint64> partnerId, QString partnerType);
    QCoro::Task<Response> sendMessage(QJsonObject body);
    QCoro::Task<Response> markAsRead(QJsonObject body);
    QCoro::Task<Response> getChatMedia(QString chatType, std::optional<qint64> groupId, int limit, int page,
                                       std::optional<qint64> partnerId, QString partnerType);
    // The type must be "agent_staff", "landlord" or "tenant".
    QCoro::Task<Response> getContactDetails(QString type, QString id);
    // The answer's `data` object ({presignedUrl, s3Key}); raises the body's
    // message, or "Failed to generate upload URL".
    QCoro::Task<QJsonObject> generateUploadUrl(QString fileName, qint64 fileSize, QString fileType);
    QCoro::Task<Response> deleteFailedUploadFile(QString s3Key);
    // Streams the file to the pre-signed address with only its Content-Type
    // (StorageUpload); raises "Failed to upload file to storage: <status>".
    QCoro::Task<void> uploadToS3(QString contentType, QString filePath, QString url);
    QCoro::Task<Response> blockDirectUser(QString partnerType, qint64 partnerId);
    QCoro::Task<Response> unblockDirectUser(QString partnerType, qint64 partnerId);
    QCoro::Task<Response> reportDirectUser(QString partnerType, qint64 partnerId, QString reason);
    QCoro::Task<Response> clearDirectChat(QString partnerType, qint64 partnerId);
    // members: [{user_type, user_id}, ...]
    QCoro::Task<Response> createGroup(QString groupName, QJsonArray members);
    QCoro::Task<Response> deleteGroup(QString groupId);
    QCoro::Task<Response> addGroupMember(QJsonObject body);
    // groupId, userType, userId in the caller's order; every value as text.
    QCoro::Task<Response> removeGroupMember(QueryParams params);
    QCoro::Task<Response> toggleGroupAdmin(QJsonObject body);
    QCoro::Task<Response> editMessage(QString messageId, QJsonObject body);
    QCoro::Task<Response> deleteMessage(QString messageId);
    QCoro::Task<Response> getMessageReadReceipts(QString messageId);

    // The path of an id below the prefix, or a raise when the id is not an integer.
    static QString pathWithId(const QStringList& before, const QString& id, const QStringList& after,
                              const QString& refusal);

private:
    QCoro::Task<Response> envelope(QCoro::Task<HttpResponse> request);

    HttpHelper _http;
};
