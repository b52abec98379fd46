#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QJsonValue>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class ChatController;
class ChatConversationHeader;
class ListEndMarker;
class LoadStates;
class PlainLabel;
class QListView;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class WidthFollower;

// The open conversation's history as the pane shows it: the newest message
// at the bottom, and one row more at the top (row 0), the loader of older
// pages. Follows the source's changes row by row, so the view keeps its
// place when older messages arrive above.
class ChatPaneRows : public QAbstractListModel {
    Q_OBJECT
public:
    ChatPaneRows(QAbstractItemModel* source, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The source row shown at `row`, -1 for the loader row.
    int sourceRow(int row) const;

private:
    QAbstractItemModel* _source;
};

// The conversation pane of every hub: the conversation the controller holds
// open (header, the messages as bubbles with older pages loaded once the
// view nears its top, and the composer), or, on request, the media gallery,
// the group's information or full member list, or the contact's panel. It
// keeps only the composer's drafts, one per conversation.
class ChatDetailWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 1000;

    explicit ChatDetailWidget(ChatController& chat, QWidget* parent = nullptr);
    ~ChatDetailWidget() override;

    // The blocked banner's text for a block state; empty when not blocked.
    static QString blockedText(const QJsonValue& blockInfo);
    // The counter's text for a count: "" at 0, the remaining number, or "-<over>".
    static QString counterText(int count);

    // "gallery", "members", "group", "contact" or "conversation".
    QString shownView() const;
    // "spinner", "empty" or "list".
    QString messagesState() const;
    // "spinner", "watched" or "beginning".
    QString loaderState() const;

    QListView* messages() const { return _messages; }
    QPlainTextEdit* field() const { return _field; }
    QToolButton* sendButton() const { return _send; }
    QToolButton* attachButton() const { return _attach; }
    PlainLabel* counter() const { return _counter; }
    PlainLabel* banner() const { return _banner; }
    bool bannerShown() const;
    ChatConversationHeader* header() const { return _header; }
    QWidget* panel() const { return _panel; }
    bool isTyping() const { return _isTyping; }

    // Sends the composer's text as the send button does.
    void _sendMessage();

Q_SIGNALS:
    // The pane told the controller that the user started or stopped typing.
    void typingReported(bool typing);

private:
    void showView();
    void refreshMessages();
    void refreshLoader();
    void refreshInput();
    void refreshHint();
    void _onTextChanged();
    void report(bool typing);
    void conversationMaybeChanged();
    void checkLoader();
    void checkLoaderLater();
    void keepBottom();
    bool canSend() const;
    QString conversationKey() const;

    QPointer<ChatController> _chat;
    WidthFollower* _width = nullptr;
    QStackedWidget* _views = nullptr;
    QWidget* _conversation = nullptr;
    QWidget* _panel = nullptr;
    QString _panelKind;
    ChatConversationHeader* _header = nullptr;
    LoadStates* _body = nullptr;
    QListView* _messages = nullptr;
    ChatPaneRows* _rows = nullptr;
    ListEndMarker* _loader = nullptr;
    QStackedWidget* _input = nullptr;
    PlainLabel* _banner = nullptr;
    QToolButton* _attach = nullptr;
    QPlainTextEdit* _field = nullptr;
    PlainLabel* _counter = nullptr;
    QToolButton* _send = nullptr;
    QWidget* _sendRing = nullptr;

    int _charCount = 0;
    bool _isTyping = false;
    QTimer _typingTimer;
    // Unsent text by conversation key; the open one's is in the field.
    QHash<QString, QString> _drafts;
    QString _draftKey;
    bool _restoring = false;
    // The loader row was in view at the last check (it asks once per arrival).
    bool _loaderInView = false;
    // Distance of the view from its bottom, kept while rows come and go.
    int _fromBottom = 0;
    bool _placing = false;
};
