#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class ChatController;
class QWidget;

// About one message of the open conversation: the message, "Edit" and
// "Delete" for whoever may use them, and who has read it (read once, when
// it opens). Edits and deletions go through the registered ChatController.
namespace MessageInfoDialog {

struct Message {
    qint64 messageId = 0;
    QString messageText;                // `message`, else `message_text`
    std::optional<QString> mediaUrl{};  // `attachment_url`
    std::optional<QString> mediaType{}; // `file_type`
    bool isOwnMessage = false;
    bool isGroupChat = false;
    bool isGroupAdmin = false;
};

// The dialog's input for a history row: none for a row not yet on the back
// end (its id is no integer: sending or failed), and none unless the row is
// the user's own or the user administers the open group.
std::optional<Message> forRow(const QJsonObject& row, const ChatController& chat, std::optional<qint64> userId,
                              const QString& userType);

// Completes when the dialog has closed.
QCoro::Task<void> open(QWidget* context, Message message);

} // namespace MessageInfoDialog
