/*
 * Runs the user search as one pick list whose rows, wording and failure handling depend on the
 * use. Candidates become list items that carry id, name and email in a map, and the map of the
 * tapped item is turned back into a candidate. The loader given to the list takes the search text:
 * the selection uses go through loadOrReport, while adding a member calls ChatPeople::load
 * directly.
 */
#include "chat/screens/chat_people_picker.h"

#include "chat/models/chat_labels.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "ui/forms/searchable_pick_list.h"

#include <QJsonObject>
#include <QVariantMap>

namespace ChatPeoplePicker {

namespace {

// The keys of the value map must match those pick reads back. Adding a member still shows an
// existing member but makes the row unpickable. A new group compares id and role together, so id 7
// chosen as "tenant" is not checked in a search for "landlord".
SearchablePickList::Item itemOf(const ChatPeople::Candidate& c, Use use, const QList<QPair<qint64, QString>>& selected,
                                const QString& role)
{
    SearchablePickList::Item item;
    item.label = c.name;
    item.value = QVariantMap{{QStringLiteral("id"), c.id}, {QStringLiteral("name"), c.name}, {QStringLiteral("email"), c.email}};
    if (use == Use::AddMember) {
        item.detail = c.alreadyMember ? QStringLiteral("Already a member") : c.email;
        item.pickable = !c.alreadyMember;
    } else if (use == Use::NewGroup) {
        item.checked = selected.contains(qMakePair(c.id, role));
    }
    return item;
}

QList<SearchablePickList::Item> itemsOf(const QList<ChatPeople::Candidate>& rows, Use use,
                                        const QList<QPair<qint64, QString>>& selected, const QString& role)
{
    QList<SearchablePickList::Item> out;
    for (const ChatPeople::Candidate& c : rows)
        out.append(itemOf(c, use, selected, role));
    return out;
}

} // namespace

QString title(Use use, const QString& role)
{
    switch (use) {
    case Use::NewChat:
        return QStringLiteral("Select User");
    case Use::NewGroup:
        return QStringLiteral("Add ") + role;
    case Use::AddMember:
        return QStringLiteral("Select ") + ChatLabels::capitalise(role);
    }
    return {};
}

QString hint(Use use, const QString& role)
{
    return use == Use::AddMember ? QStringLiteral("Search...") : QStringLiteral("Search ") + role + QStringLiteral("...");
}

QCoro::Task<std::optional<QList<ChatPeople::Candidate>>> loadOrReport(QString role, QString search)
{
    // The exception is kept so that the error dialog starts after the handler has ended. The empty
    // optional then means a failed load, while a load that finds nobody returns an empty list.
    std::exception_ptr failure;
    QList<ChatPeople::Candidate> rows;
    try {
        rows = co_await ChatPeople::load(role, search);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Started, not awaited: the rows stay while the dialog shows.
        fireAndForget(ErrorUtils::showError(failure, QStringLiteral("Failed to load users.")), QStringLiteral("ChatPeoplePicker"));
        co_return std::nullopt;
    }
    co_return rows;
}

QCoro::Task<std::optional<ChatPeople::Candidate>> pick(QWidget* context, Request request)
{
    const Use use = request.use;
    const QString role = request.role;
    const QList<QPair<qint64, QString>> selected = request.selected;
    // Worked out once, before the list opens, so the searches of one picker mark their rows
    // against the same set of members.
    const QSet<qint64> members = ChatPeople::memberIds(request.groupMembers, role);
    SearchablePickList::Loader loader = [use, role, selected, members](QString search)
        -> QCoro::Task<QList<SearchablePickList::Item>> {
        if (use == Use::AddMember) {
            // Silent: a failure keeps the rows (the list reports nothing).
            const QList<ChatPeople::Candidate> rows = co_await ChatPeople::load(role, search);
            co_return itemsOf(ChatPeople::markMembers(rows, members), use, selected, role);
        }
        const std::optional<QList<ChatPeople::Candidate>> rows = co_await loadOrReport(role, search);
        // Throwing instead of returning no items keeps a failed search apart from one that found
        // nobody; loadOrReport has already started the error dialog by now.
        if (!rows)
            throw AppException(QStringLiteral("Failed to load users."));
        co_return itemsOf(*rows, use, selected, role);
    };
    SearchablePickList::Options o;
    o.title = title(use, role);
    o.searchHint = hint(use, role);
    o.noResultsText = QStringLiteral("No users found");
    o.initialsAvatars = true;
    o.loadingMarks = true;
    o.objectName = QStringLiteral("chatPeoplePicker");
    // The membership use has no rows to show at first, so the list opens and fills from the
    // loader; the selection uses start with the rows in the request.
    if (use == Use::AddMember)
        o.openBeforeLoad = true;
    else
        o.initialItems = itemsOf(request.rows, use, selected, role);
    const std::optional<SearchablePickList::Item> chosen = co_await SearchablePickList::pick(context, loader, o);
    if (!chosen)
        co_return std::nullopt;
    const QVariantMap v = chosen->value.toMap();
    ChatPeople::Candidate c;
    c.id = v.value(QStringLiteral("id")).toLongLong();
    c.name = v.value(QStringLiteral("name")).toString();
    c.email = v.value(QStringLiteral("email")).toString();
    co_return c;
}

} // namespace ChatPeoplePicker
