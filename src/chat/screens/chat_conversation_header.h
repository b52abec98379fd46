#pragma once

#include "chat/models/chat_details.h"
#include "ui/list/column_table_model.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ChatController;
class ElidedLabel;
class GradientAvatar;
class QMenu;
class QToolButton;
class WidthFollower;

// The controller's values the details record is made from.
ChatDetails::Input chatDetailsInput(const ChatController& chat);

// The top row of the open conversation: the back arrow (narrow windows
// only), the avatar with the name and the status line (a press opens the
// details), and "More actions" with the conversation's commands. It follows
// the controller and keeps nothing of its own.
class ChatConversationHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChatConversationHeader(ChatController& chat, QWidget* parent = nullptr);

    ChatDetails::Record details() const;

    // The menu's entries for the open conversation, in their order (key = the action's value).
    struct MenuState {
        bool blockedByMe = false;
        int mediaTotal = 0;
        int totalMembers = 0;
        bool isAdmin = false;
    };
    static QList<RowAction> menuEntries(const ChatDetails::Record& details, const MenuState& state);

    // Runs a menu value; an unknown one does nothing. Completes when the action it started has.
    QCoro::Task<void> handleAction(QString action);

    // The menu as it opens now (shown at the button; deleted when closed).
    QMenu* openMenu();

    QToolButton* backButton() const { return _back; }
    QToolButton* menuButton() const { return _menu; }
    GradientAvatar* avatar() const { return _avatar; }
    ElidedLabel* nameLabel() const { return _name; }
    ElidedLabel* statusLabel() const { return _status; }

private:
    void refresh();
    void openDetailsView();

    QPointer<ChatController> _chat;
    WidthFollower* _width = nullptr;
    QToolButton* _back = nullptr;
    QWidget* _identity = nullptr;
    GradientAvatar* _avatar = nullptr;
    ElidedLabel* _name = nullptr;
    ElidedLabel* _status = nullptr;
    QToolButton* _menu = nullptr;
};
