#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

// The dialogs that choose people for the chat: a new direct conversation and
// a new member of a group. Each is a FormDialog layer (the whole window
// under the desktop width class).
namespace NewChatDialog {
// Completes when the dialog has closed; "Start Chat" opens the conversation
// through the registered ChatController without waiting for it.
QCoro::Task<void> open(QWidget* context);
} // namespace NewChatDialog

namespace NewGroupDialog {
// "Create Group" awaits the registered ChatController's createGroup: closes
// when it returns, stays with all its input when it raises.
QCoro::Task<void> open(QWidget* context);
} // namespace NewGroupDialog

namespace AddMemberDialog {
// A pick is sent at once through the registered ChatApiService; a success
// reloads the members and the groups, closes the dialog and then says so.
QCoro::Task<void> open(qint64 groupId, QWidget* context);
} // namespace AddMemberDialog
