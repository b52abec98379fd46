#pragma once

#include "chat/models/chat_list_rows.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ChatController;
class DelayedSearchField;
class ListEndMarker;
class LoadStates;
class JsonRowsModel;
class PillStrip;
class PlainLabel;
class QListView;
class QToolButton;

// The rows a conversation list shows: the direct rows of the chat list (or
// every group row), those whose name holds the search text, any case.
class ChatListFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    ChatListFilter(JsonRowsModel* rows, bool directOnly, QObject* parent);
    void setSearch(const QString& text);
    QString search() const { return _search; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool _directOnly;
    QString _search;
};

// One list of conversations (the People or the Groups tab) over the
// controller's rows: a spinner while its first page loads, its empty state,
// the painted rows, and the end marker that asks for the next page once the
// view is within one row of its end. It loads its first page after its first
// paint, so each one made loads afresh. A click or Enter opens the row.
class ChatRowsList : public QWidget {
    Q_OBJECT
public:
    QListView* list() const { return _list; }
    ChatListFilter* rows() const { return _filter; }
    void setSearch(const QString& text);
    // "spinner", "empty" or "rows".
    QString state() const;
    // "spinner", "blank", "done" or "none" (no rows).
    QString footerState() const;
    // The line a shown row paints.
    virtual ChatListRows::Line lineAt(int row) const = 0;
    void openRow(int row);

protected:
    struct Texts {
        QString objectName, emptyIcon, emptyTitle, emptyLine, doneText;
    };
    // The controller's side of the list: its flags, their signals, the first page and the next.
    struct Feed {
        bool (ChatController::*loading)() const;
        bool (ChatController::*loadingMore)() const;
        bool (ChatController::*hasMore)() const;
        void (ChatController::*loadingChanged)(bool);
        void (ChatController::*loadingMoreChanged)(bool);
        void (ChatController::*hasMoreChanged)(bool);
        QCoro::Task<void> (ChatController::*loadFirst)();
        QCoro::Task<void> (ChatController::*loadMore)();
        QString tag;
    };
    ChatRowsList(ChatController& chat, JsonRowsModel* rows, bool directOnly, const Texts& texts, const Feed& feed,
                 QWidget* parent);
    virtual void open(const QJsonObject& row) = 0;
    void refresh();
    void showEvent(QShowEvent* event) override;

    QPointer<ChatController> _chat;

private:
    Feed _feed;
    ChatListFilter* _filter = nullptr;
    LoadStates* _body = nullptr;
    QListView* _list = nullptr;
    ListEndMarker* _footer = nullptr;
    bool _loadedOnce = false;
};

class PeopleListWidget : public ChatRowsList {
    Q_OBJECT
public:
    explicit PeopleListWidget(ChatController& chat, QWidget* parent = nullptr);
    ChatListRows::Line lineAt(int row) const override;

protected:
    void open(const QJsonObject& row) override;
};

class GroupListWidget : public ChatRowsList {
    Q_OBJECT
public:
    explicit GroupListWidget(ChatController& chat, QWidget* parent = nullptr);
    ChatListRows::Line lineAt(int row) const override;

protected:
    void open(const QJsonObject& row) override;
};

// The People/Groups switch over the controller's active tab.
class ChatTabSwitch : public QWidget {
    Q_OBJECT
public:
    // `maxWidth`: the switch's widest.
    ChatTabSwitch(ChatController& chat, int maxWidth, QWidget* parent = nullptr);
    PillStrip* strip() const { return _strip; }
    // The switch is at most `maxWidth` wide, never narrower than its two words.
    void setWidest(int maxWidth);

private:
    QPointer<ChatController> _chat;
    PillStrip* _strip = nullptr;
};

// The left pane of every hub: the header with "Chats" and the switch (wide
// windows only), the search field, the list of the active tab, and the
// floating button that starts a conversation or a group.
class ChatListWidget : public QWidget {
    Q_OBJECT
public:
    ChatListWidget(ChatController& chat, bool showHeader, QWidget* parent = nullptr);
    ChatRowsList* current() const { return _current; }
    DelayedSearchField* searchField() const { return _search; }
    QToolButton* newButton() const { return _new; }
    QWidget* header() const { return _header; }

private:
    void showTab();

    QPointer<ChatController> _chat;
    QWidget* _header = nullptr;
    DelayedSearchField* _search = nullptr;
    QWidget* _holder = nullptr;
    ChatRowsList* _current = nullptr;
    QToolButton* _new = nullptr;
};
