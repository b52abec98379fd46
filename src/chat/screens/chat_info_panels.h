#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class ChatController;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class WidthFollower;

// The media of the open conversation in the info panels: the count, the
// first five thumbnails (each opens its preview), "View all <n> media"
// above five, and "No media available". It loads nothing itself.
class ChatMediaCard : public QWidget {
    Q_OBJECT
public:
    explicit ChatMediaCard(ChatController& chat, QWidget* parent = nullptr);
    // The thumbnails shown now.
    QList<QWidget*> thumbnails() const;

private:
    void refresh();

    QPointer<ChatController> _chat;
    QLabel* _count = nullptr;
    QStackedWidget* _body = nullptr;
    QWidget* _strip = nullptr;
    QPushButton* _viewAll = nullptr;
};

// The details panel of a direct conversation: who the partner is, their
// role and e-mail, a landlord's properties or a tenant's units, the media
// card, and clear, block or unblock, and report. It follows the controller
// (the open partner, the block state, the contact details) and keeps nothing.
class ContactInfoWidget : public QWidget {
    Q_OBJECT
public:
    explicit ContactInfoWidget(ChatController& chat, QWidget* parent = nullptr);

    // The partner's address from the chat list: the row's email, partner_email, or its partner's email.
    static std::optional<QString> emailOf(const QList<QJsonObject>& chatList, const QString& partnerType,
                                          std::optional<qint64> partnerId);
    // Each card's texts.
    struct PropertyCard {
        QString name, city, type, units;
    };
    static PropertyCard propertyCard(const QJsonObject& row);
    struct UnitCard {
        QString property, unit, type, status;
    };
    static UnitCard unitCard(const QJsonObject& row);

    // The actions rows: "clear", "block", "unblock", "report" (completes when the flow has).
    QCoro::Task<void> act(QString action);

private:
    void refresh();
    void refreshContact();

    QPointer<ChatController> _chat;
    WidthFollower* _width = nullptr;
    QWidget* _avatar = nullptr;
    QLabel* _name = nullptr;
    QLabel* _status = nullptr;
    QLabel* _role = nullptr;
    QLabel* _email = nullptr;
    QWidget* _contactSection = nullptr;
    QVBoxLayout* _contactColumn = nullptr;
    QPushButton* _blockRow = nullptr;
};

// The details panel of a group: its name and member count, the media card,
// the first three members with a menu each, and adding members, leaving and
// deleting the group. Rights are the back end's to refuse.
class GroupInfoWidget : public QWidget {
    Q_OBJECT
public:
    explicit GroupInfoWidget(ChatController& chat, QWidget* parent = nullptr);

    // A member line's menu values: "message", "remove".
    QCoro::Task<void> chooseForMember(QJsonObject row, QString key);
    // "add", "exit", "delete" (completes when the flow has).
    QCoro::Task<void> act(QString action);

private:
    void refresh();

    QPointer<ChatController> _chat;
    WidthFollower* _width = nullptr;
    QLabel* _name = nullptr;
    QLabel* _count = nullptr;
    QVBoxLayout* _members = nullptr;
};
