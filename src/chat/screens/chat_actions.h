#pragma once

#include "chat/screens/chat_confirm.h"

#include <QString>
#include <qcoro/qcorotask.h>

class ChatController;
class QWidget;

// The conversation's commands behind their confirmations, shared by the
// header's menu and the info panels: each asks first, then calls the
// controller, which tells the outcome. Each needs what it acts on (the open
// partner, the group, a signed-in user) and otherwise does nothing.
namespace ChatActions {

struct Flow {
    ChatConfirm::Look look = ChatConfirm::Look::Dialog;
    // Hide the details panel before the call (the panels' clear, block and report).
    bool closesDetails = false;
};

QCoro::Task<void> clearChat(QWidget* context, ChatController& chat, Flow flow);
// With "Also clear chat with this user" ticked the chat is cleared once the block call has ended, whatever its outcome.
QCoro::Task<void> blockUser(QWidget* context, ChatController& chat, Flow flow);
QCoro::Task<void> unblockUser(QWidget* context, ChatController& chat, Flow flow);
QCoro::Task<void> reportUser(QWidget* context, ChatController& chat, Flow flow);
// The details panel always hides before the group goes.
QCoro::Task<void> deleteGroup(QWidget* context, ChatController& chat, Flow flow);
// The signed-in user leaves the open group.
QCoro::Task<void> exitGroup(QWidget* context, ChatController& chat);
// "Remove Member", or "Exit Group" for the user themself; only the red button confirms.
struct Member {
    qint64 userId = 0;
    QString userType;
    QString name;
    bool isSelf = false;
};
QCoro::Task<void> removeMember(QWidget* context, ChatController& chat, Member member);

// The confirmations' texts.
ChatConfirm::Options exitGroupQuestion();
ChatConfirm::Options removeMemberQuestion(const QString& name);

} // namespace ChatActions
