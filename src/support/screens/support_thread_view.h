#pragma once

#include <QJsonObject>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

class JsonRowsModel;
class QPlainTextEdit;
class QPushButton;

// A ticket's conversation, shared by the ticket pages of every portal: one
// painted bubble per message, drawn as it scrolls into view. The agency's
// messages ("staff" or "agent") sit on the right in the primary colour with
// their delivery mark; a failed one's mark asks for a retry (a click on it,
// or Enter on its row).
class SupportThreadView : public QListView {
    Q_OBJECT
public:
    explicit SupportThreadView(QWidget* parent = nullptr);
    JsonRowsModel* rows() const { return _rows; }
    void setMessages(const QList<QJsonObject>& messages);
    // The end of the thread, animated over 250 ms after the next frame (nothing while hidden).
    void scrollToEnd();

Q_SIGNALS:
    void retryRequested(const QJsonObject& message);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    JsonRowsModel* _rows;
};

// One message as a bubble: the sender's name and role tag, the text, and its
// time with (on the agency's side) the delivery mark.
class SupportBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // "Tenant", "Landlord", "Agent Staff" or none.
    static QString roleTag(const QJsonObject& message);
    // "failed" (a Retry mark), "sending" (one tick), "sent" (two) or none: no mark without a time or off the agency's side.
    static QString markOf(const QJsonObject& message);
    // The bubble's frame within a row of `row` for a view `viewWidth` wide (its mark's too).
    static QRect bubbleRect(const QRect& row, const QJsonObject& message, int viewWidth, int windowWidth);
    static QRect markRect(const QRect& bubble);
};

// The reply box under a thread: 1 to 4 lines (Enter makes a new line) and a send button that is always enabled.
class SupportComposer : public QWidget {
    Q_OBJECT
public:
    explicit SupportComposer(QWidget* parent = nullptr);
    QPlainTextEdit* field() const { return _field; }
    QPushButton* sendButton() const { return _send; }

Q_SIGNALS:
    void sendRequested(const QString& text);

private:
    void fitLines();

    QPlainTextEdit* _field;
    QPushButton* _send;
};
