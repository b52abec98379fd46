/*
 * Carries out the agent's writes to a ticket: assign, reassign and status update. Each builds its
 * JSON body, fills a ChangeOperation with the request, the failure texts and a follow-up, and
 * returns what run() gives. Assigning and reassigning share one coroutine and differ only in
 * endpoint and wording.
 */
#include "support/controllers/agent_support_controller.h"

#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "support/api/agent_support_api_service.h"

// The three changes of a ticket; on success each reloads the ticket and refreshes the queue.
namespace {
const QString kAgentSupportChangeTag = QStringLiteral("AgentSupportController");
} // namespace

// --- changes ---

QCoro::Task<bool> AgentSupportController::assignment(QString id, QString notes, qint64 staffId, bool reassign)
{
    const QString trimmed = notes.trimmed();
    // Notes of blanks alone are sent as null, and others without their outer blanks: " urgent "
    // goes out as "urgent".
    const QJsonObject body{{QStringLiteral("assigned_to_staff_id"), staffId},
                           {QStringLiteral("assignment_notes"), trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed)}};
    AgentSupportApiService* api = _api;
    ChangeOperation op(this, kAgentSupportChangeTag);
    if (reassign) {
        // The lambda holds copies of the service pointer, the id and the body, so the request
        // itself does not read the controller.
        op.request = ChangeOperation::envelope<QJsonObject>([api, id, body] { return api->reassignSupportRequest(id, body); });
        op.failurePrefix = QStringLiteral("An error occurred while reassigning support request: ");
        op.refusedText = QStringLiteral("Failed to reassign support request");
    } else {
        op.request = ChangeOperation::envelope<QJsonObject>([api, id, body] { return api->assignSupportRequest(id, body); });
        op.failurePrefix = QStringLiteral("An error occurred while assigning support request: ");
        op.refusedText = QStringLiteral("Failed to assign support request");
    }
    op.then([this, id] {
        // Neither reload is awaited, so a result of true does not mean that the ticket and the
        // queue on screen are already up to date.
        fireAndForget(fetchSupportRequestDetails(id), kAgentSupportChangeTag);
        fireAndForget(refreshSupportRequests(), kAgentSupportChangeTag);
    });
    co_return co_await op.run();
}

QCoro::Task<bool> AgentSupportController::assignSupportRequest(QString id, QString notes, qint64 staffId)
{
    return assignment(std::move(id), std::move(notes), staffId, false);
}

QCoro::Task<bool> AgentSupportController::reassignSupportRequest(QString id, QString notes, qint64 staffId)
{
    return assignment(std::move(id), std::move(notes), staffId, true);
}

QCoro::Task<bool> AgentSupportController::updateSupportRequestStatus(QString id, QString status, QString resolutionNotes)
{
    // Unlike assignment notes, resolution notes are sent untrimmed, and an empty text stays ""
    // instead of becoming null.
    const QJsonObject body{{QStringLiteral("status"), status}, {QStringLiteral("resolution_notes"), resolutionNotes}};
    AgentSupportApiService* api = _api;
    ChangeOperation op(this, kAgentSupportChangeTag);
    op.request = ChangeOperation::envelope<QJsonObject>([api, id, body] { return api->updateSupportRequest(id, body); });
    op.failurePrefix = QStringLiteral("An error occurred while updating support request: ");
    op.refusedText = QStringLiteral("Failed to update support request");
    op.then([this, id] {
        fireAndForget(fetchSupportRequestDetails(id), kAgentSupportChangeTag);
        fireAndForget(refreshSupportRequests(), kAgentSupportChangeTag);
    });
    co_return co_await op.run();
}

