/*
 * Builds the ticket page once with empty cards, then refills it from a single JSON ticket each
 * time SupportTicketPart reports a change. The constructor keeps pointers to the row layouts, and
 * sync() reads shown() and rewrites the header, chips, rows and description from it. Loading,
 * replying and retrying are passed to the part, whose changed signal leads back to sync(). The
 * drawer's actions run as coroutines that can outlast the widget, so they hold a QPointer and test
 * it before touching the page again. The constructor registers the page with the controller, and
 * the destructor takes that back.
 */
#include "support/screens/agent_support_ticket_details_screen.h"

#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/list/detail_state.h"
#include "foundation/router/router_delegate.h"
#include "support/screens/portal_support_cells.h"
#include "support/screens/staff_assignment_dialog.h"
#include "support/screens/support_thread_view.h"
#include "support/screens/support_ticket_cells.h"
#include "support/screens/support_ticket_part.h"
#include "support/screens/update_support_request_status_dialog.h"
#include "support/support_timings.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/actions_drawer.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace {
// One tag for the ticket part and for both coroutines this page starts without awaiting them.
const QString kTicketPageTag = QStringLiteral("AgentSupportTicketDetailsScreen");

// A numeric id and a text id come out the same, so 42 and "42" both give "42". Any other kind of
// value gives an empty string, which callers read as "no id".
QString ticketIdOf(const QJsonObject& t)
{
    const QJsonValue id = t.value(QStringLiteral("id"));
    // Going through qint64 avoids the exponent form that a double would print: 1234567 stays
    // "1234567" and does not become "1.23457e+06".
    if (id.isDouble())
        return QString::number(qint64(id.toDouble()));
    return id.isString() ? id.toString() : QString();
}

// Missing and null both give none, while an empty string stays a value. Callers rely on the
// difference: none leaves a row out or brings in a fallback, and "" is shown as it is.
std::optional<QString> ticketText(const QJsonObject& t, const char* key)
{
    const QJsonValue v = t.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v.isString() ? v.toString() : v.toVariant().toString();
}

// Text of blanks only counts as missing: "  " gives the fallback, and " abc " gives "abc".
QString trimmedOr(const std::optional<QString>& v, const QString& fallback)
{
    const QString t = v.value_or(QString()).trimmed();
    return t.isEmpty() ? fallback : t;
}
} // namespace

// The order matters here. The part takes _state and _page, so both are made before it, and the
// first sync() writes to nearly every label and layout, so it waits until they all exist.
AgentSupportTicketDetailsScreen::AgentSupportTicketDetailsScreen(QString requestId, QWidget* parent)
    : QWidget(parent), _id(std::move(requestId)), _c(Registry::instance().hold<AgentSupportController>()),
      _state(new DetailState({}, DetailState::integerIds(), this))
{
    setObjectName(QStringLiteral("AgentSupportTicketDetailsScreen"));
    followTheme(this);
    _state->setRouteId(_id);
    DetailPageScaffold::Options o;
    o.title = QStringLiteral("Support Ticket Details");
    o.notFoundText = QStringLiteral("Support request not found");
    o.notFoundIcon = QStringLiteral("lifebuoy");
    o.hideSingleTab = true;
    o.errorsReportedElsewhere = true;
    _page = new DetailPageScaffold(o, _state, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    // The handler can stay set at all times, because openActions() does nothing while no ticket is
    // shown.
    _page->setActionsHandler([this] { openActions(); }, QStringLiteral("Actions"));

    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("supportTicketColumn"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    QVBoxLayout* head = nullptr;
    Card* header = UiKit::card(&head, 16);
    header->setObjectName(QStringLiteral("supportTicketHeader"));
    _subject = PlainLabel::make(QString(), 20, 700, theme.textPrimary, QStringLiteral("supportTicketSubject"));
    _subject->setWordWrap(true);
    _code = PlainLabel::make(QString(), 13, 500, Material::grey600, QStringLiteral("supportTicketNumber"));
    auto* firstRow = new QHBoxLayout();
    firstRow->setSpacing(12);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(_subject);
    titles->addWidget(_code);
    firstRow->addLayout(titles, 1);
    // The chips are made empty and found later by these keys in sync() and chip(). The object name
    // is built from the key: "status" gives "supportTicketStatusChip".
    for (const char* key : {"status", "type", "priority"}) {
        const QString k = QString::fromLatin1(key);
        _chips.insert(k, PlainLabel::make(QString(), QStringLiteral("supportTicket") + k.at(0).toUpper() + k.mid(1) + QStringLiteral("Chip")));
    }
    // Aligned to the top so that the chip stays level with the first line when a long subject
    // wraps.
    firstRow->addWidget(_chips.value(QStringLiteral("status")), 0, Qt::AlignTop);
    head->addLayout(firstRow);
    auto* chipRow = new QHBoxLayout();
    chipRow->setSpacing(8);
    chipRow->addWidget(_chips.value(QStringLiteral("type")));
    chipRow->addWidget(_chips.value(QStringLiteral("priority")));
    chipRow->addStretch();
    head->addLayout(chipRow);
    column->addWidget(header);
    // Both cards get stretch 1, so they share the width equally when place() sets them side by
    // side. The top alignment keeps the shorter one at its own height.
    _top = new QBoxLayout(QBoxLayout::TopToBottom);
    _top->setSpacing(16);
    _top->addWidget(makeCard(QStringLiteral("supportInfoCard"), QStringLiteral("Ticket Information"), &_infoRows), 1, Qt::AlignTop);
    _top->addWidget(makeCard(QStringLiteral("supportAssignmentCard"), QStringLiteral("Assignment Details"), &_assignRows), 1, Qt::AlignTop);
    column->addLayout(_top);
    column->addWidget(makeCard(QStringLiteral("supportHistoryCard"), QStringLiteral("Assignment History"), &_historyRows));
    QVBoxLayout* descriptionRows = nullptr;
    _descriptionCard = makeCard(QStringLiteral("supportDescriptionCard"), QStringLiteral("Description"), &descriptionRows);
    _description = PlainLabel::make(QString(), 14, 400, theme.textPrimary, QStringLiteral("supportDescription"));
    _description->setWordWrap(true);
    descriptionRows->addWidget(_description);
    column->addWidget(_descriptionCard);
    QVBoxLayout* threadRows = nullptr;
    QWidget* threadCard = makeCard(QStringLiteral("supportThreadCard"), QStringLiteral("Conversation Thread"), &threadRows);
    // The reply callback captures this copy of the handle and not `this`, so it reads no member of
    // the page.
    Held<AgentSupportController> c = _c;
    // The part gets ticketIdOf so that it reads ids by the same rule as this page.
    _part = new SupportTicketPart({.tag = kTicketPageTag, .threadHeight = 500, .refuseLongReplies = true, .stopWhenRowGone = true,
                                   .idOf = &ticketIdOf},
                                  _id, _c ? _c->openTicket() : nullptr,
                                  [c](QString id, QString text) { return c->replyToTicket(std::move(id), std::move(text)); }, _state,
                                  _page, this);
    // The part owns the logic of these widgets and this page only places them: the empty note and
    // the thread go inside the card, the composer below it.
    threadRows->addWidget(_part->noMessages());
    threadRows->addWidget(_part->thread());
    column->addWidget(threadCard);
    column->addWidget(_part->composer());
    column->addStretch();
    _page->addTab(QStringLiteral("Details"), UiKit::transparentScroll(content));
    // Holds what depends on the width: the direction of the two cards and the subject's size, 24
    // px when wide and 20 px otherwise. It runs once by hand for the starting width and is then
    // given to followWidth() for later ones.
    const auto place = [this] {
        const bool wide = Responsive::isWide(this);
        _top->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        _subject->setStyleSheet(QStringLiteral("font-size: %1px;").arg(wide ? 24 : 20));
    };
    place();
    followWidth(this, place);

    // changed redraws the page, and threadChanged only moves the conversation to its end.
    connect(_part, &SupportTicketPart::changed, this, &AgentSupportTicketDetailsScreen::sync);
    connect(_part, &SupportTicketPart::threadChanged, _part->thread(), &SupportThreadView::scrollToEnd);
    connect(_page, &DetailPageScaffold::backRequested, this, [this] {
        Held<AgentSupportController> c = _c;
        // The handle goes in as a parameter because a coroutine copies its parameters into its own
        // frame, but not a lambda's captures. A capture would die with this temporary lambda at
        // the first suspension. The refresh is awaited, so the way back is taken only after it
        // ends; without a controller it is taken at once.
        fireAndForget([](Held<AgentSupportController> c) -> QCoro::Task<void> {
            // The queue again from its first page, then back to it.
            if (c)
                co_await c->refreshSupportRequests();
            RouterDelegate::goBackTo(QStringLiteral("/agent/tenant-support"));
        }(c), kTicketPageTag);
    });
    // Paired with the unregister call in the destructor; both are skipped when there is no
    // controller.
    if (_c)
        _c->registerActiveDetailController();
    // Draws whatever ticket is already there. With none, it only sets the fallback title.
    sync();
    // Started last, when the widgets exist and the signals are connected, so that a change
    // reported by the part finds a complete page.
    _part->startAfterFirstFrame();
}

AgentSupportTicketDetailsScreen::~AgentSupportTicketDetailsScreen()
{
    // This runs before QWidget's destructor deletes the children, so the part and its widgets
    // still exist while the controller lets the ticket go. The route's id tells it which ticket is
    // closing.
    if (_c) {
        _c->unregisterActiveDetailController();
        _c->closeTicket(_id);
    }
}

// Gives back the card and, through `rows`, a layout below the title. Since the title lies outside
// that layout, emptying the rows on a redraw leaves it in place.
QWidget* AgentSupportTicketDetailsScreen::makeCard(const QString& objectName, const QString& title, QVBoxLayout** rows)
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(objectName);
    col->addWidget(PlainLabel::make(title, 16, 700, ThemeController::current().textPrimary));
    *rows = new QVBoxLayout();
    (*rows)->setSpacing(8);
    col->addLayout(*rows);
    return card;
}

// Rows go through _rows so that rowText() can find them by label. A widget put straight into a
// layout, such as the assignment chip, is not found that way.
void AgentSupportTicketDetailsScreen::addRow(QVBoxLayout* rows, const QString& label, const QString& value)
{
    _rows.add(rows, label, value, {});
}

SupportThreadView* AgentSupportTicketDetailsScreen::thread() const { return _part->thread(); }

SupportComposer* AgentSupportTicketDetailsScreen::composer() const { return _part->composer(); }

std::optional<QJsonObject> AgentSupportTicketDetailsScreen::shown() const { return _part->shown(); }

std::optional<QString> AgentSupportTicketDetailsScreen::rowText(const QString& label) const { return _rows.text(label); }

// Compares in lower case, so "Closed" hides the composer too. A ticket without a status, or with
// one not named here, keeps it.
bool AgentSupportTicketDetailsScreen::composerShows(const QJsonObject& t)
{
    const QString status = ticketText(t, "status").value_or(QString()).toLower();
    return status != QLatin1String("closed") && status != QLatin1String("resolved");
}

// Rewrites everything on each call, so it can run any number of times. Without a ticket only the
// title changes and the cards keep their last contents.
void AgentSupportTicketDetailsScreen::sync()
{
    const std::optional<QJsonObject> t = shown();
    // A missing or null subject gives the fixed title here and "N/A" in the header. An empty
    // string is a value and is shown empty in both.
    _page->setTitle(t && ticketText(*t, "subject") ? *ticketText(*t, "subject") : QStringLiteral("Support Ticket Details"));
    if (!t)
        return;
    _subject->setText(ticketText(*t, "subject").value_or(QStringLiteral("N/A")));
    const QString id = ticketIdOf(*t);
    // Hidden without an id, since the label would otherwise show a lone "#".
    _code->setVisible(!id.isEmpty());
    _code->setText(QStringLiteral("#") + id);
    // The status ("N/A" when there is none), then the request type and the
    // priority when present, each in its colour family.
    namespace Cells = PortalSupportCells;
    const bool dark = ThemeController::currentIsDark();
    // Keeps the family map in step with the labels: a chip that hides also loses its family, so
    // chip() cannot report the colour of an earlier ticket.
    const auto show = [this](const QString& key, const std::optional<Cells::Chip>& chip) {
        PlainLabel* label = _chips.value(key);
        label->setVisible(chip.has_value());
        if (!chip) {
            _chipFamilies.remove(key);
            return;
        }
        Cells::styleChip(label, *chip, 11);
        _chipFamilies.insert(key, chip->family);
    };
    show(QStringLiteral("status"), Cells::pageStatus(ticketText(*t, "status"), dark));
    const std::optional<QString> type = ticketText(*t, "request_type");
    // The chip is wrapped in an optional so that both branches of the conditional have a common
    // type.
    show(QStringLiteral("type"), type ? std::optional(Cells::neutral(valueInWords(*type), dark)) : std::nullopt);
    const std::optional<QString> priority = ticketText(*t, "priority");
    show(QStringLiteral("priority"), priority ? std::optional(Cells::priority(priority, dark)) : std::nullopt);
    // Clears the texts recorded for the previous drawing. It must come before both fills, because
    // they record into the same _rows; done between them, it would lose the information rows.
    _rows.forget();
    fillInfo(*t);
    // The assignment cards use the parsed record while the other rows read the raw JSON, so a
    // ticket that fails to parse still shows its information.
    fillAssignment(SupportTicket::tryFromJson(*t));
    const QString description = ticketText(*t, "description").value_or(QString());
    _descriptionCard->setVisible(!description.isEmpty());
    _description->setText(description);
    // The composer is decided again on each redraw, so a ticket that becomes closed or resolved
    // loses it with the next sync().
    _part->showThread(composerShows(*t));
}

// Empties the layout first, or each redraw would add a second set of rows. The code and the status
// always get a row; the others appear only when the ticket has a value for them.
void AgentSupportTicketDetailsScreen::fillInfo(const QJsonObject& t)
{
    SupportInfoRows::empty(_infoRows);
    const QString id = ticketIdOf(t);
    // An id of 42 gives "#42", and no id gives "#N/A", unlike the header, which hides its number.
    addRow(_infoRows, QStringLiteral("Ticket Code"), QStringLiteral("#") + (id.isEmpty() ? QStringLiteral("N/A") : id));
    // The status as it was received: "in_progress" stays so here, while the header's chip puts it
    // through valueInWords().
    addRow(_infoRows, QStringLiteral("Status"), ticketText(t, "status").value_or(QStringLiteral("N/A")));
    const QList<QPair<QString, const char*>> plain{{QStringLiteral("Request Type"), "request_type"}, {QStringLiteral("Priority"), "priority"},
                                                   {QStringLiteral("User Type"), "user_type"}, {QStringLiteral("Tenant"), "tenant_name"},
                                                   {QStringLiteral("Landlord"), "landlord_name"}};
    // An empty string still makes a row, with a blank value; only missing and null are skipped.
    for (const auto& [label, key] : plain)
        if (const auto v = ticketText(t, key))
            addRow(_infoRows, label, *v);
    const QList<QPair<QString, const char*>> times{{QStringLiteral("Created At"), "created_at"},
                                                   {QStringLiteral("Last Updated"), "updated_at"},
                                                   {QStringLiteral("Last Replied"), "last_replied_at"}};
    for (const auto& [label, key] : times)
        if (const auto v = ticketText(t, key))
            addRow(_infoRows, label, SupportCells::dayAndTime(v));
    // An empty array gives the row "0". When the messages are missing or not an array there is no
    // row, so an unknown count is not shown as zero.
    if (t.value(QStringLiteral("messages")).isArray())
        addRow(_infoRows, QStringLiteral("Messages"), QString::number(t.value(QStringLiteral("messages")).toArray().size()));
}

QWidget* AgentSupportTicketDetailsScreen::assignmentChip(bool assigned)
{
    const PortalSupportCells::Chip chip = PortalSupportCells::colours(assigned ? QStringLiteral("green") : QStringLiteral("orange"),
                                                                      assigned ? QStringLiteral("Assigned") : QStringLiteral("Unassigned"),
                                                                      ThemeController::currentIsDark());
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("supportAssignmentChip"));
    // Keeps the colour family readable on the widget, where the style sheet holds only the
    // resulting colours.
    box->setProperty("family", chip.family);
    // Lets the style sheet paint the background and border of this bare QWidget.
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border and background off the icon and text inside, which would
    // inherit a rule without one. HexArgb keeps the alpha that the dark colours carry.
    box->setStyleSheet(QStringLiteral("#supportAssignmentChip { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(chip.background.name(QColor::HexArgb), chip.border.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(6);
    QLabel* icon = UiKit::iconLabel(assigned ? QStringLiteral("user-check") : QStringLiteral("user-off"), QStringLiteral("user"),
                                    chip.label, 14);
    icon->setObjectName(QStringLiteral("supportAssignmentChipIcon"));
    row->addWidget(icon);
    row->addWidget(PlainLabel::make(chip.text, 12, 700, chip.label, QStringLiteral("supportAssignmentChipText")));
    return box;
}

// Without a record each fixed row takes its fallback text ("Unassigned", "Not available", "Not
// assigned yet"), the role and notes rows are left out, and the history shows its note.
void AgentSupportTicketDetailsScreen::fillAssignment(const std::optional<SupportTicket>& t)
{
    SupportInfoRows::empty(_assignRows);
    SupportInfoRows::empty(_historyRows);
    // A ticket that does not read as a record shows both cards empty.
    const QString name = t ? trimmedOr(t->assignedToStaffName, QString()) : QString();
    // The chip follows the name, so a blank name counts as unassigned even when the record exists.
    _assignRows->addWidget(assignmentChip(!name.isEmpty()), 0, Qt::AlignLeft);
    addRow(_assignRows, QStringLiteral("Assigned To"), name.isEmpty() ? QStringLiteral("Unassigned") : name);
    if (t && !trimmedOr(t->assignedToStaffRole, QString()).isEmpty())
        addRow(_assignRows, QStringLiteral("Assignee Role"), t->assignedToStaffRole->trimmed());
    addRow(_assignRows, QStringLiteral("Assigned By"), trimmedOr(t ? t->assignedByStaffName : std::nullopt, QStringLiteral("Not available")));
    // The parsed time is turned back into ISO text because dayAndTime() takes text, as it does for
    // the rows in fillInfo().
    addRow(_assignRows, QStringLiteral("Assigned At"),
           t && t->assignedAt ? SupportCells::dayAndTime(t->assignedAt->toString(Qt::ISODateWithMs)) : QStringLiteral("Not assigned yet"));
    // The trimmed text only decides whether the row appears; the notes themselves are shown as
    // written, with their own spacing.
    if (t && !trimmedOr(t->assignmentNotes, QString()).isEmpty())
        addRow(_assignRows, QStringLiteral("Assignment Notes"), *t->assignmentNotes);
    // No record, no history and an empty history all end here, so the loop below can read the
    // optional without testing it.
    if (!t || !t->assignmentHistory || t->assignmentHistory->isEmpty()) {
        _historyRows->addWidget(PlainLabel::make(QStringLiteral("No assignment history yet."), 14, 400, Material::grey600,
                                                 QStringLiteral("supportNoHistory")));
        return;
    }
    // Numbers the tiles in the history's own order: supportHistory0, supportHistory1 and so on.
    int n = 0;
    for (const SupportTicketAssignmentHistory& h : *t->assignmentHistory) {
        const QString to = trimmedOr(h.toStaffName, QStringLiteral("Unknown staff"));
        const QString from = trimmedOr(h.fromStaffName, QString());
        // A blank earlier assignee marks a first assignment: with only Y the line is "Assigned to
        // Y", with X before it "Reassigned from X to Y".
        QString line = from.isEmpty() ? QStringLiteral("Assigned to ") + to : QStringLiteral("Reassigned from ") + from + QStringLiteral(" to ") + to;
        QString by = QStringLiteral("By ") + trimmedOr(h.assignedByStaffName, QStringLiteral("Unknown staff"));
        if (h.createdAt)
            by += QStringLiteral(" • ") + SupportCells::dayAndTime(h.createdAt->toString(Qt::ISODateWithMs));
        // One label holds the whole entry: the move, who made it and when, and a third line only
        // when the notes are not blank.
        auto* tile = PlainLabel::make(line + QLatin1Char('\n') + by + (h.notes && !h.notes->trimmed().isEmpty() ? QLatin1Char('\n') + *h.notes : QString()),
                                      14, 400, ThemeController::current().textPrimary, QStringLiteral("supportHistory%1").arg(n++));
        tile->setWordWrap(true);
        _historyRows->addWidget(tile);
    }
}

QCoro::Task<void> AgentSupportTicketDetailsScreen::load() { return _part->load(); }

// Uses isHidden() and not isVisible(), because isVisible() is also false while the page itself is
// not on screen. An unknown key finds a null label and gives none.
std::optional<QPair<QString, QString>> AgentSupportTicketDetailsScreen::chip(const QString& key) const
{
    PlainLabel* label = _chips.value(key);
    if (!label || label->isHidden() || !shown() || !_chipFamilies.contains(key))
        return std::nullopt;
    return QPair<QString, QString>(label->text(), _chipFamilies.value(key));
}

// The assign or reassign key must stay first, because openActions() takes its first tile from
// keys.first().
QStringList AgentSupportTicketDetailsScreen::actionKeys() const
{
    const std::optional<QJsonObject> t = shown();
    if (!t)
        return {};
    // The drawer goes by the staff id, while the assignment chip goes by the staff name. A JSON
    // null counts as no assignee.
    const QJsonValue assignee = t->value(QStringLiteral("assigned_to_staff_id"));
    return {assignee.isUndefined() || assignee.isNull() ? QStringLiteral("assign") : QStringLiteral("reassign"), QStringLiteral("status"),
            QStringLiteral("refresh")};
}

// The tile keys are the strings act() compares against, so a key changed here must change there
// too.
void AgentSupportTicketDetailsScreen::openActions()
{
    const QStringList keys = actionKeys();
    if (keys.isEmpty())
        return;
    const bool reassign = keys.first() == QLatin1String("reassign");
    const QList<ActionsDrawer::Tile> tiles{
        {.key = keys.first(), .title = reassign ? QStringLiteral("Reassign Ticket") : QStringLiteral("Assign Ticket"),
         .subtitle = reassign ? QStringLiteral("Move this ticket to another staff member") : QStringLiteral("Assign this ticket to a staff member"),
         .icon = QStringLiteral("user"), .colour = Material::blue},
        {.key = QStringLiteral("status"), .title = QStringLiteral("Update Ticket Status"),
         .subtitle = QStringLiteral("Change status and add resolution notes"), .icon = QStringLiteral("pencil"), .colour = Material::orange},
        {.key = QStringLiteral("refresh"), .title = QStringLiteral("Refresh Details"),
         .subtitle = QStringLiteral("Reload the latest ticket information"), .icon = QStringLiteral("refresh"), .colour = Material::green600},
    };
    ActionsDrawer::Options o;
    o.title = QStringLiteral("Actions");
    o.subtitle = QStringLiteral("Ticket Management");
    o.objectName = QStringLiteral("supportActionsDrawer");
    // Becomes null if the page is deleted while the drawer is open or during the wait after it.
    QPointer<AgentSupportTicketDetailsScreen> self(this);
    fireAndForget([](QPointer<AgentSupportTicketDetailsScreen> self, QList<ActionsDrawer::Tile> tiles,
                     ActionsDrawer::Options o) -> QCoro::Task<void> {
        const std::optional<QString> key = co_await ActionsDrawer::choose(self, tiles, o);
        if (!self || !key)
            co_return;
        // A refresh opens no dialog, so it skips the wait and runs at once.
        if (*key != QLatin1String("refresh")) {
            // A dialog opens a moment after the drawer has gone.
            QTimer wait;
            // The timer lives in the coroutine's frame across the wait, and single shot makes it
            // fire just once.
            wait.setSingleShot(true);
            wait.start(SupportTimings::current().drawerActionWait);
            co_await wait;
        }
        // Tested again because the page may have gone during the wait.
        if (self)
            co_await self->act(*key);
    }(self, tiles, o), kTicketPageTag);
}

// The key and the ticket are copies held in the coroutine's frame, so they stay valid while a
// dialog is open even if the page reloads. A key that matches no branch does nothing.
QCoro::Task<void> AgentSupportTicketDetailsScreen::act(QString key)
{
    QPointer<AgentSupportTicketDetailsScreen> self(this);
    const std::optional<QJsonObject> t = shown();
    if (!t || !_c)
        co_return;
    if (key == QLatin1String("refresh")) {
        co_await load();
    } else if (key == QLatin1String("assign") || key == QLatin1String("reassign")) {
        co_await StaffAssignmentDialog::open(this, _id, key == QLatin1String("reassign"));
    } else if (key == QLatin1String("status")) {
        // A ticket without a status opens the dialog on "pending".
        const QString status = ticketText(*t, "status").value_or(QStringLiteral("pending"));
        const bool changed = co_await UpdateSupportRequestStatusDialog::open(this, _id, status);
        // The page may have been closed under the dialog, so `self` is tested before the reload. A
        // dialog that reports no change causes none.
        if (self && changed)
            co_await self->load();
    }
}

// Hands back the part's own task, so awaiting this waits for the part's work. load() and retry()
// do the same.
QCoro::Task<void> AgentSupportTicketDetailsScreen::sendReply(QString typed) { return _part->sendReply(std::move(typed)); }

QCoro::Task<void> AgentSupportTicketDetailsScreen::retry(QJsonObject message) { return _part->retry(std::move(message)); }
