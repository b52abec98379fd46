/*
 * Shows one support ticket to the landlord or tenant it belongs to: header and chips, information
 * rows, description, conversation and composer. The SupportTicketPart holds the ticket and the
 * thread and does the loading, replying and retrying. When it reports a change, sync() rewrites
 * the page from shown(), and when the thread changes the column scrolls to its end. A change of
 * width goes through applySizes(), which ends in sync() because the chips and information rows
 * take their sizes there. The constructor must therefore have made the widgets and the part before
 * either runs, and starts the part last.
 */
#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/list/detail_state.h"
#include "foundation/router/router_delegate.h"
#include "support/controllers/landlord_support_controller.h"
#include "support/controllers/tenant_support_controller.h"
#include "support/screens/portal_support_cells.h"
#include "support/screens/portal_support_screens.h"
#include "support/screens/support_ticket_part.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {
const QString kPortalTicketTag = QStringLiteral("PortalSupportTicketPage");

// Text sizes by width class: subject, card title, description and message, code line, chips, row label, row value.
struct PortalTicketSizes {
    int subject, title, body, code, chip, label, value;
};
// The subject, for example, is 20 pixels on desktop widths, 15 on standard and 14 on compact ones.
// Compact leaves the switch for the final return, which also gives the function a result after the
// switch.
PortalTicketSizes portalTicketSizes(PortalSupportTicketPage::WidthClass w)
{
    switch (w) {
    case PortalSupportTicketPage::WidthClass::Desktop:
        return {20, 15, 14, 12, 12, 13, 13};
    case PortalSupportTicketPage::WidthClass::Standard:
        return {15, 14, 13, 10, 10, 11, 12};
    case PortalSupportTicketPage::WidthClass::Compact:
        break;
    }
    return {14, 13, 11, 10, 9, 9, 10};
}

// A plain function, so that its address can be given to the part as idOf. A ticket without an id
// gives an empty text.
QString portalTicketId(const QJsonObject& t) { return PortalSupportCells::id(t).value_or(QString()); }
} // namespace

// The order matters: state and scaffold, then the column's cards, the part, the first sizes, the
// connections and last the start of loading.
PortalSupportTicketPage::PortalSupportTicketPage(PortalSupportController* controller, QString ticketId, Config config, QWidget* parent)
    : QWidget(parent), _id(std::move(ticketId)), _config(std::move(config)), _c(controller),
      _state(new DetailState({}, DetailState::integerIds(), this))
{
    setObjectName(_config.objectName);
    followTheme(this);
    _state->setRouteId(_id);
    DetailPageScaffold::Options o;
    o.title = QStringLiteral("Support Ticket Details");
    o.notFoundText = QStringLiteral("Support ticket not found");
    o.notFoundIcon = QStringLiteral("lifebuoy");
    o.hideSingleTab = true;
    o.errorsReportedElsewhere = true;
    _page = new DetailPageScaffold(o, _state, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);

    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("supportTicketColumn"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    QVBoxLayout* head = nullptr;
    Card* header = UiKit::card(&head, 16);
    header->setObjectName(QStringLiteral("supportTicketHeader"));
    auto* top = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    _subject = PlainLabel::make(QString(), 20, 700, theme.textPrimary, QStringLiteral("supportTicketSubject"));
    _subject->setWordWrap(true);
    _code = PlainLabel::make(QString(), 12, 700, Material::grey600, QStringLiteral("supportTicketCode"));
    _code->setFont(QFont(QStringLiteral("monospace")));
    titles->addWidget(_subject);
    titles->addWidget(_code);
    top->addLayout(titles, 1);
    // The keys are the ones chip() and sync() look up. Each also forms the object name with its
    // first letter raised: "status" becomes "supportTicketStatusChip".
    for (const QString& key : {QStringLiteral("status"), QStringLiteral("category"), QStringLiteral("priority")})
        _chips.insert(key, PlainLabel::make(QString(), QStringLiteral("supportTicket") + key.at(0).toUpper() + key.mid(1) + QStringLiteral("Chip")));
    top->addWidget(_chips.value(QStringLiteral("status")), 0, Qt::AlignTop);
    head->addLayout(top);
    auto* divider = new QFrame();
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(Material::grey300.name()));
    head->addWidget(divider);
    auto* chipRow = new QHBoxLayout();
    chipRow->setSpacing(8);
    chipRow->addWidget(_chips.value(QStringLiteral("category")));
    chipRow->addWidget(_chips.value(QStringLiteral("priority")));
    chipRow->addStretch();
    head->addLayout(chipRow);
    column->addWidget(header);
    column->addWidget(makeCard(QStringLiteral("supportInfoCard"), QStringLiteral("Ticket Information"), &_infoRows));
    QVBoxLayout* descriptionRows = nullptr;
    // The card is kept as well as its label, because sync() hides it whole when the ticket has no
    // description.
    _descriptionCard = makeCard(QStringLiteral("supportDescriptionCard"), QStringLiteral("Description"), &descriptionRows);
    _description = PlainLabel::make(QString(), 14, 400, theme.textPrimary, QStringLiteral("supportDescription"));
    _description->setWordWrap(true);
    descriptionRows->addWidget(_description);
    column->addWidget(_descriptionCard);
    QVBoxLayout* threadRows = nullptr;
    QWidget* threadCard = makeCard(QStringLiteral("supportThreadCard"), QStringLiteral("Conversation Thread"), &threadRows);
    // The part has to exist before applySizes() is called below, since that ends in sync(), which
    // asks the part for the ticket. It is given the reply call as a function, so the landlord's
    // and the tenant's pages can share it.
    _part = new SupportTicketPart({.tag = kPortalTicketTag,
                                   .perspective = _config.landlord ? SupportPerspective::Landlord : SupportPerspective::Tenant,
                                   .fitsContent = true, .composerLines = 5,
                                   // The landlord's reply ends on the list even after the page went, and says when it failed.
                                   .stopWhenRowGone = _config.landlord, .reportsAfterLeaving = _config.landlord,
                                   .idOf = &portalTicketId},
                                  _id, _c ? _c->openTicket() : nullptr,
                                  [c = _c](QString id, QString text) { return c->replyToTicket(std::move(id), std::move(text)); }, _state,
                                  _page, this);
    // The part makes these widgets and the page only places them: the no-messages note and the
    // thread inside the card, the composer below it.
    threadRows->addWidget(_part->noMessages());
    threadRows->addWidget(_part->thread());
    column->addWidget(threadCard);
    column->addWidget(_part->composer());
    // Takes up the spare height, so a short ticket's cards stay at the top instead of spreading
    // out.
    column->addStretch();
    _scroll = UiKit::transparentScroll(content);
    _page->addTab(QStringLiteral("Details"), _scroll);
    // The first call gives the labels their sizes; afterwards a change of width runs it again,
    // since the width class may have changed.
    applySizes();
    followWidth(this, [this] { applySizes(); });

    // Connected before the part starts, so that its first result already reaches sync() and
    // scrollToEnd().
    connect(_part, &SupportTicketPart::changed, this, &PortalSupportTicketPage::sync);
    connect(_part, &SupportTicketPart::threadChanged, this, &PortalSupportTicketPage::scrollToEnd);
    connect(_page, &DetailPageScaffold::backRequested, this, [this] { fireAndForget(goBack(), kPortalTicketTag); });
    // Paired with the unregister call in the destructor; a new way out of this page must keep the
    // two in balance.
    if (_c)
        _c->registerActiveDetailController();
    // Shows a ticket the controller may already have open; without one it returns at once and the
    // part's first change fills the page.
    sync();
    _part->startAfterFirstFrame();
}

// The controller is not owned and may have gone first, hence the test. closeTicket() is given this
// page's id because the controller's open ticket may by then be another one.
PortalSupportTicketPage::~PortalSupportTicketPage()
{
    if (_c) {
        _c->unregisterActiveDetailController();
        _c->closeTicket(_id);
    }
}

// Desktop is tested first, so the later tests see only narrower windows. Compact is for the
// landlord's page alone, on mobile widths under 375: at 360 the landlord gets Compact and the
// tenant Standard, and at exactly 375 both get Standard.
PortalSupportTicketPage::WidthClass PortalSupportTicketPage::widthClass() const
{
    if (Responsive::isWide(this))
        return WidthClass::Desktop;
    if (_config.landlord && Responsive::isMobile(this) && Responsive::screenWidth(this) < 375)
        return WidthClass::Compact;
    return WidthClass::Standard;
}

// Sets the sizes of the labels that stay for the page's life. The chips and information rows get
// theirs in sync().
void PortalSupportTicketPage::applySizes()
{
    const WidthClass w = widthClass();
    const PortalTicketSizes s = portalTicketSizes(w);
    _page->setTitle(w == WidthClass::Desktop ? QStringLiteral("Support Ticket Details") : QStringLiteral("Ticket Details"));
    _subject->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(s.subject));
    _code->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; font-family: monospace;").arg(s.code));
    _description->setStyleSheet(QStringLiteral("font-size: %1px;").arg(s.body));
    // These are the card headings that makeCard() collected.
    for (PlainLabel* title : _titles)
        title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(s.title));
    // Rebuilds the chips and rows in the new sizes. With no ticket on show it changes nothing, and
    // the next sync() reads the width class again for itself.
    sync();
}

// Returns a titled card and hands its row layout back through `rows`, which must not be null. The
// rows have a layout of their own below the heading, so fillInfo() can empty it and leave the
// heading in place. The caller puts the card into a layout.
QWidget* PortalSupportTicketPage::makeCard(const QString& objectName, const QString& title, QVBoxLayout** rows)
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(objectName);
    PlainLabel* heading = PlainLabel::make(title, 15, 700, ThemeController::current().textPrimary);
    // Remembered so that applySizes() can replace the starting size of 15 by the one for the
    // width.
    _titles.append(heading);
    col->addWidget(heading);
    *rows = new QVBoxLayout();
    (*rows)->setSpacing(8);
    col->addLayout(*rows);
    return card;
}

// The sizes and the arrangement are fixed when the row is added, so a row does not follow a change
// of width; it is replaced by a new one when sync() calls fillInfo().
void PortalSupportTicketPage::addRow(const QString& label, const QString& value)
{
    const WidthClass w = widthClass();
    const PortalTicketSizes s = portalTicketSizes(w);
    // Side by side on desktop widths, the label above the value otherwise.
    _rows.add(_infoRows, label, value, {.labelSize = s.label, .valueSize = s.value, .sideBySide = w == WidthClass::Desktop});
}

SupportThreadView* PortalSupportTicketPage::thread() const { return _part->thread(); }

SupportComposer* PortalSupportTicketPage::composer() const { return _part->composer(); }

std::optional<QJsonObject> PortalSupportTicketPage::shown() const { return _part->shown(); }

std::optional<QString> PortalSupportTicketPage::rowText(const QString& label) const { return _rows.text(label); }

// Gives what a chip shows at the moment. A key that is not one of the three finds no label and
// gives none.
std::optional<QPair<QString, QString>> PortalSupportTicketPage::chip(const QString& key) const
{
    PlainLabel* label = _chips.value(key);
    // isHidden() is true only for a label that was hidden itself, so a chip counts as shown even
    // while the page is not on screen. The test of shown() covers the time before the first
    // ticket, when the chips exist but are still empty.
    if (!label || label->isHidden() || !shown())
        return std::nullopt;
    return QPair<QString, QString>(label->text(), _chipFamilies.value(key));
}

// Lower case first, so "Resolved" counts as resolved. That status ends replies on both pages;
// beyond it the landlord's composer goes for rejected and the tenant's for closed. A missing
// status becomes an empty text, which matches none of them, so the composer stays.
bool PortalSupportTicketPage::composerShows(const QJsonObject& t) const
{
    const QString status = PortalSupportCells::text(t, "status").value_or(QString()).toLower();
    if (_config.landlord)
        return status != QLatin1String("resolved") && status != QLatin1String("rejected");
    return status != QLatin1String("closed") && status != QLatin1String("resolved");
}

QString PortalSupportTicketPage::timeText(const std::optional<QString>& iso) const
{
    return _config.landlord ? PortalSupportCells::landlordTime(iso) : PortalSupportCells::tenantTime(iso);
}

// Writes the whole page anew from the part's ticket and asks for no data, so it can be repeated
// freely.
void PortalSupportTicketPage::sync()
{
    // Without a ticket that belongs to this page the widgets are left as they are.
    const std::optional<QJsonObject> t = shown();
    if (!t)
        return;
    namespace Cells = PortalSupportCells;
    const bool dark = ThemeController::currentIsDark();
    const PortalTicketSizes s = portalTicketSizes(widthClass());
    _subject->setText(Cells::text(*t, "subject").value_or(QStringLiteral("N/A")));
    // With neither a ticket code nor an id the line is hidden, so the placeholder text of
    // Cells::code() is not seen here.
    const bool hasCode = Cells::text(*t, "ticket_code") || Cells::id(*t);
    _code->setVisible(hasCode);
    _code->setText(Cells::code(*t));
    // The family is noted beside the styling because chip() reports it and the label itself holds
    // only text and colours.
    const Cells::Chip status = Cells::pageStatus(Cells::text(*t, "status"), dark);
    Cells::styleChip(_chips.value(QStringLiteral("status")), status, s.chip);
    _chipFamilies.insert(QStringLiteral("status"), status.family);
    const std::optional<QString> type = Cells::requestType(*t);
    PlainLabel* category = _chips.value(QStringLiteral("category"));
    // When the type is missing, the family from an earlier ticket state stays in the map; chip()
    // tests the hidden label first and so does not return it.
    category->setVisible(type.has_value());
    if (type) {
        const Cells::Chip neutral = Cells::neutral(valueInWords(*type), dark);
        Cells::styleChip(category, neutral, s.chip);
        _chipFamilies.insert(QStringLiteral("category"), neutral.family);
    }
    const std::optional<QString> priorityValue = Cells::text(*t, "priority");
    PlainLabel* priority = _chips.value(QStringLiteral("priority"));
    // A missing priority hides the chip, whereas the list's card shows medium in that case.
    priority->setVisible(priorityValue.has_value());
    if (priorityValue) {
        const Cells::Chip p = Cells::priority(priorityValue, dark);
        Cells::styleChip(priority, p, s.chip);
        _chipFamilies.insert(QStringLiteral("priority"), p.family);
    }
    fillInfo(*t);
    const QString description = Cells::text(*t, "description").value_or(QString());
    // An empty description counts like a missing one, and the card goes with its heading.
    _descriptionCard->setVisible(!description.isEmpty());
    _description->setText(description);
    // The composer is decided from the same ticket as the chips, so a status that ends replies
    // changes both in one pass.
    _part->showThread(composerShows(*t));
}

// Builds the information rows from nothing on each sync(). The code and the status have a row even
// when the ticket lacks them; the other rows appear only when there is a value.
void PortalSupportTicketPage::fillInfo(const QJsonObject& t)
{
    namespace Cells = PortalSupportCells;
    // These two belong together: the first empties the layout and the second drops the rows that
    // rowText() answers from. With only one of them, the page and rowText() would disagree.
    SupportInfoRows::empty(_infoRows);
    _rows.forget();
    addRow(_config.landlord ? QStringLiteral("Ticket Code") : QStringLiteral("Ticket ID"), Cells::code(t));
    // The status as the ticket states it, not the label of the chip above.
    addRow(QStringLiteral("Status"), Cells::text(t, "status").value_or(QStringLiteral("N/A")));
    if (const auto type = Cells::requestType(t))
        addRow(QStringLiteral("Request Type"), *type);
    if (const auto p = Cells::text(t, "priority"))
        addRow(QStringLiteral("Priority"), *p);
    // The keys are string literals, which live as long as the program, so plain pointers to them
    // can be kept in the lists.
    QList<QPair<QString, const char*>> plain;
    QList<QPair<QString, const char*>> times{{QStringLiteral("Created At"), "created_at"}, {QStringLiteral("Last Updated"), "updated_at"}};
    // The landlord sees when the ticket was resolved and closed; the tenant sees the people
    // concerned and the last reply instead.
    if (_config.landlord) {
        times.append({QStringLiteral("Resolved At"), "resolved_at"});
        times.append({QStringLiteral("Closed At"), "closed_at"});
    } else {
        plain = {{QStringLiteral("User Type"), "user_type"}, {QStringLiteral("Tenant"), "tenant_name"}, {QStringLiteral("Landlord"), "landlord_name"}};
        times.append({QStringLiteral("Last Replied"), "last_replied_at"});
    }
    for (const auto& [label, key] : plain)
        if (const auto v = Cells::text(t, key))
            addRow(label, *v);
    // Only times that are present get this far, so the "N/A" that timeText() has for none does not
    // appear in these rows.
    for (const auto& [label, key] : times)
        if (const auto v = Cells::text(t, key))
            addRow(label, timeText(v));
    // The count is taken as text, so a stated 0 has its row here, while the list's card leaves a 0
    // out.
    if (const auto count = Cells::text(t, "messages_count"))
        addRow(QStringLiteral("Messages"), *count);
}

// Called when the thread changes. The page is the timer's context, so nothing runs once it has
// been destroyed.
void PortalSupportTicketPage::scrollToEnd()
{
    QPointer<QScrollArea> area = _scroll;
    // After the next frame, once the thread has its new height.
    QTimer::singleShot(0, this, [area] {
        // A page that is not on screen is left where it is.
        if (!area || !area->isVisible())
            return;
        QScrollBar* bar = area->verticalScrollBar();
        auto* animation = new QPropertyAnimation(bar, "value", area);
        animation->setDuration(250);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // The end is read here, after the wait, because the maximum grows with the new message;
        // read earlier, it would stop short. No start value is set, so the movement begins where
        // the bar stands.
        animation->setEndValue(bar->maximum());
        // The animation deletes itself when it stops, and as a child of the scroll area it goes
        // with the area if that is destroyed sooner.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QCoro::Task<void> PortalSupportTicketPage::load() { return _part->load(); }

// The controller and the route are copied first because the page may be destroyed while the list
// is refreshed; after the await only the copies are used. Without a controller the refresh is left
// out and the user still gets back.
QCoro::Task<void> PortalSupportTicketPage::goBack()
{
    QPointer<PortalSupportController> c = _c;
    const QString route = _config.listRoute;
    // The list again from its first page, then back to it.
    if (c)
        co_await c->refreshSupportTickets();
    RouterDelegate::goBackTo(route);
}

// The text is taken by value and moved on, so the task owns it and does not depend on the caller's
// variable while the reply is being sent.
QCoro::Task<void> PortalSupportTicketPage::sendReply(QString typed) { return _part->sendReply(std::move(typed)); }

// Takes the message by value for the same reason as sendReply().
QCoro::Task<void> PortalSupportTicketPage::retry(QJsonObject message) { return _part->retry(std::move(message)); }

// The flag chooses the landlord's rows, time format, reply rules and compact sizes, and listRoute
// is where goBack() leads.
LandlordSupportTicketDetailsScreen::LandlordSupportTicketDetailsScreen(QString ticketId, QWidget* parent)
    : PortalSupportTicketPage(&Registry::instance().find<LandlordSupportController>(), std::move(ticketId),
                              {.objectName = QStringLiteral("LandlordSupportTicketDetailsScreen"), .landlord = true,
                               .listRoute = QStringLiteral("/landlord/support")},
                              parent)
{
}

// The landlord flag stays false, so this page gets the tenant's rows and reply rules and does not
// use the compact sizes.
TenantSupportTicketDetailsScreen::TenantSupportTicketDetailsScreen(QString ticketId, QWidget* parent)
    : PortalSupportTicketPage(&Registry::instance().find<TenantSupportController>(), std::move(ticketId),
                              {.objectName = QStringLiteral("TenantSupportTicketDetailsScreen"), .listRoute = QStringLiteral("/tenant/support")},
                              parent)
{
}
