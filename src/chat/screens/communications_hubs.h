#pragma once

#include "foundation/router/route_table.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class ChatController;
class ChatDetailWidget;
class ChatListWidget;
class ChatTabSwitch;
class PlainLabel;
class QHBoxLayout;
class QToolButton;
class WidthFollower;

// A chat page of a portal: the conversation list beside the open
// conversation, or beside an empty-state panel while none is open; on
// mobile the list or the conversation on the whole width. The list's header
// shows only on wide windows; the landlord's and tenant's pages carry a bar
// with "Chats" and the People/Groups switch below them.
class ChatMasterDetail : public QWidget {
    Q_OBJECT
public:
    enum class Portal { Agent, Landlord, Tenant };

    ChatMasterDetail(ChatController& chat, Portal portal, QWidget* parent = nullptr);

    ChatListWidget* listPart() const { return _list; }
    ChatDetailWidget* pane() const { return _pane; }
    // The empty-state panel, null while a conversation shows or on mobile.
    QWidget* emptyPanel() const { return _empty; }
    QWidget* bar() const { return _bar; }
    // The list part's and the conversation part's shares of the width (0 when absent).
    int listStretch() const;
    int detailStretch() const;

    // The empty-state panel's heading and second line for a page and tab.
    static QPair<QString, QString> emptyTexts(Portal portal, const QString& tab);

protected:
    QPointer<ChatController> _chat;

private:
    void arrange();
    void refreshEmpty();

    Portal _portal;
    WidthFollower* _width = nullptr;
    QWidget* _bar = nullptr;
    ChatTabSwitch* _barSwitch = nullptr;
    QHBoxLayout* _row = nullptr;
    ChatListWidget* _list = nullptr;
    bool _listHeader = false;
    QWidget* _divider = nullptr;
    ChatDetailWidget* _pane = nullptr;
    QWidget* _empty = nullptr;
    PlainLabel* _emptyTitle = nullptr;
    PlainLabel* _emptyLine = nullptr;
};

// The agent's Chats section: leaving it closes the open conversation.
class IndividualChatsScreen : public ChatMasterDetail {
    Q_OBJECT
public:
    explicit IndividualChatsScreen(ChatController& chat, QWidget* parent = nullptr);
    ~IndividualChatsScreen() override;
};

// The landlord's and the tenant's chat pages: the open conversation stays
// open in the controller between visits.
class LandlordCommunications : public ChatMasterDetail {
    Q_OBJECT
public:
    explicit LandlordCommunications(ChatController& chat, QWidget* parent = nullptr);
};

class TenantCommunications : public ChatMasterDetail {
    Q_OBJECT
public:
    explicit TenantCommunications(ChatController& chat, QWidget* parent = nullptr);
};

// The agent's communication hub: the Chats or the Broadcast section after
// the location, in the shared card. Wide windows switch sections from the
// side bar; narrower ones have a bar with the sections' drawer and the
// section's title (with the People/Groups switch on Chats).
class Communications : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kHub = "/agent/communications";
    static constexpr const char* kChats = "/agent/communications/chats";
    static constexpr const char* kBroadcast = "/agent/communications/broadcast";

    explicit Communications(const PageContext& context, QWidget* parent = nullptr);

    // 1 for exactly the broadcast route, else 0.
    static int sectionForLocation(const QString& location);
    int section() const { return _section; }
    QString location() const { return _location; }
    QWidget* content() const { return _content; }
    QWidget* bar() const { return _bar; }
    QToolButton* menuButton() const { return _menu; }
    // Opens the sections' drawer (the bar's menu button).
    void openDrawer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString _location;
    int _section = 0;
    QWidget* _content = nullptr;
    QWidget* _bar = nullptr;
    QToolButton* _menu = nullptr;
    bool _movedOn = false;
};
