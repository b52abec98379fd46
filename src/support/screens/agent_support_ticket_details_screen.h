#pragma once

#include "foundation/registry.h"
#include "support/controllers/agent_support_controller.h"
#include "support/screens/support_ticket_part.h"

#include <QHash>
#include <QJsonObject>
#include <QPair>
#include <QMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class DetailState;
class PlainLabel;
class QBoxLayout;
class QVBoxLayout;
class SupportComposer;
class SupportThreadView;

// One support ticket: its header and chips, "Ticket Information" beside
// "Assignment Details" from desktop widths, "Assignment History", the
// description, the conversation and (unless it is closed or resolved) the
// reply box; its actions (assign or reassign, status, refresh) in the side
// drawer. It shows the controller's ticket only while that is the route's.
class AgentSupportTicketDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AgentSupportTicketDetailsScreen(QString requestId, QWidget* parent = nullptr);
    ~AgentSupportTicketDetailsScreen() override;

    DetailPageScaffold* scaffold() const { return _page; }
    DetailState* state() const { return _state; }
    SupportThreadView* thread() const;
    SupportComposer* composer() const;
    // The route's ticket while it is shown, else none.
    std::optional<QJsonObject> shown() const;
    // The text of an information or assignment row ("Ticket Code"), or none when it is not shown.
    std::optional<QString> rowText(const QString& label) const;
    // The drawer's tiles for the ticket shown (their keys).
    QStringList actionKeys() const;
    // The label and colour family of the "status", "type" or "priority" chip while it shows, else none.
    std::optional<QPair<QString, QString>> chip(const QString& key) const;
    static bool composerShows(const QJsonObject& ticket);

    QCoro::Task<void> load();
    void openActions();
    QCoro::Task<void> act(QString key);
    // The composer's text sent: trimmed, 1 to 5000 characters.
    QCoro::Task<void> sendReply(QString typed);
    QCoro::Task<void> retry(QJsonObject message);

private:
    void sync();
    void fillInfo(const QJsonObject& ticket);
    void fillAssignment(const std::optional<SupportTicket>& ticket);
    // "Assigned" in green or "Unassigned" in orange, each with its icon.
    static QWidget* assignmentChip(bool assigned);
    QWidget* makeCard(const QString& objectName, const QString& title, QVBoxLayout** rows);
    void addRow(QVBoxLayout* rows, const QString& label, const QString& value);

    QString _id;
    Held<AgentSupportController> _c;
    DetailState* _state;
    DetailPageScaffold* _page = nullptr;
    PlainLabel* _subject = nullptr;
    PlainLabel* _code = nullptr;
    // "status", "type" and "priority", and the colour family each shows.
    QHash<QString, PlainLabel*> _chips;
    QHash<QString, QString> _chipFamilies;
    QBoxLayout* _top = nullptr;
    QVBoxLayout* _infoRows = nullptr;
    QVBoxLayout* _assignRows = nullptr;
    QVBoxLayout* _historyRows = nullptr;
    QWidget* _descriptionCard = nullptr;
    PlainLabel* _description = nullptr;
    SupportTicketPart* _part = nullptr;
    SupportInfoRows _rows;
};
