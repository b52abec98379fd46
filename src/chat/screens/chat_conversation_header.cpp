/*
 * Draws the bar above an open conversation and turns its clicks into controller calls. Display
 * goes one way: a controller signal leads to refresh(), which takes a fresh record from details()
 * and repaints the name, status and avatar from it. Commands go the other way: openMenu() builds
 * entries from the current state, and the chosen key comes back to handleAction(), which calls the
 * controller or a ChatActions flow. The keys in menuEntries() and handleAction() must therefore
 * match.
 */
#include "chat/screens/chat_conversation_header.h"

#include "chat/controllers/chat_controller.h"
#include "chat/models/chat_labels.h"
#include "chat/screens/chat_actions.h"
#include "chat/screens/chat_people_dialogs.h"
#include "chat/screens/chat_screen_style.h"
#include "foundation/async.h"
#include "foundation/list/json_rows_model.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/ui_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

// Gathers what the details are worked out from into one value. The header's constructor connects a
// change signal for each of these fields, so a field added here needs its signal there as well, or
// the header would show an old value.
ChatDetails::Input chatDetailsInput(const ChatController& chat)
{
    ChatDetails::Input in;
    in.chatType = chat.activeChatType();
    in.partnerType = chat.activePartnerType();
    in.partnerId = chat.activePartnerId();
    in.groupId = chat.activeGroupId();
    in.activeChatName = chat.activeChatName();
    in.chatList = chat.chatList()->rows();
    in.userPresence = chat.userPresence();
    in.typingStatus = chat.typingStatus();
    in.groupMembersText = chat.groupMembersText();
    in.blockInfo = chat.blockInfo();
    return in;
}

namespace {

// The name and status block: a press (or Enter/Space with focus) opens the details.
class IdentityArea : public QWidget {
public:
    // Set by the owner; while it is empty, clicks do nothing and keys are passed on.
    std::function<void()> pressed;
    using QWidget::QWidget;

protected:
    // A plain QWidget ignores a press, which would hand it to the parent, and the release would
    // not arrive here. Accepting it makes this widget receive the release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release, as a button does: pressing, dragging off the area and letting go
        // cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && pressed)
            pressed();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Key_Return is the main key and Key_Enter the one on the number pad. Other keys go to the
        // base class, so that Tab and shortcuts keep working.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && pressed) {
            pressed();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

} // namespace

// Builds the row once (back button, identity block, menu button) and then connects it to the
// controller. Later changes only update these widgets; none are rebuilt.
ChatConversationHeader::ChatConversationHeader(ChatController& chat, QWidget* parent) : QWidget(parent), _chat(&chat)
{
    setObjectName(QStringLiteral("chatConversationHeader"));
    const AppTheme theme = ThemeController::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);

    _back = UiKit::backButton(theme.textPrimary);
    _back->setObjectName(QStringLiteral("chatHeaderBack"));
    connect(_back, &QToolButton::clicked, this, [this] {
        if (_chat)
            _chat->backToConversationList();
    });
    row->addWidget(_back);

    auto* identity = new IdentityArea();
    identity->setObjectName(QStringLiteral("chatHeaderIdentity"));
    identity->setFocusPolicy(Qt::StrongFocus);
    identity->setCursor(Qt::PointingHandCursor);
    identity->pressed = [this] { openDetailsView(); };
    _identity = identity;
    auto* identityRow = new QHBoxLayout(identity);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(10);
    _avatar = new GradientAvatar(40, ChatStyle::personFrom(), ChatStyle::personTo());
    _avatar->setObjectName(QStringLiteral("chatHeaderAvatar"));
    identityRow->addWidget(_avatar);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    _name = new ElidedLabel(QString(), 1);
    _name->setObjectName(QStringLiteral("chatHeaderName"));
    _name->styled(16, 700, theme.textPrimary);
    _status = new ElidedLabel(QString(), 1);
    _status->setObjectName(QStringLiteral("chatHeaderStatus"));
    texts->addWidget(_name);
    texts->addWidget(_status);
    identityRow->addLayout(texts, 1);
    // The avatar and labels cover most of the identity block. Letting the mouse pass through them
    // makes a click anywhere on the block reach IdentityArea.
    for (QWidget* part : {static_cast<QWidget*>(_avatar), static_cast<QWidget*>(_name), static_cast<QWidget*>(_status)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(identity, 1);

    _menu = UiKit::iconButton(QStringLiteral("dots-vertical"), QStringLiteral("menu-2"), QStringLiteral("More actions"),
                              theme.textPrimary, 22);
    _menu->setObjectName(QStringLiteral("chatHeaderMenu"));
    connect(_menu, &QToolButton::clicked, this, [this] { openMenu(); });
    row->addWidget(_menu);

    // The back button is shown only at mobile width. The signal handles later changes of width,
    // and the direct call below sets the state the header starts with.
    _width = new WidthFollower(this);
    connect(_width, &WidthFollower::crossed, this, [this] { _back->setVisible(_width->isMobile()); });
    _back->setVisible(_width->isMobile());

    // Redrawn whenever a value it reads changes.
    const auto redraw = [this] { refresh(); };
    connect(&chat, &ChatController::activeChatTypeChanged, this, redraw);
    connect(&chat, &ChatController::activePartnerTypeChanged, this, redraw);
    connect(&chat, &ChatController::activePartnerIdChanged, this, redraw);
    connect(&chat, &ChatController::activeGroupIdChanged, this, redraw);
    connect(&chat, &ChatController::activeChatNameChanged, this, redraw);
    connect(&chat, &ChatController::userPresenceChanged, this, redraw);
    connect(&chat, &ChatController::typingStatusChanged, this, redraw);
    connect(&chat, &ChatController::groupMembersTextChanged, this, redraw);
    connect(&chat, &ChatController::blockInfoChanged, this, redraw);
    // The rows are an input of the details too, so a change in the chat list redraws the header
    // even when the open conversation stays the same.
    connect(chat.chatList(), &JsonRowsModel::rowsChanged, this, redraw);
    // The signals report only later changes, so the first drawing has to be asked for.
    refresh();
}

// Worked out anew at each call, with nothing cached. Without a controller it gives an empty
// record, which lets refresh() go without a check of its own.
ChatDetails::Record ChatConversationHeader::details() const
{
    return _chat ? ChatDetails::_resolveChatDetails(chatDetailsInput(*_chat)) : ChatDetails::Record{};
}

void ChatConversationHeader::refresh()
{
    const ChatDetails::Record d = details();
    _name->setFullText(d.name);
    _status->setFullText(d.statusText);
    // The label is reused, so the italic is set in both branches: leaving it out of the second
    // could keep the status slanted after typing ends. The font is read after styled(), so its
    // size and weight are kept.
    if (d.isTyping) {
        _status->styled(13, 500, Material::blue);
        QFont f = _status->font();
        f.setItalic(true);
        _status->setFont(f);
    } else {
        _status->styled(13, 400, Material::grey600);
        QFont f = _status->font();
        f.setItalic(false);
        _status->setFont(f);
    }
    // Both branches set colours and content, because the same avatar serves a group and then a
    // person. A blocked person gets a neutral figure instead of an initial.
    if (d.isGroup()) {
        _avatar->setColours(ChatStyle::groupFrom(), ChatStyle::groupTo());
        _avatar->setGlyph(QStringLiteral("users"));
    } else {
        _avatar->setColours(ChatStyle::personFrom(), ChatStyle::personTo());
        if (d.isBlocked)
            _avatar->setGlyph(QStringLiteral("user"));
        else
            _avatar->setLetter(ChatLabels::initialOf(d.name));
    }
    // A screen reader gets the block as one phrase: the name "Team" with the status "3 members"
    // reads "Team, 3 members". Without a status the comma is left out.
    _identity->setAccessibleName(d.statusText.isEmpty() ? d.name : d.name + QStringLiteral(", ") + d.statusText);
}

// Opens the panel first and then starts loading up to five media items without waiting, so the
// panel does not depend on how long the fetch takes.
void ChatConversationHeader::openDetailsView()
{
    if (!_chat)
        return;
    _chat->setShowDetails(true);
    ChatController::MediaOptions first;
    first.limit = 5;
    fireAndForget(_chat->fetchChatMedia(first), QStringLiteral("chat header details"));
}

// Depends only on its arguments, so the entries follow from the record and the state alone. A chat
// type other than "direct" or "group" gets "View more" and, if there is media, the media entry.
QList<RowAction> ChatConversationHeader::menuEntries(const ChatDetails::Record& d, const MenuState& s)
{
    // Without a colour argument the entry carries an invalid QColor, meaning that none was chosen.
    const auto entry = [](QString key, QString text, QString icon, QColor colour = {}) {
        RowAction a;
        a.key = std::move(key);
        a.text = std::move(text);
        a.icon = std::move(icon);
        a.color = colour;
        return a;
    };
    QList<RowAction> out;
    out << entry(QStringLiteral("view_more"), QStringLiteral("View more"), QStringLiteral("info-circle"));
    if (s.mediaTotal > 0)
        out << entry(QStringLiteral("view_media"), QStringLiteral("Media, links and docs"), QStringLiteral("library-photo"));
    if (d.chatType == QLatin1String("direct")) {
        out << entry(QStringLiteral("clear_chat"), QStringLiteral("Clear chat"), QStringLiteral("eraser"), Material::red);
        // Exactly one of the two is offered, depending on whether this user did the blocking. A
        // block made by the other side alone still shows "Block user".
        if (s.blockedByMe)
            out << entry(QStringLiteral("unblock_user"), QStringLiteral("Unblock user"), QStringLiteral("lock-open"),
                         Material::blue);
        else
            out << entry(QStringLiteral("block_user"), QStringLiteral("Block user"), QStringLiteral("ban"), Material::red);
        out << entry(QStringLiteral("report_user"), QStringLiteral("Report user"), QStringLiteral("thumb-down"), Material::red);
    }
    if (d.chatType == QLatin1String("group")) {
        if (s.totalMembers > 0)
            out << entry(QStringLiteral("view_members"), QStringLiteral("View members"), QStringLiteral("users"));
        if (s.isAdmin)
            out << entry(QStringLiteral("add_member"), QStringLiteral("Add member"), QStringLiteral("user-plus"));
        out << entry(QStringLiteral("exit_group"), QStringLiteral("Exit group"), QStringLiteral("door-exit"), Material::red);
        out << entry(QStringLiteral("delete_group"), QStringLiteral("Delete group"), QStringLiteral("trash-x"), Material::red);
    }
    return out;
}

// Returns the menu that was opened, or null when there is no controller.
QMenu* ChatConversationHeader::openMenu()
{
    if (!_chat)
        return nullptr;
    // Read at each opening, so the entries match the state at the click; a menu already open is
    // not updated.
    MenuState s;
    s.blockedByMe = ChatDetails::blockFlag(_chat->blockInfo(), QStringLiteral("blockedByMe"));
    s.mediaTotal = _chat->mediaTotal();
    s.totalMembers = _chat->totalMembers();
    s.isAdmin = _chat->isCurrentUserGroupAdmin();
    // The menu's callback may run after the header is gone; the pointer is null then and the
    // choice is dropped.
    QPointer<ChatConversationHeader> self(this);
    QMenu* menu = rowActionsMenu(this, menuEntries(details(), s), [self](const QString& key) {
        if (self)
            fireAndForget(self->handleAction(key), QStringLiteral("chat header action"));
    });
    menu->setObjectName(QStringLiteral("chatHeaderActions"));
    // popup() returns at once, and the choice arrives later through the callback. The point is the
    // button's lower left corner: for a button 36 px high it is (0, 36) in the button's own
    // coordinates.
    menu->popup(_menu->mapToGlobal(QPoint(0, _menu->height())));
    return menu;
}

// Takes the key by value, because the coroutine can outlast the string the menu passed in. A key
// that matches no branch does nothing.
QCoro::Task<void> ChatConversationHeader::handleAction(QString action)
{
    if (!_chat)
        co_return;
    ChatController& chat = *_chat;
    QPointer<ChatConversationHeader> self(this);
    // The default flow uses the Dialog look and leaves closesDetails false, so blocking or
    // reporting from this menu keeps an open details panel as it is.
    const ChatActions::Flow flow;
    if (action == QLatin1String("view_more")) {
        openDetailsView();
    } else if (action == QLatin1String("view_media")) {
        chat.setShowAllMedia(true);
    } else if (action == QLatin1String("view_members")) {
        // Sets both flags, since the full member list is requested together with the details
        // panel.
        chat.setShowDetails(true);
        chat.setShowAllMembers(true);
    } else if (action == QLatin1String("add_member")) {
        // The id is taken from a fresh record, so if the group was closed while the menu was open,
        // no dialog appears.
        if (const std::optional<qint64> group = details().groupId)
            co_await AddMemberDialog::open(*group, this);
    } else if (action == QLatin1String("clear_chat")) {
        // From here on the branches hand over to flows that ask first and do their own checks
        // after each wait, so chat is not used here once they return.
        co_await ChatActions::clearChat(this, chat, flow);
    } else if (action == QLatin1String("exit_group")) {
        co_await ChatActions::exitGroup(this, chat);
    } else if (action == QLatin1String("delete_group")) {
        co_await ChatActions::deleteGroup(this, chat, flow);
    } else if (action == QLatin1String("block_user")) {
        co_await ChatActions::blockUser(this, chat, flow);
    } else if (action == QLatin1String("unblock_user")) {
        co_await ChatActions::unblockUser(this, chat, flow);
    } else if (action == QLatin1String("report_user")) {
        co_await ChatActions::reportUser(this, chat, flow);
    }
}
