#pragma once

#include "chat/models/chat_labels.h"
#include "chat/models/chat_rows.h"

#include <QColor>
#include <QDateTime>
#include <QIdentityProxyModel>
#include <QJsonObject>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>
#include <QUrl>

class ChatController;
class QListView;
class PaintedImages;

// One message of the open conversation, painted from its history row (no
// widget per row): the user's own on the right in blue, everyone else's on
// the left, the sender block in groups, the attachment, the text, the time
// and, on own messages, the delivery mark, which is the retry control of a
// failed message. It changes nothing itself: a click on the attachment
// opens its preview, on the retry mark sends the row again; a double click
// or the context-menu key opens message info where the user may act.
class ChatMessageBubble : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Mark { None, Retry, Sending, Read, Sent };
    enum class Picture { None, Loading, Loaded, Failed };

    // What one row shows; pure, so the rules read without painting.
    struct Look {
        bool own = false;
        bool showSender = false;
        QString senderName{};  // "User" when absent
        QString rolePill{};    // empty without a sender type
        QString senderEmail{}; // empty: no line
        bool hasAttachment = false;
        QString attachmentUrl{};
        ChatLabels::BubbleFile file{};
        QString text{};
        QString time{};
        Mark mark = Mark::None;
        QColor bubble{};
        QColor accent{};
        QColor textColour{};
        QColor fileNameColour{};
        // Sender, time, state and text, for assistive technology.
        QString accessibleText{};
    };
    // `groupChat`: the open conversation is a group (other people's messages then carry the sender block).
    static Look lookOf(const QJsonObject& row, const ChatRows::Me& me, bool groupChat, bool dark,
                       const QDateTime& now = QDateTime::currentDateTime());
    static Mark markOf(const QJsonObject& row);
    // The widest a bubble may be in a window this wide: 0.85 of it under 600, else 0.6.
    static int maxWidthFor(double windowWidth);

    // Puts the history of `chat` on `view`, painted by a new bubble, with the
    // keys: Enter retries a failed own message or opens the attachment's
    // preview, the context-menu key opens message info.
    static ChatMessageBubble* install(QListView* view, ChatController& chat);

    ChatMessageBubble(QListView* view, ChatController& chat);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where each piece of a bubble lies inside `row` (a row of the view).
    struct Layout {
        QRect bubble;
        QRect sender;
        QRect pill;
        QRect email;
        QRect attachment;
        QRect text;
        QRect time;
        QRect mark;
        int height = 0;
    };
    Layout layoutOf(const Look& look, const QRect& row) const;

    // The state of an attachment's picture (started on first paint).
    Picture pictureOf(const QString& url) const;

    // The actions behind the gestures, on a row of the view.
    void openPreview(const QModelIndex& index) const;
    void openMessageInfo(const QModelIndex& index) const;
    void retry(const QModelIndex& index) const;
    // Message info is offered on this row: the user's own, or any in a group the user administers.
    bool offersMessageInfo(const QJsonObject& row) const;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Look lookAt(const QModelIndex& index) const;
    int windowWidth() const;
    void startPicture(const QString& url) const;
    void paintAttachment(QPainter* painter, const Look& look, const QRect& rect) const;
    void paintMark(QPainter* painter, Mark mark, const QRect& rect) const;

    QPointer<QListView> _view;
    QPointer<ChatController> _chat;
    PaintedImages* _pictures = nullptr;
};

// The history as the bubble's view reads it: each row's accessible text.
class ChatBubbleRows : public QIdentityProxyModel {
    Q_OBJECT
public:
    ChatBubbleRows(ChatController& chat, QObject* parent);
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QPointer<ChatController> _chat;
};
