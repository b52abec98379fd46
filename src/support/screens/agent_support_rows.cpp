/*
 * Turns a row of the agent's queue into what is shown: callbacks for each table column and one
 * AccentCard for the narrow list. Most texts come from the row's raw JSON, so a row whose typed
 * record did not read still shows. The user type, the assignee and the status chip go through the
 * same SupportCells helpers in both forms. Missing names and subjects become a dash in the table
 * and words such as "No subject" on the card.
 */
#include "support/screens/agent_support_rows.h"

#include "support/screens/support_ticket_cells.h"
#include "ui/list/status_chip_delegate.h"

namespace {
// A record that read but has no created time gives none; the raw text is used only when there is
// no record at all.
std::optional<QString> agentQueueCreatedText(const SupportTicketRow& r)
{
    // The record's time written back as ISO text; a row that did not read, as sent.
    if (r.ticket)
        return r.ticket->createdAt ? std::optional<QString>(r.ticket->createdAt->toString(Qt::ISODateWithMs)) : std::nullopt;
    return SupportCells::text(r.json, "created_at");
}

QString agentQueueNameOf(const SupportTicketRow& r)
{
    // Everything other than "landlord", an unknown type included, is treated as a tenant and
    // looked up under tenant_name.
    const bool landlord = SupportCells::userType(r) == QLatin1String("landlord");
    return SupportCells::text(r.json, landlord ? "landlord_name" : "tenant_name").value_or(QStringLiteral("-"));
}

} // namespace

namespace AgentSupportRows {

QList<Model::Column> columns()
{
    using Column = Model::Column;
    Column ticket{.headerText = QStringLiteral("Ticket"), .weight = QFont::DemiBold};
    ticket.text = [](const SupportTicketRow& r) {
        const QString id = SupportCells::idText(r);
        // An id of 42 shows as "#42", a row without an id as "#-".
        return QStringLiteral("#") + (id.isEmpty() ? QStringLiteral("-") : id);
    };
    Column subject{.headerText = QStringLiteral("Subject")};
    subject.text = [](const SupportTicketRow& r) { return SupportCells::text(r.json, "subject").value_or(QStringLiteral("-")); };
    // Empty instead of the dash used in the cell, because Qt shows no tooltip for an empty text.
    subject.tooltip = [](const SupportTicketRow& r) { return SupportCells::text(r.json, "subject").value_or(QString()); };
    Column userType{.headerText = QStringLiteral("User Type"), .weight = QFont::DemiBold};
    userType.text = [](const SupportTicketRow& r) { return SupportCells::shoutText(SupportCells::userType(r)); };
    userType.color = [](const SupportTicketRow& r) { return SupportCells::userTypeColour(SupportCells::userType(r)); };
    Column name{.headerText = QStringLiteral("Name")};
    name.text = agentQueueNameOf;
    Column assigned{.headerText = QStringLiteral("Assigned To")};
    assigned.text = [](const SupportTicketRow& r) {
        const QString who = SupportCells::assignee(r);
        return who.isEmpty() ? QStringLiteral("Unassigned") : who;
    };
    // The default QColor is invalid and stands for no special colour, so only unassigned tickets
    // stand out.
    assigned.color = [](const SupportTicketRow& r) { return SupportCells::assignee(r).isEmpty() ? SupportCells::unassignedColour : QColor(); };
    Column type{.headerText = QStringLiteral("Type")};
    type.text = [](const SupportTicketRow& r) {
        // The category steps in only when the row has no request type, and the dash only when it
        // has neither.
        return SupportCells::text(r.json, "request_type").value_or(SupportCells::text(r.json, "category").value_or(QStringLiteral("-")));
    };
    type.worded = true;
    Column status{.headerText = QStringLiteral("Status")};
    status.text = [](const SupportTicketRow& r) { return SupportCells::statusChip(SupportCells::text(r.json, "status")).text; };
    status.color = [](const SupportTicketRow& r) { return SupportCells::statusChip(SupportCells::text(r.json, "status")).foreground; };
    // The value carries the chip's two colours to the StatusChipDelegate that the screen puts on
    // this column.
    status.value = [](const SupportTicketRow& r) {
        const SupportCells::Chip chip = SupportCells::statusChip(SupportCells::text(r.json, "status"));
        return StatusChipDelegate::colours(chip.background, chip.foreground);
    };
    Column created{.headerText = QStringLiteral("Created")};
    created.text = [](const SupportTicketRow& r) { return SupportCells::day(agentQueueCreatedText(r)); };
    Column action = Model::actionsCell(QStringLiteral("Action"));
    // Status must stay at index 6, counted from 0, since the screen sets its chip delegate by
    // statusColumn; a column added before it moves that constant too.
    return {ticket, subject, userType, name, assigned, type, status, created, action};
}

AccentCard card(const SupportTicketRow& r)
{
    AccentCard c;
    const QString type = SupportCells::userType(r);
    const SupportCells::Chip chip = SupportCells::statusChip(SupportCells::text(r.json, "status"));
    c.accent = SupportCells::userTypeColour(type);
    c.title = SupportCells::text(r.json, "subject").value_or(QStringLiteral("No subject"));
    c.badge = chip.text;
    c.badgeColour = chip.foreground;
    QString who;
    // A tenant has one more step than a landlord: tenant_name, then tenant, then the fixed words.
    if (type == QLatin1String("landlord"))
        who = SupportCells::text(r.json, "landlord_name").value_or(QStringLiteral("Landlord unknown"));
    else
        who = SupportCells::text(r.json, "tenant_name").value_or(SupportCells::text(r.json, "tenant").value_or(QStringLiteral("Tenant unknown")));
    c.subtitle = SupportCells::shoutText(type) + QStringLiteral(" · ") + who;
    c.subtitleColour = SupportCells::userTypeColour(type);
    const QString assignee = SupportCells::assignee(r);
    // Decides the colour by the staff name alone: from the record when the row read, otherwise
    // from the raw key.
    const bool noAssignee = r.ticket ? !r.ticket->assignedToStaffName : !SupportCells::text(r.json, "assigned_to_staff_name");
    const std::optional<QString> requestType = SupportCells::text(r.json, "request_type");
    // The second row has no caption of its own: the request type takes the label's place and the
    // created day is its value.
    c.rows = {{QStringLiteral("Assigned to"), assignee.isEmpty() ? QStringLiteral("Unassigned") : assignee},
              {requestType ? SupportCells::shoutText(*requestType) : QStringLiteral("Type unknown"),
               SupportCells::day(SupportCells::text(r.json, "created_at"))}};
    c.rowColours = {noAssignee ? SupportCells::unassignedColour : QColor(0x6B7280)};
    return c;
}

} // namespace AgentSupportRows
