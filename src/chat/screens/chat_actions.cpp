/*
 * Runs the ask-then-act sequences for clearing, blocking, unblocking, reporting and group changes.
 * The partner commands and deleteGroup copy their target before the first question, so an answer
 * applies to the conversation it was asked about even if another one is opened meanwhile;
 * removeMember reads the group id after its answer instead. Since a dialog can stay open for long,
 * the controller is watched through a QPointer and tested again after each wait for an answer.
 * exitGroup is removeMember applied to the signed-in user.
 */
#include "chat/screens/chat_actions.h"

#include "chat/controllers/chat_controller.h"
#include "ui/theme/material_colors.h"

#include <QPointer>
#include <QWidget>

namespace ChatActions {

// The open direct partner. Coroutine frames hold one, so it has a named namespace's linkage.
struct Partner {
    QString type;
    qint64 id = 0;
};
// Both the type and the id must be present. Only the presence of the id is tested, not its value.
// The result is a copy, so it stays the same across the waits that follow.
static std::optional<Partner> openPartner(const ChatController& chat)
{
    if (chat.activePartnerType().isEmpty() || !chat.activePartnerId())
        return std::nullopt;
    return Partner{chat.activePartnerType(), *chat.activePartnerId()};
}

// Sets just the look and the object name; title, texts, colours and icon are left to the caller.
// confirmAsText keeps its default, so these questions get a filled confirm button.
static ChatConfirm::Options question(ChatConfirm::Look look, QString objectName)
{
    ChatConfirm::Options o;
    o.look = look;
    o.objectName = std::move(objectName);
    return o;
}

// Sets no look, so it appears in the Dialog look wherever it is asked from, with the confirm
// button drawn as red text.
ChatConfirm::Options exitGroupQuestion()
{
    ChatConfirm::Options o;
    o.title = QStringLiteral("Exit Group");
    o.message = QStringLiteral("Are you sure you want to exit this group? It will disappear from your chat list.");
    o.confirmText = QStringLiteral("Exit");
    o.confirmColour = Material::red;
    o.confirmAsText = true;
    o.objectName = QStringLiteral("chatExitGroup");
    return o;
}

ChatConfirm::Options removeMemberQuestion(const QString& name)
{
    ChatConfirm::Options o;
    o.title = QStringLiteral("Remove Member");
    // The name is joined on rather than filled in with arg(), so a name containing a percent sign
    // is shown as it is.
    o.message = QStringLiteral("Are you sure you want to remove ") + name + QStringLiteral(" from the group?");
    o.confirmText = QStringLiteral("Remove");
    o.confirmColour = Material::red;
    o.confirmAsText = true;
    o.objectName = QStringLiteral("chatRemoveMember");
    return o;
}

QCoro::Task<void> clearChat(QWidget* context, ChatController& chat, Flow flow)
{
    const std::optional<Partner> partner = openPartner(chat);
    if (!partner)
        co_return;
    // The reference cannot tell whether the controller still exists after a wait; this pointer
    // turns null when it is destroyed.
    QPointer<ChatController> guard(&chat);
    ChatConfirm::TwoStep texts = ChatConfirm::clearChatTexts();
    const bool confirmed = co_await ChatConfirm::twoStep(context, texts, flow.look);
    if (!confirmed || !guard)
        co_return;
    // Hides the panel whatever flow.closesDetails says; blockUser and reportUser hide it only when
    // that flag is set.
    chat.setShowDetails(false);
    co_await chat.clearDirectChat(partner->type, partner->id);
}

// Asks twice, an orange "Proceed" and then a red "Block", and acts only when both are confirmed.
QCoro::Task<void> blockUser(QWidget* context, ChatController& chat, Flow flow)
{
    const std::optional<Partner> partner = openPartner(chat);
    if (!partner)
        co_return;
    QPointer<ChatController> guard(&chat);
    // The second question opens over the same widget, which may be destroyed while the first is on
    // screen. A null here ends the flow before the second dialog is built.
    QPointer<QWidget> where(context);
    ChatConfirm::Options first = question(flow.look, QStringLiteral("chatBlockFirst"));
    first.title = QStringLiteral("Block User");
    first.message = QStringLiteral("Blocking this user will stop direct messaging between you and them. "
                                   "You can still keep your existing chat history.");
    first.confirmText = QStringLiteral("Proceed");
    first.confirmColour = Material::orange;
    first.icon = QStringLiteral("ban");
    first.iconColour = Material::orange;
    const ChatConfirm::Answer proceed = co_await ChatConfirm::show(context, first);
    if (!proceed.confirmed || !guard || !where)
        co_return;
    ChatConfirm::Options second = question(flow.look, QStringLiteral("chatBlockConfirm"));
    second.title = QStringLiteral("Confirm Block");
    second.message = QStringLiteral("Are you sure you want to block this user?");
    // The check box belongs to the second question only, so its state is taken from that answer,
    // not from the first.
    second.checkLabel = QStringLiteral("Also clear chat with this user");
    second.confirmText = QStringLiteral("Block");
    second.confirmColour = Material::red;
    second.icon = QStringLiteral("ban");
    second.iconColour = Material::red;
    const ChatConfirm::Answer block = co_await ChatConfirm::show(where, second);
    if (!block.confirmed || !guard)
        co_return;
    if (flow.closesDetails)
        chat.setShowDetails(false);
    // The controller may also disappear during this call, which is why guard is tested once more
    // before the clear. The partner copy is still valid then, even if blocking has changed what is
    // open.
    co_await chat.blockDirectUser(partner->type, partner->id);
    // The user asked for the clear as well: it follows whatever the block's outcome.
    if (block.checked && guard)
        co_await chat.clearDirectChat(partner->type, partner->id);
}

QCoro::Task<void> unblockUser(QWidget* context, ChatController& chat, Flow flow)
{
    const std::optional<Partner> partner = openPartner(chat);
    if (!partner)
        co_return;
    QPointer<ChatController> guard(&chat);
    ChatConfirm::Options o = question(flow.look, QStringLiteral("chatUnblock"));
    o.title = QStringLiteral("Unblock User");
    o.message = QStringLiteral("Are you sure you want to unblock this user? They will be able to message you again.");
    o.confirmText = QStringLiteral("Unblock");
    o.confirmColour = Material::blue;
    o.icon = QStringLiteral("lock-open");
    o.iconColour = Material::blue;
    const ChatConfirm::Answer a = co_await ChatConfirm::show(context, o);
    if (!a.confirmed || !guard)
        co_return;
    co_await chat.unblockDirectUser(partner->type, partner->id);
}

// Two stages: the form collects the reason, then a question confirms sending it. Cancelling either
// one sends nothing.
QCoro::Task<void> reportUser(QWidget* context, ChatController& chat, Flow flow)
{
    const std::optional<Partner> partner = openPartner(chat);
    if (!partner)
        co_return;
    QPointer<ChatController> guard(&chat);
    QPointer<QWidget> where(context);
    const std::optional<QString> reason = co_await ChatConfirm::reportForm(context);
    // A reason made only of spaces counts as none. The trimming is for this test alone; the text
    // passed on below is the one the form returned.
    if (!reason || reason->trimmed().isEmpty() || !guard || !where)
        co_return;
    ChatConfirm::Options o = question(flow.look, QStringLiteral("chatReportConfirm"));
    o.title = QStringLiteral("Confirm Report");
    o.message = QStringLiteral("Submit this report for moderation review?");
    o.confirmText = QStringLiteral("Submit");
    o.confirmColour = Material::red;
    o.icon = QStringLiteral("thumb-down");
    o.iconColour = Material::red;
    const ChatConfirm::Answer a = co_await ChatConfirm::show(where, o);
    if (!a.confirmed || !guard)
        co_return;
    if (flow.closesDetails)
        chat.setShowDetails(false);
    co_await chat.reportDirectUser(partner->type, partner->id, *reason);
}

QCoro::Task<void> deleteGroup(QWidget* context, ChatController& chat, Flow flow)
{
    // The id is copied out of the controller, so opening another group during the two questions
    // does not change which one is deleted.
    const std::optional<qint64> groupId = chat.activeGroupId();
    if (!groupId)
        co_return;
    QPointer<ChatController> guard(&chat);
    ChatConfirm::TwoStep texts = ChatConfirm::deleteGroupTexts();
    const bool confirmed = co_await ChatConfirm::twoStep(context, texts, flow.look);
    if (!confirmed || !guard)
        co_return;
    chat.setShowDetails(false);
    co_await chat.deleteGroup(*groupId);
}

// Leaving is a removal of oneself, so this only fills in the Member and lets removeMember ask and
// act.
QCoro::Task<void> exitGroup(QWidget* context, ChatController& chat)
{
    const ChatRows::Me me = ChatController::me();
    // Tested before asking, so that nobody is questioned about a group that is not open;
    // removeMember tests the group again after the answer.
    if (!me.id || !chat.activeGroupId())
        co_return;
    // The type falls back to "agent_staff" when the signed-in user has none. The name can stay
    // empty because the exit question does not show one. The final true selects that question and
    // is passed on to removeGroupMember.
    Member self{*me.id, me.type.value_or(QStringLiteral("agent_staff")), QString(), true};
    co_await removeMember(context, chat, std::move(self));
}

QCoro::Task<void> removeMember(QWidget* context, ChatController& chat, Member member)
{
    QPointer<ChatController> guard(&chat);
    // isSelf decides the wording only here; the wait and the checks after it are the same for both
    // cases.
    const ChatConfirm::Options o = member.isSelf ? exitGroupQuestion() : removeMemberQuestion(member.name);
    const ChatConfirm::Answer a = co_await ChatConfirm::show(context, o);
    if (!a.confirmed || !guard)
        co_return;
    // The group may have closed while the question was open.
    const std::optional<qint64> groupId = chat.activeGroupId();
    if (!groupId)
        co_return;
    co_await chat.removeGroupMember(*groupId, member.userType, member.userId, member.isSelf);
}

} // namespace ChatActions
