#pragma once

#include "support/screens/support_thread_view.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class DetailState;
class OpenSupportTicket;
class PlainLabel;
class QVBoxLayout;
class QWidget;

// The label and value rows of a ticket page's cards, and the texts they show.
class SupportInfoRows {
public:
    struct Look {
        int labelSize = 13;
        int valueSize = 14;
        // The label in a fixed column beside the value, else above it.
        bool sideBySide = true;
    };
    // Takes the rows (and the widgets in them) out of `rows`.
    static void empty(QVBoxLayout* rows);
    // The texts shown are forgotten (the rows are drawn anew).
    void forget() { _texts.clear(); }
    void add(QVBoxLayout* rows, const QString& label, const QString& value, Look look);
    // The text of a row, or none when it is not shown.
    std::optional<QString> text(const QString& label) const;

private:
    QMap<QString, QString> _texts;
};

// What every desk's ticket page composes (the agency's and both portals'):
// the route's ticket loaded from the controller's OpenSupportTicket into the
// page's DetailState and shown only while it is the route's, and the
// conversation: "No messages yet", the bubbles and the composer, a reply
// sent as a local row that a failed send keeps for a retry. The page places
// the three controls and draws the rest of the ticket on `changed`.
class SupportTicketPart : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString tag; // fireAndForget's tag
        SupportPerspective perspective = SupportPerspective::Agent;
        // As high as its bubbles, in a page column that scrolls as a whole
        // (else `threadHeight` high, scrolling itself).
        bool fitsContent = false;
        int threadHeight = 0;
        int composerLines = 4;
        // A reply over the length limit is refused in a dialog before anything is sent.
        bool refuseLongReplies = false;
        // A reply whose local row has gone (a sign-out) neither reloads nor reports.
        bool stopWhenRowGone = false;
        // A first reply that failed says so also once the page has gone (its row still there).
        bool reportsAfterLeaving = false;
        // The ticket's id as the route spells it.
        QString (*idOf)(const QJsonObject& ticket) = nullptr;
    };
    // The reply sent for ticket `id` (true when the back end took it).
    using Reply = std::function<QCoro::Task<bool>(QString id, QString text)>;

    SupportTicketPart(Options options, QString id, OpenSupportTicket* ticket, Reply reply, DetailState* state,
                      DetailPageScaffold* page, QWidget* parent);

    PlainLabel* noMessages() const { return _noMessages; }
    SupportThreadView* thread() const { return _thread; }
    SupportComposer* composer() const { return _composer; }
    // The route's ticket while it is shown, else none.
    std::optional<QJsonObject> shown() const;
    // The thread as it stands now, and the composer while `composerShows`.
    void showThread(bool composerShows);
    // The page's first load after the first frame.
    void startAfterFirstFrame();

    QCoro::Task<void> load();
    // The composer's text sent: trimmed, not empty.
    QCoro::Task<void> sendReply(QString typed);
    QCoro::Task<void> retry(QJsonObject message);

Q_SIGNALS:
    // The ticket, the page's state or the thread changed: the page draws again.
    void changed();
    // The thread changed (after `changed`): the page scrolls to its end.
    void threadChanged();

private:
    QCoro::Task<void> deliver(QString clientId, QString text, bool firstTry);

    Options _options;
    QString _id;
    QPointer<OpenSupportTicket> _ticket;
    Reply _reply;
    DetailState* _state;
    DetailPageScaffold* _page;
    PlainLabel* _noMessages;
    SupportThreadView* _thread;
    SupportComposer* _composer;
};
