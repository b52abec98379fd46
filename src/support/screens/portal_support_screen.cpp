/*
 * Builds the ticket list that the landlord's and the tenant's support pages share. The
 * controller's list holds the rows, the query and the page size, and its change signals lead to
 * sync(), which copies that state into the table model, the count, the filter controls, the
 * page-size box and the error bands. Edits go the other way: the search fields, filters and
 * page-size box call the controller and leave the display to sync(). The constructor has to build
 * the filters and both toolbars before it connects those signals, because sync() reads them. The
 * two subclasses at the end supply the controller, the page's name and kind, and the new-ticket
 * dialog.
 */
#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/list/paged_list_state.h"
#include "support/controllers/landlord_support_controller.h"
#include "support/controllers/tenant_support_controller.h"
#include "support/screens/add_support_ticket_dialog.h"
#include "support/screens/portal_support_cells.h"
#include "support/screens/portal_support_screens.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kPortalListTag = QStringLiteral("PortalSupportScreen");
const QList<int> kPortalListSizes{5, 10, 20, 50};

// The table's chips take just the background and the label colour; the border and family of a Chip
// serve the ticket page.
QVariant portalChipValue(const PortalSupportCells::Chip& chip) { return StatusChipDelegate::colours(chip.background, chip.label); }

// The order of the returned columns must match PortalSupportScreen::Column, because the
// constructor installs the chip delegates by that enum: Priority is index 3 and Status index 4. A
// column added or moved here needs the same change there.
QList<PortalSupportScreen::Model::Column> portalListColumns()
{
    using Column = PortalSupportScreen::Model::Column;
    namespace Cells = PortalSupportCells;
    Column code{.headerText = QStringLiteral("TICKET ID"), .weight = QFont::DemiBold};
    code.text = [](const QJsonObject& r) { return Cells::code(r); };
    Column subject{.headerText = QStringLiteral("SUBJECT")};
    subject.text = [](const QJsonObject& r) { return Cells::text(r, "subject").value_or(QStringLiteral("N/A")); };
    // A row without a subject gets an empty tooltip, not the "N/A" of its cell.
    subject.tooltip = [](const QJsonObject& r) { return Cells::text(r, "subject").value_or(QString()); };
    Column type{.headerText = QStringLiteral("REQUEST TYPE")};
    type.text = [](const QJsonObject& r) { return Cells::requestType(r).value_or(QStringLiteral("N/A")); };
    type.worded = true;
    // Text, colour and chip value each look the priority up again from the row, so the three agree
    // for a missing or unknown value too. The status column works the same way.
    Column priority{.headerText = QStringLiteral("PRIORITY")};
    priority.text = [](const QJsonObject& r) { return Cells::priority(Cells::text(r, "priority")).text; };
    priority.color = [](const QJsonObject& r) { return Cells::priority(Cells::text(r, "priority")).label; };
    priority.value = [](const QJsonObject& r) { return portalChipValue(Cells::priority(Cells::text(r, "priority"))); };
    Column status{.headerText = QStringLiteral("STATUS")};
    status.text = [](const QJsonObject& r) { return Cells::listStatus(Cells::text(r, "status")).text; };
    status.color = [](const QJsonObject& r) { return Cells::listStatus(Cells::text(r, "status")).label; };
    status.value = [](const QJsonObject& r) { return portalChipValue(Cells::listStatus(Cells::text(r, "status"))); };
    Column created{.headerText = QStringLiteral("CREATED")};
    created.text = [](const QJsonObject& r) { return Cells::listDate(Cells::text(r, "created_at"), QStringLiteral("N/A")); };
    Column updated{.headerText = QStringLiteral("UPDATED")};
    updated.text = [](const QJsonObject& r) {
        const auto at = Cells::text(r, "updated_at");
        // updated_at wins when the row has it, and last_message_at stands in when it has not.
        // "N/A" is left for a row with neither.
        return Cells::listDate(at ? at : Cells::text(r, "last_message_at"), QStringLiteral("N/A"));
    };
    return {code, subject, type, priority, status, created, updated, PortalSupportScreen::Model::actionsCell(QStringLiteral("ACTIONS"))};
}

// A card: the subject, the code, the status (pending when missing), the
// request type in capitals (other when missing), the priority (medium when
// missing), the created day and the number of messages.
AccentCard portalListCard(const QJsonObject& r)
{
    namespace Cells = PortalSupportCells;
    AccentCard c;
    const auto status = Cells::text(r, "status");
    // The default goes in before the lookup, so a card without a status gets both the label and
    // the colours of pending. The table passes the missing value on instead, so the same ticket
    // can look different there.
    const Cells::Chip chip = Cells::listStatus(status ? status : std::optional<QString>(QStringLiteral("pending")));
    const auto priority = Cells::text(r, "priority");
    const Cells::Chip p = Cells::priority(priority ? priority : std::optional<QString>(QStringLiteral("medium")));
    c.accent = chip.label;
    c.title = Cells::text(r, "subject").value_or(QStringLiteral("N/A"));
    c.subtitle = Cells::code(r);
    c.badge = chip.text;
    c.badgeColour = chip.label;
    // The first row has the request type as its label and the priority as its value; rowColours
    // holds one entry, the priority's colour, for that row.
    c.rows = {{valueInWords(Cells::requestType(r).value_or(QStringLiteral("other"))), p.text},
              {QStringLiteral("Created"), Cells::listDate(Cells::text(r, "created_at"), QStringLiteral("-"))}};
    c.rowColours = {p.label};
    const int count = Cells::messageCount(r);
    // A missing count reads as 0 and leaves the card without a trailing text. A count of 1 gives
    // "1 message" and 3 gives "3 messages".
    if (count > 0) {
        c.trailing = QString::number(count) + (count == 1 ? QStringLiteral(" message") : QStringLiteral(" messages"));
        c.trailingColour = ThemeController::current().primary;
    }
    c.trailingIcon = QStringLiteral("chevron-right");
    return c;
}

// The empty state differs by page. The tenant's has a button of its own, which ends in the same
// dialog as the main New Ticket button; the landlord's has only the text, which also points to the
// filters.
ListPageScaffold::Options portalListOptions(bool landlord)
{
    ListPageScaffold::Options o = ListPageScaffold::Options::portalList(QStringLiteral("New Ticket"));
    o.wideEmptyUnlessSearched = true;
    o.keepRowsOnError = true;
    o.pageSizeSelector = true;
    o.emptyIcon = QStringLiteral("lifebuoy");
    if (landlord) {
        o.emptyTitle = QStringLiteral("No support requests found");
        o.emptyMessage = QStringLiteral("No data found. Try clearing filters or create a new ticket.");
    } else {
        o.emptyTitle = QStringLiteral("No support tickets found");
        o.emptyMessage = QStringLiteral("Create your first support ticket to get started");
        o.emptyActionText = QStringLiteral("New Ticket");
    }
    return o;
}

// The band starts empty and hidden; sync() gives it its text and shows it when the controller
// holds a list error.
PlainLabel* portalErrorBand(const QString& objectName)
{
    PlainLabel* band = PlainLabel::make(QString(), 13, 500, Material::red800, objectName);
    band->setWordWrap(true);
    band->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 10px 12px; }").arg(Material::red50.name()));
    band->hide();
    return band;
}
} // namespace

PortalSupportScreen::PortalSupportScreen(PortalSupportController* controller, Config config, QWidget* parent)
    : QWidget(parent), _c(controller), _config(std::move(config))
{
    setObjectName(_config.objectName);
    followTheme(this);
    // The list belongs to the controller. The page only reads it, listens to it and passes it to
    // the scaffold and the search fields.
    PortalSupportList* list = _c->list();
    // The accessible name carries the ticket's code, so that a screen reader can tell one row's
    // button from the next.
    _model = new Model(portalListColumns(), [](const QJsonObject& r) -> QList<RowAction> {
        return {{.key = QStringLiteral("view"), .text = QStringLiteral("View Details"), .tooltip = QStringLiteral("View Details"),
                 .accessibleName = QStringLiteral("View Details ") + PortalSupportCells::code(r), .icon = QStringLiteral("eye")}};
    }, this);
    // A ticket with id 17 is named "ticket-card-17" wherever it stands in the list. Without an id
    // the row's position is used, so such a name changes when the rows move.
    _model->setRowName([this](int row) {
        return QStringLiteral("ticket-card-") + PortalSupportCells::id(_model->row(row)).value_or(QString::number(row));
    });
    _page = new ListPageScaffold(portalListOptions(_config.landlord), _model, list, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    // A Qt view does not take ownership of its delegates, so the table is made their parent and
    // they go with it. Priority and Status have a delegate each.
    _page->table()->setItemDelegateForColumn(Priority, new StatusChipDelegate(_page->table()));
    _page->table()->setItemDelegateForColumn(Status, new StatusChipDelegate(_page->table()));
    // The card is built from the model's row whenever the delegate asks, so it shows the row's
    // present data and theme colour. The range check answers a request for a row that has gone
    // with an empty card.
    _page->cards()->setItemDelegate(new AccentCardDelegate([this](int row) {
        return row >= 0 && row < _model->rows().size() ? portalListCard(_model->row(row)) : AccentCard{};
    }, _page->cards()));

    _count = PlainLabel::make(QString(), 13, 500, Material::grey600, QStringLiteral("supportTicketsCount"));
    _page->setTitleOverCount(PlainLabel::make(QStringLiteral("Support Tickets"), 20, 700, ThemeController::current().textPrimary,
                                              QStringLiteral("supportTicketsTitle")),
                             _count);

    // Every edit searches at once, and again a second after the last change.
    DelayedSearchField::Options so{.placeholder = QStringLiteral("Search tickets..."), .objectName = QStringLiteral("supportTicketsSearch"),
                                   .clearButton = false, .atOnce = true};
    // The callbacks below hold this guarded copy. It turns null when the controller is destroyed,
    // so a delayed search or a late click then does nothing.
    QPointer<PortalSupportController> c = _c;
    // The fields show the search in force when the page is made again. Their
    // clear mark empties the field, the search and the filters with one
    // refresh. The search is dropped before the filters: a refresh that kept
    // it would write it back into both fields, and the pause would then ask
    // for nothing.
    const SearchFieldPair fields = searchFieldPair<PortalSupportList>(
        list, so, QStringLiteral("supportTicketsNarrowSearch"), QStringLiteral("Search tickets"),
        [c](QString t) -> QCoro::Task<void> {
            // The callback has to return a task on both paths, so without a controller it hands
            // back one that is already finished.
            if (c)
                return c->searchSupportTickets(std::move(t));
            return finishedTask();
        },
        [c](DelayedSearchField* field) {
            // Ends the wait for the delayed repeat of the last edit, which would otherwise search
            // for the old text again after the clear.
            field->cancelPending();
            if (!c)
                return;
            // storeSearch() is meant to set the text without asking for rows; clearFilters() then
            // makes the one refresh with search and filters both empty.
            c->list()->storeSearch(QString());
            fireAndForget(c->clearFilters(), kPortalListTag);
        });
    _search = fields.wide;
    _narrowSearch = fields.narrow;
    FilterWidgets::fitBarField(_search);
    FilterWidgets::fitBarField(_narrowSearch);
    // The wide field shares its row with the filter controls and is held at 260 pixels. The narrow
    // one has a line to itself and keeps no fixed width.
    _search->setFixedWidth(260);
    // This set belongs to the bar and is kept, with _toolbar, because sync() refreshes its
    // controls. The filter sheet makes a set of its own with longer labels.
    _filters = filters(QStringLiteral("Status"), QStringLiteral("Priority"));
    _toolbar = new QWidget();
    _toolbar->setObjectName(QStringLiteral("supportTicketsToolbar"));
    auto* toolColumn = new QVBoxLayout(_toolbar);
    toolColumn->setContentsMargins(0, 0, 0, 0);
    toolColumn->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(_search, 0, Qt::AlignBottom);
    const QList<QWidget*> controls = _filters.barControls(this);
    for (QWidget* control : controls) {
        FilterWidgets::fitBarField(control, 150);
        row->addWidget(control, 0, Qt::AlignBottom);
    }
    // On the landlord's page _rows stays null, so code that uses it has to test it first, as
    // sync() does.
    if (!_config.landlord) {
        // The tenant chooses the page size beside the filters too.
        _rows = FilterWidgets::pageSizeBox(QStringLiteral("supportRowsBox"), kPortalListSizes, _c->list()->state()->pageSize(), [c](int n) {
            if (c)
                c->changePageSize(n);
        });
        FilterWidgets::fitBarField(_rows, 100);
        row->addWidget(_rows, 0, Qt::AlignBottom);
    }
    row->addStretch();
    toolColumn->addLayout(row);
    auto* narrow = new QWidget();
    auto* narrowColumn = new QVBoxLayout(narrow);
    narrowColumn->setContentsMargins(0, 0, 0, 0);
    narrowColumn->setSpacing(8);
    narrowColumn->addWidget(_narrowSearch);
    // A widget can sit in only one layout, so the wide and the narrow toolbar have a band each and
    // sync() fills both alike. On the tenant's page both stay null.
    if (_config.landlord) {
        _errorBand = portalErrorBand(QStringLiteral("supportErrorBand"));
        _narrowErrorBand = portalErrorBand(QStringLiteral("supportNarrowErrorBand"));
        toolColumn->addWidget(_errorBand);
        narrowColumn->addWidget(_narrowErrorBand);
    }
    _page->setToolbar(_toolbar);
    _page->setNarrowToolbar(narrow);
    _page->setSearchField(_search);
    // The field is chosen when the focus is asked for, not here, because the window may have
    // changed between wide and narrow by then.
    PageFocus::setFirst(this, [this]() -> QWidget* { return _page->isWide() ? _search : _narrowSearch; });

    // One change of the list may raise more than one of these signals. That does no harm, since
    // sync() rewrites the widgets from the controller's present state and keeps no count of calls.
    connect(list, &PagedListBase::rowsChanged, this, &PortalSupportScreen::sync);
    connect(list, &PagedListBase::queryChanged, this, &PortalSupportScreen::sync);
    connect(list->state(), &PagedListState::changed, this, &PortalSupportScreen::sync);
    // Shows what the controller already holds, such as the rows and filters from an earlier visit,
    // without waiting for a signal.
    sync();
    // The action's key is ignored because "view" is the only action a row has. Adding a second one
    // means testing the key here.
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openRow(row); });
    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), kPortalListTag); });
    // The dialog is a pure virtual of this class, so it may be reached only through signals that
    // come after construction, not from the constructor itself.
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] { fireAndForget(openNewTicket(), kPortalListTag); });
    connect(_page, &ListPageScaffold::emptyActionRequested, this, [this] { fireAndForget(openNewTicket(), kPortalListTag); });
    // The first page after the first frame, unless the controller's own first load runs.
    QTimer::singleShot(0, this, [c] {
        // With the page as the timer's context the call is dropped if the page is destroyed first,
        // and this test covers a controller that has gone.
        if (c)
            fireAndForget(c->fetchSupportTickets(), kPortalListTag);
    });
}

// Makes the status and priority choices for the bar or the sheet. The values live in the
// controller, and the callbacks read and write them there, so the two sets cannot disagree. The
// callbacks capture the guarded controller and not the screen. Only the labels differ between the
// two uses; barName is the same in both.
FilterSet PortalSupportScreen::filters(const QString& statusLabel, const QString& priorityLabel) const
{
    QPointer<PortalSupportController> c = _c;
    FilterSet set;
    set.add(FilterSet::Choice{.key = QStringLiteral("supportStatus"), .label = statusLabel, .barName = QStringLiteral("Status"),
                              .allText = QStringLiteral("All Statuses"),
                              .options = [] { return PortalSupportController::statusOptions(); },
                              .current = [c] { return c ? c->selectedStatus() : std::nullopt; },
                              .choose = [c](std::optional<QString> v) {
                                  if (!c)
                                      return;
                                  // applyFilters() takes no arguments and works from what is
                                  // stored, so the choice must be set before the call. No value
                                  // means that this filter is off.
                                  c->setSelectedStatus(std::move(v));
                                  fireAndForget(c->applyFilters(), kPortalListTag);
                              }});
    set.add(FilterSet::Choice{.key = QStringLiteral("supportPriority"), .label = priorityLabel, .barName = QStringLiteral("Priority"),
                              .allText = QStringLiteral("All Priorities"),
                              .options = [] { return PortalSupportController::priorityOptions(); },
                              .current = [c] { return c ? c->selectedPriority() : std::nullopt; },
                              .choose = [c](std::optional<QString> v) {
                                  if (!c)
                                      return;
                                  // The same order as for the status: store the choice, then
                                  // apply.
                                  c->setSelectedPriority(std::move(v));
                                  fireAndForget(c->applyFilters(), kPortalListTag);
                              }});
    return set;
}

// Copies the controller's state to the widgets and asks the controller for nothing, so it may run
// at any time after the constructor has built the toolbars.
void PortalSupportScreen::sync()
{
    // Once the controller has gone, the page keeps what it last showed.
    if (!_c)
        return;
    _model->showRows(_c->filteredSupportTickets());
    _count->setText(shownOfTotalText(int(_c->filteredSupportTickets().size()), *_c->list()->state(), QStringLiteral("tickets")));
    // Only status and priority count as active filters; a search text alone does not.
    // openFilterSheet() uses the same test.
    const bool filtered = _c->selectedStatus().has_value() || _c->selectedPriority().has_value();
    _page->setFiltersActive(filtered);
    _filters.refresh(_toolbar);
    // The box is set from the list's state because the scaffold has a page-size selector too, and
    // a change made there must show here.
    if (_rows)
        FilterWidgets::showPageSize(_rows, _c->list()->state()->pageSize());
    // Testing one band is enough, as the constructor makes both or neither. When the error is gone
    // the text is emptied and the bands are hidden.
    if (_errorBand) {
        const std::optional<QString> error = _c->listError();
        for (PlainLabel* band : {_errorBand, _narrowErrorBand}) {
            band->setText(error.value_or(QString()));
            band->setVisible(error.has_value());
        }
    }
}

// The row number comes from a view or a caller and may be out of date, so it is checked against
// the model's present rows.
void PortalSupportScreen::openRow(int row)
{
    if (!_c || row < 0 || row >= _model->rows().size())
        return;
    // A ticket without an id has no details page to go to, so the request ends here without a
    // message.
    if (const std::optional<QString> id = PortalSupportCells::id(_model->row(row)))
        _c->navigateToSupportTicketDetails(*id);
}

// Both new-ticket buttons arrive here, and the subclass decides which dialog opens.
QCoro::Task<void> PortalSupportScreen::openNewTicket() { return showNewTicketDialog(); }

QCoro::Task<void> PortalSupportScreen::openFilterSheet()
{
    if (!_c)
        co_return;
    // The clear callback below gets this guarded copy, so it does not depend on the screen while
    // the sheet is open.
    QPointer<PortalSupportController> c = _c;
    const FilterSet sheetFilters = filters(QStringLiteral("Filter by status"), QStringLiteral("Filter by priority"));
    FilterSet::SheetOptions sheet;
    sheet.objectName = QStringLiteral("supportFilterSheet");
    sheet.applyInPlace = true;
    sheet.doneText = QStringLiteral("Apply Filters");
    sheet.list = c->list();
    const std::function<void()> clearAll = [c] {
        if (c)
            fireAndForget(c->clearFilters(), kPortalListTag);
    };
    // Whether a filter is set is read once, as the sheet opens. No member is used after the await,
    // so the coroutine needs nothing more from the screen when the sheet closes.
    co_await sheetFilters.openSheet(this, sheet, c->selectedStatus().has_value() || c->selectedPriority().has_value(), clearAll);
}

// The registry's controller is only pointed at, not owned, so it can outlive the page. The
// landlord flag brings the error bands and the landlord's empty texts, and leaves out the
// page-size box beside the filters.
LandlordSupportScreen::LandlordSupportScreen(QWidget* parent)
    : PortalSupportScreen(&Registry::instance().find<LandlordSupportController>(),
                          {.objectName = QStringLiteral("LandlordSupportScreen"), .landlord = true}, parent)
{
}

// Awaits the dialog, so the task of openNewTicket() ends only when open() has finished.
QCoro::Task<void> LandlordSupportScreen::showNewTicketDialog() { co_await landlord::AddSupportTicketDialog::open(this); }

// The landlord flag keeps its default of false, which gives the page-size box and the empty
// state's button but no error bands.
TenantSupportScreen::TenantSupportScreen(QWidget* parent)
    : PortalSupportScreen(&Registry::instance().find<TenantSupportController>(), {.objectName = QStringLiteral("TenantSupportScreen")}, parent)
{
}

QCoro::Task<void> TenantSupportScreen::showNewTicketDialog() { co_await tenant::AddSupportTicketDialog::open(this); }
