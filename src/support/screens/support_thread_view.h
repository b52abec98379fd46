#pragma once

#include "ui/widgets/message_composer.h"

#include <QJsonObject>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

class JsonRowsModel;
class QPushButton;

// Whose ticket page a thread is on: which side stands on the right in the
// primary colour, which messages carry delivery marks, which role tags show.
//  - Agent: the agency ("staff", "agent") on the right, marked; tags on every message.
//  - Landlord: the landlord's own ("landlord", "user") on the right as "You",
//    marked, without a tag; the others with "Tenant" or "Agent Staff".
//  - Tenant: the agency on the right; the tenant's own ("tenant", "user") on
//    the left, marked; tags on every message.
enum class SupportPerspective { Agent, Landlord, Tenant };

// A ticket's conversation, shared by the ticket pages of every portal: one
// painted bubble per message, drawn as it scrolls into view. The agency's
// messages ("staff" or "agent") sit on the right in the primary colour with
// their delivery mark; a failed one's mark asks for a retry (a click on it,
// or Enter on its row).
class SupportThreadView : public QListView {
    Q_OBJECT
public:
    explicit SupportThreadView(QWidget* parent = nullptr, SupportPerspective perspective = SupportPerspective::Agent);
    JsonRowsModel* rows() const { return _rows; }
    SupportPerspective perspective() const { return _perspective; }
    void setMessages(const QList<QJsonObject>& messages);
    // The end of the thread, animated over 250 ms after the next frame (nothing while hidden).
    void scrollToEnd();
    // As high as its bubbles (no scroll of its own), inside a page that scrolls as a whole.
    void setFitsContent(bool fits);
    int contentHeight() const;

Q_SIGNALS:
    void retryRequested(const QJsonObject& message);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refit();

    JsonRowsModel* _rows;
    SupportPerspective _perspective;
    bool _fits = false;
};

// One message as a bubble: the sender's name and role tag, the text, and its
// time with (on the agency's side) the delivery mark.
class SupportBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SupportBubbleDelegate(QObject* parent = nullptr, SupportPerspective perspective = SupportPerspective::Agent)
        : QStyledItemDelegate(parent), _perspective(perspective)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // "Tenant", "Landlord", "Agent Staff" or none.
    static QString roleTag(const QJsonObject& message, SupportPerspective perspective = SupportPerspective::Agent);
    // "failed" (a Retry mark), "sending" (one tick), "sent" (two) or none: no mark without a time or off the marked side.
    static QString markOf(const QJsonObject& message, SupportPerspective perspective = SupportPerspective::Agent);
    // The message stands on the right.
    static bool onRight(const QJsonObject& message, SupportPerspective perspective);
    // The name line: "You" for the landlord's own, else `sender_name`, else none.
    static QString nameOf(const QJsonObject& message, SupportPerspective perspective);
    // The bubble's frame within a row of `row` for a view `viewWidth` wide (its mark's too).
    static QRect bubbleRect(const QRect& row, const QJsonObject& message, int viewWidth, int windowWidth,
                            SupportPerspective perspective = SupportPerspective::Agent);
    static QRect markRect(const QRect& bubble);

private:
    SupportPerspective _perspective;
};

// The reply box under a thread: 1 to `maxLines` lines (Enter makes a new line) and a send button that is always enabled.
class SupportComposer : public MessageComposer {
    Q_OBJECT
public:
    explicit SupportComposer(QWidget* parent = nullptr, int maxLines = 4);
    QPushButton* sendButton() const { return _send; }

private:
    QPushButton* _send;
};
