#pragma once

#include "chat/models/chat_rows.h"
#include "ui/list/column_table_model.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ChatController;
class PlainLabel;
class ListEndMarker;
class QListView;
class QPushButton;

// Every loaded member of the open group: the role badges, when each
// joined, a menu per member (a direct chat; for the group's administrators
// also making or dismissing an administrator and removing, never on the
// creator's row), the next page once scrolled near the end, and "Add
// Member" for administrators. The rows are the controller's.
class GroupMembersWidget : public QWidget {
    Q_OBJECT
public:
    explicit GroupMembersWidget(ChatController& chat, QWidget* parent = nullptr);

    // What one member line shows.
    struct Line {
        QString title;    // the name ("Unknown"), " (You)" on the user's own row
        QString letter;   // the avatar's letter, "U" for an empty name
        QString badge;    // "Creator & Admin", "Admin" or none
        QColor badgeColour;
        QString subtitle; // the type label, " • " and the e-mail when there is one
        QString joined;   // "joined ..." or none
        bool own = false;
        bool creator = false;
        bool admin = false;
    };
    static Line lineOf(const QJsonObject& row, const ChatRows::Me& me, const QDateTime& now = QDateTime::currentDateTime());
    // The row's menu for a user who administers the group or not; none on the user's own row.
    static QList<RowAction> menuOf(const QJsonObject& row, const ChatRows::Me& me, bool userIsAdmin);
    // true or the number 1.
    static bool flagOf(const QJsonValue& value);

    // Runs a menu value on a member row; a row without user_id or user_type ignores it.
    QCoro::Task<void> choose(QJsonObject row, QString key);

    QListView* list() const { return _list; }
    // "spinner", "blank" or "done".
    QString footerState() const;

private:
    void refresh();
    void placeMenuButtons();
    void loadMoreIfNear();

    QPointer<ChatController> _chat;
    PlainLabel* _title = nullptr;
    QListView* _list = nullptr;
    ListEndMarker* _footer = nullptr;
    QPushButton* _add = nullptr;
};
